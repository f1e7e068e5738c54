#pragma once
// The lists behind the printer list: registered ports, driver queues and
// virtual device ports, and the rows built from them. Window-free.
//
// Ownership: the registered ports live in one vector that is replaced as a
// whole, together with the queue list that points into it, and only after
// the library has filled the new one; queue entries that match no
// registered port and all device ports own their descriptor. Every row
// points at a descriptor of the current lists; a row set is valid until the
// next refresh (take the rows out of any window before refreshing).

#include <memory>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "kq/model_info_manager.h"
#include "select/opos.h"
#include "select/port_sources.h"

namespace kq::select {

struct QueueEntry {
    std::wstring name;
    PortDescriptor* port = nullptr; // owned below, or one of the registered ports
    std::unique_ptr<PortDescriptor> owned;
};

struct DeviceEntry {
    std::wstring name;
    std::unique_ptr<PortDescriptor> port;
};

struct PortRow {
    std::wstring text[4]; // printer, interface, port, port information
    PortDescriptor* port = nullptr;
};

// What the rows take from the language file and the model store.
struct RowSources {
    // Screen string of PRT_SELECT_DLG; nullopt when the file lacks it.
    std::function<std::optional<std::wstring>(int id)> screenString;
    // The model store lists this printer name.
    std::function<bool(const wchar_t* printerName)> modelAvailable;
};

// The rows' model check for one refresh: the store enumerates its model files (each one
// parsed) on the first row that asks, and every later row is answered from that list. False for
// every row without a store.
std::function<bool(const wchar_t* printerName)> ModelsListedOnce(IModelInfoManager* store);

inline constexpr uint32_t kDevPortFirstCapacity = 128;
// The most ports one enumeration lists. The library's count is bounded before
// anything is allocated (a descriptor is 5828 bytes), and a count that is
// negative as the library's signed 32-bit value lists nothing.
inline constexpr uint32_t kMaxListedPorts = 1024;
uint32_t BoundedPortCount(uint32_t reported) noexcept;

inline constexpr const wchar_t* kUnknownDeviceName = L"KQ Device";
inline constexpr const wchar_t* kVirtualPortText = L"Virtual port";

class CPortLists {
public:
    explicit CPortLists(IPortLibrary& library);
    CPortLists(const CPortLists&) = delete;
    CPortLists& operator=(const CPortLists&) = delete;

    void SetDosDeviceQuery(DosDeviceQuery query) { dosQuery_ = std::move(query); }
    void SetQueueSource(QueueSource source) { queues_ = std::move(source); }
    void SetOpos(OposDevices opos) { opos_ = std::move(opos); }
    // Filter flag of the port enumeration: 1 in the driver start modes.
    void SetFilter(int32_t filter) noexcept { filter_ = filter; }
    // A driver name selects driver mode: queues of that driver instead of registered ports.
    void SetDriverName(std::wstring name) { driverName_ = std::move(name); }
    void SetDriverPrinter(std::wstring name) { driverPrinter_ = std::move(name); }
    bool DriverMode() const noexcept { return !driverName_.empty(); }

    // Registered ports, then the driver queues. 0, or the library's result
    // with both lists left as they were.
    KQResult RefreshRegistered();
    // Device ports, each tested once through the library.
    void RefreshDevicePorts();
    // Starts reading the device ports on a thread of its own; the next RefreshDevicePorts takes
    // that reading (waiting for it) instead of reading again. At start-up the reading then runs
    // while the dialog's window is made. Any refresh waits for the reading before it asks the
    // library, so the library never has two calls of these lists at once. The library and the
    // DOS device query must not be replaced until that refresh.
    void StartDeviceScan();
    // Both, as the printer list's refresh does; the registered result.
    KQResult Refresh();

    std::vector<PortRow> BuildRows(const RowSources& sources) const;

    // The first registered port whose device path ends in "/" + name; null when none.
    PortDescriptor* FindRegisteredByTail(std::wstring_view name);
    // Index of the first queue whose port's device path tail begins with name; -1 when none.
    int FindQueueByTailPrefix(std::wstring_view name) const;

    // Column 3 of a row; the OPOS devices read now, or as read for the whole row set.
    std::wstring RegisteredPortInfo(const PortDescriptor& port) const {
        return RegisteredPortInfo(port, opos_.Read());
    }
    std::wstring DevicePortInfo(const PortDescriptor& port) const {
        return DevicePortInfo(port, opos_.Read());
    }
    std::wstring RegisteredPortInfo(const PortDescriptor& port, const OposSnapshot& opos) const;
    std::wstring DevicePortInfo(const PortDescriptor& port, const OposSnapshot& opos) const;

    const std::vector<PortDescriptor>& Registered() const noexcept { return registered_; }
    const std::vector<QueueEntry>& Queues() const noexcept { return queueList_; }
    const std::vector<DeviceEntry>& Devices() const noexcept { return devices_; }

private:
    std::vector<QueueEntry> BuildQueues(std::vector<PortDescriptor>& registered) const;
    std::vector<DeviceEntry> ReadDevicePorts();
    void FinishDeviceScan();
    void AddDevicePorts(const wchar_t* interfaceName, std::vector<DeviceEntry>& out);

    IPortLibrary& library_;
    DosDeviceQuery dosQuery_ = SystemDosDeviceQuery();
    QueueSource queues_ = EnumerateLocalQueues;
    OposDevices opos_;
    int32_t filter_ = 0;
    std::wstring driverName_;
    std::wstring driverPrinter_;

    std::vector<PortDescriptor> registered_;
    std::vector<QueueEntry> queueList_;
    std::vector<DeviceEntry> devices_;

    // StartDeviceScan's reading. Declared last: its destructor waits for the reading, which
    // uses the members above.
    std::future<std::vector<DeviceEntry>> scan_;
};

} // namespace kq::select
