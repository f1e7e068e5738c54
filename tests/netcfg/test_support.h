#pragma once
// Scaled time and a loopback broadcast route for the network-settings tests.

#include <atomic>
#include <vector>

#include "base/clock.h"
#include "netcfg/fake_device.h"
#include "netcfg/transport.h"

namespace kq::netcfg::test {

// Twenty times faster than real time; counts the settle sleeps.
class TestClock : public ScaledClock {
public:
    TestClock() : ScaledClock(20) {}
    void SleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        ScaledClock::SleepMs(ms);
    }
    std::vector<std::uint32_t> sleeps;
};

// Installs the clock and routes broadcasts from 127.0.0.1 to `device`; restores both after.
class ScopedNet {
public:
    explicit ScopedNet(std::uint32_t device) {
        SetClock(&clock);
        SetBroadcastRoute(BroadcastRoute{device, {Ip("127.0.0.1")}});
        State() = ModuleState{};
    }
    ~ScopedNet() {
        SetClock(nullptr);
        SetBroadcastRoute(std::nullopt);
    }
    TestClock clock;
};

} // namespace kq::netcfg::test
