// The device-information wait's mechanics on a virtual clock: when Load is
// called, what the progress hears, and the load option set before each Load.

#include <gtest/gtest.h>

#include <vector>

#include "engines/device_info_wait.h"
#include "tests/engines/scripted_device_info.h"

namespace {

using namespace kq;
using kq::test::ScriptedEngine;

TEST(DeviceInfoWaitRule, ProgressHearsTheFirstAnswerAndEveryPause) {
    VirtualClock clock;
    ScriptedEngine engine(clock, {kDeviceInfoBusy, kDeviceInfoBusy, kDeviceInfoBusy, 1});
    DeviceInfoWaitRule rule;
    rule.pollMs = 500;
    rule.retry = DeviceInfoRetry::Busy;
    rule.secondLoadAtOnce = true;
    std::vector<int32_t> first;
    std::vector<uint64_t> pauses;
    DeviceInfoWaitProgress progress;
    progress.firstAnswer = [&](int32_t r) { first.push_back(r); };
    progress.beforePause = [&](uint64_t elapsed) { pauses.push_back(elapsed); };
    EXPECT_EQ(WaitForDeviceInfo(engine, rule, clock, progress), 1);
    EXPECT_EQ(first, std::vector<int32_t>{kDeviceInfoBusy});
    EXPECT_EQ(pauses, (std::vector<uint64_t>{0, 500}));
    EXPECT_EQ(engine.loadTimes, (std::vector<uint64_t>{0, 0, 500, 1000}));
}

// A cancelled wait calls Load no more: its owner is going away.
TEST(DeviceInfoWaitRule, CancellingEndsTheWaitBeforeTheNextLoad) {
    struct Case {
        const char* what;
        int cancelAfterAsks; // the cancel answers true from this ask on
        std::vector<uint64_t> loadTimes;
    } cases[] = {
        {"before the second load at once", 0, {0}},
        {"before the first pause", 1, {0, 0}},
        {"after the first pause", 2, {0, 0}},
        {"after one retry", 4, {0, 0, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        ScriptedEngine engine(clock, {kDeviceInfoBusy});
        DeviceInfoWaitRule rule;
        rule.pollMs = 500;
        rule.retry = DeviceInfoRetry::Busy;
        rule.secondLoadAtOnce = true;
        int asks = 0;
        DeviceInfoWaitProgress progress;
        progress.cancelled = [&] { return asks++ >= c.cancelAfterAsks; };
        EXPECT_EQ(WaitForDeviceInfo(engine, rule, clock, progress), kDeviceInfoBusy);
        EXPECT_EQ(engine.loadTimes, c.loadTimes);
    }
}

TEST(DeviceInfoWaitRule, LimitEndsTheWaitAtTheFirstAnswerPastIt) {
    VirtualClock clock;
    ScriptedEngine engine(clock, {kDeviceInfoBusy});
    DeviceInfoWaitRule rule;
    rule.pollMs = 400;
    rule.limitMs = 1000;
    rule.retry = DeviceInfoRetry::Busy;
    EXPECT_EQ(WaitForDeviceInfo(engine, rule, clock), kDeviceInfoBusy);
    // 800 is within the limit, so one more pause; the answer at 1200 is past it.
    EXPECT_EQ(engine.loadTimes, (std::vector<uint64_t>{0, 400, 800, 1200}));
}

TEST(DeviceInfoWaitRule, LoadOptionIsSetBeforeEveryLoadOnlyWhenGiven) {
    VirtualClock clock;
    ScriptedEngine with(clock, {-5, -5, 1});
    DeviceInfoWaitRule rule;
    rule.retry = DeviceInfoRetry::Any;
    rule.loadMode = 1;
    EXPECT_EQ(WaitForDeviceInfo(with, rule, clock), 1);
    EXPECT_EQ(with.modes, (std::vector<int>{1, 1, 1}));

    ScriptedEngine without(clock, {-5, 1});
    rule.loadMode.reset();
    EXPECT_EQ(WaitForDeviceInfo(without, rule, clock), 1);
    EXPECT_EQ(without.modes, (std::vector<int>{-1, -1}));
}

} // namespace
