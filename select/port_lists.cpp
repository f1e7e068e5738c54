/*
 * Keeps the printer list's port lists (registered ports, driver queues and virtual device ports)
 * and turns them into display rows. Refresh first runs RefreshRegistered, which waits for any
 * background device scan, asks the library for a count and then for the descriptors, and rebuilds
 * the queue entries that point into the new registered vector. It then runs RefreshDevicePorts,
 * which takes the background scan's result or reads the COM and LPT ports itself. BuildRows reads
 * the OPOS devices once and emits queue rows or registered rows, followed by device rows. Each row
 * points at a descriptor owned by these lists, so rows are valid only until the next refresh.
 */
#include "select/port_lists.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/bounded.h"
#include "base/text.h"
#include "base/trace.h"
#include "select/port_text.h"

namespace kq::select {

namespace {

// Copies a fixed-size descriptor field into an owned string, taking the text as FixedText delimits
// it.
std::wstring Text(const wchar_t (&field)[kPortTextLen]) {
    return std::wstring(FixedText(field));
}

// The library fills descriptors through an array of pointers into the vector. These pointers
// dangle once the vector reallocates, so callers rebuild them after any resize or assign.
std::vector<PortDescriptor*> Pointers(std::vector<PortDescriptor>& ports) {
    std::vector<PortDescriptor*> out;
    out.reserve(ports.size());
    for (auto& p : ports)
        out.push_back(&p);
    return out;
}

} // namespace

// Reads the value as the library's signed 32-bit count. For example, 0xFFFFFFFF is -1 and gives 0,
// 5000 gives 1024, and 10 stays 10.
uint32_t BoundedPortCount(uint32_t reported) noexcept {
    if (static_cast<int32_t>(reported) < 0) return 0;
    return std::min(reported, kMaxListedPorts);
}

CPortLists::CPortLists(IPortLibrary& library) : library_(library) {}

// The cache sits behind a shared_ptr so that every copy of the returned function shares it. The
// optional tells "not read yet" apart from "read and empty". A failed enumeration leaves an empty
// list, so every later name answers false without asking the store again.
std::function<bool(const wchar_t*)> ModelsListedOnce(IModelInfoManager* store) {
    auto models = std::make_shared<std::optional<std::vector<std::string>>>();
    return [store, models](const wchar_t* name) {
        // Null and empty names answer false without ever making the store enumerate.
        if (store == nullptr || name == nullptr || *name == L'\0') return false;
        if (!*models) {
            models->emplace();
            if (!store->EnumerateModels(**models)) (*models)->clear();
        }
        const auto& ids = **models;
        // The wide name is converted to UTF-8 and must equal a store id exactly.
        return std::find(ids.begin(), ids.end(), WideToUtf8(name)) != ids.end();
    };
}

KQResult CPortLists::RefreshRegistered() {
    FinishDeviceScan(); // the library is asked one thing at a time
    if (!library_.IsLoaded()) return kKqcNotLoaded;
    uint32_t reported = 0;
    // The first call passes no array, so the library reports only the count.
    KQResult r = library_.EnumPort(nullptr, 0, &reported, filter_);
    if (r != kKqcOk) return r;
    const uint32_t count = BoundedPortCount(reported);
    // With a count of 0 the pointer vector is empty and a null array is passed with capacity 0.
    std::vector<PortDescriptor> fresh(count); // zeroed
    std::vector<PortDescriptor*> pointers = Pointers(fresh);
    uint32_t filled = count;
    r = library_.EnumPort(pointers.empty() ? nullptr : pointers.data(), count, &filled, filter_);
    // Returning here, before registered_ and queueList_ are assigned, leaves both lists exactly as
    // they were.
    if (r != kKqcOk) return r;
    // Never trust a count beyond the array that was offered.
    fresh.resize(std::min(BoundedPortCount(filled), count));
    // Queue entries are built against fresh before the move. A vector move keeps its heap buffer,
    // so their pointers stay valid in registered_.
    std::vector<QueueEntry> queues = BuildQueues(fresh);
    registered_ = std::move(fresh); // the vector's storage moves, so queue pointers stay valid
    queueList_ = std::move(queues);
    return kKqcOk;
}

std::vector<QueueEntry> CPortLists::BuildQueues(std::vector<PortDescriptor>& registered) const {
    std::vector<QueueEntry> list;
    // Outside driver mode, or with no queue source, the queue list is empty.
    if (!DriverMode() || !queues_) return list;
    for (const PrinterQueue& q : queues_()) {
        // A driver printer name, when set, narrows the list to the queue of that exact name.
        if (!driverPrinter_.empty() && q.name != driverPrinter_) continue;
        // The queue's driver must contain driverName_ anywhere in its name and also carry one of
        // the product suffixes.
        if (q.driver.find(driverName_) == std::wstring::npos || !HasProductDriverSuffix(q.driver))
            continue;
        QueueEntry entry;
        entry.name = q.name;
        for (auto& port : registered) {
            // For example, a device path ending in "/USB001" matches a queue whose port is
            // "USB001". The first matching registered port wins.
            if (PathTail(FixedText(port.devicePath)) == q.port) {
                entry.port = &port;
                break;
            }
        }
        // With no registered port behind the queue, the entry owns a descriptor that carries the
        // queue's port name and its driver name in printerName.
        if (!entry.port) {
            entry.owned = std::make_unique<PortDescriptor>();
            CopyBounded(entry.owned->portName, std::wstring_view(q.port));
            CopyBounded(entry.owned->printerName, std::wstring_view(q.driver));
            entry.owned->origin = kPortOriginQueue;
            entry.port = entry.owned.get();
        }
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<DeviceEntry> CPortLists::ReadDevicePorts() {
    std::vector<DeviceEntry> fresh;
    // Without a loaded library nothing is read and the device list comes back empty. The COM ports
    // are always listed before the LPT ports.
    if (library_.IsLoaded()) {
        AddDevicePorts(L"COM", fresh);
        AddDevicePorts(L"LPT", fresh);
    }
    return fresh;
}

void CPortLists::StartDeviceScan() {
    // Only one reading runs at a time. A pending or finished reading is kept until
    // RefreshDevicePorts takes it.
    if (scan_.valid()) return;
    try {
        // std::async may throw when no thread can be started. scan_ then stays invalid and
        // RefreshDevicePorts reads synchronously.
        scan_ = std::async(std::launch::async, [this] { return ReadDevicePorts(); });
    } catch (...) {
        // No thread: the refresh reads itself.
    }
}

// Waiting does not consume the result: it stays in scan_ for RefreshDevicePorts to take.
void CPortLists::FinishDeviceScan() {
    // As long as the reading would take on this thread; the library's own tests bound it.
    if (scan_.valid()) scan_.wait();
}

void CPortLists::RefreshDevicePorts() {
    // get() leaves scan_ invalid, so the next StartDeviceScan may start a new reading. An
    // exception thrown on the scan thread is rethrown here.
    if (scan_.valid()) {
        try {
            devices_ = scan_.get();
            return;
        } catch (...) {
            // The reading failed: the refresh reads again.
        }
    }
    devices_ = ReadDevicePorts();
}

void CPortLists::AddDevicePorts(const wchar_t* interfaceName, std::vector<DeviceEntry>& out) {
    // The first call offers 128 descriptors. If the library reports more, one retry follows with
    // room for the reported count, bounded to 1024.
    uint32_t capacity = kDevPortFirstCapacity;
    std::vector<PortDescriptor> found(capacity);
    std::vector<PortDescriptor*> pointers = Pointers(found);
    uint32_t count = 0;
    KQResult r = library_.EnumDevPort(interfaceName, pointers.data(), capacity, &count);
    count = BoundedPortCount(count);
    // For example, 200 reported on the first call reallocates 200 descriptors and asks again. A
    // second count above 200 is then cut to 200.
    if (r == kKqcOk && count > capacity) {
        capacity = count;
        found.assign(capacity, PortDescriptor{});
        // assign may reallocate the buffer, so the pointer array must be rebuilt before the second
        // call.
        pointers = Pointers(found);
        count = 0;
        r = library_.EnumDevPort(interfaceName, pointers.data(), capacity, &count);
    }
    if (r != kKqcOk) return;
    count = std::min(BoundedPortCount(count), capacity);
    for (uint32_t i = 0; i < count; ++i) {
        std::wstring portName = Text(found[i].portName);
        // Ports that a real serial or parallel device stands behind are dropped.
        if (!IsVirtualPort(portName, dosQuery_)) continue;
        // Each kept port gets a new descriptor carrying only its name, interface and origin, which
        // the device entry then owns.
        auto port = std::make_unique<PortDescriptor>();
        CopyBounded(port->portName, std::wstring_view(portName));
        CopyBounded(port->interfaceName, interfaceName);
        port->origin = kPortOriginDevice;
        // The row's name is whatever printerName holds after the test. When the test fails, it is
        // kUnknownDeviceName.
        if (library_.CommunicationTest(port.get()) != kKqcOk)
            CopyBounded(port->printerName, kUnknownDeviceName);
        out.push_back({Text(port->printerName), std::move(port)});
    }
}

KQResult CPortLists::Refresh() {
    // The registered refresh goes first because it waits for the background scan. Device-port
    // failures are silent, so the result reflects only the registered refresh.
    KQResult r = RefreshRegistered();
    Trace(L"printer list: registered ports");
    RefreshDevicePorts();
    Trace(L"printer list: device ports");
    return r;
}

std::wstring CPortLists::RegisteredPortInfo(const PortDescriptor& port,
                                            const OposSnapshot& opos) const {
    std::wstring segment = PortSegment(FixedText(port.devicePath));
    // A device path with no port segment gets an empty information column.
    if (segment.empty()) return {};
    // For example, a matching OPOS device turns the segment into segment + "(" + device + ")".
    if (auto device = opos.ByPortNumber(segment)) segment += L"(" + *device + L")";
    return segment;
}

std::wstring CPortLists::DevicePortInfo(const PortDescriptor& port,
                                        const OposSnapshot& opos) const {
    std::wstring text = kVirtualPortText;
    if (auto device = opos.ByPhysicalPort(Text(port.portName))) text += L"(" + *device + L")";
    return text;
}

std::vector<PortRow> CPortLists::BuildRows(const RowSources& sources) const {
    std::vector<PortRow> rows;
    const OposSnapshot opos = opos_.Read(); // once for all rows
    auto interfaceText = [&](const PortDescriptor& port) -> std::optional<std::wstring> {
        // An unknown interface name gives id 0 and no text. A registered or queue row is then
        // skipped, while a device row keeps an empty column.
        int id = InterfaceTextId(FixedText(port.interfaceName));
        if (id == 0 || !sources.screenString) return std::nullopt;
        return sources.screenString(id);
    };
    auto addPortRow = [&](PortDescriptor* port, std::wstring column0) {
        auto text = interfaceText(*port);
        if (!text) return;
        // Outside driver mode a row also needs the model store to list its printer name. Without a
        // modelAvailable function, no such row is added.
        if (!DriverMode() && !(sources.modelAvailable && sources.modelAvailable(port->printerName)))
            return;
        PortRow row;
        row.text[0] = std::move(column0);
        row.text[1] = *text;
        row.text[2] = Text(port->portName);
        row.text[3] = RegisteredPortInfo(*port, opos);
        row.port = port;
        rows.push_back(std::move(row));
    };
    // In driver mode the queues replace the registered ports; the device rows follow in both
    // modes.
    if (DriverMode()) {
        for (const auto& q : queueList_)
            addPortRow(q.port, q.name);
    } else {
        for (const auto& p : registered_)
            addPortRow(const_cast<PortDescriptor*>(&p), Text(p.printerName));
    }
    // Device rows are added without any interface or model check.
    for (const auto& d : devices_) {
        PortRow row;
        row.text[0] = d.name;
        row.text[1] = interfaceText(*d.port).value_or(std::wstring());
        row.text[2] = Text(d.port->portName);
        row.text[3] = DevicePortInfo(*d.port, opos);
        row.port = d.port.get();
        rows.push_back(std::move(row));
    }
    return rows;
}

PortDescriptor* CPortLists::FindRegisteredByTail(std::wstring_view name) {
    for (auto& port : registered_) {
        // Only paths containing "/" can match. For example, "x/COM5" matches "COM5", but a bare
        // "COM5" never does.
        auto tail = PathTailAfterSlash(FixedText(port.devicePath));
        if (tail && *tail == name) return &port;
    }
    return nullptr;
}

int CPortLists::FindQueueByTailPrefix(std::wstring_view name) const {
    for (std::size_t i = 0; i < queueList_.size(); ++i) {
        std::wstring_view tail = PathTail(FixedText(queueList_[i].port->devicePath));
        // This is a prefix comparison: a tail of "USB001" matches the name "USB", and an empty
        // name matches the first queue.
        if (tail.substr(0, name.size()) == name) return static_cast<int>(i);
    }
    return -1;
}

} // namespace kq::select
