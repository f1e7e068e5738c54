#pragma once
// Time of the network-settings library: every wait (reply time-outs, settle and restart waits)
// goes through one clock, so that tests can run them in scaled time.

#include <cstdint>

namespace kq::netcfg {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t NowMs() = 0;               // nominal milliseconds, monotonic
    virtual void Sleep(std::uint32_t ms) = 0;        // nominal milliseconds
    virtual std::uint32_t RealMs(std::uint64_t ms) = 0; // how long a socket wait of ms really lasts
};

// Real time.
class SystemClock : public Clock {
public:
    std::uint64_t NowMs() override;
    void Sleep(std::uint32_t ms) override;
    std::uint32_t RealMs(std::uint64_t ms) override;
};

// Real time divided by `divisor`: a nominal second lasts 1/divisor s.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(std::uint32_t divisor) : divisor_(divisor ? divisor : 1) {}
    std::uint64_t NowMs() override;
    void Sleep(std::uint32_t ms) override;
    std::uint32_t RealMs(std::uint64_t ms) override;

private:
    std::uint32_t divisor_;
};

Clock& CurrentClock();
// Installs a clock (null: the system clock again). The caller keeps it alive while installed.
void SetClock(Clock* clock);

} // namespace kq::netcfg
