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

// Installs the clock, points the transport at `device` (its address for broadcasts, its port
// for requests) and restores all of it afterwards.
class ScopedNet {
public:
    explicit ScopedNet(const FakeDevice& device) {
        SetClock(&clock);
        Route(device);
        State() = ModuleState{};
    }
    ~ScopedNet() {
        SetClock(nullptr);
        SetBroadcastRoute(std::nullopt);
        SetDevicePorts(std::nullopt);
    }
    // Another device takes over the requests.
    void Route(const FakeDevice& device) {
        SetBroadcastRoute(BroadcastRoute{device.Address(), {Ip("127.0.0.1")}});
        ports_.settings = device.Port();
        SetDevicePorts(ports_);
    }
    // A device that takes the SNMP sets.
    void RouteSnmp(const FakeDevice& device) {
        ports_.snmp = device.Port();
        SetDevicePorts(ports_);
    }
    TestClock clock;

private:
    DevicePorts ports_;
};

} // namespace kq::netcfg::test
