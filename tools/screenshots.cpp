// Saves a picture of every dialog and of the main window as BMP files (each
// with the texts it shows beside it, tools/shots.h), for people to look at.
// Every dialog is made by its own class and initialised as the utility does:
//   kq_screenshots.exe OUTPUT_FOLDER              every picture
//   kq_screenshots.exe OUTPUT_FOLDER --main-only  the main window only (another screen scale)
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "base/win_handles.h"
#include "comm/comm_state_dlg.h"
#include "res/resource.h"
#include "tools/menu_pictures.h"
#include "tools/shots.h"

namespace {

// The communication dialog with its animation and some progress, its worker
// never ending while the picture is taken.
int CommStatePicture(const std::wstring& out) {
    kq::Handle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE thread = never.get(); // the dialog reads the handle through a pointer
    kq::CCommStateDlg dlg;
    dlg.SetThreadHandle(&thread);
    if (!dlg.Create(nullptr)) return 1;
    ::SendMessageW(dlg.hwnd(), kq::CCommStateDlg::kMsgStart, 0, 0);
    ::SendMessageW(dlg.Item(IDC_COMM_PROGRESS), PBM_SETPOS, 40, 0);
    kqtools::Pump(400);
    const bool saved = kqtools::SaveWindow(dlg.hwnd(), out + L"dlg146_comm_state.bmp");
    ::SetEvent(never.get());
    dlg.DestroyWindow();
    return saved ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                             ICC_ANIMATE_CLASS | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    std::wstring out = argc > 1 ? argv[1] : L".";
    out += L"\\";
    const bool mainOnly = argc > 2 && std::wstring(argv[2]) == L"--main-only";
    if (mainOnly) return kqtools::MainWindowPictures(out, false);
    // The port assignment tool behind the wait dialog stays this long at most.
    _wputenv_s(L"ZYMCA_RUN_MS", L"3000");
    int failures = kqtools::DialogPictures(out);
    failures += CommStatePicture(out);
    failures += kqtools::MainWindowPictures(out, true);
    if (!SaveMenuPictures(out)) ++failures;
    failures += kqtools::AddPortPictures(out);
    return failures;
}
