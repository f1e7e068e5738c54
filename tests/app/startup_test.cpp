// Start-up and shut-down of the application object, on a copy of the
// installation folder, with a recording message box and a scripted printer
// selection dialog.

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kqutil_app.h"
#include "base/bounded.h"
#include "base/win_handles.h"
#include "recording_sink.h"
#include "tests/app/private_install.h"
#include "tests/engines/test_engine_record.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

// What the printer selection dialog did during one start-up.
struct DialogScript {
    // Each field feeds one ScriptedDialog answer: found is what FindPortEntry returns for any
    // name, testResult what CommTestResult reports, openResult what OpenPort returns and
    // modalResult what DoModal returns.
    const PortDescriptor* found = nullptr;
    KQResult testResult = 0;
    KQResult openResult = 0;
    int modalResult = IDOK;
    // Applied to the record copy when the modal run ends with OK.
    std::wstring chosenPrinter = L"KQ-R80";
    std::wstring chosenPort = L"ZSDPRT001";
    // Counters of the calls made during one start-up; tests that start several applications reset
    // the whole script so they begin at zero.
    int modalRuns = 0;
    int opens = 0;
    int tests = 0;
    // Copies of the last non-null port given to SetSelectedPort and of the name given to
    // SetDriverName, kept for the tests to inspect.
    PortDescriptor selected{};
    std::wstring driverName;
};

// Works on its own copy of the record it was built from; the shared script both steers its answers
// and counts what was asked of it.
class ScriptedDialog : public IPrinterSelectDialog {
public:
    ScriptedDialog(const AppData& record, DialogScript& script)
        : record_(record), script_(script) {}
    AppData& Record() override { return record_; }
    const PortDescriptor* FindPortEntry(const std::wstring&) override { return script_.found; }
    void TestCommunication(const PortDescriptor*) override { ++script_.tests; }
    KQResult CommTestResult() const override { return script_.testResult; }
    KQResult OpenPort(const PortDescriptor*) override {
        ++script_.opens;
        return script_.openResult;
    }
    void SetSelectedPort(const PortDescriptor* port) override {
        // A null port leaves both the record copy and the script untouched; otherwise the
        // descriptor goes into both.
        if (port) record_.selected.port = script_.selected = *port;
    }
    std::wstring GetMatchedQueueName() override { return L"KQ Queue"; }
    void SetDriverName(const std::wstring& name) override { script_.driverName = name; }
    void SetDriverPrinter(const std::wstring&) override {}
    // Only an OK run writes the chosen printer and port into the record copy's fixed fields
    // through CopyBounded; a cancel leaves the copy as it came in.
    int DoModal() override {
        ++script_.modalRuns;
        if (script_.modalResult == IDOK) {
            CopyBounded(record_.selected.port.printerName,
                        std::wstring_view(script_.chosenPrinter));
            CopyBounded(record_.selected.port.portName, std::wstring_view(script_.chosenPort));
        }
        return script_.modalResult;
    }

private:
    AppData record_;
    DialogScript& script_;
};

// A private installation of the data files, a recording message box and a scripted printer
// selection dialog.
class StartupTest : public testing::Test {
protected:
    StartupTest() : install_(L"startup") {}

    fs::path App() const { return install_.App(); }
    // The shared data folder of the private installation, where the coupon file, the per-port
    // settings and PrinterSetting.INI are looked for.
    std::wstring Work() const { return install_.Common() + L"\\ZYMET\\KQUTL"; }

    StartupOptions Options(const std::wstring& commandLine) {
        StartupOptions o = install_.Options(commandLine, &sink_);
        // Captures this, so admin_ is read when the application asks rather than when the options
        // are built.
        o.isAdministrator = [this] { return admin_; };
        // Every request builds a fresh dialog, but all of them share script_, so the counters add
        // up over one start-up.
        o.printerDialog = [this](const AppData& record, const PrinterSelectContext&) {
            return std::make_unique<ScriptedDialog>(record, script_);
        };
        return o;
    }

    test::PrivateInstall install_;
    test::RecordingSink sink_;
    DialogScript script_;
    bool admin_ = true;
};

// Removing every .json file takes away the model files; with rights missing as well, the single
// expected message is about the files, so that check comes first, and the exit code stays normal.
TEST_F(StartupTest, MissingModelFilesAreReportedBeforeMissingRights) {
    for (const auto& e : fs::directory_iterator(App()))
        if (e.path().extension() == L".json") fs::remove(e.path());
    admin_ = false;
    CKQUtilApp app(Options(L"/bM"));
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"Could not find the required files.\nPlease reinstall.");
    EXPECT_EQ(app.ExitInstance(), kExitNormal);
}

// Refused before any printer selection: the dialog never runs.
TEST_F(StartupTest, NonAdministratorIsRefused) {
    admin_ = false;
    CKQUtilApp app(Options(L"/bM"));
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"You must have Administrator rights to run this software.");
    EXPECT_EQ(script_.modalRuns, 0);
}

// In settings file mode (/mC) a port name without ZSDPRT ends with one message naming the model,
// its %s placeholder filled in, and exit code kExitBadPortName; the same port without /mC also
// shows one message but exits normally.
TEST_F(StartupTest, PortNameWithoutZsdprtEndsSettingsFileModeWithCode5) {
    CKQUtilApp app(Options(L"/bM /mCnone.ini /pCOM1"));
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_NE(sink_.texts[0].find(L"KQ-R80"), std::wstring::npos) << sink_.texts[0];
    EXPECT_EQ(sink_.texts[0].find(L"%s"), std::wstring::npos);
    EXPECT_EQ(app.ExitInstance(), kExitBadPortName);

    sink_.texts.clear();
    CKQUtilApp interactive(Options(L"/bM /pCOM1"));
    EXPECT_FALSE(interactive.InitInstance());
    EXPECT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(interactive.ExitInstance(), kExitNormal);
}

// script_.found stays null, so ZSDPRT009 is not listed and the dialog runs; cancelling it ends
// start-up without any message.
TEST_F(StartupTest, UnlistedZsdprtPortShowsTheDialogAndCancelEnds) {
    script_.modalResult = IDCANCEL;
    CKQUtilApp app(Options(L"/bM /pZSDPRT009"));
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(script_.modalRuns, 1);
    EXPECT_TRUE(sink_.texts.empty());
    app.ExitInstance();
}

// A non-null found entry makes the port listed: it is tested and opened once each, the dialog is
// skipped, and the test result is kept as CommStatus without stopping start-up.
TEST_F(StartupTest, ListedZsdprtPortIsOpenedWithoutTheDialog) {
    PortDescriptor port{};
    script_.found = &port;
    script_.testResult = 0x80000001;
    CKQUtilApp app(Options(L"/bM /pZSDPRT001"));
    EXPECT_TRUE(app.InitInstance()); // start-up ends in the main window
    EXPECT_EQ(script_.modalRuns, 0);
    EXPECT_EQ(script_.tests, 1);
    EXPECT_EQ(script_.opens, 1);
    EXPECT_EQ(app.CommStatus(),
              static_cast<KQResult>(0x80000001)); // not communicating, still goes on
    EXPECT_TRUE(sink_.texts.empty());
    app.ExitInstance();
}

struct DirectCase {
    KQResult test;
    KQResult open;
    const wchar_t* message; // null: start-up goes on
};

// Each case starts in direct-port mode on a TCP address and checks the descriptor handed to
// SetSelectedPort; a refused open gives the in-use message, a failed test a message naming the
// model, and both at zero go on silently with the interface kind kIfPortText.
TEST_F(StartupTest, DirectPortModeRefusals) {
    const DirectCase cases[] = {
        {0, kKqcPortInUse,
         L"Cannot launch the printer because it is in use by another application."},
        {static_cast<KQResult>(0x80000001), 0, L"KQ-R80"},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        sink_.texts.clear();
        // Puts every counter, the captured port and found back to their defaults before each case.
        script_ = {};
        script_.testResult = c.test;
        script_.openResult = c.open;
        CKQUtilApp app(Options(L"/bM /mR /rtcp://127.0.0.9:9100"));
        app.InitInstance();
        // The descriptor is marked as coming from the /r text and keeps the address verbatim as
        // its device path.
        EXPECT_EQ(script_.selected.fromPortText, 1);
        EXPECT_EQ(script_.selected.fromTextA, -1);
        EXPECT_EQ(std::wstring(FixedText(script_.selected.devicePath)), L"tcp://127.0.0.9:9100");
        if (c.message) {
            ASSERT_EQ(sink_.texts.size(), 1u);
            EXPECT_NE(sink_.texts[0].find(c.message), std::wstring::npos) << sink_.texts[0];
        } else {
            EXPECT_TRUE(sink_.texts.empty());
            EXPECT_EQ(app.Data().selected.ifKind, kIfPortText);
        }
        app.ExitInstance();
    }
}

// Driver mode (/mQDR5) runs the dialog once, passes it the driver name and, with no /q switch,
// takes the queue name the dialog matched, which ScriptedDialog fixes as KQ Queue.
TEST_F(StartupTest, DriverModeGivesTheDialogTheDriverAndFillsTheQueue) {
    CKQUtilApp app(Options(L"/bM /mQDR5"));
    app.InitInstance();
    EXPECT_EQ(script_.modalRuns, 1);
    EXPECT_EQ(script_.driverName, L"KQ Receipt Printer Driver"); // Driver/Name of AppInfo.ini
    EXPECT_EQ(std::wstring(FixedText(app.Data().queueName)), L"KQ Queue");
    EXPECT_EQ(app.Data().startMode, kStartDriver);
    app.ExitInstance();

    // The quotes keep the space inside the /q switch; a queue name given this way wins over the
    // matched one.
    CKQUtilApp named(Options(L"/bM /mQDR5 \"/qMy Queue\""));
    named.InitInstance();
    EXPECT_EQ(std::wstring(FixedText(named.Data().queueName)), L"My Queue"); // kept as given
    named.ExitInstance();
}

// File mode (/mF) with a /nM printer name needs no printer: no dialog runs, the name goes into the
// record and no device information engine is held.
TEST_F(StartupTest, OfflineFileModeOpensNoPrinter) {
    CKQUtilApp app(Options(L"/bM /mFCERTD:\\x.dat \"/nMMy Printer\""));
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(script_.modalRuns, 0);
    EXPECT_EQ(std::wstring(FixedText(app.Data().selected.port.printerName)), L"My Printer");
    EXPECT_EQ(app.CommStatus(), static_cast<KQResult>(0x80000005));
    // Seeded non-null so the expectation below proves GetService wrote null instead of leaving the
    // pointer alone.
    void* comm = reinterpret_cast<void*>(1);
    app.GetService(kServiceComm, &comm);
    EXPECT_EQ(comm, nullptr);
    EXPECT_FALSE(app.HoldsEngine(kEngineDeviceInfo));
    app.ExitInstance();
}

// A /bM start-up ends with a visible main window whose handle the application reports, titled from
// the utility name and version and carrying the instance property.
TEST_F(StartupTest, StartUpEndsInTheMainWindowInFrontOfOthers) {
    CKQUtilApp app(Options(L"/bM"));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(nullptr, frame);
    HWND w = frame->hwnd();
    EXPECT_EQ(w, app.MainWindow());
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_EQ(L"KQUtility Ver.1.0.0", frame->GetText());            // UtilityName, UtilityVersion
    EXPECT_FALSE(::GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST); // in front, not on top
    // The property a second instance looks for, taken away with the window.
    const std::wstring property = CKQUtilApp::InstanceProperty(L"KQ-R80");
    EXPECT_NE(nullptr, ::GetPropW(w, property.c_str()));
    ::SendMessageW(w, WM_CLOSE, 0, 0); // nothing changed: closes without a question
    // SendMessageW returns only after WM_CLOSE is handled, so the window is already destroyed when
    // IsWindow is asked.
    EXPECT_FALSE(::IsWindow(w));
    EXPECT_TRUE(sink_.texts.empty());
    app.ExitInstance();
}

TEST_F(StartupTest, RecordAndServicesAfterStartUp) {
    // Written as UTF-16LE; LANGID=0407 is read as hexadecimal into langId, giving 0x0407, while
    // langName keeps the four characters as written.
    kqtest::WriteUtf16File((App() / L"SETTING.INI").wstring(),
                           L"[LANGUAGE]\r\nLANGID=0407\r\n[Font]\r\nEnableFontA=1\r\n");
    CKQUtilApp app(Options(L"/bM"));
    app.InitInstance();
    AppData& d = app.Data();
    EXPECT_EQ(d.langId, 0x0407);
    EXPECT_EQ(std::wstring(FixedText(d.langName)), L"0407");
    EXPECT_EQ(d.fontA, 1);
    EXPECT_EQ(d.reserved3a, 3);
    EXPECT_EQ(d.reserved3b, 3);
    EXPECT_EQ(d.reservedByte, 1);
    EXPECT_EQ(d.arpSupport, 1);
    EXPECT_EQ(d.paperSize, 6);
    EXPECT_EQ(d.pluginData, static_cast<IPluginDataMgr*>(&app.PluginData()));
    EXPECT_EQ(d.engines, static_cast<IEngineManager*>(&app.Engines()));
    EXPECT_NE(d.commLock, nullptr);
    EXPECT_EQ(std::wstring(FixedText(d.workFolder)), Work());
    EXPECT_EQ(std::wstring(FixedText(d.langFolder)), App().wstring() + L"\\LANG");
    EXPECT_EQ(std::wstring(FixedText(d.selected.port.printerName)),
              L"KQ-R80"); // chosen in the dialog

    // Unknown ids 13 and 0 still return 0 but leave the out pointer at its seed, and a null out
    // pointer for the selected port also returns 0.
    void* p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(app.GetService(13, &p), 0);
    EXPECT_EQ(p, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(app.GetService(0, &p), 0);
    EXPECT_EQ(p, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(app.GetService(kServiceSelectedPort, nullptr), 0);
    app.GetService(kServiceSelectedPort, &p);
    // The selected-port service hands out the address of the record's own selected member.
    EXPECT_EQ(p, &d.selected);
    void* m6 = nullptr;
    void* m7 = nullptr;
    app.GetService(kServiceModelInfo, &m6);
    app.GetService(kServiceModelInfo2, &m7);
    // Both model information ids yield the same object.
    EXPECT_EQ(m6, m7);

    // Execute in KQUCOUPON.INI reads 1 while the application runs and 0 once ExitInstance has
    // returned.
    const std::wstring coupon = Work() + L"\\KQUCOUPON.INI";
    wchar_t v[8] = {};
    ::GetPrivateProfileStringW(L"Coupon", L"Execute", L"", v, 8, coupon.c_str());
    EXPECT_STREQ(v, L"1");
    EXPECT_EQ(app.ExitInstance(), kExitNormal);
    ::GetPrivateProfileStringW(L"Coupon", L"Execute", L"", v, 8, coupon.c_str());
    EXPECT_STREQ(v, L"0");
}

TEST_F(StartupTest, SettingsRestoredAtStartAndSavedAtExit) {
    // A 48-byte block registered under id 42; filling every byte with 0x3C lets the second run
    // check the last byte, back[47], after the trip through disk.
    PluginBlockDesc desc{42, 1, 0, 48};
    std::vector<uint8_t> image(48, 0x3C);
    {
        // A previous run left this printer's settings behind.
        CKQUtilApp app(Options(L"/bM"));
        app.InitInstance();
        ASSERT_EQ(app.PluginData().Register(&desc), 0);
        ASSERT_EQ(app.PluginData().WriteBlock(42, image.data(), 48), 0);
        // The shell's printer information block, as a read of that run filled it.
        PrinterInfoBlock info{};
        ASSERT_EQ(app.PluginData().ReadBlock(kPrinterInfoBlockId, &info, sizeof info), 0);
        info.filled = 1;
        std::wcscpy(info.productName, L"KQ-R80");
        ASSERT_EQ(app.PluginData().WriteBlock(kPrinterInfoBlockId, &info, sizeof info), 0);
        app.PluginData().SetSaveFlag(1); // a plug-in asked for the save
        // With the save flag set, ExitInstance writes the per-port DAT file named after the
        // printer and PrinterSetting.INI, both checked right after.
        app.ExitInstance();
    }
    ASSERT_TRUE(fs::exists(Work() + L"\\PORT_0\\KQ-R80_Setting.DAT"));
    ASSERT_TRUE(fs::exists(Work() + L"\\PrinterSetting.INI"));

    CKQUtilApp again(Options(L"/bM"));
    again.InitInstance();
    // The plug-in's block and the shell's printer information block, which the
    // shell registered before the restore, so the saved one is kept.
    ASSERT_EQ(again.PluginData().GetCount(), 2);
    std::vector<uint8_t> back(48);
    again.PluginData().ReadBlock(42, back.data(), 48);
    EXPECT_EQ(back[47], 0x3C);
    PrinterInfoBlock info{};
    ASSERT_EQ(again.PluginData().ReadBlock(kPrinterInfoBlockId, &info, sizeof info), 0);
    EXPECT_EQ(info.filled, 1);
    EXPECT_EQ(std::wstring(info.productName), L"KQ-R80");
    again.ExitInstance();

    // mL: no automatic restore.
    CKQUtilApp listed(Options(L"/bM /mL"));
    listed.InitInstance();
    EXPECT_EQ(listed.PluginData().GetCount(), 1); // only the shell's own block, unfilled
    PrinterInfoBlock fresh{};
    ASSERT_EQ(listed.PluginData().ReadBlock(kPrinterInfoBlockId, &fresh, sizeof fresh), 0);
    EXPECT_EQ(fresh.filled, 0);
    listed.ExitInstance();
}

// Engines somebody still holds at exit (a plug-in that never released one) are
// finalised while the communication library whose interface they were given is
// loaded: the member table destroys the connection manager, and so unloads
// KQComm.dll, before the engine registry.
TEST_F(StartupTest, EnginesStillHeldAtExitAreFinalisedWhileTheLibraryIsLoaded) {
    // The test engine library is copied in as PrinterStatusEngine.dll so the engine registry loads
    // it from the private installation.
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const fs::path engine = App() / L"PrinterStatusEngine.dll";
    fs::copy_file(fs::path(exe).parent_path() / L"kqtest_engine_full.dll", engine);
    // Our own reference keeps the engine's record readable after the registry has let go.
    Module library(::LoadLibraryW(engine.wstring().c_str()));
    ASSERT_TRUE(library);
    // KqTestLastCall is an exported record of what the engine saw; the pointer stays readable only
    // while the library is loaded.
    auto* record = reinterpret_cast<const LastCall*>(
        reinterpret_cast<void*>(::GetProcAddress(library.get(), "KqTestLastCall")));
    ASSERT_NE(record, nullptr);
    {
        StartupOptions o = Options(L"/bM");
        // The real communication library, so its module handle can be checked during the run and
        // after the application is destroyed.
        o.commLibrary = kKqCommLibrary;
        CKQUtilApp app(o);
        app.InitInstance();
        ASSERT_NE(::GetModuleHandleW(kKqCommLibrary), nullptr);
        void* held = nullptr;
        // Taken and never released, so the engine is still held when ExitInstance runs.
        ASSERT_EQ(app.Engines().GetEngine(kEnginePrinterStatus, &held), kEngineOk);
        app.ExitInstance();
        EXPECT_EQ(record->finalized, 1);
    }
    EXPECT_EQ(::GetModuleHandleW(kKqCommLibrary), nullptr);
    EXPECT_EQ(record->finalized, 1); // once
    // Recorded by the engine at finalisation, showing KQComm.dll was still loaded then.
    EXPECT_EQ(record->commLoadedAtFinalize, 1);
}

// A running instance is faked by a window with the instance property and an owned mutex for the
// same model; an empty command line then ends with no message and no dialog.
TEST_F(StartupTest, SecondInstanceEndsSilently) {
    // A running instance: its mutex and its main window's property. Asking
    // for the desktop window first waits until Wine's desktop takes windows.
    ASSERT_TRUE(::GetDesktopWindow());
    HWND window = ::CreateWindowExW(0, L"STATIC", L"running", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ::SetPropW(window, CKQUtilApp::InstanceProperty(L"KQ-R80").c_str(),
               reinterpret_cast<HANDLE>(1));
    HANDLE running = ::CreateMutexW(nullptr, TRUE, CKQUtilApp::MutexName(L"KQ-R80").c_str());
    ASSERT_TRUE(running);
    admin_ = false; // the second instance ends before the rights are checked
    {
        CKQUtilApp second(Options(L""));
        EXPECT_FALSE(second.InitInstance());
        EXPECT_TRUE(sink_.texts.empty());
        EXPECT_EQ(script_.modalRuns, 0);
        second.ExitInstance();
    }
    {
        admin_ = true;
        CKQUtilApp multiple(Options(L"/bM")); // bM runs beside it
        multiple.InitInstance();
        // The /bM instance runs its start-up fully, so the dialog is shown once.
        EXPECT_EQ(script_.modalRuns, 1);
        multiple.ExitInstance();
    }
    ::CloseHandle(running);
    ::RemovePropW(window, CKQUtilApp::InstanceProperty(L"KQ-R80").c_str());
    ::DestroyWindow(window);
}

// Calls the real check on the process token, not the admin_ stub the other tests use.
TEST(Administrator, TheWineTokenHoldsTheAdministratorsGroup) {
    EXPECT_TRUE(IsAdministrator());
}

} // namespace
