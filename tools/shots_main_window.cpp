// Pictures of the main window: its strips with the placeholder panes and a
// test setting screen in the content pane, and a test operation running
// against a virtual printer behind the communication dialog.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/main_frame.h"
#include "base/bounded.h"
#include "base/text.h"
#include "comm/connection_manager.h"
#include "tests/app/recording_panes.h"
#include "tests/views/test_operation_view.h"
#include "tools/shots.h"
#include "views/form_view_ctrl.h"
#include "vprinter/vprinter_fixture.h"

namespace kqtools {

namespace {

// Catches the operation when the bar shows the worker's hold: pictures of
// the dialog and of the window behind it, then the worker goes on.
struct HoldShot {
    kq::test::CTestOperationView* view = nullptr;
    HWND frame = nullptr;
    std::wstring folder;
    bool saved = false;
    static LRESULT CALLBACK Bar(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
        LRESULT r = ::DefSubclassProc(h, msg, wp, lp);
        auto* self = reinterpret_cast<HoldShot*>(ref);
        // Only the test operation's dialog (the strip's reads have dialogs too).
        if (msg == PBM_SETPOS && static_cast<int>(wp) == 50 && self->view && !self->saved) {
            self->saved = SaveWindow(::GetParent(h), self->folder + L"comm_dialog_operation.bmp");
            self->view->Release();
        }
        return r;
    }
};

// The error type the status strip shows.
int32_t StatusType(HWND frame) {
    int32_t type = -1;
    ::SendMessageW(frame, kq::kMsgStatusQuery, reinterpret_cast<WPARAM>(&type), 0);
    return type;
}

} // namespace

int MainWindowPictures(const std::wstring& folder, bool operation) {
    int failures = 0;
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);

    std::unique_ptr<kq::test::VirtualPrinter> printer;
    kq::CConnectionManager manager;
    kq::AppData record{};
    kq::CopyBounded(record.langFolder, std::wstring_view(kq::test::InstalledLangFolder()));
    record.langId = 0x0409;
    record.selected.ifKind = kq::kIfPortText;
    kq::CopyBounded(record.selected.port.printerName, L"KQ-R80");
    kq::CopyBounded(record.selected.port.portName, L"ZSDPRT001");
    if (operation) {
        kq::test::VirtualPrinterOptions options;
        options.tcp = false;
        printer = std::make_unique<kq::test::VirtualPrinter>(options);
        if (printer->Start() && manager.Binding().IsLoaded()) {
            record.comm = manager.Binding().AsCommEx();
            record.selected.port.fromTextA = -1;
            record.selected.port.fromTextB = -1;
            record.selected.port.fromPortText = 1;
            kq::CopyBounded(record.selected.port.devicePath,
                            std::wstring_view(kq::Utf8ToWide(printer->pipeDevice())));
            // Open, as start-up leaves it, so the status strip hears the printer.
            if (manager.SelectAndOpen(&record.selected.port, 1) != kq::kKqcOk) ++failures;
        } else {
            operation = false;
            ++failures;
        }
    }

    kq::test::TestServices services;
    HoldShot hold;
    kq::MainFrameEnv env;
    env.app = &services;
    env.record = &record;
    env.comm = record.comm ? &manager.Binding() : nullptr;
    // The test services hold no engines to identify the printer with: the
    // strip reads nothing at connect and shows what its monitoring hears.
    env.commStatus = 1;
    env.prepareCommDialog = [&hold](kq::CCommStateDlg& dlg) {
        ::SetWindowSubclass(dlg.Item(IDC_COMM_PROGRESS), &HoldShot::Bar, 1,
                            reinterpret_cast<DWORD_PTR>(&hold));
    };
    kq::CMainFrame frame(std::move(env));
    if (!frame.Create(nullptr)) return failures + 1;
    kq::CFormViewCtrl ctrl;
    auto owned = std::make_unique<kq::test::CTestOperationView>();
    kq::test::CTestOperationView* view = owned.get();
    ctrl.AddView(std::move(owned));
    ctrl.Initialize(frame.hwnd(), frame.ContentPane(), &record);
    ::ShowWindow(view->hwnd(), SW_SHOW);
    ::ShowWindow(frame.hwnd(), SW_SHOW);
    Pump(200);
    // With a printer, the strip's first status word (a few seconds at most).
    for (int n = 0; operation && n < 100 && StatusType(frame.hwnd()) != 0; ++n)
        Pump(50);
    const std::wstring name = L"main_window_" + std::to_wstring(dpi) + L"dpi.bmp";
    if (!SaveWindow(frame.hwnd(), folder + name)) ++failures;

    if (operation) {
        hold.view = view;
        hold.frame = frame.hwnd();
        hold.folder = folder;
        view->HoldAt(50);
        if (view->RunTest() != kq::test::CTestOperationView::kDone || !hold.saved) ++failures;
        Pump(100);
        if (!SaveWindow(frame.hwnd(), folder + L"main_window_after_operation.bmp")) ++failures;
        manager.Disconnect();
    }
    frame.DestroyWindow();
    return failures;
}

} // namespace kqtools
