#pragma once
// Helpers for GUI tests: pump messages the way the application does.

#include <windows.h>

#include <functional>

#include "fw/app.h"
#include "tests/poll_until.h"

namespace kqtest {

// Dispatches everything that is waiting now.
inline void PumpPending() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!fw::PreTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// Waits up to `ms` for a message, then dispatches everything that is waiting.
inline void PumpOnce(DWORD ms = 10) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    PumpPending();
}

// Pumps until `done` holds or `ms` have passed; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    return kq::test::PollUntil(done, ms, [] { PumpOnce(); });
}

inline void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// Presses Tab in `from` (a control of a top-level window of this thread) and
// answers where the focus went. GUI tests run side by side on one desktop, so
// another test's window may take the activation meanwhile; such a try (focus
// lost to nobody) is made again, a few times.
inline HWND FocusAfterTab(HWND topLevel, HWND from) {
    HWND focus = nullptr;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ::SetForegroundWindow(topLevel);
        ::SetActiveWindow(topLevel);
        ::SetFocus(from);
        if (::GetFocus() != from) continue;
        ::PostMessageW(from, WM_KEYDOWN, VK_TAB, 0);
        ::PostMessageW(from, WM_KEYUP, VK_TAB, 0);
        PumpPending();
        focus = ::GetFocus();
        if (focus) break; // moved, or stayed: either is the answer
    }
    return focus;
}

// Runs `action` once on this thread, from a thread timer that a modal loop
// dispatches, as soon as `ready` holds. One at a time.
class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action) {
        Current() = State{std::move(ready), std::move(action), false};
        timer_ = ::SetTimer(nullptr, 0, 10, &WhenReady::Tick);
    }
    ~WhenReady() {
        ::KillTimer(nullptr, timer_);
        Current() = State{};
    }
    WhenReady(const WhenReady&) = delete;
    WhenReady& operator=(const WhenReady&) = delete;
    bool done() const { return Current().done; }

private:
    struct State {
        std::function<bool()> ready;
        std::function<void()> action;
        bool done = false;
    };
    static State& Current() {
        static State state;
        return state;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        State& s = Current();
        if (s.done || !s.ready || !s.ready()) return;
        s.done = true;
        s.action();
    }
    UINT_PTR timer_ = 0;
};

} // namespace kqtest
