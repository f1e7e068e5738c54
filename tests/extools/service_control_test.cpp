// Bringing a service to a state, on a fake service manager and a virtual
// clock: every count of polls and requests, and every time limit, is exact.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "extools/service_control.h"
#include "fakes.h"

namespace {

using namespace kq::extools;
using kqtest::FakeServiceManager;
using kqtest::FakeServiceScript;

constexpr const wchar_t* kName = L"ZYMET_Port_Communication_Service";

struct Fixture : testing::Test {
    kqtest::Log log;
    FakeServiceManager services{log};
    kq::VirtualClock clock;

    bool Control(int wanted) { return ServiceControl(services, wanted, kName, clock); }
    size_t Count(const std::string& entry) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

using ServiceControlTest = Fixture;

TEST_F(ServiceControlTest, AlreadyInTheWantedStateAsksNothing) {
    services.Add(kName, {SERVICE_STOPPED});
    EXPECT_TRUE(Control(kServiceStopped));
    services.Add(kName, {SERVICE_RUNNING});
    EXPECT_TRUE(Control(kServiceRunning));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clock.NowMs(), 0u);
}

TEST_F(ServiceControlTest, StopsARunningServiceThroughItsPendingPhase) {
    FakeServiceScript script;
    script.stopPendingPolls = 3;
    services.Add(kName, script);
    EXPECT_TRUE(Control(kServiceStopped));
    EXPECT_EQ(log, (kqtest::Log{"pcs:stop"}));
    // Three pending answers, then stopped: four polls 500 ms apart.
    EXPECT_EQ(clock.NowMs(), 2000u);
    EXPECT_EQ(services.StateOf(kName), static_cast<DWORD>(SERVICE_STOPPED));
}

TEST_F(ServiceControlTest, StartsAStoppedService) {
    FakeServiceScript script;
    script.state = SERVICE_STOPPED;
    script.startPendingPolls = 2;
    services.Add(kName, script);
    EXPECT_TRUE(Control(kServiceRunning));
    EXPECT_EQ(log, (kqtest::Log{"pcs:start"}));
    EXPECT_EQ(clock.NowMs(), 1500u);
}

TEST_F(ServiceControlTest, RepeatsTheRequestWhileTheServiceKeepsItsState) {
    FakeServiceScript script;
    script.stopsIgnored = 2;
    script.stopPendingPolls = 0;
    services.Add(kName, script);
    EXPECT_TRUE(Control(kServiceStopped));
    EXPECT_EQ(Count("pcs:stop"), 3u);

    script = {};
    script.state = SERVICE_STOPPED;
    script.startsIgnored = 1;
    script.startPendingPolls = 0;
    services.Add(kName, script);
    log.clear();
    EXPECT_TRUE(Control(kServiceRunning));
    EXPECT_EQ(Count("pcs:start"), 2u);
}

// A service that never stops costs 20 s of polls and counts as a failed stop.
TEST_F(ServiceControlTest, ServiceThatNeverStopsTimesOutAfterTwentySeconds) {
    FakeServiceScript script;
    script.stopPendingPolls = -1;
    services.Add(kName, script);
    EXPECT_FALSE(Control(kServiceStopped));
    EXPECT_EQ(Count("pcs:stop"), 1u);
    // The first answer after 20 s ends it: the poll at 20.5 s.
    EXPECT_EQ(clock.NowMs(), 20500u);
    EXPECT_EQ(services.QueriesOf(kName), 1 + 41);
}

TEST_F(ServiceControlTest, ServiceThatIgnoresEveryStopTimesOutToo) {
    FakeServiceScript script;
    script.stopsIgnored = 1000;
    services.Add(kName, script);
    EXPECT_FALSE(Control(kServiceStopped));
    EXPECT_EQ(clock.NowMs(), 20500u);
    // The first request, and one more after each of the 40 running answers
    // within the limit; the 41st answer comes after it.
    EXPECT_EQ(Count("pcs:stop"), 1u + 40u);
}

TEST_F(ServiceControlTest, ServiceThatNeverStartsTimesOut) {
    FakeServiceScript script;
    script.state = SERVICE_STOPPED;
    script.startPendingPolls = -1;
    services.Add(kName, script);
    EXPECT_FALSE(Control(kServiceRunning));
    EXPECT_EQ(clock.NowMs(), 20500u);
}

TEST_F(ServiceControlTest, UnexpectedStatesEndAtOnce) {
    struct Case {
        const char* what;
        DWORD state;
        int wanted;
        DWORD stopEndsIn;
        uint64_t elapsed;
    };
    const Case cases[] = {
        {"start pending, to stop", SERVICE_START_PENDING, kServiceStopped, 0, 0},
        {"stop pending, to start", SERVICE_STOP_PENDING, kServiceRunning, 0, 0},
        {"paused, to stop", SERVICE_PAUSED, kServiceStopped, 0, 0},
        {"unreadable status", 0, kServiceStopped, 0, 0},
        {"stop ends paused", SERVICE_RUNNING, kServiceStopped, SERVICE_PAUSED, 1000},
        {"no such wanted state", SERVICE_RUNNING, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServiceScript script;
        script.state = c.state;
        script.stopEndsIn = c.stopEndsIn;
        services.Add(kName, script);
        const uint64_t before = clock.NowMs();
        EXPECT_FALSE(Control(c.wanted));
        EXPECT_EQ(clock.NowMs() - before, c.elapsed);
    }
}

TEST_F(ServiceControlTest, MissingServiceFails) {
    EXPECT_FALSE(Control(kServiceStopped));
    EXPECT_FALSE(Control(kServiceRunning));
}

// The system's manager: a service that does not exist fails at once.
TEST(SystemServiceControl, UnknownServiceFails) {
    kq::VirtualClock clock;
    EXPECT_FALSE(ServiceControl(SystemServices(), kServiceStopped,
                                L"KQUtility_No_Such_Service_7f3a", clock));
    EXPECT_EQ(SystemServices().Open(L"KQUtility_No_Such_Service_7f3a"), nullptr);
    EXPECT_EQ(clock.NowMs(), 0u);
}

} // namespace
