#pragma once
// Application base (one per process) and user-interface threads, each with its
// own message loop.

#include <windows.h>

#include <atomic>

#include "base/win_handles.h"

namespace fw {

class Window;

// Offers a message to the PreTranslateMessage of the framework windows it is
// meant for, innermost first; true when one of them took it.
bool PreTranslate(MSG* msg);

// Runs a message loop until WM_QUIT, or until `mainWindow` (when it is set and
// read anew after every message) has been destroyed; returns the exit code.
int RunMessageLoop(const std::atomic<HWND>* mainWindow);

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

    // Counted wait cursor of the GUI thread.
    void BeginWaitCursor();
    void EndWaitCursor();

private:
    std::atomic<HWND> mainWindow_{nullptr};
    int waitCount_ = 0;
    HCURSOR savedCursor_ = nullptr;
};

// Shows the wait cursor for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() noexcept : old_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(old_ ? old_ : ::LoadCursorW(nullptr, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR old_;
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
