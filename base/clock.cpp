#include "base/clock.h"

#include <windows.h>

namespace kq {

namespace {
constexpr uint64_t kMaxRealMs = 0x7FFFFFFF;

class RealClock : public Clock {
public:
    uint64_t NowMs() override { return ::GetTickCount64(); }
    void SleepMs(uint32_t ms) override { ::Sleep(ms); }
};
} // namespace

uint32_t Clock::RealMs(uint64_t nominalMs) {
    return static_cast<uint32_t>(nominalMs > kMaxRealMs ? kMaxRealMs : nominalMs);
}

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

ScaledClock::ScaledClock(uint32_t scale) : scale_(scale ? scale : 1), start_(::GetTickCount64()) {}

uint64_t ScaledClock::NowMs() {
    const uint64_t scaled = (::GetTickCount64() - start_) * scale_;
    const uint64_t slept = slept_.load();
    return start_ + (scaled > slept ? scaled : slept);
}

void ScaledClock::SleepMs(uint32_t ms) {
    // Sleeps too short to measure still count in full, so waits always progress.
    slept_.store(NowMs() - start_ + ms);
    ::Sleep(ms / scale_);
}

uint32_t ScaledClock::RealMs(uint64_t nominalMs) {
    return Clock::RealMs(nominalMs / scale_ + (nominalMs % scale_ ? 1 : 0));
}

void VirtualClock::SleepMs(uint32_t ms) {
    now_ += ms;
    ::Sleep(0); // lets other threads run, as a real sleep would
}

} // namespace kq
