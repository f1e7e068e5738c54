#include "fw/dialog.h"

#include "fw/app.h"

namespace fw {

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_INITDIALOG) return FALSE;
    auto* self = reinterpret_cast<Dialog*>(lp);
    // Default() of WM_INITDIALOG comes back here once attached.
    if (!self || Window::FromHandle(hwnd)) return TRUE;
    self->AttachSubclass(hwnd);
    return self->Dispatch(msg, wp, lp);
}

INT_PTR Dialog::DoModal(HWND parent) {
    if (hwnd()) return -1;
    modal_ = true;
    INT_PTR r = ::DialogBoxParamW(ResourceInstance(), MAKEINTRESOURCEW(templateId_), parent,
                                  &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
    modal_ = false;
    return r;
}

bool Dialog::Create(HWND parent) {
    if (hwnd()) return false;
    modal_ = false;
    return ::CreateDialogParamW(ResourceInstance(), MAKEINTRESOURCEW(templateId_), parent,
                                &Dialog::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR Dialog::RunModalLoop() {
    if (!hwnd() || modal_) return -1;
    inLoop_ = true;
    result_ = -1;
    MSG msg;
    while (inLoop_ && hwnd()) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Leave WM_QUIT for the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        if (!PreTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    inLoop_ = false;
    return result_;
}

void Dialog::EndDialog(INT_PTR result) {
    result_ = result;
    if (!hwnd()) return;
    if (modal_) {
        ::EndDialog(hwnd(), result);
    } else if (inLoop_) {
        inLoop_ = false;
        ::PostMessageW(hwnd(), WM_NULL, 0, 0); // wake the loop
    } else {
        DestroyWindow();
    }
}

bool Dialog::PreTranslateMessage(MSG* msg) {
    if (modal_ || !hwnd()) return false; // DialogBox's own loop does this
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
    OnInitialUpdate();
    return true;
}

} // namespace fw
