#include "views/engine_comm_ctrl.h"

#include <exception>
#include <memory>

#include "base/win_handles.h"
#include "fw/app.h"
#include "kq/main_frame.h"
#include "views/common_form_view.h"
#include "views/form_rules.h"

namespace kq {

namespace {

// What the worker thread starts with. A start that was called off (no
// dialog could be opened) returns at once without running the operation.
struct WorkerStart {
    CEngineCommCtrl::ThreadProc proc;
    void* parameter;
    bool cancelled = false;
};

DWORD WINAPI WorkerMain(void* p) {
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(p));
    if (start->cancelled) return static_cast<DWORD>(kOpIncomplete);
    try {
        return static_cast<DWORD>(start->proc(start->parameter));
    } catch (...) {
        // No exception leaves the thread; the operation failed.
        return static_cast<DWORD>(kOpThreadFailed);
    }
}

constexpr uint32_t kLockRetryMs = 20;

// The communication lock this thread holds through this module's guards, and
// the operation that took it first. A plug-in links its own copy of this
// library, so whether the thread holds the lock at all is read from the lock.
struct HeldLock {
    const _RTL_CRITICAL_SECTION* lock = nullptr;
    const void* operation = nullptr;
    int depth = 0;
};
thread_local HeldLock tHeld;

} // namespace

CommLockGuard::~CommLockGuard() {
    if (!held_ || !lock_) return;
    if (--tHeld.depth == 0) tHeld = HeldLock{};
    ::LeaveCriticalSection(lock_);
}

bool CommLockGuard::HeldByThisThread(const _RTL_CRITICAL_SECTION* lock) noexcept {
    // Only the owning thread sets its own id there, so the comparison is safe
    // from any thread.
    return lock && lock->OwningThread == ULongToHandle(::GetCurrentThreadId());
}

bool CommLockGuard::Take() {
    if (!::TryEnterCriticalSection(lock_)) return false;
    if (tHeld.depth++ == 0) tHeld = HeldLock{lock_, operation_, 1};
    return held_ = true;
}

bool CommLockGuard::TryEnter() {
    if (held_) return true;
    if (!lock_) return held_ = true;
    if (HeldByThisThread(lock_))
        return operation_ && tHeld.depth > 0 && tHeld.lock == lock_ &&
               operation_ == tHeld.operation && Take();
    return Take();
}

bool CommLockGuard::Enter(HWND disable, uint32_t timeoutMs, Clock& clock) {
    if (TryEnter()) return true;
    if (HeldByThisThread(lock_)) return false; // waiting cannot help
    fw::InputOff off(disable);
    const uint64_t start = clock.NowMs();
    for (;;) {
        fw::WaitPumping(nullptr, clock.RealMs(kLockRetryMs));
        // A message handled meanwhile may have run an operation: it left the lock again.
        if (Take()) return true;
        if (clock.NowMs() - start >= timeoutMs) return false;
    }
}

CEngineCommCtrl::CEngineCommCtrl() noexcept = default;

void CEngineCommCtrl::StandardProgress(int percent, CEngineCommCtrl* controller) {
    if (!controller) return;
    if (HWND dialog = controller->Dialog())
        ::PostMessageW(dialog, kMsgCommProgress, static_cast<WPARAM>(percent), 0);
    if (HANDLE event = controller->Event()) ::SetEvent(event);
}

bool CEngineCommCtrl::StatusAllows(HWND frame) const {
    int32_t errorType = -1;
    ::SendMessageW(frame, kMsgStatusQuery, reinterpret_cast<WPARAM>(&errorType), 0);
    return IsAcceptedStatus(errorType);
}

int CEngineCommCtrl::RunOnWorker(CCommonFormView* view, HWND owner, void* parameter,
                                 int animationKind) {
    HWND frame = view ? view->MainFrame() : nullptr;
    if (!frame || !::IsWindow(frame)) return kOpIncomplete;
    if (!StatusAllows(frame)) return kOpStatusRefused;
    if (!proc_) return kOpIncomplete;

    AppData* record = view->Record();
    CommLockGuard lock(record ? record->commLock : nullptr, this);
    if (!lock.Enter(frame, static_cast<uint32_t>(view->Timeouts().first), *clock_))
        return kOpIncomplete;

    // The worker exists (suspended) before the dialog is opened, so a dialog
    // is never left open without a worker whose end would close it.
    auto* start = new WorkerStart{proc_, parameter};
    DWORD id = 0;
    kq::Handle thread(::CreateThread(nullptr, 0, &WorkerMain, start, CREATE_SUSPENDED, &id));
    if (!thread) {
        delete start;
        return kOpIncomplete;
    }
    HWND dialog = reinterpret_cast<HWND>(
        ::SendMessageW(frame, kMsgOpenCommDialog, reinterpret_cast<WPARAM>(owner), 0));
    if (!dialog) {
        start->cancelled = true;
        ::ResumeThread(thread.get());
        ::WaitForSingleObject(thread.get(), INFINITE); // returns at once
        return kOpIncomplete;
    }
    dialog_ = dialog;
    ::SetThreadPriority(thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
    kq::Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_ = thread.get();
    event_ = event.get();
    threadId_ = id;
    CommWaitRecord wait{&thread_, &event_, animationKind, 1};
    if (::ResumeThread(thread.get()) != 1)
        ::TerminateThread(thread.get(), static_cast<DWORD>(kOpThreadFailed));
    ::SendMessageW(frame, kMsgCommWait, reinterpret_cast<WPARAM>(&wait),
                   reinterpret_cast<LPARAM>(view->hwnd()));
    int result = AfterWait(thread.get());
    dialog_ = nullptr;
    thread_ = nullptr;
    event_ = nullptr;
    return result;
}

int CEngineCommCtrl::AfterWait(HANDLE thread) {
    // The dialog's loop normally ends after the worker; when it ended first
    // (the dialog was closed by other means, the frame went away), the
    // worker is waited for, with the windows painted, before its exit code
    // is read.
    if (::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT &&
        fw::WaitPumping(thread, INFINITE) != WAIT_OBJECT_0)
        return kOpThreadFailed;
    DWORD code = 0;
    if (!::GetExitCodeThread(thread, &code) || code == STILL_ACTIVE) return kOpThreadFailed;
    return static_cast<int>(code);
}

} // namespace kq
