// The lists and rows on a scripted library: the device-port capacity rule,
// failed enumerations that must not leave rows on released descriptors, and
// which registered ports and device ports become rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "base/bounded.h"
#include "base/win_handles.h"
#include "select/port_lists.h"

namespace {

using namespace kq::select;
using kq::KQResult;
using kq::PortDescriptor;

constexpr KQResult kFail = static_cast<KQResult>(0x80000009u);

PortDescriptor Port(const wchar_t* ifName, const wchar_t* port, const wchar_t* printer,
                    const wchar_t* path = L"") {
    PortDescriptor d{};
    kq::CopyBounded(d.interfaceName, ifName);
    kq::CopyBounded(d.portName, port);
    kq::CopyBounded(d.printerName, printer);
    kq::CopyBounded(d.devicePath, path);
    return d;
}

class ScriptedLibrary : public IPortLibrary {
public:
    bool loaded = true;
    std::vector<PortDescriptor> registered;
    KQResult enumPortResult = 0;
    int failEnumPortCall = 0; // 1 or 2: that call of the pair fails
    std::map<std::wstring, std::vector<PortDescriptor>> devices;
    std::vector<uint32_t> devCapacities;
    std::vector<DWORD> devThreads; // the thread of each device enumeration
    // Calls in the order they began, from any thread.
    std::mutex callsLock;
    std::vector<std::string> calls;
    // The next device enumeration holds back until a port enumeration began, at most this long.
    DWORD holdDevPortMs = 0;
    kq::Handle portEnumBegan{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    void Note(const char* call) {
        std::lock_guard<std::mutex> lock(callsLock);
        calls.push_back(call);
    }
    std::map<std::wstring, KQResult> testResults; // by port name; 0 when absent
    int enumPortCalls = 0;
    bool secondNext = false; // the next EnumPort call is the second of its pair
    // A count reported by every enumeration instead of the real one (a library that lies).
    std::optional<uint32_t> reportedCount;
    std::vector<uint32_t> portCapacities;

    bool IsLoaded() override { return loaded; }
    KQResult EnumPort(PortDescriptor** ports, uint32_t capacity, uint32_t* count,
                      int32_t) override {
        ++enumPortCalls;
        Note("EnumPort");
        ::SetEvent(portEnumBegan.get());
        const int which = secondNext ? 2 : 1;
        secondNext = which == 1;
        if (failEnumPortCall == which) {
            secondNext = false;
            return kFail;
        }
        if (enumPortResult) return enumPortResult;
        portCapacities.push_back(capacity);
        *count = reportedCount.value_or(static_cast<uint32_t>(registered.size()));
        for (uint32_t i = 0; ports && i < capacity && i < registered.size(); ++i)
            *ports[i] = registered[i];
        return 0;
    }
    KQResult EnumDevPort(const wchar_t* name, PortDescriptor** ports, uint32_t capacity,
                         uint32_t* count) override {
        if (holdDevPortMs) { // the first one only
            ::WaitForSingleObject(portEnumBegan.get(), holdDevPortMs);
            holdDevPortMs = 0;
        }
        Note("EnumDevPort");
        devCapacities.push_back(capacity);
        devThreads.push_back(::GetCurrentThreadId());
        const auto& list = devices[name];
        *count = reportedCount.value_or(static_cast<uint32_t>(list.size()));
        for (uint32_t i = 0; i < capacity && i < list.size(); ++i)
            *ports[i] = list[i];
        return 0;
    }
    KQResult CommunicationTest(PortDescriptor* port) override {
        auto it = testResults.find(std::wstring(kq::FixedText(port->portName)));
        return it == testResults.end() ? 0 : it->second;
    }
};

RowSources Sources(bool allModels = true) {
    RowSources s;
    s.screenString = [](int id) -> std::optional<std::wstring> {
        if (id == 6) return std::nullopt; // this language file lacks "Bluetooth"
        return L"IF" + std::to_wstring(id);
    };
    s.modelAvailable = [allModels](const wchar_t* name) {
        return allModels || std::wstring(name) == L"KQ-R80";
    };
    return s;
}

DosDeviceQuery NothingIsReal() {
    return [](const std::wstring&, std::wstring& out) {
        out.clear();
        return false;
    };
}

class PortListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        lists.SetDosDeviceQuery(NothingIsReal());
        lists.SetQueueSource([] { return std::vector<PrinterQueue>{}; });
        lists.SetOpos(OposDevices(L"SOFTWARE\\KQSelectNoSuchKey"));
    }
    ScriptedLibrary lib;
    CPortLists lists{lib};
};

TEST_F(PortListsTest, ThreeHundredDevicesAreFetchedWithASecondCallOfThatCapacity) {
    for (int i = 1; i <= 300; ++i) {
        std::wstring name = L"COM" + std::to_wstring(i);
        lib.devices[L"COM"].push_back(Port(L"COM", name.c_str(), L""));
    }
    lib.devices[L"LPT"].push_back(Port(L"LPT", L"LPT3", L""));
    lists.RefreshDevicePorts();
    EXPECT_EQ(lib.devCapacities, (std::vector<uint32_t>{128, 300, 128}));
    ASSERT_EQ(lists.Devices().size(), 301u);
    EXPECT_EQ(kq::FixedText(lists.Devices()[299].port->portName), L"COM300");
    EXPECT_EQ(kq::FixedText(lists.Devices()[300].port->interfaceName), L"LPT");
}

// The library's count decides an allocation: it is bounded first, and a count
// that is negative as the library's signed value lists nothing.
TEST_F(PortListsTest, ReportedCountsAreBoundedBeforeAnythingIsAllocated) {
    struct Case {
        uint32_t reported;
        uint32_t listed;
    } cases[] = {
        {0, 0},
        {2, 2},
        {kMaxListedPorts, kMaxListedPorts},
        {kMaxListedPorts + 1, kMaxListedPorts},
        {0x7FFFFFFFu, kMaxListedPorts},
        {0x80000000u, 0},
        {0xFFFFFFFFu, 0},
    };
    EXPECT_EQ(BoundedPortCount(0xFFFFFFFEu), 0u);
    lib.registered = {Port(L"NET", L"127.0.0.5", L"KQ-R80"), Port(L"NET", L"127.0.0.6", L"KQ-R80")};
    lib.devices[L"COM"] = {Port(L"COM", L"COM5", L"")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(BoundedPortCount(c.reported), c.listed);
        lib.reportedCount = c.reported;
        lib.portCapacities.clear();
        lib.devCapacities.clear();
        ASSERT_NO_THROW(EXPECT_EQ(lists.Refresh(), 0));
        // The second call of the pair offers exactly the bounded count.
        ASSERT_EQ(lib.portCapacities.size(), 2u);
        EXPECT_EQ(lib.portCapacities[1], c.listed);
        EXPECT_EQ(lists.Registered().size(), c.listed);
        // Device ports: a second call only for a bounded count above the first capacity.
        const uint32_t devCalls = c.listed > kDevPortFirstCapacity ? 2 : 1;
        ASSERT_EQ(lib.devCapacities.size(), 2 * devCalls); // COM, then LPT
        EXPECT_EQ(lib.devCapacities[devCalls - 1], std::max(c.listed, kDevPortFirstCapacity));
        // Only COM5 was filled in; the zeroed rest names no port.
        EXPECT_EQ(lists.Devices().size(), c.listed > 0 ? 1u : 0u);
    }
}

// Started before the dialog's window is made: the reading runs on a thread of its own, the next
// refresh takes it instead of reading again, and the refresh after that reads anew.
TEST_F(PortListsTest, AStartedScanServesTheNextRefreshOnly) {
    lib.devices[L"COM"] = {Port(L"COM", L"COM9", L"")};
    lists.StartDeviceScan();
    lists.RefreshDevicePorts();
    ASSERT_EQ(lib.devThreads.size(), 2u); // COM and LPT, once
    EXPECT_NE(lib.devThreads[0], ::GetCurrentThreadId());
    EXPECT_EQ(lib.devThreads[1], lib.devThreads[0]);
    ASSERT_EQ(lists.Devices().size(), 1u);
    EXPECT_EQ(kq::FixedText(lists.Devices()[0].port->portName), L"COM9");

    lib.devices[L"COM"].push_back(Port(L"COM", L"COM10", L""));
    lists.RefreshDevicePorts();
    ASSERT_EQ(lib.devThreads.size(), 4u);
    EXPECT_EQ(lib.devThreads[2], ::GetCurrentThreadId());
    EXPECT_EQ(lists.Devices().size(), 2u);
}

// The registered ports are asked for only once the reading ahead has ended: the library never
// gets a second call of the lists while one runs. The reading is held back until a port
// enumeration begins (or 200 ms pass), so a refresh that did not wait would come first.
TEST_F(PortListsTest, ARefreshAsksTheLibraryOnlyAfterTheScanEnded) {
    lib.devices[L"COM"] = {Port(L"COM", L"COM9", L"")};
    lib.holdDevPortMs = 200;
    lists.StartDeviceScan();
    EXPECT_EQ(lists.Refresh(), 0);
    EXPECT_EQ(lib.calls,
              (std::vector<std::string>{"EnumDevPort", "EnumDevPort", "EnumPort", "EnumPort"}));
    EXPECT_EQ(lists.Devices().size(), 1u);
}

TEST_F(PortListsTest, DevicePortsAreVirtualOnesOnlyAndAFailedTestNamesThemKqDevice) {
    lib.devices[L"COM"] = {Port(L"COM", L"COM3", L""), Port(L"COM", L"COM9", L"")};
    lib.testResults[L"COM9"] = kFail;
    lists.SetDosDeviceQuery([](const std::wstring& name, std::wstring& out) {
        out = name == L"COM3" ? L"\\Device\\Serial2" : L"\\Device\\USBSER000";
        return true;
    });
    lists.RefreshDevicePorts();
    ASSERT_EQ(lists.Devices().size(), 1u);
    const DeviceEntry& e = lists.Devices()[0];
    EXPECT_EQ(e.name, L"KQ Device");
    EXPECT_EQ(e.port->origin, kq::kPortOriginDevice);
    auto rows = lists.BuildRows(Sources());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text[1], L"IF1");
    EXPECT_EQ(rows[0].text[2], L"COM9");
    EXPECT_EQ(rows[0].text[3], L"Virtual port");
    EXPECT_EQ(rows[0].port, e.port.get());
}

TEST_F(PortListsTest, RegisteredRowsFollowInterfaceTextAndModelRules) {
    lib.registered = {
        Port(L"NET", L"127.0.0.5", L"KQ-R80", L"pipe://kq/ZSDPRT001/x"),
        Port(L"USBX", L"USB001", L"KQ-R80"), // no such interface
        Port(L"USB", L"USB002", L"KQ-T100"), // model not installed
        Port(L"BT", L"BT1", L"KQ-R80"),      // interface text missing from the file
    };
    ASSERT_EQ(lists.Refresh(), 0);
    auto rows = lists.BuildRows(Sources(false));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text[0], L"KQ-R80");
    EXPECT_EQ(rows[0].text[1], L"IF4");
    EXPECT_EQ(rows[0].text[2], L"127.0.0.5");
    EXPECT_EQ(rows[0].text[3], L"ZSDPRT001");
    EXPECT_EQ(rows[0].port, &lists.Registered()[0]);
}

TEST_F(PortListsTest, DriverModeListsMatchingQueuesOnlyEvenForUnknownModels) {
    lib.registered = {Port(L"USB", L"USB002", L"KQ-T100", L"pipe://kq/ZSDPRT002")};
    lists.SetDriverName(L"KQ Driver");
    lists.SetQueueSource([] {
        return std::vector<PrinterQueue>{
            {L"Queue A", L"ZSDPRT002", L"KQ Driver Receipt5"},
            {L"Queue B", L"ZSDPRT009", L"KQ Driver Slip5"}, // no registered port behind it
            {L"Queue C", L"ZSDPRT002", L"KQ Driver"},       // no product suffix
            {L"Queue D", L"ZSDPRT002", L"Other Receipt5"},  // another driver
        };
    });
    ASSERT_EQ(lists.Refresh(), 0);
    const auto& q = lists.Queues();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].port, &lists.Registered()[0]);
    EXPECT_FALSE(q[0].owned);
    ASSERT_TRUE(q[1].owned);
    EXPECT_EQ(q[1].port->origin, kq::kPortOriginQueue);
    EXPECT_EQ(kq::FixedText(q[1].port->portName), L"ZSDPRT009");
    EXPECT_EQ(kq::FixedText(q[1].port->printerName), L"KQ Driver Slip5");
    auto rows = lists.BuildRows(Sources(false));
    ASSERT_EQ(rows.size(), 1u); // the queue-made descriptor names no interface
    EXPECT_EQ(rows[0].text[0], L"Queue A");
    EXPECT_EQ(lists.FindQueueByTailPrefix(L"ZSDPRT00"), 0);

    lists.SetDriverPrinter(L"Queue B");
    ASSERT_EQ(lists.Refresh(), 0);
    ASSERT_EQ(lists.Queues().size(), 1u);
    EXPECT_EQ(lists.Queues()[0].name, L"Queue B");
}

TEST_F(PortListsTest, AFailedEnumerationKeepsTheLastListsSoRowsStayValid) {
    lib.registered = {Port(L"NET", L"127.0.0.5", L"KQ-R80"), Port(L"NET", L"127.0.0.6", L"KQ-R80")};
    ASSERT_EQ(lists.Refresh(), 0);
    const PortDescriptor* before = lists.Registered().data();
    for (int failing : {1, 2}) {
        lib.failEnumPortCall = failing;
        lib.registered.clear();
        EXPECT_EQ(lists.Refresh(), kFail);
        ASSERT_EQ(lists.Registered().size(), 2u);
        EXPECT_EQ(lists.Registered().data(), before);
        auto rows = lists.BuildRows(Sources());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].port, &lists.Registered()[1]);
    }
    lib.failEnumPortCall = 0;
    EXPECT_EQ(lists.Refresh(), 0);
    EXPECT_TRUE(lists.Registered().empty());
    EXPECT_TRUE(lists.BuildRows(Sources()).empty());
}

TEST_F(PortListsTest, WithoutTheLibraryThereIsNothingToList) {
    lib.loaded = false;
    lib.devices[L"COM"] = {Port(L"COM", L"COM7", L"")};
    EXPECT_EQ(lists.Refresh(), kq::kKqcNotLoaded);
    EXPECT_EQ(lib.enumPortCalls, 0);
    EXPECT_TRUE(lib.devCapacities.empty());
    EXPECT_TRUE(lists.BuildRows(Sources()).empty());
}

TEST_F(PortListsTest, FindByTailNeedsASlash) {
    lib.registered = {Port(L"NET", L"a", L"KQ-R80", L"ZSDPRT001"),
                      Port(L"NET", L"b", L"KQ-R80", L"pipe://kq/ZSDPRT001")};
    ASSERT_EQ(lists.Refresh(), 0);
    EXPECT_EQ(lists.FindRegisteredByTail(L"ZSDPRT001"), &lists.Registered()[1]);
    EXPECT_EQ(lists.FindRegisteredByTail(L"ZSDPRT00"), nullptr);
}

// The OPOS walk over a scripted enumeration: a name too long for the buffer is
// passed over, every other error ends the walk at once (a failing enumeration
// fails again for every later index).
TEST(OposWalk, StopsOnEveryErrorButATooSmallBuffer) {
    struct Case {
        const char* what;
        std::vector<LONG> answers; // by index; ERROR_SUCCESS names the key "k<index>"
        std::vector<std::wstring> visited;
        DWORD asked;
    } cases[] = {
        {"end",
         {ERROR_SUCCESS, ERROR_MORE_DATA, ERROR_SUCCESS, ERROR_NO_MORE_ITEMS},
         {L"k0", L"k2"},
         4},
        {"access denied", {ERROR_ACCESS_DENIED}, {}, 1},
        {"key deleted meanwhile", {ERROR_SUCCESS, ERROR_KEY_DELETED}, {L"k0"}, 2},
        {"invalid handle", {ERROR_INVALID_HANDLE}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD asked = 0;
        std::vector<std::wstring> visited;
        auto step = [&](DWORD index, std::wstring& name) -> LONG {
            ++asked;
            if (asked > 1000) return ERROR_NO_MORE_ITEMS; // keeps a walk that never stops finite
            // The last answer repeats, as a failing enumeration would.
            LONG rc = c.answers[std::min<std::size_t>(index, c.answers.size() - 1)];
            if (rc == ERROR_SUCCESS) name = L"k" + std::to_wstring(index);
            return rc;
        };
        EXPECT_FALSE(kq::select::WalkSubKeys(step, [&](const std::wstring& name) {
            visited.push_back(name);
            return false;
        }));
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(asked, c.asked);
    }
    // The first device that matches ends the walk.
    DWORD asked = 0;
    EXPECT_TRUE(kq::select::WalkSubKeys(
        [&](DWORD index, std::wstring& name) -> LONG {
            ++asked;
            name = L"k" + std::to_wstring(index);
            return ERROR_SUCCESS;
        },
        [](const std::wstring& name) { return name == L"k1"; }));
    EXPECT_EQ(asked, 2u);
}

} // namespace
