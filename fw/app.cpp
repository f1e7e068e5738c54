/*
 * Drives the framework's message loops and its counted wait cursor. Every loop hands messages to
 * DispatchOne, which first lets PreTranslate offer them to framework windows from the target up
 * through its child-style parents. RunWhilePumping and RunWhilePainting run work on a second
 * thread and keep this one serving messages until that thread ends. WaitPumping and RunNestedLoop
 * post WM_QUIT again so the outer loop still ends. The wait cursor's count, owning thread and
 * saved cursor are globals shared by Begin/End and WaitCursorPause.
 */
#include "fw/app.h"

#include <exception>

#include "fw/window.h"

namespace fw {

namespace {
// Set by the first App constructed and cleared only by that same object's destructor.
App* gApp = nullptr;

// The wait cursor belongs to the thread that took it first.
std::atomic<int> gWaitCount{0};
std::atomic<DWORD> gWaitThread{0};
HCURSOR gSavedCursor = nullptr;

void DispatchOne(MSG& msg) {
    if (!PreTranslate(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A piece of work run on a thread of its own; `name` labels a fault it throws.
struct WorkJob {
    const std::function<void()>* work;
    const wchar_t* name;
};

DWORD WINAPI RunWorkJob(void* p) {
    const auto* job = static_cast<WorkJob*>(p);
    try {
        (*job->work)();
    } catch (...) {
        TraceFault(job->name, nullptr);
    }
    return 0;
}

// Starts `job` on its own thread; empty when no thread is to be had.
kq::Handle StartWork(WorkJob& job) {
    return kq::Handle(::CreateThread(nullptr, 0, &RunWorkJob, &job, 0, nullptr));
}
} // namespace

bool PreTranslate(MSG* msg) {
    for (HWND h = msg->hwnd; h;) {
        if (Window* w = Window::FromHandle(h)) {
            if (w->PreTranslateMessage(msg)) return true;
        }
        // Stops at the first window without the child style, so the message is never offered to
        // its owner.
        if (!(::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
        h = ::GetParent(h);
    }
    return false;
}

int RunMessageLoop(const std::atomic<HWND>* mainWindow) {
    MSG msg{};
    for (;;) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // WM_QUIT: its wParam carries the code given to PostQuitMessage.
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got < 0) return -1;
        DispatchOne(msg);
        if (mainWindow) {
            HWND main = mainWindow->load();
            // Checked after each message, so destroying the main window ends the loop through a
            // fresh WM_QUIT.
            if (main && !::IsWindow(main)) ::PostQuitMessage(0);
        }
    }
}

bool RunNestedLoop(const std::function<bool()>& done) {
    MSG msg{};
    while (!done()) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam)); // for the outer loop
            return false;
        }
        if (got < 0) return false;
        DispatchOne(msg);
    }
    return true;
}

DWORD WaitPumping(HANDLE object, DWORD timeoutMs) {
    const ULONGLONG start = ::GetTickCount64();
    const DWORD count = object ? 1 : 0;
    bool quit = false;
    WPARAM quitCode = 0;
    DWORD outcome = WAIT_FAILED;
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            ULONGLONG spent = ::GetTickCount64() - start;
            // The time left is recomputed each round. For example, 5000 ms asked with 4200 spent
            // gives 800; once past the limit it is 0, so the wait times out at once.
            left = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
        }
        // After WM_QUIT only sent messages wake the wait, so posted ones stay queued for the outer
        // loop.
        DWORD r = ::MsgWaitForMultipleObjects(count, object ? &object : nullptr, FALSE, left,
                                              quit ? QS_SENDMESSAGE : QS_ALLINPUT);
        // With no object, WAIT_OBJECT_0 means that messages arrived, so only with count 1 is it
        // the object's signal.
        if (r == WAIT_OBJECT_0 && count == 1) {
            outcome = WAIT_OBJECT_0;
            break;
        }
        if (r == WAIT_TIMEOUT) {
            outcome = WAIT_TIMEOUT;
            break;
        }
        // Any other result ends the wait with the outcome still WAIT_FAILED.
        if (r != WAIT_OBJECT_0 + count) break;
        MSG msg{};
        if (quit) {
            // Sent messages are delivered by the peek itself.
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                // Removal stops here, so messages behind WM_QUIT stay queued.
                break;
            }
            DispatchOne(msg);
        }
    }
    if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
    return outcome;
}

void RunWhilePumping(const std::function<void()>& work) {
    WorkJob job{&work, L"RunWhilePumping"};
    const kq::Handle thread = StartWork(job);
    if (!thread) {
        work(); // no thread to be had: run it here rather than not at all
        return;
    }
    // The job lives on this stack frame, so this wait has no time limit.
    if (WaitPumping(thread.get(), INFINITE) != WAIT_OBJECT_0)
        ::WaitForSingleObject(thread.get(), INFINITE);
}

void RunWhilePainting(const std::function<void()>& work) {
    WorkJob job{&work, L"RunWhilePainting"};
    const kq::Handle thread = StartWork(job);
    if (!thread) {
        work();
        return;
    }
    HANDLE h = thread.get();
    for (;;) {
        // The job lives on this stack frame, so this wait has no time limit.
        const DWORD r =
            ::MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_PAINT | QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) break;
        // A result that is neither the thread nor a message falls back to a plain wait for the
        // thread.
        if (r != WAIT_OBJECT_0 + 1) {
            ::WaitForSingleObject(h, INFINITE);
            break;
        }
        MSG msg{};
        // Sent messages are delivered by the peek itself.
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // At most 64 paint messages are handled per wake, so a window that stays invalid cannot
        // hold the loop here and keep it from seeing the thread end.
        for (int n = 0; n < 64 && ::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n)
            ::DispatchMessageW(&msg);
    }
}

void BeginWaitCursor() {
    HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // The first holder saves the cursor it replaced and becomes the owning thread; later holders
    // only add to the count.
    if (gWaitCount.fetch_add(1) == 0) {
        gSavedCursor = old;
        gWaitThread = ::GetCurrentThreadId();
    }
}

void EndWaitCursor() {
    int count = gWaitCount.load();
    // An End with nothing held does nothing.
    if (count == 0) return;
    // The last End restores the cursor saved by the first Begin, or the arrow when none was saved.
    if (gWaitCount.fetch_sub(1) == 1) {
        gWaitThread = 0;
        ::SetCursor(gSavedCursor ? gSavedCursor : ::LoadCursorW(nullptr, IDC_ARROW));
        gSavedCursor = nullptr;
    }
}

bool WaitCursorHeld() noexcept {
    return gWaitCount.load() > 0 && gWaitThread.load() == ::GetCurrentThreadId();
}

WaitCursorPause::WaitCursorPause() noexcept {
    if (!WaitCursorHeld()) return;
    // Takes the whole count, so three nested holds give paused_ 3, and the destructor gives all
    // three back.
    paused_ = gWaitCount.exchange(0);
    gWaitThread = 0;
    ::SetCursor(gSavedCursor ? gSavedCursor : ::LoadCursorW(nullptr, IDC_ARROW));
}

WaitCursorPause::~WaitCursorPause() {
    if (paused_ == 0) return;
    gWaitCount += paused_;
    gWaitThread = ::GetCurrentThreadId();
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

App::App() noexcept {
    // Only the first App becomes Current; later ones are not registered.
    if (!gApp) gApp = this;
}

App::~App() {
    if (gApp == this) gApp = nullptr;
}

App* App::Current() noexcept {
    return gApp;
}

int App::Main() {
    int code = 0;
    try {
        // An exception from InitInstance or Run is traced, and ExitInstance still runs afterwards.
        if (InitInstance()) Run();
    } catch (const std::exception& e) {
        TraceFault(L"App::Main", e.what());
    } catch (...) {
        TraceFault(L"App::Main", nullptr);
    }
    try {
        code = ExitInstance();
    } catch (...) {
        TraceFault(L"ExitInstance", nullptr);
        code = -1;
    }
    return code;
}

bool UiThread::Start() {
    if (thread_) return false;
    // Suspended, so the handle and id are stored before the thread can end
    // and delete the object.
    DWORD id = 0;
    HANDLE h = ::CreateThread(nullptr, 0, &UiThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h) return false;
    thread_.reset(h);
    threadId_ = id;
    ::ResumeThread(h);
    return true;
}

DWORD WINAPI UiThread::ThreadProc(void* param) {
    auto* self = static_cast<UiThread*>(param);
    int code = 0;
    try {
        if (self->InitInstance()) self->exitCode_ = self->Run();
    } catch (...) {
        TraceFault(L"UiThread::Run", nullptr);
    }
    try {
        code = self->ExitInstance();
    } catch (...) {
        code = -1;
    }
    // Deleting comes after ExitInstance, the last use of the object, and the exit code is already
    // held in a local.
    if (self->autoDelete_) delete self;
    return static_cast<DWORD>(code);
}

} // namespace fw
