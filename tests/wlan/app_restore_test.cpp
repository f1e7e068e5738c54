// The application object and the wireless connection: the connected network
// is saved at start-up; the simple-AP setup, opened with the services the
// application hands its printer selection, joins a printer's access point;
// and at exit the computer goes back to the saved network (the stand-in's log
// shows it) or, when disconnecting fails, the failure is traced.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <filesystem>

#include "app/kqutil_app.h"
#include "app/recording_sink.h"
#include "tests/app/private_install.h"
#include "modal_driver.h"
#include "res/resource.h"
#include "select/printer_select_dlg.h"
#include "standin_world.h"
#include "wlan/simple_ap_dlg.h"

namespace fs = std::filesystem;
using namespace kq;
using kq::test::Count;
using kq::test::StandinWorld;

namespace {

// The printer selection: its Add Port path opens the simple-AP setup with
// what the application gave it, then the operator cancels.
class SetupThenCancel : public IPrinterSelectDialog {
public:
    // Keeps copies of the record and context, but only a reference to the fixture's setupResult_,
    // so the simple-AP dialog's result can be read through the fixture once the application has
    // run this selection.
    SetupThenCancel(const AppData& record, const PrinterSelectContext& ctx, INT_PTR& result)
        : record_(record), ctx_(ctx), setupResult_(result) {}
    // Returns the copy taken at construction; every other override besides DoModal is empty or
    // returns null, zero or an empty string, so the Add Port path is all this selection does.
    AppData& Record() override { return record_; }
    const PortDescriptor* FindPortEntry(const std::wstring&) override { return nullptr; }
    void TestCommunication(const PortDescriptor*) override {}
    KQResult CommTestResult() const override { return 0; }
    KQResult OpenPort(const PortDescriptor*) override { return 0; }
    void SetSelectedPort(const PortDescriptor*) override {}
    std::wstring GetMatchedQueueName() override { return L""; }
    void SetDriverName(const std::wstring&) override {}
    void SetDriverPrinter(const std::wstring&) override {}
    // Builds the setup's services from the application's selection context, drives the setup to
    // its end, and then reports IDCANCEL for the selection itself, which is why InitInstance
    // returns false in the tests below.
    int DoModal() override {
        wlan::SimpleApServices s;
        s.requestApp = ctx_.requestApp;
        s.messageBox = ctx_.messageBox;
        // The cast presumes ctx_.wlanRestore points at a WlanRestoreRecord; the tests then read
        // saved and switched from app.WlanRestore() after this setup has run.
        s.restore = static_cast<WlanRestoreRecord*>(ctx_.wlanRestore);
        s.appInfo = ctx_.appInfo;
        wlan::CSimpleAp dlg(s, L"Simple AP Setup");
        // Looks the control up on each call, because dlg.hwnd() only refers to a window once
        // DoModal below has created it.
        auto list = [&dlg] { return ::GetDlgItem(dlg.hwnd(), IDC_AP_LIST); };
        // Two steps: once the setup is idle and lists a network, row 0 is selected and OK clicked;
        // with the confirmation answered yes the dialog ends with IDOK, otherwise the second step
        // cancels it.
        test::Driver driver(dlg,
                            {{[&] { return !dlg.Busy() && ListView_GetItemCount(list()) > 0; },
                              [&] {
                                  ListView_SetItemState(list(), 0, LVIS_SELECTED, LVIS_SELECTED);
                                  ::SendMessageW(::GetDlgItem(dlg.hwnd(), IDOK), BM_CLICK, 0, 0);
                              }},
                             // Still open and idle: the confirmation was declined.
                             {[&] { return !dlg.Busy(); },
                              [&] { ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0); }}});
        setupResult_ = dlg.DoModal(nullptr);
        return IDCANCEL;
    }

private:
    AppData record_;
    PrinterSelectContext ctx_;
    INT_PTR& setupResult_;
};

// Each test gets its own install, a sink that answers and records message boxes, and every
// wireless trace line gathered in lines_.
class AppWlanTest : public ::testing::Test {
protected:
    AppWlanTest() : install_(L"appwlan") {}
    void SetUp() override {
        ASSERT_TRUE(test::StandinLoaded()) << "wlanapi.dll is not the stand-in";
        // Message boxes sent to the sink get this answer; the failing-disconnect test checks that
        // the confirmation is the only box that reaches it.
        sink_.answer = IDYES; // the confirmation of the setup
        wlan::SetPrintSink([this](std::wstring_view line) { lines_ += line; });
    }
    // Clears the sink so that the lambda holding this fixture is not called after the fixture has
    // gone.
    void TearDown() override { wlan::SetPrintSink(nullptr); }

    // The real printer selection is replaced by SetupThenCancel, and the administrator check
    // always passes.
    StartupOptions Options() {
        StartupOptions o = install_.Options(L"/bM", &sink_);
        o.isAdministrator = [] { return true; };
        o.printerDialog = [this](const AppData& record, const PrinterSelectContext& ctx) {
            return std::make_unique<SetupThenCancel>(record, ctx, setupResult_);
        };
        return o;
    }

    test::PrivateInstall install_;
    test::RecordingSink sink_;
    INT_PTR setupResult_ = 0; // of the simple-AP setup run from the printer selection
    std::wstring lines_;
};

// Builds the world description: one interface, HomeNet connected with a stored profile, and a
// second network with a passphrase. The more argument is appended inside the outer object, so it
// must begin with a comma, as in the failing-disconnect test.
std::string World(const char* more) {
    return std::string("\"interfaces\": [\"") + test::kIface0 + R"("], "networks": [
        {"ssid": "HomeNet", "quality": 80, "profile": "HomeProfile", "connected": true},
        {"ssid": "ZYMET_Printer", "quality": 60, "passphrase": "90618273"}])" +
           more;
}

TEST_F(AppWlanTest, PreviousNetworkIsRestoredAtExitAfterTheSetupSwitchedIt) {
    StandinWorld world(World(""));
    INT_PTR setup = 0;
    {
        CKQUtilApp app(Options());
        EXPECT_FALSE(app.InitInstance()); // the printer selection was cancelled
        setup = setupResult_;
        EXPECT_TRUE(app.WlanRestore().saved);
        EXPECT_EQ(app.WlanRestore().texts[wlan::kSavedProfile], L"HomeProfile");
        EXPECT_TRUE(app.WlanRestore().switched);
        // Snapshot taken before exit: no reconnect to HomeProfile may happen during InitInstance,
        // only in ExitInstance.
        const std::string beforeExit = world.Log();
        EXPECT_EQ(Count(beforeExit, "WlanConnect profile=HomeProfile"), 0);
        app.ExitInstance();
    }
    EXPECT_EQ(setup, IDOK);
    const std::string log = world.Log();
    // Each search starts where the one before it matched, so the three log entries must appear in
    // this order; if an earlier search fails, it yields npos and every later one fails as well.
    const auto joined = log.find("joined 5A594D45545F5072696E746572");
    const auto disconnect = log.find("WlanDisconnect", joined);
    const auto back = log.find("WlanConnect profile=HomeProfile ssid=- flags=1", disconnect);
    ASSERT_NE(joined, std::string::npos) << log;
    ASSERT_NE(disconnect, std::string::npos) << log;
    EXPECT_NE(back, std::string::npos) << log;
    // Counts handles and lists the world still has open; zero means the application released
    // everything on the way through setup and exit.
    int handles = 0, memory = 0;
    StandinWorld::Outstanding(handles, memory);
    EXPECT_EQ(handles + memory, 0);
}

TEST_F(AppWlanTest, AFailingDisconnectAtExitIsTracedAndNothingElseHappens) {
    // The failing WlanDisconnect with error 5 must produce only a trace line, with no reconnect
    // and no message box.
    StandinWorld world(World(R"(, "disconnect_result": 5)"));
    {
        CKQUtilApp app(Options());
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(app.WlanRestore().switched);
        app.ExitInstance();
    }
    EXPECT_NE(lines_.find(L"WlanDisconnect failed error: 5\n"), std::wstring::npos) << lines_;
    EXPECT_EQ(Count(world.Log(), "WlanConnect profile=HomeProfile"), 0);
    EXPECT_EQ(sink_.texts.size(), 1u) << "only the confirmation: no message box at exit";
}

TEST_F(AppWlanTest, NothingIsRestoredWhenTheSetupDidNotSwitch) {
    StandinWorld world(World(""));
    // Once the confirmation is declined the setup joins nothing, so switched stays false and exit
    // must neither disconnect nor connect, although a network was saved.
    sink_.answer = IDNO; // the operator declines the confirmation, then cancels
    {
        CKQUtilApp app(Options());
        app.InitInstance();
        EXPECT_TRUE(app.WlanRestore().saved);
        EXPECT_FALSE(app.WlanRestore().switched);
        app.ExitInstance();
    }
    EXPECT_EQ(Count(world.Log(), "WlanDisconnect"), 0);
    EXPECT_EQ(Count(world.Log(), "WlanConnect"), 0);
}

} // namespace
