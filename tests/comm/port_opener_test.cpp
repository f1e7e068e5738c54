// The port opener against a recording communication library whose answers
// are scripted per call, on a virtual clock: what is called in which order,
// how many opens, how long the pauses, which codes count as open and what
// each failing stage answers, with the figures of every kind of caller.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/port_opener.h"
#include "tests/comm/fake_kqcomm_client.h"

namespace {

using kq::KQResult;
using kq::PortClose;
using kq::PortOpenRule;
using kq::PortOpenStage;
using kq::PortSelect;

// This is the same name as the library comm_ loads, so FakeKqc reaches the control exports of that
// one loaded copy.
constexpr const wchar_t* kFake = L"KQCommFake.dll";
constexpr KQResult kFail = static_cast<KQResult>(0x80000007u);
constexpr KQResult kInUse = kq::kKqcPortInUse;
constexpr KQResult kAccepted = kq::kKqcOpenAccepted;

// The figures each caller passes (docs/port-open-and-wait.md).
PortOpenRule SelectionDialog() { // and start-up, through the dialog
    PortOpenRule r;
    r.alsoAccepted = kAccepted;
    return r;
}
// Close before Open, select answers ignored, and ten attempts with no pause. The table shows that
// only 0 counts as open here, so ten kAccepted answers end as a failure.
PortOpenRule ConnectionManager(int32_t mode) {
    PortOpenRule r;
    r.close = PortClose::BeforeOpen;
    r.select = PortSelect::IgnoreResults;
    r.openMode = mode;
    r.attempts = 10;
    return r;
}
// Close comes before select, opens are 500 ms apart, and each stage's failure is replaced by the
// rule's own code; kInUse is retried like any failure. Success at the fourth open waits three
// pauses, 1500 ms; giving up after ten waits nine, 4500 ms.
PortOpenRule FormViewReconnect() {
    PortOpenRule r;
    r.close = PortClose::BeforeSelect;
    r.attempts = 10;
    r.pauseMs = 500;
    r.notLoaded = -68;
    r.selectFailed = -68;
    r.openFailed = -60;
    r.initializeFailed = -68;
    return r;
}
// Select is skipped and Initialize is never called, so Open alone decides success. Ten failures
// 1000 ms apart pause nine times, 9000 ms in all.
PortOpenRule StatusViewReopen() {
    PortOpenRule r;
    r.close = PortClose::BeforeOpen;
    r.select = PortSelect::Skip;
    r.attempts = 10;
    r.pauseMs = 1000;
    r.initialize = false;
    r.openFailed = -60;
    return r;
}
// No Close at all, mode 0 and 500 ms pauses, with the library's own code answered on giving up, as
// kInUse in the table.
PortOpenRule ExternalToolsReopen() {
    PortOpenRule r;
    r.openMode = 0;
    r.attempts = 10;
    r.pauseMs = 500;
    return r;
}

// Joins n copies with single spaces, as the fake separates its log entries; n of 0 gives an empty
// string.
std::string Repeat(const std::string& call, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + call;
    return s;
}

// One scripted run: the rule, whether a port is given, the answers to queue, and the expected
// outcome, pause total and log.
struct Case {
    const char* name;
    PortOpenRule rule;
    bool withPort;
    // Each queued answer serves one call, after which the fixed result applies; that result is 0
    // here, since Reset clears fixed results.
    std::vector<KQResult> setPort, getPort, open, initialize; // queued answers, then 0
    KQResult result;
    PortOpenStage stage;
    // The number of Open calls made, counting the successful one.
    int opens;
    // The total virtual time paused, read from a clock that starts at 0 in every case.
    uint64_t pausedMs;
    std::string log;
};

class PortOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the library, every case would end at the NotLoaded stage before calling
        // anything.
        ASSERT_TRUE(comm_.IsLoaded());
        fake_ = kq::test::FakeKqc(kFake);
    }
    // Declared before fake_, so the library is loaded by the time fake_ looks up its module
    // handle.
    kq::KQC comm_{kFake};
    kq::test::FakeKqc fake_{kFake};
    kq::PortDescriptor port_{};
};

TEST_F(PortOpenerTest, EachCallersFiguresOnAScriptedLibrary) {
    // The select stage: SetPort, then GetPort to check it. The rule's close choice decides whether
    // Close comes before or after it.
    const std::string sel = "KQC_SetPort(p) KQC_GetPort(p)";
    const Case cases[] = {
        // The selection dialog: one open in mode 1, 0x80000002 counts as open, codes passed on.
        {"dialog opens",
         SelectionDialog(),
         true,
         {},
         {},
         {},
         {},
         0,
         PortOpenStage::Done,
         1,
         0,
         sel + " KQC_Open(1) KQC_Initialize()"},
        {"dialog accepts 0x80000002",
         SelectionDialog(),
         true,
         {},
         {},
         {kAccepted},
         {},
         0,
         PortOpenStage::Done,
         1,
         0,
         sel + " KQC_Open(1) KQC_Initialize()"},
        {"dialog port in use",
         SelectionDialog(),
         true,
         {},
         {},
         {kInUse},
         {},
         kInUse,
         PortOpenStage::Open,
         1,
         0,
         sel + " KQC_Open(1)"},
        {"dialog SetPort fails",
         SelectionDialog(),
         true,
         {kFail},
         {},
         {},
         {},
         kFail,
         PortOpenStage::Select,
         0,
         0,
         "KQC_SetPort(p)"},
        {"dialog GetPort fails",
         SelectionDialog(),
         true,
         {},
         {kFail},
         {},
         {},
         kFail,
         PortOpenStage::Select,
         0,
         0,
         sel},
        {"dialog Initialize fails",
         SelectionDialog(),
         true,
         {},
         {},
         {},
         {kFail},
         kFail,
         PortOpenStage::Initialize,
         1,
         0,
         sel + " KQC_Open(1) KQC_Initialize()"},
        {"dialog without a port",
         SelectionDialog(),
         false,
         {},
         {},
         {},
         {},
         kq::kKqcNullPort,
         PortOpenStage::NoPort,
         0,
         0,
         ""},

        // The connection manager: select results ignored, close, ten opens without a pause.
        {"manager gives up after ten",
         ConnectionManager(1),
         true,
         {kFail},
         {kFail},
         std::vector<KQResult>(10, kFail),
         {},
         kFail,
         PortOpenStage::Open,
         10,
         0,
         sel + " KQC_Close() " + Repeat("KQC_Open(1)", 10)},
        {"manager opens at the tenth",
         ConnectionManager(0),
         true,
         {},
         {},
         std::vector<KQResult>(9, kFail),
         {},
         0,
         PortOpenStage::Done,
         10,
         0,
         sel + " KQC_Close() " + Repeat("KQC_Open(0)", 10) + " KQC_Initialize()"},
        {"manager takes only 0 as open",
         ConnectionManager(1),
         true,
         {},
         {},
         std::vector<KQResult>(10, kAccepted),
         {},
         kAccepted,
         PortOpenStage::Open,
         10,
         0,
         sel + " KQC_Close() " + Repeat("KQC_Open(1)", 10)},
        {"manager without a port",
         ConnectionManager(1),
         false,
         {},
         {},
         {},
         {},
         0,
         PortOpenStage::Done,
         1,
         0,
         "KQC_GetPort(null) KQC_Close() KQC_Open(1) KQC_Initialize()"},

        // The form views' reconnect: ten opens 500 ms apart, -68 and -60.
        {"reconnect at the fourth",
         FormViewReconnect(),
         true,
         {},
         {},
         {kFail, kFail, kInUse},
         {},
         0,
         PortOpenStage::Done,
         4,
         1500,
         "KQC_Close() " + sel + " " + Repeat("KQC_Open(1)", 4) + " KQC_Initialize()"},
        {"reconnect gives up: -60",
         FormViewReconnect(),
         true,
         {},
         {},
         std::vector<KQResult>(10, kInUse),
         {},
         -60,
         PortOpenStage::Open,
         10,
         4500,
         "KQC_Close() " + sel + " " + Repeat("KQC_Open(1)", 10)},
        {"reconnect SetPort fails: -68",
         FormViewReconnect(),
         true,
         {kFail},
         {},
         {},
         {},
         -68,
         PortOpenStage::Select,
         0,
         0,
         "KQC_Close() KQC_SetPort(p)"},
        {"reconnect GetPort fails: -68",
         FormViewReconnect(),
         true,
         {},
         {kFail},
         {},
         {},
         -68,
         PortOpenStage::Select,
         0,
         0,
         "KQC_Close() " + sel},
        {"reconnect Initialize fails: -68",
         FormViewReconnect(),
         true,
         {},
         {},
         {},
         {kFail},
         -68,
         PortOpenStage::Initialize,
         1,
         0,
         "KQC_Close() " + sel + " KQC_Open(1) KQC_Initialize()"},

        // The status view's reopen: no select, no initialise, one second apart.
        {"status reopen gives up: -60",
         StatusViewReopen(),
         true,
         {},
         {},
         std::vector<KQResult>(10, kFail),
         {},
         -60,
         PortOpenStage::Open,
         10,
         9000,
         "KQC_Close() " + Repeat("KQC_Open(1)", 10)},
        {"status reopen at the second",
         StatusViewReopen(),
         true,
         {},
         {},
         {kFail},
         {},
         0,
         PortOpenStage::Done,
         2,
         1000,
         "KQC_Close() " + Repeat("KQC_Open(1)", 2)},

        // The external tools' reopen: mode 0, 500 ms apart, codes passed on.
        {"tools reopen at the third",
         ExternalToolsReopen(),
         true,
         {},
         {},
         {kFail, kFail},
         {},
         0,
         PortOpenStage::Done,
         3,
         1000,
         sel + " " + Repeat("KQC_Open(0)", 3) + " KQC_Initialize()"},
        {"tools reopen gives up",
         ExternalToolsReopen(),
         true,
         {},
         {},
         std::vector<KQResult>(10, kInUse),
         {},
         kInUse,
         PortOpenStage::Open,
         10,
         4500,
         sel + " " + Repeat("KQC_Open(0)", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake's log and queues are global, so each case starts clean and a queue left unused
        // cannot leak into the next.
        fake_.Reset();
        fake_.QueueResults("KQC_SetPort", c.setPort);
        fake_.QueueResults("KQC_GetPort", c.getPort);
        fake_.QueueResults("KQC_Open", c.open);
        fake_.QueueResults("KQC_Initialize", c.initialize);
        // A fresh clock per case, so NowMs after the run equals the sum of that case's pauses.
        kq::VirtualClock clock;
        const kq::PortOpenOutcome out =
            kq::OpenPortByRule(comm_, c.withPort ? &port_ : nullptr, c.rule, clock);
        // The result is the rule's mapped code when the rule sets one for the failing stage, else
        // the library's own answer.
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.stage, c.stage);
        EXPECT_EQ(out.opens, c.opens);
        // Opened holds for Initialize as well as Done, because a failed Initialize still leaves
        // the port open.
        EXPECT_EQ(out.Opened(),
                  c.stage == PortOpenStage::Done || c.stage == PortOpenStage::Initialize);
        EXPECT_EQ(clock.NowMs(), c.pausedMs);
        // The log is compared whole, so any extra or missing call, even a Close in the wrong
        // place, fails the case.
        EXPECT_EQ(fake_.Log(), c.log);
    }
}

TEST(PortOpenerNoLibrary, AnswersTheRulesCodeWithoutCallingAnything) {
    kq::KQC comm(L"KQCommAbsent.dll");
    ASSERT_FALSE(comm.IsLoaded());
    kq::PortDescriptor port{};
    // One clock serves all cases; it still reads 0 at the end, so no case paused.
    kq::VirtualClock clock;
    // For the dialog's rule, the null port is checked ahead of the load. The manager's rule, which
    // accepts a null port, reports NotLoaded instead, and the reconnect rule answers with its own
    // notLoaded code.
    struct {
        PortOpenRule rule;
        bool withPort;
        KQResult result;
        PortOpenStage stage;
    } cases[] = {
        {SelectionDialog(), true, kq::kKqcNotLoaded, PortOpenStage::NotLoaded},
        {SelectionDialog(), false, kq::kKqcNullPort, PortOpenStage::NoPort}, // null comes first
        {ConnectionManager(1), false, kq::kKqcNotLoaded, PortOpenStage::NotLoaded},
        {FormViewReconnect(), true, -68, PortOpenStage::NotLoaded},
    };
    for (const auto& c : cases) {
        const kq::PortOpenOutcome out =
            kq::OpenPortByRule(comm, c.withPort ? &port : nullptr, c.rule, clock);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.stage, c.stage);
        EXPECT_EQ(out.opens, 0);
        EXPECT_FALSE(out.Opened());
    }
    EXPECT_EQ(clock.NowMs(), 0u); // no pause for a library that is not there
}

} // namespace
