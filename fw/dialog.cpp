/*
 * Runs resource-template dialogs on the framework's own loops. DialogProc attaches the Dialog
 * object at WM_INITDIALOG, and from then on WindowProc handles every message. DoModal and
 * RunModalLoop both spin RunNestedLoop until EndDialog sets ended_ or the window is gone.
 * EndDialog posts WM_NULL so that the loop wakes and checks. The run state in modal_, inLoop_,
 * ended_ and result_ is reset at the start of each run.
 */
#include "fw/dialog.h"

#include "fw/app.h"

namespace fw {

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages before WM_INITDIALOG get the platform's default handling; the object arrives as
    // that message's lParam, passed in by CreateDialogParamW.
    if (msg != WM_INITDIALOG) return FALSE;
    auto* self = reinterpret_cast<Dialog*>(lp);
    // Default() of WM_INITDIALOG comes back here once attached.
    if (!self || Window::FromHandle(hwnd)) return TRUE;
    self->AttachSubclass(hwnd);
    return self->Dispatch(msg, wp, lp);
}

INT_PTR Dialog::DoModal(HWND parent) {
    if (hwnd()) return -1;
    // The root ancestor becomes the owner, so a control or pane passed as parent still disables
    // the whole top-level window.
    HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
    modal_ = true;
    ended_ = false;
    result_ = -1;
    // The operator works with the dialog: a held wait cursor lets go meanwhile.
    WaitCursorPause pause;
    if (!::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), owner,
                              &Dialog::DialogProc, reinterpret_cast<LPARAM>(this))) {
        modal_ = false;
        return -1;
    }
    HWND self = hwnd();
    // Only an owner that was enabled is disabled, and only then is it enabled again afterwards.
    const bool disabledOwner = owner && ::IsWindowEnabled(owner);
    if (disabledOwner) ::EnableWindow(owner, FALSE);
    // Ended already in WM_INITDIALOG: never shown, as with the platform's dialog box.
    if (!ended_ && self) ::ShowWindow(self, SW_SHOWNORMAL);
    RunNestedLoop([this] { return ended_ || !hwnd(); });
    // Enabled before the dialog goes, so activation returns to the owner.
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    if (hwnd()) {
        ::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        DestroyWindow();
    }
    modal_ = false;
    // A loop ended by WM_QUIT, or by the window going without EndDialog, gives -1.
    return ended_ ? result_ : -1;
}

bool Dialog::Create(HWND parent) {
    if (hwnd()) return false;
    modal_ = false;
    return ::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent,
                                &Dialog::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR Dialog::RunModalLoop() {
    // Needs an existing modeless dialog; a dialog inside DoModal already runs its own loop.
    if (!hwnd() || modal_) return -1;
    inLoop_ = true;
    ended_ = false;
    result_ = -1;
    RunNestedLoop([this] { return ended_ || !hwnd(); });
    inLoop_ = false;
    return ended_ ? result_ : -1;
}

void Dialog::EndDialog(INT_PTR result) {
    result_ = result;
    if (!hwnd()) return;
    // Inside a loop only the flag is set; DoModal then destroys the window, while RunModalLoop
    // leaves it standing.
    if (modal_ || inLoop_) {
        ended_ = true;
        ::PostMessageW(hwnd(), WM_NULL, 0, 0); // wake the loop
    } else {
        DestroyWindow();
    }
}

bool Dialog::PreTranslateMessage(MSG* msg) {
    if (!hwnd()) return false;
    // Only messages for the dialog or its controls go to IsDialogMessage, so keys meant for other
    // windows are not taken.
    if (msg->hwnd != hwnd() && !::IsChild(hwnd(), msg->hwnd)) return false;
    return ::IsDialogMessageW(hwnd(), msg) != FALSE;
}

bool Dialog::OnCommand(WORD id, WORD, HWND) {
    switch (id) {
    case IDOK:
        OnOK();
        return true;
    case IDCANCEL:
        OnCancel();
        return true;
    default:
        return false;
    }
}

LRESULT Dialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT reflected = 0;
    if (ReflectToChild(msg, wp, lp, reflected)) return reflected;
    switch (msg) {
    case WM_INITDIALOG:
        // TRUE from WM_INITDIALOG lets the platform set the default focus.
        return OnInitDialog() ? TRUE : FALSE;
    case WM_COMMAND:
        if (OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp))) return 0;
        break;
    default:
        break;
    }
    return Default(msg, wp, lp);
}

bool FormView::CreateView(HWND parent, UINT id, const RECT& rect) {
    if (!Create(parent)) return false;
    ::SetWindowLongPtrW(hwnd(), GWLP_ID, static_cast<LONG_PTR>(id));
    ::SetWindowPos(hwnd(), nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Runs after the id and position are set.
    OnInitialUpdate();
    return true;
}

bool PreTranslateForChildDialog(HWND host, MSG* msg) {
    if (!host || !msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
    // The child of `host` that holds the message's window.
    HWND child = msg->hwnd;
    // Walks up from the message's window to host's direct child. Reaching a window without the
    // child style means the message is not inside host.
    while (child && child != host) {
        HWND parent = ::GetParent(child);
        if (parent == host) break;
        if (!(::GetWindowLongW(child, GWL_STYLE) & WS_CHILD)) return false;
        child = parent;
    }
    if (!child || child == host || ::GetParent(child) != host) return false;
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    // "#32770" is the platform's dialog class; a WS_EX_CONTROLPARENT window counts as a dialog
    // too.
    const bool isDialog = lstrcmpW(cls, L"#32770") == 0 ||
                          (::GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    // A hidden page takes no keys.
    if (!isDialog || !::IsWindowVisible(child)) return false;
    return ::IsDialogMessageW(child, msg) != FALSE;
}

} // namespace fw
