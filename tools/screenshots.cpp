// Saves a picture of every dialog template and of the main window as BMP
// files, for people to look at:
//   kq_screenshots.exe OUTPUT_FOLDER              every picture
//   kq_screenshots.exe OUTPUT_FOLDER --main-only  the main window only (another screen scale)
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "base/win_handles.h"
#include "comm/comm_state_dlg.h"
#include "fw/dialog.h"
#include "fw/frame.h"
#include "fw/gdi.h"
#include "fw/splitter.h"
#include "tools/shots.h"
#include "tools/menu_pictures.h"
#include "views/static_item.h"

namespace {

// A plain popup that holds a child template as it would sit in its dialog.
struct Host : fw::Window {
    bool Make(const wchar_t* title, int cx, int cy) {
        RegisterClass(L"kq.ShotHost", 0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        return CreateEx(0, L"kq.ShotHost", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, cx,
                        cy, nullptr, nullptr);
    }
};

struct Shot {
    UINT id;
    const wchar_t* name;
    bool child;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                             ICC_ANIMATE_CLASS | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    std::wstring out = argc > 1 ? argv[1] : L".";
    out += L"\\";
    const bool mainOnly = argc > 2 && std::wstring(argv[2]) == L"--main-only";
    if (mainOnly) return kqtools::MainWindowPictures(out, false);
    const Shot shots[] = {
        {IDD_ABOUTBOX, L"dlg100_about", false},
        {IDD_PRINTER_SELECT, L"dlg138_printer_select", false},
        {IDD_SELECT_LANG, L"dlg153_select_lang", false},
        {IDD_ADD_PORT, L"dlg190_add_port", false},
        {IDD_WAITE, L"dlg193_waite", false},
        {IDD_SIMPLE_AP, L"dlg197_simple_ap", false},
        {IDD_IP_ADDRESS, L"dlg198_ip_address", false},
        {IDD_INPUT_PASSWORD, L"dlg203_input_password", false},
        {IDD_PRINTER_SETTING_VIEW, L"dlg101_printer_setting_view", true},
        {IDD_BATCH_SAVE, L"dlg7010_batch_save", true},
        {IDD_PORT_PARALLEL, L"dlg7011_port_parallel", true},
        {IDD_PORT_USB, L"dlg7012_port_usb", true},
        {IDD_PORT_SERIAL, L"dlg7013_port_serial", true},
        {IDD_PORT_NETWORK, L"dlg7014_port_network", true},
        {IDD_PORT_BLUETOOTH, L"dlg7015_port_bluetooth", true},
    };
    int failures = 0;
    for (const Shot& s : shots) {
        fw::Dialog dlg(s.id);
        Host host;
        HWND target = nullptr;
        if (s.child) {
            host.Make(s.name, 10, 10);
            if (!dlg.Create(host.hwnd())) {
                ++failures;
                continue;
            }
            RECT rc{};
            ::GetWindowRect(dlg.hwnd(), &rc);
            RECT frame{0, 0, rc.right - rc.left, rc.bottom - rc.top};
            ::AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, 0);
            ::SetWindowPos(host.hwnd(), nullptr, 0, 0, frame.right - frame.left,
                           frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
            ::ShowWindow(dlg.hwnd(), SW_SHOW);
            target = host.hwnd();
        } else {
            if (!dlg.Create(nullptr)) {
                ++failures;
                continue;
            }
            target = dlg.hwnd();
        }
        kq::CStaticItem bold;
        kq::CStaticPictureItem picture;
        if (s.id == IDD_ADD_PORT) {
            for (int id = IDC_ADDPORT_PAGE1; id <= IDC_ADDPORT_PAGE5; ++id)
                ::ShowWindow(dlg.Item(id), SW_SHOW);
            ::CheckRadioButton(dlg.hwnd(), IDC_ADDPORT_PAGE1, IDC_ADDPORT_PAGE5, IDC_ADDPORT_PAGE1);
        }
        if (s.id == IDD_PRINTER_SELECT) {
            bold.SubclassDlgItem(IDC_SELECT_MESSAGE, dlg.hwnd());
            bold.MakeBold();
            picture.SubclassDlgItem(IDC_SELECT_PICTURE, dlg.hwnd());
            HWND list = dlg.Item(IDC_SELECT_LIST);
            const wchar_t* cols[] = {L"Printer", L"Port"};
            for (int i = 0; i < 2; ++i) {
                LVCOLUMNW c{};
                c.mask = LVCF_TEXT | LVCF_WIDTH;
                c.cx = i == 0 ? 240 : 200;
                c.pszText = const_cast<wchar_t*>(cols[i]);
                ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(&c));
            }
        }
        ::ShowWindow(target, SW_SHOW);
        kqtools::Pump(100);
        if (!kqtools::SaveWindow(target, out + s.name + L".bmp")) ++failures;
        if (s.child) dlg.DestroyWindow();
    }
    {
        // The communication dialog with its animation and some progress.
        kq::Handle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const HANDLE thread = never.get(); // the dialog reads the handle through a pointer
        kq::CCommStateDlg dlg;
        dlg.SetThreadHandle(&thread);
        dlg.Create(nullptr);
        ::SendMessageW(dlg.hwnd(), kq::CCommStateDlg::kMsgStart, 0, 0);
        ::SendMessageW(dlg.Item(IDC_COMM_PROGRESS), PBM_SETPOS, 40, 0);
        kqtools::Pump(400);
        if (!kqtools::SaveWindow(dlg.hwnd(), out + L"dlg146_comm_state.bmp")) ++failures;
        ::SetEvent(never.get());
        dlg.DestroyWindow();
        never.reset();
    }
    {
        // The framework's layout: a frame split into a strip, two panes and a strip.
        fw::FrameWnd frame;
        RECT rc{0, 0, 640, 420};
        frame.Create(L"Frame with a static splitter", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, &rc);
        fw::SplitterWnd outer, inner;
        outer.CreateStatic(frame.hwnd(), 3, 1);
        fw::View top, bottom;
        top.Create(outer.hwnd(), fw::SplitterWnd::PaneId(0, 0), {});
        inner.CreateStatic(outer.hwnd(), 1, 2, fw::SplitterWnd::PaneId(1, 0));
        fw::View left;
        left.Create(inner.hwnd(), fw::SplitterWnd::PaneId(0, 0), {},
                    WS_CHILD | WS_VISIBLE | WS_BORDER);
        fw::Dialog page(IDD_PORT_SERIAL);
        page.Create(inner.hwnd());
        ::SetWindowLongPtrW(page.hwnd(), GWLP_ID, fw::SplitterWnd::PaneId(0, 1));
        ::ShowWindow(page.hwnd(), SW_SHOW);
        fw::Dialog strip(IDD_BATCH_SAVE);
        strip.Create(outer.hwnd());
        ::SetWindowLongPtrW(strip.hwnd(), GWLP_ID, fw::SplitterWnd::PaneId(2, 0));
        ::ShowWindow(strip.hwnd(), SW_SHOW);
        outer.SetRowInfo(0, 65, 1);
        outer.SetRowInfo(1, 250, 1);
        inner.SetColumnInfo(0, 180, 1);
        frame.RecalcLayout();
        outer.RecalcLayout();
        inner.RecalcLayout();
        ::ShowWindow(frame.hwnd(), SW_SHOW);
        kqtools::Pump(100);
        if (!kqtools::SaveWindow(frame.hwnd(), out + L"frame_splitter.bmp")) ++failures;
    }
    failures += kqtools::MainWindowPictures(out, true);
    if (!SaveMenuPictures(out)) ++failures;
    failures += kqtools::AddPortPictures(out);
    return failures;
}
