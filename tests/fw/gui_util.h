#pragma once
// Helpers for GUI tests: pump messages the way the application does.

#include <windows.h>

#include <functional>

#include "fw/app.h"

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

// Pumps until `done` holds or `ms` have passed; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    ULONGLONG end = ::GetTickCount64() + ms;
    while (!done()) {
        if (::GetTickCount64() >= end) return done();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpPending();
    }
    return true;
}

inline void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

} // namespace kqtest
