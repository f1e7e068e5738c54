// The reconnect before an operation, on the recording communication library:
// its call order and answers, the warning after ten failed opens, the window
// that stays answering with its input off meanwhile, and RunOperation's order.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "comm/kqc.h"
#include "tests/comm/fake_kqcomm_client.h"
#include "formview_fixture.h"

namespace {

using namespace kq;
using kq::test::FakeKqc;
using kq::test::ScriptedView;
using kq::test::TestServices;
using kq::test::ViewHost;

// Counts every place `call` occurs in `log`, searching again from one character past each hit; for
// example, a log holding "KQC_Open(1)" ten times gives 10.
int Count(const std::string& log, const std::string& call) {
    int n = 0;
    for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1))
        ++n;
    return n;
}

// SetUp must create the host before binding, because View() dereferences host_.view; the view is
// then pointed at comm_ and the virtual clock, so pauses advance clock_ without real waiting.
class Reconnect : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(comm_.IsLoaded());
        fake_.Reset();
        kq::test::UseInstalledTexts(record_);
        ASSERT_TRUE(host_.Create(services_, record_));
        View().SetPortBinding(&comm_);
        View().SetClock(clock_);
    }
    ScriptedView& View() { return *host_.view; }

    KQC comm_{L"KQCommFake.dll"};
    // Both objects name the same library file: the view calls through comm_, while fake_ scripts
    // failing results and records the calls the view makes.
    FakeKqc fake_{L"KQCommFake.dll"};
    VirtualClock clock_;
    TestServices services_;
    AppData record_{};
    ViewHost host_;
};

TEST_F(Reconnect, AnswersAndCallOrder) {
    // Each case names the one call made to fail (null for none), the answer Reconnect must give,
    // how many opens it must try and whether a warning text is shown.
    const struct {
        const char* name;
        const char* failing;
        int expected;
        int opens;
        bool warned;
    } cases[] = {
        {"ready", nullptr, 0, 1, false},
        {"port not set", "KQC_SetPort", kOpPortFailed, 0, false},
        {"port not read back", "KQC_GetPort", kOpPortFailed, 0, false},
        {"every open fails", "KQC_Open", kOpOpenFailed, 10, true},
        {"printer not initialised", "KQC_Initialize", kOpPortFailed, 1, false},
    };
    for (const auto& c : cases) {
        // The fake's script and log and the warning sink are cleared per case, so results, opens
        // and texts from an earlier case are not counted again.
        fake_.Reset();
        services_.sink.texts.clear();
        if (c.failing) fake_.SetResult(c.failing, static_cast<KQResult>(0x80000003u));
        // The virtual time before the call, so the check below sees only the pauses this reconnect
        // took.
        const uint64_t before = clock_.NowMs();
        EXPECT_EQ(c.expected, View().Reconnect()) << c.name;
        const std::string log = fake_.Log();
        // Position 0 means the log begins with a close and then setting the port, even in the
        // cases that fail at SetPort.
        EXPECT_EQ(0u, log.find("KQC_Close() KQC_SetPort(p)")) << c.name << ": " << log;
        EXPECT_EQ(c.opens, Count(log, "KQC_Open(1)")) << c.name;
        // Ten opens are 500 ms apart: nine pauses, none after the last.
        EXPECT_EQ(c.opens > 1 ? (c.opens - 1) * 500u : 0u, clock_.NowMs() - before) << c.name;
        // ASSERT rather than EXPECT, so texts[0] is never read from an empty sink.
        ASSERT_EQ(c.warned ? 1u : 0u, services_.sink.texts.size()) << c.name;
        if (c.warned) {
            EXPECT_NE(std::wstring::npos, services_.sink.texts[0].find(L"Cannot open the port"));
        }
    }
}

// A clock whose pauses check, from the reconnecting thread, that the main
// window still answers and takes no input.
class ProbeClock : public Clock {
public:
    HWND frame = nullptr;
    int pauses = 0, answered = 0, disabled = 0;
    uint64_t NowMs() override { return 0; }
    // SendMessageTimeoutW returns nonzero only once the frame's thread has handled WM_NULL, within
    // ten seconds.
    void SleepMs(uint32_t) override {
        ++pauses;
        DWORD_PTR r = 0;
        if (::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r)) ++answered;
        if (!::IsWindowEnabled(frame)) ++disabled;
    }
};

TEST_F(Reconnect, TheWindowKeepsAnsweringWithItsInputOff) {
    // With every open failing, Reconnect makes ten opens and so nine pauses, each one probed.
    fake_.SetResult("KQC_Open", static_cast<KQResult>(0x80000003u));
    ProbeClock probe;
    probe.frame = host_.Frame();
    View().SetClock(probe);
    EXPECT_EQ(kOpOpenFailed, View().Reconnect());
    EXPECT_EQ(9, probe.pauses);
    EXPECT_EQ(9, probe.answered); // not frozen while the opens wait
    EXPECT_EQ(9, probe.disabled);
    // Input is turned back on once Reconnect returns.
    EXPECT_TRUE(::IsWindowEnabled(host_.Frame()));
}

TEST_F(Reconnect, RunOperationReconnectsThenRunsTheWorker) {
    // Per case: before's answer (0 refuses), the worker's result, after's answer, the expected
    // result and whether a reconnect (an open) is seen.
    const struct {
        const char* name;
        int before;
        int worker;
        int after;
        int expected;
        bool reconnects;
    } cases[] = {
        {"before refuses", 0, 1, 33, 0, false},
        {"worker succeeds: after's answer", 1, 1, 33, 33, true},
        {"worker fails: its result", 1, -7, 33, -7, true},
    };
    for (const auto& c : cases) {
        fake_.Reset();
        // ran is cleared per case because the last check reads it to see whether the worker ran.
        View().ran = false;
        View().beforeAnswer = c.before;
        View().afterAnswer = c.after;
        // Copied to a local and captured by value, so the stored operation keeps its own result.
        const int workerResult = c.worker;
        View().operation = [workerResult](ScriptedView&) { return workerResult; };
        EXPECT_EQ(c.expected, View().RunOperation(host_.Frame())) << c.name;
        EXPECT_EQ(c.reconnects, fake_.Log().find("KQC_Open(1)") != std::string::npos) << c.name;
        EXPECT_EQ(c.reconnects, View().ran.load()) << c.name;
    }
    // A reconnect that fails does not stop the operation.
    fake_.Reset();
    // afterAnswer still holds 33 from the last case, so 33 here shows the worker and after ran
    // although the port could not be set.
    fake_.SetResult("KQC_SetPort", static_cast<KQResult>(0x80000003u));
    View().beforeAnswer = 1;
    View().operation = [](ScriptedView&) { return 1; };
    EXPECT_EQ(33, View().RunOperation(host_.Frame()));
    // before, operation and the failing SetPort are still as above, so only the missing owner
    // decides this answer.
    EXPECT_EQ(kOpIncomplete, View().RunOperation(nullptr)); // no owner
}

} // namespace
