// The set-up end to end, in a Wine prefix of its own (tests/extools/e2e.sh
// makes and removes it: the spooler is stopped here). The stand-ins are
// installed where the utility looks for them, the fixtures go to the real
// registry keys and files, the port is registered with the communication
// library stand-in and served by a private virtual printer; then the
// printer information read's port-connector flag runs the whole procedure.
//
// One test per branch, each with its own port descriptor fixture:
//   ToolBranch     journal on for a registered virtual port: the assignment
//                  tool runs with the port's name, the port is reopened;
//   SpoolerBranch  the descriptor's spooler field set, origin 3: the
//                  spooler and the port communication service are stopped
//                  and started again in order, the port is reopened.
// And WindowDuringSetup: run from the GUI thread, the set-up leaves the
// window painted and answering, with its input off until it has ended.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "extools/external_tools.h"
#include "installed_tools.h"
#include "status/port_connector.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using namespace kq::extools;
using kqtest::ToolFolder;

DWORD ServiceState(const wchar_t* name) {
    std::unique_ptr<IService> service = SystemServices().Open(name);
    return service ? service->State() : 0;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        kq::test::VirtualPrinterOptions options;
        options.tcp = false;
        printer_ = std::make_unique<kq::test::VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        ASSERT_TRUE(comm_.IsLoaded());
        ASSERT_TRUE(tools_.Install(L"ZCPOSParser_journal.ini")) << tools_.error();
    }
    void TearDown() override {
        comm_.KQC_Close();
        comm_.KQC_Terminate();
    }
    void OpenPort(const wchar_t* fixture) {
        record_ = tools_.OpenPort(comm_, fixture, printer_->pipeDevice());
        ASSERT_TRUE(record_) << tools_.error();
        const std::string received = printer_->Control("received clear");
        ASSERT_NE(received.find("1B 40"), std::string::npos) << received;
    }
    std::string Received() { return printer_->Control("received"); }
    // The port works: the printer answers a real-time status request.
    bool PortAnswers() {
        const uint8_t ask[] = {0x10, 0x04, 0x01};
        uint32_t written = 0, read = 0;
        uint8_t reply[8] = {};
        return comm_.Write(ask, 3, &written, 2000) == 0 &&
               comm_.Read(reply, sizeof reply, &read, 2000) == 0 && read > 0;
    }

    std::unique_ptr<kq::test::VirtualPrinter> printer_;
    kq::CKQCEx comm_;
    kqtest::InstalledTools tools_;
    std::unique_ptr<kq::AppData> record_;
};

TEST_F(EndToEnd, ToolBranch) {
    ASSERT_TRUE(tools_.LoadRegistry(L"port_device_flag_clear.reg")) << tools_.error();
    OpenPort(L"descriptor_tool.ini");

    EXPECT_EQ(PortConnectorFlag(*record_), 1); // driver 8 and a virtual port
    const std::string tool = tools_.ToolLog();
    EXPECT_NE(
        tool.find("args \"" + kq::WideToUtf8(ToolFolder()) + "\\ZymetPA.exe\" -RE1:COM42\r\n"),
        std::string::npos)
        << tool;
    EXPECT_NE(tool.find("done COM42"), std::string::npos) << tool;
    EXPECT_EQ(PortDevices().IsConnected(L"COM42"), true);
    // Reopened: the initialise sequence arrives again, and the port answers.
    EXPECT_EQ(Count(Received(), "1B 40"), 1u);
    EXPECT_TRUE(PortAnswers());

    // Connected through the emulator now: a second read hands nothing over.
    ASSERT_EQ(printer_->Control("received clear").rfind("ok", 0), 0u);
    EXPECT_EQ(PortConnectorFlag(*record_), 1);
    EXPECT_EQ(Count(tools_.ToolLog(), "args "), 1u);
    EXPECT_EQ(Count(Received(), "1B 40"), 0u);
}

TEST_F(EndToEnd, SpoolerBranch) {
    ASSERT_TRUE(
        ServiceControl(SystemServices(), kServiceRunning, kSpoolerService, kq::SystemClock()));
    ASSERT_TRUE(
        ServiceControl(SystemServices(), kServiceRunning, kPortCommService, kq::SystemClock()));
    const size_t before = tools_.ServiceLog().size();
    OpenPort(L"descriptor_spooler.ini");

    EXPECT_EQ(PortConnectorFlag(*record_), 1); // the spooler path is always available
    // The service stopped after the spooler and started before it.
    EXPECT_EQ(tools_.ServiceLog().substr(before),
              "stop spooler=stopped\r\nstopped\r\nstart spooler=stopped\r\nrunning\r\n");
    EXPECT_EQ(ServiceState(kSpoolerService), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ServiceState(kPortCommService), static_cast<DWORD>(SERVICE_RUNNING));
    int32_t connector = 0;
    EXPECT_EQ(comm_.KQC_IsPortConnectorEnabled(&connector), 0);
    EXPECT_EQ(connector, 1);
    EXPECT_EQ(Count(Received(), "1B 40"), 1u);
    EXPECT_TRUE(PortAnswers());

    // The running service keeps the state event signalled.
    kq::VirtualClock noWait;
    SystemStateEvent event;
    EXPECT_EQ(event.Create(), EventOpen::Existed);
    EXPECT_TRUE(event.Wait(kStateEventLimitMs, noWait));
}

// A plain window that counts what it painted and answered.
struct Probed {
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            ::BeginPaint(h, &ps);
            ::EndPaint(h, &ps);
            ++paints;
            return 0;
        }
        if (msg == WM_APP) return 42;
        return ::DefWindowProcW(h, msg, wp, lp);
    }
    static inline std::atomic<int> paints{0};
};

TEST_F(EndToEnd, WindowDuringSetup) {
    ASSERT_TRUE(tools_.LoadRegistry(L"port_device_flag_clear.reg")) << tools_.error();
    OpenPort(L"descriptor_tool.ini");
    // The tool holds on until the prober has seen the window during the set-up.
    kq::Handle release(::CreateEventW(nullptr, TRUE, FALSE, L"KQE2EToolRelease"));
    tools_.ToolScript(L"DelayMs", L"30000");
    tools_.ToolScript(L"ReleaseEvent", L"KQE2EToolRelease");

    WNDCLASSW wc{};
    wc.lpfnWndProc = &Probed::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KQSetupProbe";
    ASSERT_TRUE(::RegisterClassW(&wc));
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    0, 0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);

    // Each probe is one message round trip through the GUI thread.
    std::atomic<int> answered{0}, answeredDisabled{0}, paintsDuring{0};
    std::thread prober([&] {
        const ULONGLONG start = ::GetTickCount64();
        DWORD_PTR result = 0;
        // Until the set-up has taken the window's input (10 s at most).
        while (::IsWindowEnabled(window) && ::GetTickCount64() - start < 10000)
            if (::SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_NORMAL, 2000, &result)) ++answered;
        const int paintsBefore = Probed::paints;
        for (int i = 0; i < 20; ++i) {
            ::InvalidateRect(window, nullptr, TRUE);
            if (::SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_NORMAL, 2000, &result) &&
                result == 42 && !::IsWindowEnabled(window))
                ++answeredDisabled;
        }
        paintsDuring = Probed::paints - paintsBefore;
        ::SetEvent(release.get());
    });
    const int32_t flag = kq::RunPortConnectorFlag(window, *record_);
    prober.join();

    EXPECT_EQ(flag, 1);
    EXPECT_EQ(answeredDisabled, 20); // answered every probe, input off throughout
    EXPECT_GT(paintsDuring, 0);      // and painted
    EXPECT_TRUE(::IsWindowEnabled(window));
    EXPECT_NE(tools_.ToolLog().find("done COM42"), std::string::npos);
    EXPECT_EQ(Count(Received(), "1B 40"), 1u);
    ::DestroyWindow(window);
}

} // namespace
