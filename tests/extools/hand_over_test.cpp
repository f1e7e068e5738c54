// Handing the port over, against the recording communication library and
// fake services, state event and tool on a virtual clock: the order of every
// call, that the port is reopened on every exit after the close, that the
// state event is closed on every exit, and that every wait is bounded.

#include <gtest/gtest.h>

#include <string>

#include "extools/hand_over.h"
#include "fakes.h"
#include "tests/comm/fake_kqcomm_client.h"

namespace {

using namespace kq::extools;
using kq::KQResult;
using kqtest::Log;

constexpr const wchar_t* kFake = L"KQCommFake.dll";
constexpr KQResult kFail = static_cast<KQResult>(0x80000007u);
const std::string kReopen = "KQC_SetPort(p) KQC_GetPort(p) KQC_Open(0) KQC_Initialize()";
constexpr const wchar_t* kTool = L"C:\\Program Files\\ZYMET\\KQCOMUSB\\ZymetPA.exe";

// A spooler whose stops are all ignored during the first (timed-out) try:
// the first request and one after each of the 40 running answers.
constexpr int kStopsOfOneTry = 41;

struct HandOverTest : testing::Test {
    kq::KQC comm{kFake};
    kq::test::FakeKqc fake{kFake};
    kq::PortDescriptor port{};
    Log log;
    kqtest::FakeServiceManager services{log};
    kqtest::FakeStateEvent event{log};
    kqtest::FakeToolRunner tool{log};
    kq::VirtualClock clock;
    HandOverSystem system{services, event, tool, clock};

    void SetUp() override {
        ASSERT_TRUE(comm.IsLoaded());
        fake.Reset();
        services.Add(kSpoolerService);
        services.Add(kPortCommService);
    }
    HandOverReport BySpooler() { return HandOverBySpooler(comm, &port, system); }
    HandOverReport ByTool(const std::wstring& name) {
        return HandOverByTool(comm, &port, kTool, name, system);
    }
    // The log without the repeated stop requests of a spooler's first try.
    Log Steps() const {
        Log out;
        for (const std::string& entry : log)
            if (out.empty() || entry != out.back() || entry != "spooler:stop") out.push_back(entry);
        return out;
    }
};

TEST_F(HandOverTest, SpoolerPathStopsAndStartsInOrderThenReopens) {
    HandOverReport r = BySpooler();
    EXPECT_EQ(r.end, HandOverEnd::ServiceRestarted);
    EXPECT_EQ(fake.Log(), "KQC_SetPortConnector(1) KQC_Close() " + kReopen);
    EXPECT_EQ(log, (Log{"spooler:stop", "pcs:stop", "pcs:start", "spooler:start"}));
    ASSERT_TRUE(r.reopenTried);
    EXPECT_EQ(r.reopen.stage, kq::PortOpenStage::Done);
    EXPECT_EQ(services.StateOf(kSpoolerService), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(services.StateOf(kPortCommService), static_cast<DWORD>(SERVICE_RUNNING));
}

// The spooler does not stop at the first try: the state event is made, and
// waited for when the service made it first; then the stop is tried again.
TEST_F(HandOverTest, SpoolerStopsAtTheSecondTryAfterTheStateEvent) {
    struct Case {
        const char* what;
        EventOpen open;
        Log expected;
    };
    const Case cases[] = {
        {"event made here",
         EventOpen::Created,
         {"spooler:stop", "event:create", "spooler:stop", "pcs:stop", "pcs:start", "event:close",
          "spooler:start"}},
        {"event of the service",
         EventOpen::Existed,
         {"spooler:stop", "event:create", "event:wait 20000", "spooler:stop", "pcs:stop",
          "pcs:start", "event:close", "spooler:start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        fake.Reset();
        kqtest::FakeServiceScript spooler;
        spooler.stopsIgnored = kStopsOfOneTry;
        services.Add(kSpoolerService, spooler);
        services.Add(kPortCommService);
        event.open = c.open;
        HandOverReport r = BySpooler();
        EXPECT_EQ(r.end, HandOverEnd::ServiceRestarted);
        EXPECT_EQ(Steps(), c.expected);
        EXPECT_FALSE(event.isOpen);
        EXPECT_EQ(fake.Log(), "KQC_SetPortConnector(1) KQC_Close() " + kReopen);
    }
}

// Every way the spooler part can fail still closes the event and reopens
// the port; a spooler that was never stopped is not started.
TEST_F(HandOverTest, SpoolerFailuresCloseTheEventAndReopen) {
    struct Case {
        const char* what;
        EventOpen open;
        bool signalled;
        int stopsIgnored;
        HandOverEnd end;
        Log expected;
        uint64_t elapsedMs;
    };
    const Case cases[] = {
        {"event cannot be made",
         EventOpen::Failed,
         true,
         kStopsOfOneTry,
         HandOverEnd::EventFailed,
         {"spooler:stop", "event:create"},
         20500},
        {"service never signals",
         EventOpen::Existed,
         false,
         kStopsOfOneTry,
         HandOverEnd::EventTimedOut,
         {"spooler:stop", "event:create", "event:wait 20000", "event:close"},
         40500},
        {"spooler never stops",
         EventOpen::Created,
         true,
         2 * kStopsOfOneTry,
         HandOverEnd::SpoolerRunning,
         {"spooler:stop", "event:create", "spooler:stop", "event:close"},
         41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        fake.Reset();
        kqtest::FakeServiceScript spooler;
        spooler.stopsIgnored = c.stopsIgnored;
        services.Add(kSpoolerService, spooler);
        event.open = c.open;
        event.signalled = c.signalled;
        const uint64_t start = clock.NowMs();
        HandOverReport r = BySpooler();
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(Steps(), c.expected);
        EXPECT_FALSE(event.isOpen);
        EXPECT_TRUE(r.reopenTried);
        EXPECT_EQ(fake.Log(), "KQC_SetPortConnector(1) KQC_Close() " + kReopen);
        EXPECT_EQ(clock.NowMs() - start, c.elapsedMs);
        EXPECT_EQ(services.StateOf(kSpoolerService), static_cast<DWORD>(SERVICE_RUNNING));
    }
}

TEST_F(HandOverTest, ServiceThatNeverStopsIsNotStartedButTheSpoolerIs) {
    kqtest::FakeServiceScript pcs;
    pcs.stopPendingPolls = -1;
    services.Add(kPortCommService, pcs);
    HandOverReport r = BySpooler();
    EXPECT_EQ(r.end, HandOverEnd::ServiceNotStopped);
    EXPECT_EQ(log, (Log{"spooler:stop", "pcs:stop", "spooler:start"}));
    EXPECT_EQ(services.StateOf(kSpoolerService), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(r.reopenTried);
    // Spooler stop (1 s), the service's 20.5 s, spooler start (1 s).
    EXPECT_EQ(clock.NowMs(), 22500u);
}

TEST_F(HandOverTest, FailuresBeforeTheCloseLeaveThePortAlone) {
    fake.SetResult("KQC_SetPortConnector", kFail);
    HandOverReport r = BySpooler();
    EXPECT_EQ(r.end, HandOverEnd::ConnectorRefused);
    EXPECT_FALSE(r.reopenTried);
    EXPECT_EQ(fake.Log(), "KQC_SetPortConnector(1)");
    EXPECT_TRUE(log.empty());

    kq::KQC missing(L"KQCommNoSuchLibrary.dll");
    r = HandOverBySpooler(missing, &port, system);
    EXPECT_EQ(r.end, HandOverEnd::NotLoaded);
    EXPECT_FALSE(r.reopenTried);
    r = HandOverByTool(missing, &port, kTool, L"COM42", system);
    EXPECT_EQ(r.end, HandOverEnd::NotLoaded);
    EXPECT_TRUE(log.empty());
}

TEST_F(HandOverTest, FailedCloseStillReopens) {
    fake.SetResult("KQC_Close", kFail);
    HandOverReport r = BySpooler();
    EXPECT_EQ(r.end, HandOverEnd::CloseFailed);
    EXPECT_EQ(fake.Log(), "KQC_SetPortConnector(1) KQC_Close() " + kReopen);
    EXPECT_TRUE(log.empty());

    fake.Reset();
    fake.SetResult("KQC_Close", kFail);
    r = ByTool(L"COM42");
    EXPECT_EQ(r.end, HandOverEnd::CloseFailed);
    EXPECT_EQ(fake.Log(), "KQC_Close() " + kReopen);
    EXPECT_TRUE(log.empty()); // the tool did not run
}

TEST_F(HandOverTest, ReopenTriesTenTimesHalfASecondApart) {
    fake.SetResult("KQC_Open", kFail);
    HandOverReport r = ByTool(L"COM42");
    ASSERT_TRUE(r.reopenTried);
    EXPECT_EQ(r.reopen.stage, kq::PortOpenStage::Open);
    EXPECT_EQ(r.reopen.opens, 10);
    EXPECT_EQ(r.reopen.result, kFail);
    EXPECT_EQ(clock.NowMs(), 9u * 500u);
}

TEST_F(HandOverTest, ToolPathRunsTheToolWithThePortThenReopens) {
    HandOverReport r = ByTool(L"COM42");
    EXPECT_EQ(r.end, HandOverEnd::ToolEnded);
    EXPECT_EQ(fake.Log(), "KQC_Close() " + kReopen);
    EXPECT_EQ(log, (Log{"tool:run"}));
    EXPECT_EQ(tool.program, kTool);
    EXPECT_EQ(tool.commandLine, L"\"C:\\Program Files\\ZYMET\\KQCOMUSB\\ZymetPA.exe\" -RE1:COM42");
    EXPECT_EQ(tool.limitMs, 60000u);
    EXPECT_EQ(r.reopen.stage, kq::PortOpenStage::Done);
}

TEST_F(HandOverTest, ToolThatFailsOrOutlastsTheLimitStillReopens) {
    for (ToolEnd end : {ToolEnd::NotStarted, ToolEnd::TimedOut}) {
        fake.Reset();
        tool.end = end;
        HandOverReport r = ByTool(L"COM42");
        EXPECT_EQ(r.end, end == ToolEnd::NotStarted ? HandOverEnd::ToolNotStarted
                                                    : HandOverEnd::ToolTimedOut);
        EXPECT_EQ(fake.Log(), "KQC_Close() " + kReopen);
    }
}

// A name that would split the tool's command line is refused before the
// port is closed, so nothing changes.
TEST_F(HandOverTest, UnsafeOrMissingSystemPortNameTouchesNothing) {
    struct Case {
        std::wstring name;
        HandOverEnd end;
    };
    const Case cases[] = {
        {L"", HandOverEnd::NoSystemPort},
        {L"COM4 -X", HandOverEnd::Refused},
        {L"COM4\" -RE2:\"COM5", HandOverEnd::Refused},
        {L"COM4\t", HandOverEnd::Refused},
    };
    for (const Case& c : cases) {
        HandOverReport r = ByTool(c.name);
        EXPECT_EQ(r.end, c.end);
        EXPECT_FALSE(r.reopenTried);
    }
    EXPECT_EQ(fake.Log(), "");
    EXPECT_TRUE(log.empty());
}

} // namespace
