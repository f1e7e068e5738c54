// The lists on the real parts: the stand-in KQComm.dll with its port
// registry in a key of this test, printer queues from the spooler, and OPOS
// devices in both registry views.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "base/bounded.h"
#include "comm/kqc.h"
#include "select/port_lists.h"
#include "tests/select/registry_test.h"

namespace {

using namespace kq::select;
using kq::PortDescriptor;

// Fills the four fixed-size text fields from the arguments and returns the descriptor owned by the
// caller. Add passes only the raw pointer to KQC_AddPort.
std::unique_ptr<PortDescriptor> Port(const wchar_t* ifName, const wchar_t* port,
                                     const wchar_t* printer, const std::wstring& path) {
    auto d = std::make_unique<PortDescriptor>();
    kq::CopyBounded(d->interfaceName, ifName);
    kq::CopyBounded(d->portName, port);
    kq::CopyBounded(d->printerName, printer);
    kq::CopyBounded(d->devicePath, std::wstring_view(path));
    return d;
}

// Every screen string id resolves to "IF" followed by the id, which is why the first test can
// expect "IF4" in column 1. Every model is reported as available.
RowSources AllTexts() {
    RowSources s;
    s.screenString = [](int id) -> std::optional<std::wstring> {
        return L"IF" + std::to_wstring(id);
    };
    s.modelAvailable = [](const wchar_t*) { return true; };
    return s;
}

class RealLibraryTest : public ::testing::Test {
protected:
    // The DOS device query reports no mapping for any name. OPOS points at a key that the tests
    // never create, so registered rows get no parenthesised OPOS name unless a test calls SetOpos
    // itself.
    void SetUp() override {
        ASSERT_TRUE(comm_.IsLoaded());
        lists_.SetDosDeviceQuery([](const std::wstring&, std::wstring& out) {
            out.clear();
            return false;
        });
        lists_.SetOpos(OposDevices(L"SOFTWARE\\KQSelectNoSuchKey"));
    }
    void Add(const wchar_t* ifName, const wchar_t* port, const wchar_t* printer,
             const std::wstring& path) {
        auto d = Port(ifName, port, printer, path);
        ASSERT_EQ(comm_.KQC_AddPort(d.get()), 0);
    }
    kq::test::PortRegistry registry_; // before the library: the key is read at every call
    kq::CKQCEx comm_;
    // Declaration order matters: library_ takes the address of comm_, and lists_ takes library_,
    // so each is constructed after the member it refers to.
    KqcPortLibrary library_{&comm_};
    CPortLists lists_{library_};
};

TEST_F(RealLibraryTest, RegisteredPortsComeInRegistrationOrder) {
    Add(L"NET", L"127.0.0.41", L"KQ-R80", L"pipe://kq/ZSDPRT041");
    Add(L"USB", L"USB042", L"KQ-R58", L"pipe://kq/ZSDPRT042");
    ASSERT_EQ(lists_.Refresh(), 0);
    auto rows = lists_.BuildRows(AllTexts());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].text[0], L"KQ-R80");
    EXPECT_EQ(rows[0].text[1], L"IF4");
    EXPECT_EQ(rows[0].text[2], L"127.0.0.41");
    EXPECT_EQ(rows[0].text[3], L"ZSDPRT041");
    EXPECT_EQ(rows[1].text[0], L"KQ-R58");
    EXPECT_EQ(rows[1].port, &lists_.Registered()[1]);
    PortDescriptor* found = lists_.FindRegisteredByTail(L"ZSDPRT042");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(kq::FixedText(found->portName), L"USB042");
}

TEST_F(RealLibraryTest, RowsTakeOposNamesAsTheRegistryHoldsThemAtEachRowSet) {
    // The OPOS devices are read once per row set: a device added between two sets shows.
    Add(L"NET", L"127.0.0.45", L"KQ-R80", L"pipe://kq/ZSDPRT045");
    Add(L"USB", L"USB046", L"KQ-R58", L"pipe://kq/ZSDPRT046");
    kq::test::OposKey opos(KEY_WOW64_64KEY);
    // ZSDPRT45 matches the registered ZSDPRT045 because both carry the number 45, so column 3
    // becomes "ZSDPRT045(ZSDPRT45)".
    opos.AddDevice(L"A", L"ZSDPRT45");
    lists_.SetOpos(OposDevices(opos.path()));
    ASSERT_EQ(lists_.Refresh(), 0);
    auto rows = lists_.BuildRows(AllTexts());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].text[3], L"ZSDPRT045(ZSDPRT45)");
    EXPECT_EQ(rows[1].text[3], L"ZSDPRT046");
    // No Refresh is called here; the new suffix on row 1 comes from BuildRows alone.
    opos.AddDevice(L"B", L"ZSDPRT46");
    rows = lists_.BuildRows(AllTexts());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].text[3], L"ZSDPRT045(ZSDPRT45)");
    EXPECT_EQ(rows[1].text[3], L"ZSDPRT046(ZSDPRT46)");
}

TEST_F(RealLibraryTest, DriverQueuesComeFromTheSpooler) {
    const std::wstring driver = L"KQ Select Driver " + kq::test::UniqueSuffix();
    Add(L"USB", L"USB043", L"KQ-R80", L"pipe://kq/ZSDPRT043");
    kq::test::PrinterQueueKey a(L"KQ sel A " + kq::test::UniqueSuffix(), L"ZSDPRT043",
                                driver + L" Receipt5");
    kq::test::PrinterQueueKey b(L"KQ sel B " + kq::test::UniqueSuffix(), L"ZSDPRT044",
                                driver + L" Label5");
    // Queue C names the bare driver rather than a suffixed one, and the size check below expects
    // only A and B to be listed.
    kq::test::PrinterQueueKey c(L"KQ sel C " + kq::test::UniqueSuffix(), L"ZSDPRT043", driver);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    lists_.SetDriverName(driver);
    ASSERT_EQ(lists_.Refresh(), 0);
    const auto& q = lists_.Queues();
    ASSERT_EQ(q.size(), 2u);
    std::map<std::wstring, const QueueEntry*> byName;
    for (const auto& e : q)
        byName[e.name] = &e;
    const QueueEntry* qa = byName[L"KQ sel A " + kq::test::UniqueSuffix()];
    const QueueEntry* qb = byName[L"KQ sel B " + kq::test::UniqueSuffix()];
    ASSERT_TRUE(qa && qb);
    // A's port ZSDPRT043 matches the registered path tail, so the queue points at that entry. B's
    // ZSDPRT044 matches nothing, so the queue owns a descriptor marked with the queue origin.
    EXPECT_EQ(qa->port, &lists_.Registered()[0]);
    ASSERT_TRUE(qb->owned);
    EXPECT_EQ(kq::FixedText(qb->port->portName), L"ZSDPRT044");
    EXPECT_EQ(qb->port->origin, kq::kPortOriginQueue);
}

TEST_F(RealLibraryTest, DevicePortsOfThePipesTheLibraryFinds) {
    // A device pipe nobody answers on: the library lists it, its test fails.
    const int n = 200 + static_cast<int>(::GetCurrentProcessId() % 50);
    const std::wstring name = L"COM" + std::to_wstring(n);
    HANDLE pipe = ::CreateNamedPipeW((L"\\\\.\\pipe\\kq\\" + name).c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    // Read on a thread of its own, as at start-up, and then in the refresh itself.
    for (bool started : {true, false}) {
        // On the first pass the background scan is started before the refresh; on the second pass
        // the refresh runs without it. Both passes must find the pipe.
        if (started) lists_.StartDeviceScan();
        lists_.RefreshDevicePorts();
        const DeviceEntry* mine = nullptr;
        for (const auto& d : lists_.Devices())
            if (kq::FixedText(d.port->portName) == name) mine = &d;
        ASSERT_NE(mine, nullptr) << "scan started: " << started;
        EXPECT_EQ(mine->name, L"KQ Device");
        EXPECT_EQ(kq::FixedText(mine->port->interfaceName), L"COM");
    }

    // The same port is a real one when the system maps it to a serial device.
    lists_.SetDosDeviceQuery([name](const std::wstring& asked, std::wstring& out) {
        out = asked == name ? L"\\Device\\Serial9" : L"";
        return !out.empty();
    });
    lists_.RefreshDevicePorts();
    for (const auto& d : lists_.Devices())
        EXPECT_NE(kq::FixedText(d.port->portName), name);
    ::CloseHandle(pipe);
}

TEST(Opos, LooksInThe64BitViewThenThe32BitView) {
    kq::test::OposKey wide(KEY_WOW64_64KEY), narrow(KEY_WOW64_32KEY);
    wide.AddDevice(L"A", L"ZSDP");               // too short for a number
    wide.AddDevice(L"B", L"ZSDPRT1");            // number 1
    narrow.AddDevice(L"C", L"ZSDPRT7", L"COM6"); // only in the 32-bit view
    narrow.AddDevice(L"D", L"ZSDPRT2");
    wide.AddDevice(L"E", L"ZSDPRT5", L"COM7"); // the 64-bit view wins
    narrow.AddDevice(L"F", L"ZSDPRT8", L"COM7");
    // Both keys share one path string, so this one path reaches the 64-bit and the 32-bit devices.
    OposDevices opos(wide.path());
    EXPECT_EQ(opos.ByPortNumber(L"ZSDPRT001"), L"ZSDPRT1");
    // Only the number is matched, as the different prefix here shows: KQSPRT02 still finds the
    // 32-bit ZSDPRT2.
    EXPECT_EQ(opos.ByPortNumber(L"KQSPRT02"), L"ZSDPRT2");
    EXPECT_EQ(opos.ByPortNumber(L"ZSDPRT000"), std::nullopt); // 0 is no port number
    EXPECT_EQ(opos.ByPortNumber(L"ZSDPRT9"), std::nullopt);
    // COM7 is in both views, and the 64-bit device E is returned rather than the 32-bit F.
    EXPECT_EQ(opos.ByPhysicalPort(L"COM7"), L"ZSDPRT5");
    EXPECT_EQ(opos.ByPhysicalPort(L"COM8"), std::nullopt);
    EXPECT_EQ(opos.ByPhysicalPort(L"COM6"), L"ZSDPRT7");

    // Column 3 of both kinds of rows.
    kq::CKQCEx none(L"KQCommAbsent.dll");
    KqcPortLibrary library(&none);
    CPortLists lists(library);
    lists.SetOpos(opos);
    auto registered = Port(L"NET", L"x", L"KQ-R80", L"pipe://kq/ZSDPRT001/x");
    // The ZSDPRT001 segment is found even though the path ends in /x, and the OPOS name follows it
    // in parentheses.
    EXPECT_EQ(lists.RegisteredPortInfo(*registered), L"ZSDPRT001(ZSDPRT1)");
    auto device = Port(L"COM", L"COM7", L"", L"");
    // A device row with no registered path is labelled Virtual port, and its OPOS name is looked
    // up through the physical port COM7.
    EXPECT_EQ(lists.DevicePortInfo(*device), L"Virtual port(ZSDPRT5)");
}

} // namespace
