#pragma once
// The tests' one wait for a state that no event announces (another process's, a worker's
// result read by polling): ask, pause, ask again, up to a bound.

#include <cstdint>
#include <functional>

#include "base/clock.h"

namespace kq::test {

// Asks `done` until it holds (true) or `timeoutMs` have passed on the system clock (false),
// calling `pause` between two asks: a short pause on that clock by default; a GUI test
// dispatches its messages there.
inline bool PollUntil(
    const std::function<bool()>& done, unsigned timeoutMs,
    const std::function<void()>& pause = [] { kq::SystemClock().SleepMs(10); }) {
    kq::Clock& clock = kq::SystemClock();
    const std::uint64_t end = clock.NowMs() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (clock.NowMs() >= end) return false;
        pause();
    }
}

} // namespace kq::test
