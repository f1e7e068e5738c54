// The printer selection dialog on real windows, the stand-in KQComm.dll (its
// port registry in a key of this test) and a private virtual printer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/temp_folder.h"
#include "base/bounded.h"
#include "base/text.h"
#include "comm/connection_manager.h"
#include "fw/gui_util.h"
#include "lang/localize_manager.h"
#include "lang/select_lang_dlg.h"
#include "model/model_info_manager.h"
#include "res/resource.h"
#include "select/printer_select_dlg.h"
#include "tests/select/registry_test.h"
#include "tests/select/select_fixture.h"
#include "vprinter/protocol.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using kq::CPrinterSelectDlg;
using kq::PortDescriptor;
namespace vp = kq::vprinter;

// The exact message the sink records when the open fails because another client holds the
// printer's pipe.
constexpr const wchar_t* kPortInUseText =
    L"Cannot launch the printer because it is in use by another application.";

// Any cell text longer than the 260-character buffer comes back cut short.
std::wstring ItemText(HWND list, int row, int col) {
    wchar_t buf[260] = {};
    ListView_GetItemText(list, row, col, buf, 260);
    return buf;
}

// Each test gets a temporary application folder, the real model and language files, a virtual
// printer reached over a pipe, and one registered USB port that leads to it.
class PrinterSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The utility name and version written here make up the caption "KQUtility Ver.1.0.0" that
        // the first test checks.
        kqtest::WriteUtf16File(
            app_.File(L"AppInfo.ini"),
            L"[common]\r\nUtilityName=KQUtility\r\nUtilityVersion=1.0.0\r\nModelName=KQ-R80\r\n");
        // The tests read this file back afterwards to see which language the dialog wrote on OK or
        // Cancel.
        kqtest::WriteUtf16File(app_.File(L"SETTING.INI"), L"[LANGUAGE]\r\nLANGID=0409\r\n");
        models_.SetFolder(kq::test::DistFolder().c_str());
        ASSERT_TRUE(models_.LoadModel(L"KQ-R80"));
        messages_.SetDefaultCaption(L"KQUtility");

        kq::test::VirtualPrinterOptions options;
        // No TCP listener is started, so the printer can only be reached through its pipe.
        options.tcp = false;
        printer_ = std::make_unique<kq::test::VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        ASSERT_TRUE(manager_.Binding().IsLoaded());
        // Registered through the loaded library, so this port is the first row of every dialog the
        // tests open.
        Register(L"USB", L"USB001", L"KQ-R80", kq::Utf8ToWide(printer_->pipeDevice()));

        // Matches the LANGID already in SETTING.INI, so the dialog starts in English.
        data_->langId = 0x0409;
        kq::CopyBounded(data_->langName, L"0409");
        kq::CopyBounded(data_->langFolder, std::wstring_view(kq::test::DistFolder() + L"LANG"));
        kq::CopyBounded(data_->appFolder, std::wstring_view(app_.Slash()));
        localize_.SetFolder(kq::test::DistFolder() + L"LANG");

        // Every context pointer points at a fixture member, so the fixture has to outlive the
        // dialog; TearDown destroys the dialog first for that reason.
        ctx_.messageBox = &messages_;
        ctx_.appInfo = &appInfo_;
        ctx_.modelInfo = &models_;
        ctx_.connection = &manager_;
        ctx_.comm = &manager_.Binding();
        ctx_.deviceInfo = &engine_;
        ctx_.localize = &localize_;
        // With the virtual clock the dialog's busy waits pass in scaled time;
        // RealTimeWaitBetweenBusyAnswers sets this to null to get real waiting.
        ctx_.clock = &clock_;
    }
    // The dialog, and any worker it still runs, is destroyed before the connection is dropped and
    // before the members it points at are destroyed.
    void TearDown() override {
        dlg_.reset();
        manager_.Disconnect();
    }
    void Register(const wchar_t* ifName, const wchar_t* port, const wchar_t* printer,
                  const std::wstring& path) {
        auto d = std::make_unique<PortDescriptor>();
        kq::CopyBounded(d->interfaceName, ifName);
        kq::CopyBounded(d->portName, port);
        kq::CopyBounded(d->printerName, printer);
        kq::CopyBounded(d->devicePath, std::wstring_view(path));
        ASSERT_EQ(manager_.Binding().KQC_AddPort(d.get()), 0);
    }
    // Any earlier dialog is replaced, which lets a test loop open a fresh one for each case.
    CPrinterSelectDlg& Open() {
        dlg_ = std::make_unique<CPrinterSelectDlg>();
        dlg_->SetContext(*data_, ctx_);
        // Only the ports of this test: no device ports of other tests' pipes.
        dlg_->Lists().SetDosDeviceQuery([](const std::wstring&, std::wstring& out) {
            out = L"\\Device\\Serial0";
            return true;
        });
        // A failed Create only fails the expectation, so the test goes on and fails at its first
        // check of the window.
        EXPECT_TRUE(dlg_->Create(nullptr));
        return *dlg_;
    }
    HWND List() const { return dlg_->Item(IDC_SELECT_LIST); }
    int Rows() const { return ListView_GetItemCount(List()); }
    // A load that really asks the printer for its type name over the opened port.
    int32_t AskPrinter() {
        // This encodes a real identity query for the type name, so the virtual printer must answer
        // over the port the dialog opened.
        vp::Bytes q = vp::EncodeIdentityQuery(vp::IdentityField::TypeName);
        uint32_t written = 0;
        // The write is given 2000 ms; if it fails, -64 is returned as the load result.
        if (manager_.Binding().Write(q.data(), static_cast<uint32_t>(q.size()), &written, 2000) !=
            0)
            return -64;
        vp::ReplyReader reader;
        // The loop reads in 200 ms slices until kPrinterWaitMs has passed. Replies other than an
        // identity reply are dropped, the first identity reply gives 1, and a timeout gives -6002.
        const ULONGLONG end = ::GetTickCount64() + kq::test::kPrinterWaitMs;
        while (::GetTickCount64() < end) {
            uint8_t buf[128];
            uint32_t n = 0;
            if (manager_.Binding().Read(buf, sizeof buf, &n, 200) == 0) reader.Feed({buf, n});
            while (auto r = reader.Next())
                if (r->kind == vp::ReplyKind::Identity) return 1;
        }
        return -6002;
    }

    // The declaration order matters: appInfo_ reads app_'s folder and messages_ records into
    // sink_, so each is built after what it uses.
    kqtest::TempFolder app_{L"select"};
    kq::CAppInfo appInfo_{app_.Slash()};
    CModelInfoManager models_;
    kq::test::RecordingSink sink_;
    kq::CMessageBox messages_{sink_};
    kq::test::PortRegistry registry_;
    std::unique_ptr<kq::test::VirtualPrinter> printer_;
    kq::CConnectionManager manager_;
    kq::test::ScriptedDeviceInfo engine_;
    CLocalizeManager localize_;
    kq::VirtualClock clock_;
    std::unique_ptr<kq::AppData> data_ = std::make_unique<kq::AppData>();
    kq::PrinterSelectContext ctx_;
    std::unique_ptr<CPrinterSelectDlg> dlg_;
};

TEST_F(PrinterSelectTest, ListsTheRegisteredPortWithItsTexts) {
    CPrinterSelectDlg& dlg = Open();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(ItemText(List(), 0, 0), L"KQ-R80");
    EXPECT_EQ(ItemText(List(), 0, 1), L"USB");
    EXPECT_EQ(ItemText(List(), 0, 2), L"USB001");
    // The first row starts out selected, which is what enables OK and Delete Port.
    EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 0);
    EXPECT_TRUE(::IsWindowEnabled(dlg.Item(IDOK)));
    EXPECT_TRUE(::IsWindowEnabled(dlg.Item(IDC_SELECT_DELETE_PORT)));
    EXPECT_FALSE(::IsWindowEnabled(dlg.Item(IDC_SELECT_ADD_PORT)));
    EXPECT_EQ(dlg.GetText(), L"KQUtility Ver.1.0.0");
    EXPECT_EQ(fw::Window::GetText(dlg.Item(IDC_SELECT_LANG_LABEL)), L"Select: English");
    EXPECT_EQ(fw::Window::GetText(dlg.Item(IDC_SELECT_ADD_PORT)), L"Add Port");
    // The dialog puts a property named after the loaded model on its window.
    EXPECT_NE(::GetPropW(dlg.hwnd(), L"KQ_UTILITY_KQ-R80"), nullptr);
    EXPECT_TRUE(sink_.texts.empty());

    // No selection: OK and Delete Port go grey, and OK only asks for one.
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
    // With every row deselected, OK and Delete Port are disabled, and sending OK anyway only shows
    // one request to choose a printer.
    EXPECT_FALSE(::IsWindowEnabled(dlg.Item(IDOK)));
    EXPECT_FALSE(::IsWindowEnabled(dlg.Item(IDC_SELECT_DELETE_PORT)));
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"Please select the printer you want to setup.");
    EXPECT_EQ(dlg.EndResult(), 0);
}

// KQ-R99 has no model file and so gets no row. The rows are sorted before comparing because only
// the set of rows is checked, not their order.
TEST_F(PrinterSelectTest, ListsOnlyPortsWhoseModelIsInstalled) {
    Register(L"USB", L"USB002", L"KQ-R58", L"pipe://nowhere/USB002");
    Register(L"USB", L"USB003", L"KQ-R99", L"pipe://nowhere/USB003"); // no such model file
    Register(L"USB", L"USB004", L"KQ-R80", L"pipe://nowhere/USB004");
    Open();
    std::vector<std::wstring> ports;
    for (int row = 0; row < Rows(); ++row)
        ports.push_back(ItemText(List(), row, 2));
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<std::wstring>{L"USB001", L"USB002", L"USB004"}));
}

TEST_F(PrinterSelectTest, OkOpensThePortAndLoadsBehindTheProgressWindow) {
    // Busy at first, then a real exchange with the printer.
    engine_.onLoad = [this] { return engine_.loads == 1 ? kq::kDeviceInfoBusy : AskPrinter(); };
    CPrinterSelectDlg& dlg = Open();
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    // While loading, the progress window is shown and the dialog itself is disabled until the
    // worker ends.
    EXPECT_TRUE(dlg.Loading());
    EXPECT_TRUE(::IsWindowVisible(dlg.ProgressWindow()));
    EXPECT_FALSE(::IsWindowEnabled(dlg.hwnd()));
    ASSERT_TRUE(kqtest::PumpUntil([&] { return dlg.EndResult() != 0; }, 20000));
    EXPECT_EQ(dlg.EndResult(), IDOK);
    EXPECT_EQ(engine_.loads, 2);
    EXPECT_EQ(engine_.parserCalls, 1);
    // A load mode of 1 is what the USB row produces.
    EXPECT_EQ(engine_.loadMode, 1); // USB
    EXPECT_EQ(dlg.ProgressWindow(), nullptr);
    const kq::AppData& out = dlg.GetAppData();
    EXPECT_EQ(out.selected.ifKind, kq::kIfUsb);
    EXPECT_EQ(kq::FixedText(out.selected.port.portName), L"USB001");
    // The language is written back to SETTING.INI when OK ends the dialog.
    EXPECT_EQ(kq::test::ReadLangId(app_.File(L"SETTING.INI")), L"0409");
    EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(PrinterSelectTest, LoadingFailureShowsTheModelNameAndLetsTheOperatorChooseAgain) {
    // A single busy entry makes every load answer busy, so the dialog's whole wait runs out on the
    // virtual clock.
    engine_.script = {kq::kDeviceInfoBusy}; // busy for ever: 120 s of scaled time
    CPrinterSelectDlg& dlg = Open();
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(kqtest::PumpUntil([&] { return !dlg.Loading(); }, 20000));
    EXPECT_EQ(dlg.EndResult(), 0);
    EXPECT_TRUE(::IsWindowEnabled(dlg.hwnd()));
    EXPECT_GE(clock_.NowMs(), 120000u);
    EXPECT_EQ(engine_.loads, 2 + 241); // two at once, then one every 500 ms for 120 s
    ASSERT_EQ(sink_.texts.size(), 1u);
    // The message names the model in place of its format mark; no %s is left in the text.
    EXPECT_NE(sink_.texts[0].find(L"is a KQ-R80 and"), std::wstring::npos)
        << kq::WideToUtf8(sink_.texts[0]);
    EXPECT_EQ(sink_.texts[0].find(L"%s"), std::wstring::npos);
    // The port was closed again, so another client gets it.
    kq::test::PrinterClient other;
    // The pipe can take a moment to be free again, so opening it is retried while messages are
    // pumped.
    EXPECT_TRUE(kqtest::PumpUntil([&] { return other.OpenPipe(printer_->pipePath()); }, 30000));
    other.Close();

    // Choosing again works.
    engine_.script = {1};
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(kqtest::PumpUntil([&] { return dlg.EndResult() != 0; }, 20000));
    EXPECT_EQ(dlg.EndResult(), IDOK);
}

// Destroying the dialog while the loading worker waits for the printer cancels
// the wait (no further Load, although two minutes were left), and the GUI
// thread keeps handling its messages until the worker has ended.
TEST_F(PrinterSelectTest, DestroyingTheDialogWhileLoadingCancelsTheWorkerAndKeepsPumping) {
    // These are static so that the captureless lambdas, which become a timer procedure and a
    // thread function, can reach them.
    static kq::Handle entered, release;
    static bool releasedByThisThread;
    entered.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    release.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    releasedByThisThread = false;
    // The load marks that the worker entered it and then blocks until release is set, so the
    // dialog is destroyed while its worker is in the middle of a load.
    engine_.onLoad = [] {
        ::SetEvent(entered.get());
        ::WaitForSingleObject(release.get(), 60000);
        return kq::kDeviceInfoBusy;
    };
    CPrinterSelectDlg& dlg = Open();
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(dlg.Loading());
    // The test goes on only once the worker is really inside Load.
    ASSERT_EQ(::WaitForSingleObject(entered.get(), 30000), WAIT_OBJECT_0);
    // Only a thread that handles its messages runs this timer, which lets the engine answer.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        // A timer with no window runs only when this thread dispatches messages, so this flag
        // proves that dialog destruction kept pumping while it waited for the worker.
        releasedByThisThread = true;
        ::SetEvent(release.get());
    });
    // A thread that would free the engine after a long while, should the timer never run.
    kq::Handle watchdog(::CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            // If the timer has not set release within 30 s, the watchdog sets it, so the worker
            // cannot block for good; the flag check below then fails.
            if (::WaitForSingleObject(release.get(), 30000) == WAIT_TIMEOUT)
                ::SetEvent(release.get());
            return 0;
        },
        nullptr, 0, nullptr));
    // The reset returns only after the worker has ended, so the counts below are final.
    dlg_.reset();
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(releasedByThisThread);
    EXPECT_EQ(engine_.loads, 1); // busy, but cancelled: no second Load
    ::WaitForSingleObject(watchdog.get(), INFINITE);
}

TEST_F(PrinterSelectTest, RealTimeWaitBetweenBusyAnswers) {
    ctx_.clock = nullptr;
    // Two busy answers, then success. The first two loads run back to back, so one real 500 ms
    // wait comes before the third; the 480 ms bound leaves room for timer granularity.
    engine_.script = {kq::kDeviceInfoBusy, kq::kDeviceInfoBusy, 1};
    CPrinterSelectDlg& dlg = Open();
    ULONGLONG start = ::GetTickCount64();
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(kqtest::PumpUntil([&] { return dlg.EndResult() != 0; }, 10000));
    EXPECT_EQ(dlg.EndResult(), IDOK);
    EXPECT_GE(::GetTickCount64() - start, 480u);
    EXPECT_EQ(engine_.loads, 3);
}

TEST_F(PrinterSelectTest, NothingToLoadEndsWithOkOnlyWhenThePortOpened) {
    // With the information already held there is nothing to load, so OK depends only on opening
    // the port.
    engine_.loaded = true; // device information already there
    CPrinterSelectDlg& dlg = Open();
    kq::test::PrinterClient holder;
    // The holder takes the printer's only pipe connection, so the dialog's open fails with the
    // in-use message.
    ASSERT_TRUE(holder.OpenPipe(printer_->pipePath()));
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dlg.EndResult(), 0);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], kPortInUseText);
    holder.Close();
    // OK is resent until the freed pipe opens and the dialog ends with IDOK; no load happens at
    // any point.
    EXPECT_TRUE(kqtest::PumpUntil(
        [&] {
            ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
            return dlg.EndResult() == IDOK;
        },
        30000));
    EXPECT_EQ(engine_.loads, 0);
}

// OK opens the port before anything else: a failed open is shown in the open's
// own words, nothing is loaded, the port is not recorded and the dialog stays.
TEST_F(PrinterSelectTest, AFailedOpenOnOkIsShownAndRecordsNothing) {
    // The process id makes the pipe name unique, and since no server listens on it the open of row
    // 1 fails.
    const std::wstring nowhere = L"pipe://kq/KQNOBODY" + std::to_wstring(::GetCurrentProcessId());
    Register(L"USB", L"USB009", L"KQ-R80", nowhere);
    struct Case {
        const char* what;
        int row;             // 0: the virtual printer, 1: a port with no printer behind it
        bool held;           // another client holds the printer's only connection
        bool loaded;         // the engine already holds the device information
        const wchar_t* text; // null: screen message 3 with the model name
    } cases[] = {
        {"in use, loading path", 0, true, false, kPortInUseText},
        {"in use, nothing to load", 0, true, true, kPortInUseText},
        {"no printer, loading path", 1, false, false, nullptr},
        {"no printer, nothing to load", 1, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_.texts.clear();
        engine_.loads = 0;
        engine_.loaded = c.loaded;
        // Each case opens a new dialog and destroys it at the end, so its selection and messages
        // start fresh.
        CPrinterSelectDlg& dlg = Open();
        ASSERT_EQ(Rows(), 2);
        ListView_SetItemState(List(), c.row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        kq::test::PrinterClient holder;
        if (c.held) {
            // The previous case's holder may still be releasing the pipe, so opening it is
            // retried.
            ASSERT_TRUE(
                kqtest::PumpUntil([&] { return holder.OpenPipe(printer_->pipePath()); }, 30000));
        }
        ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(dlg.Loading());
        EXPECT_EQ(engine_.loads, 0);
        EXPECT_EQ(dlg.EndResult(), 0);
        EXPECT_TRUE(::IsWindowEnabled(dlg.hwnd()));
        ASSERT_EQ(sink_.texts.size(), 1u);
        if (c.text) {
            EXPECT_EQ(sink_.texts[0], c.text);
        } else {
            EXPECT_NE(sink_.texts[0].find(L"is a KQ-R80 and"), std::wstring::npos)
                << kq::WideToUtf8(sink_.texts[0]);
        }
        // A failed open leaves no selection recorded: the interface kind is 0 and the port name is
        // empty.
        EXPECT_EQ(dlg.GetAppData().selected.ifKind, 0);
        EXPECT_EQ(kq::FixedText(dlg.GetAppData().selected.port.portName), L"");
        holder.Close();
        dlg_.reset();
    }
}

// With the window up the search refreshes the list once: the port it returns
// is one of the current lists' and the rows point at the same descriptors.
TEST_F(PrinterSelectTest, FindPortEntryWithTheWindowUpPointsIntoTheCurrentLists) {
    Register(L"NET", L"127.0.0.78", L"KQ-R80", L"tcp://127.0.0.78");
    CPrinterSelectDlg& dlg = Open();
    // The first ten characters of the pipe device text are dropped, leaving the text that
    // FindPortEntry matches against the tail of the device path.
    const std::wstring pipeName = kq::Utf8ToWide(printer_->pipeDevice()).substr(10);
    PortDescriptor* port = dlg.FindPortEntry(pipeName.c_str());
    ASSERT_NE(port, nullptr);
    const auto& registered = dlg.Lists().Registered();
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(port, &registered[0]);
    EXPECT_EQ(kq::FixedText(port->portName), L"USB001");
    ASSERT_EQ(Rows(), 2);
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = 0;
    // Each row keeps its descriptor pointer in lParam, which is how the test shows that the rows
    // and the search share one descriptor.
    ASSERT_TRUE(ListView_GetItem(List(), &item));
    EXPECT_EQ(reinterpret_cast<PortDescriptor*>(item.lParam), port);
    // A successful search also records the found port as the selection.
    EXPECT_EQ(kq::FixedText(dlg.GetAppData().selected.port.portName), L"USB001");
}

TEST_F(PrinterSelectTest, StartUpOperationsWithoutTheWindow) {
    // The window is never created, so these calls work on lists loaded without any dialog window.
    CPrinterSelectDlg dlg;
    dlg.SetContext(*data_, ctx_);
    EXPECT_EQ(dlg.FindPortEntry(L"USB001"), nullptr); // the tail of the device path counts
    std::wstring pipeName = kq::Utf8ToWide(printer_->pipeDevice()).substr(10);
    PortDescriptor* port = dlg.FindPortEntry(pipeName.c_str());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(dlg.GetAppData().selected.ifKind, kq::kIfUsb);
    // A successful test of the found port returns 0, and the stored communication status is 0 as
    // well.
    EXPECT_EQ(dlg.TestCommunication(port), 0);
    EXPECT_EQ(dlg.CommunicationStatus(), 0);
    // A null port gets this result back instead of being tested.
    EXPECT_EQ(dlg.TestCommunication(nullptr), static_cast<kq::KQResult>(0x80000001u));

    // Another client holds the printer's only connection: the port is in use.
    kq::test::PrinterClient holder;
    ASSERT_TRUE(kqtest::PumpUntil([&] { return holder.OpenPipe(printer_->pipePath()); }, 30000));
    EXPECT_EQ(dlg.OpenPort(port), kq::kKqcPortInUse);
    holder.Close();
    // The open is retried until the freed pipe accepts it.
    EXPECT_TRUE(kqtest::PumpUntil([&] { return dlg.OpenPort(port) == 0; }, 30000));
    wchar_t queue[260];
    // Outside driver mode no queue is matched, and the buffer is still set to an empty string.
    EXPECT_FALSE(dlg.GetMatchedQueueName(queue));
    EXPECT_EQ(queue[0], 0);
}

TEST_F(PrinterSelectTest, DeletePortRemovesTheRowAfterAYes) {
    Register(L"NET", L"127.0.0.77", L"KQ-R80", L"tcp://127.0.0.77");
    CPrinterSelectDlg& dlg = Open();
    ASSERT_EQ(Rows(), 2);
    // The recording sink returns this answer from the confirmation box, so IDNO keeps both rows.
    sink_.answer = IDNO;
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDC_SELECT_DELETE_PORT, 0);
    EXPECT_EQ(Rows(), 2);
    sink_.answer = IDYES;
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDC_SELECT_DELETE_PORT, 0);
    // After IDYES the selected first row (USB001) is gone and the NET port is left.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(ItemText(List(), 0, 2), L"127.0.0.77");
    EXPECT_EQ(sink_.texts.back(), L"Do you really want to delete the selected port?");
}

TEST_F(PrinterSelectTest, DriverModeHidesThePortButtonsAndListsQueuesInsteadOfPorts) {
    // Start mode 100 puts the dialog in driver mode, which lists printer queues of the driver
    // named below.
    data_->startMode = 100;
    dlg_ = std::make_unique<CPrinterSelectDlg>();
    dlg_->SetContext(*data_, ctx_);
    dlg_->SetDriverName(L"KQ Select No Such Driver");
    dlg_->Lists().SetDosDeviceQuery([](const std::wstring&, std::wstring& out) {
        out = L"\\Device\\Serial0";
        return true;
    });
    ASSERT_TRUE(dlg_->Create(nullptr));
    // The dialog itself is not shown here: look at the controls' own visible style.
    auto shown = [&](int id) {
        // The dialog is never shown, so IsWindowVisible would be false for every control; the
        // control's own WS_VISIBLE bit is checked instead.
        return (::GetWindowLongW(dlg_->Item(id), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    for (int id : {IDC_SELECT_HINT, IDC_SELECT_ADD_PORT, IDC_SELECT_DELETE_PORT})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown(IDC_SELECT_LIST));
    EXPECT_EQ(Rows(), 0); // no queue of that driver in this prefix
    EXPECT_FALSE(::IsWindowEnabled(dlg_->Item(IDOK)));
}

// Picks the combo item with this language id (-1: none) and presses OK.
void ChooseLanguage(CSelectLangDlg& lang, int languageId) {
    // The selection is cleared first, so an id that no item has leaves nothing selected; if
    // several items match, the last one stays selected.
    HWND combo = lang.Item(CSelectLangDlg::kComboId);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    int n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, i, 0)) == languageId)
            ::SendMessageW(combo, CB_SETCURSEL, i, 0);
    ::SendMessageW(lang.hwnd(), WM_COMMAND, IDOK, 0);
}

TEST_F(PrinterSelectTest, LanguageChangeReCaptionsAndIsWrittenEvenOnCancel) {
    CPrinterSelectDlg& dlg = Open();
    CSelectLangDlg& lang = dlg.LanguageDialog();
    {
        // The choice is set up before the command is sent, because the language dialog has a
        // window only while that SendMessage is being handled.
        kq::test::WhenReady german([&] { return lang.hwnd() != nullptr; },
                                   [&] { ChooseLanguage(lang, 0x0407); });
        ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDC_SELECT_LANGUAGE, 0);
        ASSERT_TRUE(german.done());
    }
    EXPECT_EQ(fw::Window::GetText(dlg.Item(IDC_SELECT_ADD_PORT)), L"Anschluss hinzufügen");
    EXPECT_EQ(fw::Window::GetText(dlg.Item(IDC_SELECT_LANG_LABEL)), L"Auswahl: Deutsch");
    EXPECT_EQ(dlg.GetAppData().langId, 0x0407);
    EXPECT_EQ(localize_.GetLanguage(), 0x0407);
    // The language change rebuilds the list, and the registered port is listed again.
    ASSERT_EQ(Rows(), 1); // the list was rebuilt
    EXPECT_EQ(ItemText(List(), 0, 0), L"KQ-R80");
    // The failure text is rebuilt for the new language with its format mark already filled in.
    EXPECT_EQ(dlg.LoadFailedText().find(L"%s"), std::wstring::npos);

    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg.EndResult(), IDCANCEL);
    // The chosen language is written to SETTING.INI even though the dialog ended with Cancel.
    EXPECT_EQ(kq::test::ReadLangId(app_.File(L"SETTING.INI")), L"0407");
}

TEST_F(PrinterSelectTest, LanguageOkWithoutSelectionChangesNothing) {
    CPrinterSelectDlg& dlg = Open();
    CSelectLangDlg& lang = dlg.LanguageDialog();
    {
        kq::test::WhenReady none([&] { return lang.hwnd() != nullptr; },
                                 [&] { ChooseLanguage(lang, -1); });
        ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDC_SELECT_LANGUAGE, 0);
        ASSERT_TRUE(none.done());
    }
    EXPECT_EQ(dlg.GetAppData().langId, 0x0409);
    EXPECT_EQ(fw::Window::GetText(dlg.Item(IDC_SELECT_ADD_PORT)), L"Add Port");
    // No warning is shown, because pressing OK with no item chosen tries no language at all.
    EXPECT_TRUE(sink_.texts.empty()); // no fallback warning: no made-up language was tried
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(kq::test::ReadLangId(app_.File(L"SETTING.INI")), L"0409");
}

} // namespace
