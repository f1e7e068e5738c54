/*
 * One installed clock serves the library: the system clock, until SetClock swaps it. The scaled
 * clock multiplies ticks and divides sleeps by its divisor.
 */
#include "netcfg/clock.h"

#include <windows.h>

namespace kq::netcfg {

namespace {
SystemClock g_system;
Clock* g_clock = &g_system;
} // namespace

std::uint64_t SystemClock::NowMs() { return ::GetTickCount64(); }
void SystemClock::Sleep(std::uint32_t ms) { ::Sleep(ms); }
std::uint32_t SystemClock::RealMs(std::uint64_t ms) {
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::uint32_t>(ms);
}

std::uint64_t ScaledClock::NowMs() { return ::GetTickCount64() * divisor_; }
void ScaledClock::Sleep(std::uint32_t ms) { ::Sleep(ms / divisor_); }
std::uint32_t ScaledClock::RealMs(std::uint64_t ms) {
    // This rounds up: divisor 10 turns 25 ms into (25 + 9) / 10 = 3 real ms, so no positive wait
    // becomes 0.
    std::uint64_t real = (ms + divisor_ - 1) / divisor_;
    return real > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::uint32_t>(real);
}

Clock& CurrentClock() { return *g_clock; }
void SetClock(Clock* clock) { g_clock = clock ? clock : &g_system; }

} // namespace kq::netcfg
