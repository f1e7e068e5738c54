/*
 * The splash window runs on a user-interface thread of its own. Start publishes a new CSplash in
 * the caller's slot under gSlotLock, starts the thread and waits until InitInstance sets ready_ or
 * the thread ends. InitInstance creates the CSplashWnd and, under the same lock, records the
 * window and picks up any close that was asked for earlier. Close posts WM_CLOSE to the window, or
 * keeps the request when there is no window yet, and ExitInstance clears the slot when the thread
 * ends. The window closes itself from its timer or on input, and deletes itself in PostNcDestroy.
 */
#include "app/splash.h"

#include "base/win_handles.h"

namespace kq {

namespace {
constexpr wchar_t kSplashClass[] = L"KQUtility.Splash";
// Guards the owner slots: start-up posts through a slot while the splash
// thread may be clearing it.
SRWLOCK gSlotLock = SRWLOCK_INIT;

// Null when there is no app, no main window, or a handle that is no longer a live window, so
// callers treat a main window not yet made and one already destroyed alike.
HWND AppMainWindow() {
    fw::App* app = fw::App::Current();
    HWND main = app ? app->MainWindow() : nullptr;
    return main && ::IsWindow(main) ? main : nullptr;
}
} // namespace

bool CSplashWnd::Create() {
    RegisterClass(kSplashClass, 0, ::LoadCursorW(nullptr, IDC_WAIT), nullptr);
    return CreateEx(0, kSplashClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                    nullptr);
}

LRESULT CSplashWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_TIMER:
        // Only timer kTimer closes the window; any other timer id goes to default handling.
        if (wp == kTimer) {
            OnTimer();
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // Without kCloseOnInput, keys and clicks fall through to Default. The close is posted, so
        // it runs after the current input message has been handled.
        if (flags_ & kCloseOnInput) {
            ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return Default(msg, wp, lp);
}

int CSplashWnd::OnCreate() {
    CenterWindow();
    ::UpdateWindow(hwnd());
    ::SetForegroundWindow(hwnd());
    // A timeout of -1 sets no timer, so the window stays until Close or input closes it; 10000
    // closes it after ten seconds at the earliest.
    if (timeout_ != -1) ::SetTimer(hwnd(), kTimer, static_cast<UINT>(timeout_), nullptr);
    return 0;
}

// If the main window does not exist yet, the timer is re-armed at 100 ms and the splash polls
// until it does. With kCloseWithoutMain it closes at the first tick.
void CSplashWnd::OnTimer() {
    // Never close before the main window exists, unless told to.
    if (!(flags_ & kCloseWithoutMain) && !AppMainWindow()) {
        ::SetTimer(hwnd(), kTimer, 100, nullptr);
        return;
    }
    ::SendMessageW(hwnd(), WM_CLOSE, 0, 0);
}

// Focus is handed to the main window when there is one. After delete this nothing may use the
// window object.
void CSplashWnd::PostNcDestroy() {
    if (HWND main = AppMainWindow()) ::SetForegroundWindow(main);
    delete this;
}

bool CSplash::Start(CSplash** slot, int timeoutMs, unsigned flags) {
    if (!slot) return false;
    auto* splash = new CSplash(slot, timeoutMs, flags);
    splash->ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!splash->ready_) {
        delete splash;
        return false;
    }
    // Copies of the handles: the object deletes itself when its thread ends.
    Handle ready, thread;
    ::AcquireSRWLockExclusive(&gSlotLock);
    *slot = splash;
    // The thread starts while the lock is held. Its InitInstance and ExitInstance take the same
    // lock, so the slot is written and the handle copies are made before the thread can clear the
    // slot or end.
    bool ok = splash->fw::UiThread::Start();
    if (ok) {
        const HANDLE self = ::GetCurrentProcess();
        ::DuplicateHandle(self, splash->ready_.get(), self, ready.put(), SYNCHRONIZE, FALSE, 0);
        ::DuplicateHandle(self, splash->ThreadHandle(), self, thread.put(), SYNCHRONIZE, FALSE, 0);
    } else {
        *slot = nullptr;
    }
    ::ReleaseSRWLockExclusive(&gSlotLock);
    if (!ok) {
        delete splash;
        return false;
    }
    // Until the window exists a close could only be kept, not delivered; the
    // caller expects the splash to be up when this returns.
    if (ready && thread) {
        // Waits for whichever comes first, ready_ or the thread's end. A timeout is not treated as
        // failure, and Start still returns true.
        const HANDLE waits[] = {ready.get(), thread.get()};
        ::WaitForMultipleObjects(2, waits, FALSE, kStartWaitMs);
    }
    return true;
}

// The exclusive lock orders this with InitInstance. Either MainWindow is already set and gets
// WM_CLOSE, or the flag is set before InitInstance reads it.
void CSplash::Close(CSplash** slot) {
    if (!slot) return;
    ::AcquireSRWLockExclusive(&gSlotLock);
    if (CSplash* s = *slot) {
        if (HWND w = s->MainWindow())
            ::PostMessageW(w, WM_CLOSE, 0, 0);
        else
            s->closeRequested_ = true; // InitInstance closes the window it makes
    }
    ::ReleaseSRWLockExclusive(&gSlotLock);
}

// The duplicated thread handle stays valid after the thread deletes the object. An empty slot
// counts as already closed, and the result is false only when the thread outlives timeoutMs.
bool CSplash::CloseAndWait(CSplash** slot, DWORD timeoutMs) {
    if (!slot) return true;
    Handle thread;
    ::AcquireSRWLockShared(&gSlotLock);
    if (*slot) {
        ::DuplicateHandle(::GetCurrentProcess(), (*slot)->ThreadHandle(), ::GetCurrentProcess(),
                          thread.put(), SYNCHRONIZE, FALSE, 0);
    }
    ::ReleaseSRWLockShared(&gSlotLock);
    if (!thread) return true;
    Close(slot);
    return ::WaitForSingleObject(thread.get(), timeoutMs) == WAIT_OBJECT_0;
}

// ready_ is set on both paths, so a window that cannot be made does not hold Start for the full
// kStartWaitMs.
bool CSplash::InitInstance() {
    auto* wnd = new CSplashWnd(timeout_, flags_);
    if (!wnd->Create()) {
        delete wnd;
        ::SetEvent(ready_.get());
        return false;
    }
    ::AcquireSRWLockExclusive(&gSlotLock);
    window_ = wnd->hwnd();
    SetMainWindow(window_);
    const bool close = closeRequested_;
    ::ReleaseSRWLockExclusive(&gSlotLock);
    if (close) ::PostMessageW(window_, WM_CLOSE, 0, 0);
    ::SetEvent(ready_.get());
    return true;
}

// The slot is cleared only while it still holds this splash, so a newer splash started into the
// same slot keeps its entry.
int CSplash::ExitInstance() {
    ::AcquireSRWLockExclusive(&gSlotLock);
    if (slot_ && *slot_ == this) *slot_ = nullptr;
    ::ReleaseSRWLockExclusive(&gSlotLock);
    return fw::UiThread::ExitInstance();
}

} // namespace kq
