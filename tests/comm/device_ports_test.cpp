// The device-port enumeration against a library that reports whatever counts it likes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/device_ports.h"

namespace {

using kq::PortDescriptor;

// A library with `devices` ports named DEV1..; what it reports as the count is scripted.
struct FakeLibrary {
    uint32_t devices = 0;
    std::vector<uint32_t> reportedCounts; // per call; empty: the true number
    std::vector<uint32_t> capacities;     // offered, per call
    bool unterminated = false;

    kq::KQResult operator()(PortDescriptor** ports, uint32_t capacity, uint32_t* count) {
        const std::size_t call = capacities.size();
        capacities.push_back(capacity);
        for (uint32_t i = 0; i < devices && i < capacity; ++i) {
            PortDescriptor& d = *ports[i];
            if (unterminated) {
                std::fill(std::begin(d.portName), std::end(d.portName), L'X');
                std::fill(std::begin(d.interfaceName), std::end(d.interfaceName), L'Y');
            } else {
                std::wstring name = L"DEV" + std::to_wstring(i + 1);
                std::memcpy(d.portName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
            }
        }
        *count = call < reportedCounts.size() ? reportedCounts[call] : devices;
        return 0;
    }
};

kq::KQResult Enumerate(FakeLibrary& lib, std::vector<PortDescriptor>& out, uint32_t first = 32) {
    return kq::EnumerateDevicePorts(
        [&lib](PortDescriptor** p, uint32_t cap, uint32_t* count) { return lib(p, cap, count); },
        first, out);
}

TEST(DevicePorts, MoreThanTheFirstArrayAreAskedForAgainAndAllListed) {
    FakeLibrary lib;
    lib.devices = 40;
    std::vector<PortDescriptor> out;
    ASSERT_EQ(Enumerate(lib, out), 0);
    EXPECT_EQ(lib.capacities, (std::vector<uint32_t>{32, 40}));
    ASSERT_EQ(out.size(), 40u);
    EXPECT_STREQ(out[39].portName, L"DEV40");

    lib.devices = 3;
    lib.capacities.clear();
    ASSERT_EQ(Enumerate(lib, out), 0);
    EXPECT_EQ(lib.capacities, std::vector<uint32_t>{32});
    EXPECT_EQ(out.size(), 3u); // exactly the count, not the array offered
}

TEST(DevicePorts, CountsAreNotTrusted) {
    struct Case {
        const char* name;
        uint32_t devices;
        std::vector<uint32_t> counts;
        std::vector<uint32_t> capacities;
        std::size_t listed;
    } cases[] = {
        // A first count that would size a huge array is bounded before it does.
        {"huge first count", 50, {0x7FFFFFFFu, 50}, {32, kq::kMaxDevicePorts}, 50},
        // The second answer claims more than the array it was offered.
        {"second count beyond capacity", 40, {40, 5000}, {32, 40}, 40},
        // A count that reads as negative is none.
        {"negative count", 10, {0xFFFFFFFFu}, {32}, 0},
        {"negative second count", 40, {40, 0x80000000u}, {32, 40}, 0},
    };
    for (const Case& c : cases) {
        FakeLibrary lib;
        lib.devices = c.devices;
        lib.reportedCounts = c.counts;
        std::vector<PortDescriptor> out;
        EXPECT_EQ(Enumerate(lib, out), 0) << c.name;
        EXPECT_EQ(lib.capacities, c.capacities) << c.name;
        EXPECT_EQ(out.size(), c.listed) << c.name;
    }
}

TEST(DevicePorts, NamesAreTerminatedWithinTheirFields) {
    FakeLibrary lib;
    lib.devices = 2;
    lib.unterminated = true;
    std::vector<PortDescriptor> out;
    ASSERT_EQ(Enumerate(lib, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(wcsnlen(out[1].portName, kq::kPortTextLen), std::size_t{kq::kPortTextLen - 1});
    EXPECT_EQ(wcsnlen(out[1].interfaceName, kq::kPortTextLen), std::size_t{kq::kPortTextLen - 1});
}

TEST(DevicePorts, AFailedCallListsNothingAndPassesItsAnswerOn) {
    std::vector<PortDescriptor> out(3);
    const kq::KQResult failure = static_cast<kq::KQResult>(0x80000005u);
    int calls = 0;
    EXPECT_EQ(kq::EnumerateDevicePorts(
                  [&](PortDescriptor**, uint32_t, uint32_t* count) {
                      ++calls;
                      *count = 100; // a count beside a failure is not acted on
                      return failure;
                  },
                  32, out),
              failure);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(kq::EnumerateDevicePorts({}, 32, out), kq::kKqcNotLoaded);
}

} // namespace
