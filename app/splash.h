#pragma once
// The splash window, on a user-interface thread of its own, shown while
// start-up opens a printer before the main window exists.

#include "base/win_handles.h"
#include "fw/app.h"
#include "fw/window.h"
#include "res/resource.h"

namespace kq {

class CSplashWnd : public fw::Window {
public:
    static constexpr UINT_PTR kTimer = 1;
    static constexpr int kWidth = 796;
    static constexpr int kHeight = 523;
    enum Flags : unsigned { kCloseOnInput = 1u << 0, kCloseWithoutMain = 1u << 2 };

    CSplashWnd(int timeoutMs, unsigned flags) noexcept : timeout_(timeoutMs), flags_(flags) {}
    bool Create();

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void PostNcDestroy() override;

private:
    int OnCreate();
    void OnTimer();

    int timeout_;
    unsigned flags_;
};

class CSplash : public fw::UiThread {
public:
    static constexpr int kDefaultTimeout = 10000;

    // How long Start waits for the splash thread to create its window.
    static constexpr DWORD kStartWaitMs = 5000;

    // Starts the splash thread and publishes it in `slot`, which the thread
    // clears when it ends, and returns once the window exists or the thread
    // could not make one (bounded by kStartWaitMs). False when the thread
    // could not start.
    static bool Start(CSplash** slot, int timeoutMs = kDefaultTimeout, unsigned flags = 0);
    // Asks the splash in `slot` (if any) to close; safe while the thread ends.
    // A request that comes before the window exists is kept and honoured as
    // soon as it does.
    static void Close(CSplash** slot);
    // Close, then wait (bounded) until the thread has ended and cleared the slot.
    static bool CloseAndWait(CSplash** slot, DWORD timeoutMs);

    int ResourceValue() const noexcept { return resource_; }

protected:
    bool InitInstance() override;
    int ExitInstance() override;

private:
    CSplash(CSplash** slot, int timeoutMs, unsigned flags) noexcept
        : slot_(slot), timeout_(timeoutMs), flags_(flags) {}
    ~CSplash() override = default;

    CSplash** slot_;
    int resource_ = IDB_PRODUCT;
    int timeout_;
    unsigned flags_;
    HWND window_ = nullptr;
    Handle ready_;                // set once the window exists, or could not be made
    bool closeRequested_ = false; // guarded by the slot lock
};

} // namespace kq
