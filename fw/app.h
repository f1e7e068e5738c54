#pragma once
// Application base (one per process) and user-interface threads, each with its
// own message loop.

#include <windows.h>

#include <atomic>
#include <functional>

#include "base/win_handles.h"

namespace fw {

class Window;

// Offers a message to the PreTranslateMessage of the framework windows it is
// meant for, innermost first; true when one of them took it.
bool PreTranslate(MSG* msg);

// Runs a message loop until WM_QUIT, or until `mainWindow` (when it is set and
// read anew after every message) has been destroyed; returns the exit code.
int RunMessageLoop(const std::atomic<HWND>* mainWindow);

// A nested loop (modal dialogs, waits that keep the windows painted): runs
// until `done` holds, checked after every message. WM_QUIT ends it early and
// is posted again for the outer loop; the result is then false.
bool RunNestedLoop(const std::function<bool()>& done);

// Waits for `object` (null: only the time) at most `timeoutMs` (INFINITE
// allowed) while the thread's windows keep being painted and sent messages
// keep being answered; input goes to whatever is enabled, so the caller
// disables what must not take any. WM_QUIT does not end the wait: from then
// on only sent messages are served, and it is posted again for the outer
// loop when the wait ends. WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitPumping(HANDLE object, DWORD timeoutMs);

// Takes input away from a window for the lifetime of the object (it stays
// painted) and gives it back if it had it.
class InputOff {
public:
    explicit InputOff(HWND window) noexcept
        : window_(window), was_(window && ::IsWindowEnabled(window)) {
        if (was_) ::EnableWindow(window_, FALSE);
    }
    ~InputOff() {
        if (was_ && ::IsWindow(window_)) ::EnableWindow(window_, TRUE);
    }
    InputOff(const InputOff&) = delete;
    InputOff& operator=(const InputOff&) = delete;

private:
    HWND window_;
    bool was_;
};

// Runs `work` on a thread of its own and waits for it with WaitPumping, so
// the windows stay painted while it blocks (port opens with pauses, say).
void RunWhilePumping(const std::function<void()>& work);

// Runs `work` on a thread of its own while this thread only paints its
// windows and answers sent messages: nothing posted (a library's report, a
// task, a timer, input) runs meanwhile, so no handler is entered again under
// the caller; it all runs afterwards, in order. For a few seconds of port
// work whose caller must not be re-entered; the caller takes away the input.
void RunWhilePainting(const std::function<void()>& work);

// The counted wait cursor of the GUI thread. While it is held, every window
// of the framework answers WM_SETCURSOR with the wait cursor, so the next
// mouse move cannot undo it.
void BeginWaitCursor();
void EndWaitCursor();
bool WaitCursorHeld() noexcept;

// Lets go of a held wait cursor for the lifetime of the object (a modal
// dialog the operator must work with) and takes it again afterwards.
class WaitCursorPause {
public:
    WaitCursorPause() noexcept;
    ~WaitCursorPause();
    WaitCursorPause(const WaitCursorPause&) = delete;
    WaitCursorPause& operator=(const WaitCursorPause&) = delete;

private:
    int paused_ = 0;
};

class App {
public:
    App() noexcept;
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The one application object of the process, or null.
    static App* Current() noexcept;

    virtual bool InitInstance() { return true; }
    // Its result is the process exit code.
    virtual int ExitInstance() { return 0; }
    virtual int Run() { return RunMessageLoop(&mainWindow_); }

    // InitInstance, then Run when it succeeded, then always ExitInstance.
    int Main();

    // Readable from any thread (the splash asks whether it exists yet).
    HWND MainWindow() const noexcept { return mainWindow_.load(); }
    void SetMainWindow(HWND hwnd) noexcept { mainWindow_.store(hwnd); }

    // The counted wait cursor (fw::BeginWaitCursor).
    void BeginWaitCursor() { fw::BeginWaitCursor(); }
    void EndWaitCursor() { fw::EndWaitCursor(); }

private:
    std::atomic<HWND> mainWindow_{nullptr};
};

// Holds the counted wait cursor for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { BeginWaitCursor(); }
    ~WaitCursor() { EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A thread with its own message loop. Start() runs InitInstance, Run and
// ExitInstance on the new thread; the thread ends when its main window is
// destroyed or on WM_QUIT. With AutoDelete the object deletes itself when the
// thread ends, so the creator must not touch it after Start() unless it
// arranged otherwise.
class UiThread {
public:
    UiThread() noexcept = default;
    virtual ~UiThread() = default;
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    bool Start();
    DWORD ThreadId() const noexcept { return threadId_; }
    HANDLE ThreadHandle() const noexcept { return thread_.get(); }
    void SetAutoDelete(bool on) noexcept { autoDelete_ = on; }

    HWND MainWindow() const noexcept { return mainWindow_.load(); }
    void SetMainWindow(HWND hwnd) noexcept { mainWindow_.store(hwnd); }

protected:
    virtual bool InitInstance() { return true; }
    virtual int Run() { return RunMessageLoop(&mainWindow_); }
    virtual int ExitInstance() { return exitCode_; }
    int exitCode_ = 0;

private:
    static DWORD WINAPI ThreadProc(void* param);

    kq::Handle thread_;
    DWORD threadId_ = 0;
    bool autoDelete_ = true;
    std::atomic<HWND> mainWindow_{nullptr};
};

} // namespace fw
