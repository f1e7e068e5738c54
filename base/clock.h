#pragma once
// Clock and sleep seam for the long fixed waits (retries, settle and restart
// waits, reply time-outs). The program uses SystemClock; tests use a
// ScaledClock so that a 120-second wait runs in a fraction of the time with
// the same logic.

#include <atomic>
#include <cstdint>

namespace kq {

class Clock {
public:
    virtual ~Clock() = default;
    // Nominal milliseconds, monotonic.
    virtual uint64_t NowMs() = 0;
    // Nominal milliseconds.
    virtual void SleepMs(uint32_t ms) = 0;
    // How long a wait the system times itself (a socket wait, say) must really
    // last to cover `nominalMs`. Real time by default; at most 0x7FFFFFFF.
    virtual uint32_t RealMs(uint64_t nominalMs);
};

// GetTickCount64 and Sleep.
Clock& SystemClock();

// Time runs `scale` times faster: SleepMs(1000) with scale 100 sleeps 10 ms,
// and NowMs advances by the full 1000 ms; RealMs(1000) is 10 ms (rounded up,
// so a wait never ends before its nominal time).
class ScaledClock : public Clock {
public:
    explicit ScaledClock(uint32_t scale);
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    uint32_t RealMs(uint64_t nominalMs) override;

private:
    uint32_t scale_;
    uint64_t start_;
    std::atomic<uint64_t> slept_{0}; // read by other threads than the one that sleeps
};

// Time that passes only by sleeping: SleepMs(1000) returns at once and NowMs
// advances by exactly 1000 ms. For logic whose waits are all sleeps, it makes
// every count of tries exact, however busy the machine is.
class VirtualClock : public Clock {
public:
    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override;
    uint32_t RealMs(uint64_t) override { return 0; }

private:
    std::atomic<uint64_t> now_{0};
};

} // namespace kq
