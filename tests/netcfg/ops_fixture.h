#pragma once
// A loopback device on a port of its own, scaled time and the operations called in-process.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/md5.h"
#include "netcfg/operations.h"
#include "netcfg/test_support.h"

namespace kq::netcfg::test {

using namespace kq::netcfg::ops;
using Seq = std::vector<std::string>;

class Ops : public ::testing::Test {
protected:
    Ops() {
        ops::ZTSStartup();
        dev = std::make_unique<FakeDevice>("127.0.0.1", FakeDevice::kOwnPort);
        net = std::make_unique<ScopedNet>(*dev);
        ops::ZTSSetMaxRetry(1);
    }
    ~Ops() override {
        net.reset();
        dev.reset();
        SetProgress(nullptr, nullptr);
        ops::ZTSCleanup();
    }
    std::uint32_t A() const { return dev->Address(); }
    template <typename F> void Dev(F&& f) {
        dev->With([&](DeviceState& s) {
            f(s);
            return 0;
        });
    }
    // Replies to `object` with this result code and data instead of the normal answer.
    void Answer(std::uint32_t object, std::uint16_t result, Bytes data) {
        dev->SetHook([=](const Header& h, const Bytes&) -> std::optional<std::vector<Bytes>> {
            if (h.object != object) return std::nullopt;
            return std::vector<Bytes>{BuildReply(h, result, data)};
        });
    }

    std::unique_ptr<FakeDevice> dev;
    std::unique_ptr<ScopedNet> net;
};

inline const Seq kLogin{"Q00000100", "S00000100:500000", "S00000100:f0000a"};

inline Seq Join(Seq a, const Seq& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace kq::netcfg::test
