#pragma once
// Clock and sleep seam for the long fixed waits (retries, settle and restart
// waits). The program uses SystemClock; tests pass a ScaledClock so that a
// 120-second wait runs in a fraction of the time with the same logic.

#include <cstdint>

namespace kq {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// GetTickCount64 and Sleep.
Clock& SystemClock();

// Time runs `scale` times faster: SleepMs(1000) with scale 100 sleeps 10 ms,
// and NowMs advances by the full 1000 ms.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(uint32_t scale);
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;

private:
    uint32_t scale_;
    uint64_t start_;
    uint64_t slept_ = 0;
};

} // namespace kq
