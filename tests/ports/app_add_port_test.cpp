// The installed utility's own wiring of Add Port: the printer selection
// dialog gets the add-port dialog from the application, which proves the port
// with the application's services (its connection manager reads the
// printer's name through the device information engine).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "app/kqutil_app.h"
#include "base/bounded.h"
#include "ports/add_port_dlg.h"
#include "select/printer_select_dlg.h"
#include "tests/ports/ports_fixture.h"

namespace fs = std::filesystem;

namespace {

using kq::PortDescriptor;

// Stands for the printer selection dialog: its "DoModal" presses Add Port once and cancels.
class AddPortOnly : public kq::IPrinterSelectDialog {
public:
    // Takes copies of the record and the context. `done` receives whether the hook reported a
    // port, together with the descriptor it filled.
    AddPortOnly(const kq::AppData& record, const kq::PrinterSelectContext& ctx,
                std::function<void(bool, const PortDescriptor&)> done)
        : record_(record), ctx_(ctx), done_(std::move(done)) {}
    kq::AppData& Record() override { return record_; }
    // No entry is found, nothing is tested, and each communication call reports kKqcNotLoaded.
    // Only DoModal does anything.
    const PortDescriptor* FindPortEntry(const std::wstring&) override { return nullptr; }
    void TestCommunication(const PortDescriptor*) override {}
    kq::KQResult CommTestResult() const override { return kq::kKqcNotLoaded; }
    kq::KQResult OpenPort(const PortDescriptor*) override { return kq::kKqcNotLoaded; }
    void SetSelectedPort(const PortDescriptor*) override {}
    std::wstring GetMatchedQueueName() override { return {}; }
    void SetDriverName(const std::wstring&) override {}
    void SetDriverPrinter(const std::wstring&) override {}
    // Calls the application's addPort hook once, with no owner. If the hook is empty, `added` is
    // false and `done_` is still called with an untouched descriptor. Returning IDCANCEL is what
    // makes InitInstance below return false.
    int DoModal() override {
        auto port = std::make_unique<PortDescriptor>();
        const bool added = ctx_.addPort && ctx_.addPort(nullptr, L"Add Port", *port);
        done_(added, *port);
        return IDCANCEL;
    }

private:
    kq::AppData record_;
    kq::PrinterSelectContext ctx_;
    std::function<void(bool, const PortDescriptor&)> done_;
};

// Finds the first visible top-level window of this thread whose framework object is the add-port
// dialog, or returns null.
kq::CAddPortDlg* ShownAddPortDialog() {
    kq::CAddPortDlg* found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* dlg = dynamic_cast<kq::CAddPortDlg*>(fw::Window::FromHandle(w));
            if (!dlg || !::IsWindowVisible(w)) return TRUE;
            *reinterpret_cast<kq::CAddPortDlg**>(p) = dlg;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(InstalledUtility, AddPortProvesThePortWithTheApplicationsServices) {
    kq::test::PortRegistry registry;
    kq::test::DevicePrefix prefix;
    kq::test::VirtualPrinterOptions options;
    // Only the extra serial device is served, so the serial port is the one the add-port dialog
    // can prove.
    options.tcp = false;
    options.pipe = false;
    options.typeName = "KQ-R80";
    options.extraPorts = {prefix.Device("SERIAL1")};
    kq::test::VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start()) << printer.error();

    kqtest::TempFolder root(L"addport");
    const fs::path app = fs::path(root.Path()) / L"app";
    // The application runs from a copy of the build's distribution, with common and user folders
    // of its own under the temporary root.
    fs::copy(fs::path(_wgetenv(L"KQ_BUILD_DIR")) / L"dist", app, fs::copy_options::recursive);
    fs::create_directories(root.Path() + L"\\common");
    fs::create_directories(root.Path() + L"\\user");
    kqtest::WriteUtf16File((app / L"AppInfo.ini").wstring(),
                           L"[common]\r\nUtilityName=KQUtility\r\nUtilityVersion=1.0.0\r\n"
                           L"ModelName=KQ-R80\r\n[path]\r\nKQUTLFolderName=KQUTL\r\n"
                           L"[Port]\r\nPortList=0\r\n");

    kq::test::RecordingSink sink;
    bool asked = false, added = false;
    // Zero-initialised so that fields the hook never fills compare as empty.
    PortDescriptor result{};
    kq::StartupOptions o;
    o.appFolder = app.wstring() + L"\\";
    o.folderBases = {root.Path() + L"\\common", root.Path() + L"\\user"};
    o.commandLine = L"/bM";
    // Only the command line set here is used.
    o.useProcessCommandLine = false;
    o.messageSink = &sink;
    o.showSplash = false;
    o.printerDialog = [&](const kq::AppData& record, const kq::PrinterSelectContext& ctx) {
        return std::make_unique<AddPortOnly>(record, ctx, [&](bool ok, const PortDescriptor& p) {
            asked = true;
            added = ok;
            result = p;
        });
    };
    // The step presses OK on the add-port dialog without choosing a page, so the dialog's initial
    // page and port are proven. The last lambda cancels an add-port dialog that is still shown.
    kq::test::ModalScript script(
        {{[] { return ShownAddPortDialog() != nullptr; },
          [] {
              kq::CAddPortDlg& dlg = *ShownAddPortDialog();
              ::SendMessageW(dlg.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          }}},
        [] {
            if (kq::CAddPortDlg* dlg = ShownAddPortDialog())
                ::SendMessageW(dlg->hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    kq::CKQUtilApp utility(o);
    EXPECT_FALSE(utility.InitInstance()); // the stand-in dialog cancels
    utility.ExitInstance();

    // This is an ASSERT because, when the hook was never called, the checks after it compare
    // default values.
    ASSERT_TRUE(asked) << "the selection dialog was given the add-port dialog";
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(added);
    EXPECT_TRUE(sink.texts.empty()) << kq::WideToUtf8(sink.texts.empty() ? L"" : sink.texts[0]);
    EXPECT_EQ(kq::FixedText(result.interfaceName), L"COM");
    EXPECT_EQ(kq::FixedText(result.portName), L"SERIAL1");
    // Read from the printer: the stand-in library reports no printer name with a device.
    EXPECT_EQ(kq::FixedText(result.printerName), L"KQ-R80");
}

} // namespace
