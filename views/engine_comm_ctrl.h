#pragma once
// The printer-operation protocol of a setting view: the operation runs on a
// worker thread while the main frame shows the communication dialog modally.
//
//   status query -> communication lock -> worker (suspended) -> dialog ->
//   resume -> communication wait (modal, until the worker ended) -> exit code
//
// The GUI thread never blocks without limit: the lock is tried, and while
// another thread holds it the windows stay painted until the operation's
// time-out; a worker still running when the dialog's loop ended is waited
// for with the windows painted, so its exit code (never STILL_ACTIVE) is the
// result. Progress reports are posted to the dialog, so a worker never waits
// for the GUI thread.

#include <windows.h>

#include <atomic>

#include "base/clock.h"

struct _RTL_CRITICAL_SECTION;

namespace kq {

class CCommonFormView;

class CEngineCommCtrl {
public:
    // The view's printer operation; its result is the operation's result.
    using ThreadProc = int (*)(void* parameter);
    // Called on the worker thread with a percentage.
    using ProgressCallback = void (*)(int percent, CEngineCommCtrl* controller);

    CEngineCommCtrl() noexcept;
    CEngineCommCtrl(const CEngineCommCtrl&) = delete;
    CEngineCommCtrl& operator=(const CEngineCommCtrl&) = delete;

    // Runs the thread procedure with `parameter` behind the communication
    // dialog (owned by `owner`). `view` gives the main frame, the record (its
    // communication lock) and the time-out; the view's window is disabled
    // during the wait. The thread's exit code; -25 no main frame, lock,
    // thread procedure, dialog or thread; -24 exit code unreadable or thread
    // terminated; -64 the printer's state refuses it.
    int RunOnWorker(CCommonFormView* view, HWND owner, void* parameter, int animationKind);

    void SetThreadProc(ThreadProc proc) noexcept { proc_ = proc; }
    ThreadProc GetThreadProc() const noexcept { return proc_; }
    void SetProgressCallback(ProgressCallback callback) noexcept { progress_ = callback; }
    // For the worker: reports progress through the callback.
    void ReportProgress(int percent) {
        if (progress_) progress_(percent, this);
    }
    // The standard callback: posts the percentage to the dialog, then sets the event.
    static void StandardProgress(int percent, CEngineCommCtrl* controller);

    // The dialog while an operation runs, else null (readable from the worker).
    HWND Dialog() const noexcept { return dialog_.load(); }
    HANDLE Event() const noexcept { return event_; }
    DWORD ThreadId() const noexcept { return threadId_; }

    // Seam for the lock wait's time limit.
    void SetClock(Clock& clock) noexcept { clock_ = &clock; }

private:
    bool StatusAllows(HWND frame) const;
    int AfterWait(HANDLE thread);

    std::atomic<HWND> dialog_{nullptr};
    ThreadProc proc_ = nullptr;
    DWORD threadId_ = 0;
    // Raw copies of the handles owned by RunOnWorker, for the wait record.
    HANDLE thread_ = nullptr;
    HANDLE event_ = nullptr;
    ProgressCallback progress_ = &CEngineCommCtrl::StandardProgress;
    Clock* clock_ = &SystemClock();
};

// Holds the communication lock of the application data record. Enter tries
// it; while another thread holds it, the thread's windows stay painted (the
// window `disable` takes no input meanwhile) and it tries again, for at most
// `timeoutMs` on `clock`. A null lock counts as entered.
//
// The lock is a critical section, which its owning thread may enter again.
// An operation that holds it on the GUI thread pumps messages while its
// worker uses the port, so a second operation started from a message handled
// meanwhile (a screen's read when shown, a timer) would enter it too and
// close the port under that worker. So the thread that holds the lock lets
// in again only the same operation (`operation`, e.g. its controller: a
// view's run that takes it before its worker does); any other is refused at
// once, since the holder below it on the stack cannot end while it waits.
class CommLockGuard {
public:
    explicit CommLockGuard(_RTL_CRITICAL_SECTION* lock, const void* operation = nullptr) noexcept
        : lock_(lock), operation_(operation) {}
    ~CommLockGuard();
    CommLockGuard(const CommLockGuard&) = delete;
    CommLockGuard& operator=(const CommLockGuard&) = delete;

    bool Enter(HWND disable, uint32_t timeoutMs, Clock& clock);
    // The same without waiting.
    bool TryEnter();
    bool Held() const noexcept { return held_; }

    // Whether an operation on the calling thread holds `lock` (its port work
    // runs now, below the caller on the stack).
    static bool HeldByThisThread(const _RTL_CRITICAL_SECTION* lock) noexcept;

private:
    bool Take();

    _RTL_CRITICAL_SECTION* lock_;
    const void* operation_;
    bool held_ = false;
};

} // namespace kq
