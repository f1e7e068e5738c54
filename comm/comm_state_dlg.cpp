#include "comm/comm_state_dlg.h"

#include <commctrl.h>

#include <algorithm>

#include "res/resource.h"

namespace kq {

CCommStateDlg::CCommStateDlg()
    : fw::Dialog(IDD_COMM_STATE), now_([] { return ::GetTickCount64(); }) {}

void CCommStateDlg::SetAnimationKind(int kind) noexcept {
    animationId_ = kind == 2 ? IDR_AVI_COMM_WORK : IDR_AVI_COMM;
}

bool CCommStateDlg::OnInitDialog() {
    HWND bar = Item(IDC_COMM_PROGRESS);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(bar, PBM_SETPOS, 0, 0);
    CenterWindow();
    return true;
}

LRESULT CCommStateDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMsgStart:
        OnStart();
        return 0;
    case kMsgProgress:
        return OnProgress(wp);
    case WM_TIMER:
        OnTimer(wp);
        return 0;
    default:
        return Dialog::WindowProc(msg, wp, lp);
    }
}

void CCommStateDlg::OnStart() {
    ::SetTimer(hwnd(), kShowTimer, delay_, nullptr);
    ::SetTimer(hwnd(), kPollTimer, poll_, nullptr);
}

LRESULT CCommStateDlg::OnProgress(WPARAM value) {
    LRESULT result = -1;
    int v = static_cast<int>(value);
    if (v >= highest_) {
        highest_ = std::min(v, 100);
        result = 0;
    }
    // Bring it to the front without taking the focus from the operator.
    ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowPos(hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return result;
}

void CCommStateDlg::OnTimer(UINT_PTR id) {
    switch (id) {
    case kShowTimer:
        ::KillTimer(hwnd(), kShowTimer);
        if (!closing_) ShowNow();
        break;
    case kPollTimer:
        Poll();
        break;
    case kCloseTimer:
        ::KillTimer(hwnd(), kCloseTimer);
        ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void CCommStateDlg::ShowNow() {
    CenterWindow();
    ::ShowWindow(hwnd(), SW_SHOW);
    shownAt_ = std::max<ULONGLONG>(now_(), 1);
    HWND anim = Item(IDC_COMM_ANIMATION);
    ::SendMessageW(anim, ACM_STOP, 0, 0);
    ::SendMessageW(anim, ACM_OPENW, reinterpret_cast<WPARAM>(fw::ResourceInstance()),
                   reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(animationId_)));
    ::SendMessageW(anim, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
}

void CCommStateDlg::Poll() {
    HANDLE waits[2];
    DWORD n = 0;
    HANDLE thread = thread_ ? *thread_ : nullptr;
    HANDLE event = event_ ? *event_ : nullptr;
    if (thread) waits[n++] = thread;
    if (event) waits[n++] = event;
    if (n == 0) return;
    DWORD r = ::WaitForMultipleObjects(n, waits, FALSE, 1);
    if (r >= WAIT_OBJECT_0 + n) {
        // A report whose event was taken by the last poll before its
        // percentage arrived is shown now.
        HWND bar = Item(IDC_COMM_PROGRESS);
        if (event && ::SendMessageW(bar, PBM_GETPOS, 0, 0) < highest_)
            ::SendMessageW(bar, PBM_SETPOS, highest_, 0);
        return;
    }
    HANDLE hit = waits[r - WAIT_OBJECT_0];
    if (hit == thread) {
        ::KillTimer(hwnd(), kPollTimer);
        ::KillTimer(hwnd(), kShowTimer);
        closing_ = true;
        if (event) ::SendMessageW(Item(IDC_COMM_PROGRESS), PBM_SETPOS, highest_, 0);
        // Keep a dialog that was shown visible for the minimum time, without
        // blocking the GUI thread (the animation keeps playing meanwhile).
        ULONGLONG elapsed = shownAt_ ? now_() - shownAt_ : minimumShown_;
        if (elapsed < minimumShown_) {
            ::SetTimer(hwnd(), kCloseTimer, static_cast<UINT>(minimumShown_ - elapsed), nullptr);
        } else {
            ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        }
    } else {
        // Reset first: a report made while the bar moves sets it again.
        ::ResetEvent(event);
        ::SendMessageW(Item(IDC_COMM_PROGRESS), PBM_SETPOS, highest_, 0);
    }
}

bool CCommStateDlg::WorkerEnded() const {
    HANDLE thread = thread_ ? *thread_ : nullptr;
    return !thread || ::WaitForSingleObject(thread, 0) != WAIT_TIMEOUT;
}

void CCommStateDlg::EndWhenDone(INT_PTR result) {
    // The caller releases the communication lock when the dialog ends, so the
    // dialog must not end while the worker still talks to the printer.
    if (!WorkerEnded()) return;
    ::SendMessageW(Item(IDC_COMM_ANIMATION), ACM_STOP, 0, 0);
    EndDialog(result);
}

} // namespace kq
