// Adding a port from the printer selection dialog, end to end: Add Port opens
// the real add-port dialog, the chosen local port of a virtual printer is
// proven and registered with the stand-in KQComm.dll, the selection dialog
// lists and selects it, and OK opens it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "base/bounded.h"
#include "fw/gui_util.h"
#include "ports/add_port_dlg.h"
#include "ports/local_pages.h"
#include "res/resource.h"
#include "select/printer_select_dlg.h"
#include "tests/ports/ports_fixture.h"

namespace {

using kq::CAddPortDlg;
using kq::CPrinterSelectDlg;
using kq::PortDescriptor;

// Copies one list-view cell into a zeroed 260-character buffer, so longer text comes back cut
// short and a cell that yields nothing comes back as an empty string.
std::wstring ItemText(HWND list, int row, int col) {
    wchar_t buf[260] = {};
    ListView_GetItemText(list, row, col, buf, 260);
    return buf;
}

// The add-port dialog this thread shows, once it is up.
CAddPortDlg* ShownAddPortDialog() {
    // Walks this thread's top-level windows and keeps the first one that is visible and whose
    // framework object is a CAddPortDlg. It returns null while none is shown, which is what the
    // scripts below poll for.
    CAddPortDlg* found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            // A window with no framework object gives a null pointer, and dynamic_cast of null is
            // null, so such windows are skipped like any other kind.
            auto* dlg = dynamic_cast<CAddPortDlg*>(fw::Window::FromHandle(w));
            if (!dlg || !::IsWindowVisible(w)) return TRUE;
            *reinterpret_cast<CAddPortDlg**>(p) = dlg;
            // Returning FALSE stops the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Sends, not posts, the BN_CLICKED command with the control's handle, as a real click would. The
// handler therefore runs to its end before Press returns, including any modal dialog it opens.
void Press(fw::Window& window, int id) {
    ::SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.Item(id)));
}

class AddPortFlowTest : public kq::test::PortsFixture {
protected:
    void SetUp() override {
        // The fixture's own set-up must run first, because the lines after it use engines_,
        // folder_ and the other members it prepares.
        PortsFixture::SetUp();
        // As the installation's AppInfo.ini has it.
        WriteAppInfo(L"[Port]\r\nPortList=0,1,2,3,4\r\nDefaultPort=2\r\n");
        void* engine = nullptr;
        // If the engine is not obtained, the set-up stops here and deviceInfo_ stays null.
        // TearDown checks that before releasing the engine.
        ASSERT_EQ(engines_->GetEngine(kq::kEngineDeviceInfo, &engine), kq::kEngineOk);
        deviceInfo_ = static_cast<kq::IDeviceInfoManager*>(engine);
        // The numeric language and its name are set to agree, and the language folder comes from
        // the distribution.
        data_->langId = 0x0409;
        kq::CopyBounded(data_->langName, L"0409");
        kq::CopyBounded(data_->langFolder, std::wstring_view(kq::test::DistFolder() + L"LANG"));
        kq::CopyBounded(data_->appFolder, std::wstring_view(folder_.Slash()));
        ctx_.messageBox = &messages_;
        ctx_.appInfo = &appInfo_;
        ctx_.modelInfo = &models_;
        ctx_.connection = &manager_;
        ctx_.comm = &manager_.Binding();
        ctx_.deviceInfo = deviceInfo_;
        ctx_.localize = &localize_;
        ctx_.clock = &selectClock_;
        // The selection dialog calls this hook for Add Port. It runs the real add-port dialog with
        // the fixture's services and fills `port`. Its result tells the caller whether a port was
        // added.
        ctx_.addPort = [this](HWND owner, const std::wstring& caption, PortDescriptor& port) {
            return kq::RunAddPortDialog(owner, caption, services_, port);
        };
    }
    void TearDown() override {
        // The selection dialog goes first, before the device information engine it was given is
        // released and the fixture is torn down.
        dlg_.reset();
        if (deviceInfo_) engines_->ReleaseEngine(kq::kEngineDeviceInfo);
        kq::test::RemoveConnector();
        PortsFixture::TearDown();
    }

    CPrinterSelectDlg& OpenSelection() {
        // Replaces any dialog from an earlier call. The dialog is created modeless and without an
        // owner, so the test keeps driving it through its own messages.
        dlg_ = std::make_unique<CPrinterSelectDlg>();
        dlg_->SetContext(*data_, ctx_);
        EXPECT_TRUE(dlg_->Create(nullptr));
        return *dlg_;
    }
    HWND List() const { return dlg_->Item(IDC_SELECT_LIST); }
    // Starting the search at -1 gives the first selected row, or -1 when nothing is selected.
    int SelectedRow() const { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }

    // Add Port; on the add-port dialog: the page, then `onPage`, then OK.
    void AddThroughTheDialog(int page, const std::function<void(CAddPortDlg&)>& onPage = {}) {
        CPrinterSelectDlg& select = OpenSelection();
        ASSERT_TRUE(::IsWindowEnabled(select.Item(IDC_SELECT_ADD_PORT)));
        // The one step acts once an add-port dialog is visible: it checks the caption, shows
        // `page`, runs `onPage` and presses OK. The last lambda presses Cancel on an add-port
        // dialog that is still shown.
        kq::test::ModalScript script({{[] { return ShownAddPortDialog() != nullptr; },
                                       [&] {
                                           CAddPortDlg& add = *ShownAddPortDialog();
                                           EXPECT_EQ(fw::Window::GetText(add.hwnd()), L"Add Port");
                                           ASSERT_TRUE(add.ShowPage(page));
                                           if (onPage) onPage(add);
                                           Press(add, IDOK);
                                       }}},
                                     [] {
                                         if (CAddPortDlg* add = ShownAddPortDialog())
                                             Press(*add, IDCANCEL);
                                     });
        // The add-port dialog runs modally inside this synchronous press, and the script acts from
        // within that modal loop. By the time Press returns, the dialog has ended.
        Press(select, IDC_SELECT_ADD_PORT);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.expired());
        EXPECT_EQ(ShownAddPortDialog(), nullptr);
    }

    // The selected row shows the added port, kqport lists it, and OK opens it.
    void ExpectAddedAndOpened(const wchar_t* interfaceName, const wchar_t* port,
                              const wchar_t* interfaceText, int32_t ifKind) {
        // sink_ records each message box text, and none is expected here. The ternary keeps the
        // failure output from indexing an empty vector.
        EXPECT_TRUE(sink_.texts.empty())
            << kq::WideToUtf8(sink_.texts.empty() ? L"" : sink_.texts[0]);
        const std::vector<PortDescriptor> registered = Registered();
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(kq::FixedText(registered[0].interfaceName), interfaceName);
        EXPECT_EQ(kq::FixedText(registered[0].portName), port);
        EXPECT_EQ(kq::FixedText(registered[0].printerName), L"KQ-R80");

        std::string listed;
        // kqport's list output must hold a tab-separated line with the interface, the port, the
        // registered device path and the printer name.
        EXPECT_EQ(kq::test::RunProgram(kq::test::BinFile(L"kqport.exe"), L"list", &listed), 0u);
        const std::string line = kq::WideToUtf8(interfaceName) + "\t" + kq::WideToUtf8(port) +
                                 "\t" + kq::WideToUtf8(kq::FixedText(registered[0].devicePath)) +
                                 "\tKQ-R80";
        EXPECT_NE(listed.find(line), std::string::npos) << listed;

        // The selection dialog should have selected the new row. Its columns are the printer name,
        // the interface text and the port.
        const int row = SelectedRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(ItemText(List(), row, 0), L"KQ-R80");
        EXPECT_EQ(ItemText(List(), row, 1), interfaceText);
        EXPECT_EQ(ItemText(List(), row, 2), port);
        EXPECT_TRUE(::IsWindowEnabled(dlg_->Item(IDOK)));
        // The proof's read of the printer left no device information behind.
        EXPECT_FALSE(deviceInfo_->IsLoad());

        // OK finishes asynchronously, so the test pumps messages for up to 30000 ms until the
        // dialog reports a result.
        Press(*dlg_, IDOK);
        ASSERT_TRUE(kqtest::PumpUntil([&] { return dlg_->EndResult() != 0; }, 30000));
        EXPECT_EQ(dlg_->EndResult(), IDOK);
        EXPECT_TRUE(sink_.texts.empty());
        const kq::AppData& out = dlg_->GetAppData();
        EXPECT_EQ(out.selected.ifKind, ifKind);
        EXPECT_EQ(kq::FixedText(out.selected.port.interfaceName), interfaceName);
        EXPECT_EQ(kq::FixedText(out.selected.port.portName), port);
        EXPECT_TRUE(deviceInfo_->IsLoad()) << "the chosen printer's information was loaded";
        // The virtual printer counts one client once the port has been opened.
        EXPECT_EQ(printer_->Control("clients"), "ok 1") << "the port is open";
    }

    kq::IDeviceInfoManager* deviceInfo_ = nullptr;
    kq::VirtualClock selectClock_;
    std::unique_ptr<kq::AppData> data_ = std::make_unique<kq::AppData>();
    kq::PrinterSelectContext ctx_;
    std::unique_ptr<CPrinterSelectDlg> dlg_;
};

TEST_F(AddPortFlowTest, ASerialPortIsAddedAndOpened) {
    ASSERT_TRUE(StartPrinter());
    // This replaces the AppInfo written in SetUp, adding a serial section with two baud rates and
    // 38400 as the default.
    WriteAppInfo(L"[Port]\r\nPortList=0,1,2,3,4\r\nDefaultPort=2\r\n[Port_COM]\r\n"
                 L"Baudrate=9600,38400\r\nBaudrateDefault=38400\r\n");
    // CB_SETCURSEL sends no notification of its own, so the page is sent the CBN_SELCHANGE that a
    // user's pick would cause.
    AddThroughTheDialog(kq::ports::kPageSerial, [](CAddPortDlg& add) {
        // The second serial port, at the default 38400 baud.
        kq::CPortSettingsBase* page = add.Page(kq::ports::kPageSerial);
        ::SendMessageW(page->Combo(), CB_SETCURSEL, 1, 0);
        ::SendMessageW(page->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_COM_PORT, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(page->Combo()));
    });
    ASSERT_EQ(Registered().size(), 1u);
    EXPECT_EQ(Registered()[0].baudRate, 38400)
        << "the line parameters are registered with the port";
    ExpectAddedAndOpened(L"COM", L"SERIAL2", L"Serial", kq::kIfSerial);
}

TEST_F(AddPortFlowTest, AParallelPortIsAddedAndOpened) {
    ASSERT_TRUE(StartPrinter());
    // No action is taken on the page: its defaults alone must give LPT1.
    AddThroughTheDialog(kq::ports::kPageParallel);
    ExpectAddedAndOpened(L"LPT", L"LPT1", L"Parallel", kq::kIfParallel);
}

TEST_F(AddPortFlowTest, AUsbPortIsAddedAndOpened) {
    ASSERT_TRUE(StartPrinter());
    AddThroughTheDialog(kq::ports::kPageUsb);
    ExpectAddedAndOpened(L"USB", L"USB1", L"USB", kq::kIfUsb);
}

TEST_F(AddPortFlowTest, ABluetoothPortMadeByTheConnectorIsAddedAsBTAndOpened) {
    ASSERT_TRUE(StartPrinter());
    // Any connector left behind is removed before a fresh one is installed and given the settings
    // for this printer.
    kq::test::RemoveConnector();
    ASSERT_FALSE(kq::test::InstallConnector().empty());
    kq::test::WriteConnectorSettings(*printer_, L"R80");
    AddThroughTheDialog(kq::ports::kPageBluetooth, [](CAddPortDlg& add) {
        kq::CPortSettingsBase* page = add.Page(kq::ports::kPageBluetooth);
        Press(*page, IDC_BT_CONNECTER); // the connector pairs and makes BT2
        // Pressing the connector button must leave the second entry chosen.
        EXPECT_EQ(page->Chosen(), 1);
    });
    ExpectAddedAndOpened(L"BT", L"BT2", L"Bluetooth", kq::kIfBluetooth);
}

TEST_F(AddPortFlowTest, AFailedProofShowsItsMessageAndRegistersNothing) {
    ASSERT_TRUE(StartPrinter());
    CPrinterSelectDlg& select = OpenSelection();
    // The row count is taken before the attempt, so it can be compared with the count afterwards.
    const int rows = ListView_GetItemCount(List());
    // From here on the virtual printer refuses, so the add-port dialog's proof fails.
    EXPECT_EQ(printer_->Control("refuse on"), "ok");
    kq::test::ModalScript script(
        {{[] { return ShownAddPortDialog() != nullptr; },
          [] { Press(*ShownAddPortDialog(), IDOK); }},
         // The proof failed and said so; the operator gives up.
         {[&] { return !sink_.texts.empty() && !ShownAddPortDialog()->Validating(); },
          [] { Press(*ShownAddPortDialog(), IDCANCEL); }}},
        [] {
            if (CAddPortDlg* add = ShownAddPortDialog()) Press(*add, IDCANCEL);
        });
    Press(select, IDC_SELECT_ADD_PORT);
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"Cannot communicate with the printer.");
    EXPECT_TRUE(Registered().empty());
    EXPECT_EQ(ListView_GetItemCount(List()), rows);
    // A result of 0 means the selection dialog is still open after the add-port dialog was
    // cancelled.
    EXPECT_EQ(select.EndResult(), 0);
}

} // namespace
