#pragma once
// The tests' one wait for a state that no event announces (another process's, a worker's
// result read by polling): ask, pause, ask again, up to a bound.

#include <windows.h>

#include <functional>

namespace kq::test {

// Asks `done` until it holds (true) or `timeoutMs` have passed (false), calling `pause`
// between two asks: a short sleep by default; a GUI test dispatches its messages there.
inline bool PollUntil(
    const std::function<bool()>& done, unsigned timeoutMs,
    const std::function<void()>& pause = [] { ::Sleep(10); }) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (::GetTickCount64() >= end) return false;
        pause();
    }
}

} // namespace kq::test
