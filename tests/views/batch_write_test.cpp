// The batch write as a sequence over values: plug-ins that answer from a
// script, engines and a port that answer from queues, and a virtual clock, so
// every step, wait and answer is exact. One trail records the plug-ins'
// steps, the engines' operations and the port's, with the time they came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kq/engine_ops.h"
#include "kq/plugin_exports.h"
#include "views/batch_write.h"

namespace {

using namespace kq;
using Trail = std::vector<std::string>;

// Plug-in entries are plain __stdcall functions with no object, so the clock, trail and scripts
// are globals that the fixture resets.
VirtualClock* gClock = nullptr;
// gTrail and gTimes grow together: gTimes[i] is the virtual time when gTrail[i] was noted.
Trail gTrail;
std::vector<uint64_t> gTimes;

// Stamps 0 when no fixture clock is set, for example after the fixture's destructor has run.
void Note(const std::string& what) {
    gTrail.push_back(what);
    gTimes.push_back(gClock ? gClock->NowMs() : 0);
}

// Scripted plug-ins: entry n answers its script's value for a code, 1 by default.
struct Script {
    std::string name;
    std::map<int32_t, int32_t> answers;
    int32_t fallback = 1;
};
// Indexed by the template number N of Entry<N>, which AddEntry ties to the entry's position in the
// list.
std::vector<Script> gScripts;

// Each N gives a distinct function pointer of the plain PluginCallFunction type. It notes
// "name:code(argument)" and answers the script's value for the code, or its fallback.
template <int N> int32_t __stdcall Entry(int32_t code, intptr_t argument) {
    const Script& s = gScripts[N];
    Note(s.name + ":" + std::to_string(code) + "(" + std::to_string(argument) + ")");
    auto it = s.answers.find(code);
    return it == s.answers.end() ? s.fallback : it->second;
}
// AddEntry takes the function at the entry's list position, so loaded scripted entries must sit in
// the first four positions.
constexpr PluginCallFunction kEntries[] = {&Entry<0>, &Entry<1>, &Entry<2>, &Entry<3>};

// Hands out queued answers in order but never removes the last one, so it repeats for ever. An
// empty queue gives `last`. For example, {0,0,0,0,1} gives 0 four times, then 1 on every later
// call.
int32_t Next(std::deque<int32_t>& answers, int32_t last) {
    if (answers.empty()) return last;
    const int32_t a = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return a;
}

// Only the accepted, apply and cancel commands and the FormatInfo/Type value are noted and
// scripted. Every other member answers a constant.
class FakeDeviceInfo : public IDeviceInfoManager {
public:
    std::deque<int32_t> accepted{1}; // the last answer repeats
    // Consumed like Next(), so the last format repeats.
    std::deque<std::string> format{"Current"};
    int32_t applyAnswer = 1;
    int32_t RegisterCallback(EngineArg, EngineArg) override { return 1; }
    int32_t UnregisterCallback() override { return 1; }
    int32_t GetJOSNParser(EngineArg, EngineArg) override { return 1; }
    int32_t Load() override { return 1; }
    void Unload() override {}
    bool IsLoad() override { return true; }
    int32_t GetCommand(EngineArg op, EngineArg b, EngineArg, EngineArg, EngineArg,
                       EngineArg) override {
        switch (op) {
        case devinfo_op::kAccepted: {
            const int32_t a = Next(accepted, 1);
            Note("e1:accepted=" + std::to_string(a));
            return a;
        }
        case devinfo_op::kApply:
            Note("e1:apply(" + std::to_string(b) + ")");
            return applyAnswer;
        case devinfo_op::kCancel:
            Note("e1:cancel");
            return 1;
        default:
            // An op the batch write is not expected to use is refused.
            return kEngineBadArgument;
        }
    }
    int32_t ModeIn() override { return 1; }
    int32_t ModeOut() override { return 1; }
    int32_t SetDeviceInfo(EngineArg) override { return 1; }
    int32_t GetValueLength(const char*, int32_t*) override { return 0; }
    int32_t GetValueInt(const char*, int32_t*) override { return 0; }
    // Other paths answer 0. snprintf cuts the format to `capacity` and still ends it with a zero.
    int32_t GetValue(const char* path, char* buffer, int32_t capacity) override {
        if (std::string(path) != "FormatInfo/Type") return 0;
        const std::string f = format.front();
        if (format.size() > 1) format.pop_front();
        Note("e1:format=" + f);
        std::snprintf(buffer, static_cast<size_t>(capacity), "%s", f.c_str());
        return 1;
    }
    int32_t SetBlockData(const char*, const char*, EngineArg, EngineArg, EngineArg) override {
        return 0;
    }
    int32_t GetBlockData(const char*, char*, EngineArg, EngineArg, EngineArg) override { return 0; }
    int32_t DeleteBlockData(const char*, const char*) override { return 0; }
    int32_t GetBlockDataInfo(EngineArg) override { return 0; }
    void SetLoadMode(uint8_t) override {}
    int32_t SetValue(const char*, const char*, EngineArg) override { return 1; }
};

class FakeCustomize : public ICustomizeValueManager {
public:
    std::deque<int32_t> ready{1};
    int32_t RegisterCallback(EngineArg, EngineArg) override { return 1; }
    int32_t UnregisterCallback() override { return 1; }
    int32_t ModeIn() override { return 1; }
    int32_t ModeOut() override { return 1; }
    int32_t Set(EngineArg, EngineArg) override { return 1; }
    int32_t SetSP(EngineArg, EngineArg) override { return 1; }
    int32_t Get(EngineArg, EngineArg) override { return 1; }
    int32_t GetSP(EngineArg, EngineArg) override { return 1; }
    int32_t IsSupport(EngineArg) override { return 1; }
    int32_t IsSupportSP(EngineArg) override { return 1; }
    int32_t GetCommand(EngineArg op, EngineArg, EngineArg, EngineArg, EngineArg) override {
        // Ready answers follow the queue, and release is only noted. Every other command answers
        // 1.
        if (op == customize_op::kReady) {
            const int32_t a = Next(ready, 1);
            Note("e3:ready=" + std::to_string(a));
            return a;
        }
        if (op == customize_op::kRelease) Note("e3:release");
        return 1;
    }
};

class FakePort : public IBatchPort {
public:
    std::deque<int32_t> reconnect{1};
    std::deque<int32_t> select{1};
    int32_t Reconnect() override {
        const int32_t a = Next(reconnect, 1);
        Note("port:reconnect=" + std::to_string(a));
        return a;
    }
    void Close() override { Note("port:close"); }
    // Select succeeds only when the scripted answer is 1.
    bool Select() override {
        const int32_t a = Next(select, 1);
        Note("port:select=" + std::to_string(a));
        return a == 1;
    }
};

class BatchWrite : public testing::Test {
protected:
    // The globals outlive each test, so every test starts from an empty trail and empty scripts on
    // its own clock.
    BatchWrite() {
        gClock = &clock_;
        gTrail.clear();
        gTimes.clear();
        gScripts.clear();
    }
    ~BatchWrite() override { gClock = nullptr; }

    // Plug-in entries in list order: name, module, script.
    void AddEntry(const std::string& name, const wchar_t* module = L"Plug.dll",
                  std::map<int32_t, int32_t> answers = {}, int32_t fallback = 1,
                  int32_t loaded = 1) {
        const int n = static_cast<int>(gScripts.size());
        gScripts.push_back({name, std::move(answers), fallback});
        MenuListEntry e{};
        // Item ids start at 2, in list order.
        e.itemId = n + 2;
        e.loaded = loaded;
        // A not-loaded entry gets no function, so no step can reach it.
        e.callFunction = loaded ? kEntries[n] : nullptr;
        // Copies at most len-1 characters. The value-initialised entry keeps the last character
        // zero.
        wcsncpy(e.moduleName, module, kMenuModuleNameLen - 1);
        entries_.push_back(e);
    }
    BatchWriteOutcome Run(bool rebootCheck = false) {
        // Rebuilt on every run, so entries added or cleared since an earlier run are counted, and
        // list_ points at entries_'s current storage.
        list_ = MenuList{static_cast<int32_t>(entries_.size()), 0, entries_.data()};
        BatchWriteContext c;
        c.menu = &list_;
        c.deviceInfo = &e1_;
        c.customize = &e3_;
        c.port = &port_;
        c.rebootCheck = rebootCheck;
        c.clock = &clock_;
        c.progress = [this](int p) { progress_.push_back(p); };
        return RunBatchWrite(c);
    }
    // When the trail line `what` came (virtual ms); -1 when it did not.
    int64_t TimeOf(const std::string& what) const {
        for (size_t i = 0; i < gTrail.size(); ++i)
            if (gTrail[i] == what) return static_cast<int64_t>(gTimes[i]);
        return -1;
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(gTrail.begin(), gTrail.end(), what));
    }

    VirtualClock clock_;
    std::vector<MenuListEntry> entries_;
    MenuList list_{};
    FakeDeviceInfo e1_;
    FakeCustomize e3_;
    FakePort port_;
    std::vector<int> progress_;
};

// Two plug-ins, one of which handles no step at all: the run goes through
// every step in order, on a model that does not restart, and 48 follows 34.
TEST_F(BatchWrite, EveryStepInOrderAndNotHandledStopsNothing) {
    AddEntry("A");
    AddEntry("B", L"Plug.dll", {}, kPluginNotHandled);
    AddEntry("Off", L"Plug.dll", {}, 1, 0); // not loaded: never asked
    const BatchWriteOutcome out = Run();
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.certificate, 0);
    // The trail fixes the order: reconnect, 32, 33, engine 1 accepting, engine 3 ready, 36, apply,
    // 37, 34, release, 48. B's not-handled answer never ends a step, and "Off" is absent.
    EXPECT_EQ(gTrail, (Trail{"port:reconnect=1", "A:32(1)", "B:32(1)", "A:33(1)", "B:33(1)",
                             "e1:accepted=1", "e3:ready=1", "A:36(1)", "B:36(1)", "e1:apply(1)",
                             "A:37(1)", "B:37(1)", "A:34(1)", "B:34(1)", "e3:release", "A:48(1)",
                             "B:48(1)"}));
    EXPECT_EQ(progress_, (std::vector<int>{10, 30, 40, 50, 100}));
    // Every poll was answered at its first ask, so the virtual clock never moved.
    EXPECT_EQ(clock_.NowMs(), 0u) << "nothing had to be waited for";
}

TEST_F(BatchWrite, TheCertificatePlugInGetsStep38FirstAndItsYesEndsAfter34) {
    AddEntry("A");
    // The certificate plug-in answers 1 only to the certificate step and leaves every other step
    // unhandled.
    AddEntry("Cert", L"kqnautocertupdate.DLL", {{kFnCertificateStep, 1}}, kPluginNotHandled);
    const BatchWriteOutcome out = Run(true);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.certificate, 1);
    ASSERT_FALSE(gTrail.empty());
    // Step 38 goes with argument 0, before even the reconnect.
    EXPECT_EQ(gTrail.front(), "Cert:38(0)");
    EXPECT_EQ(Count("A:38(0)"), 0) << "38 goes to the certificate plug-in only";
    EXPECT_EQ(gTrail.back(), "e3:release") << "no 48, no restart wait";
    EXPECT_EQ(Count("A:34(1)"), 1);
    EXPECT_EQ(progress_.back(), 100);
}

// The answers that end a run early, and whether the plug-ins hear step 48.
TEST_F(BatchWrite, EarlyEnds) {
    struct Case {
        const char* name;
        std::map<int32_t, int32_t> answers; // plug-in A's
        std::deque<int32_t> reconnect, accepted, ready;
        bool rebootCheck;
        int32_t result;
        std::string last; // the trail's last line
        bool cancel;      // engine 1 told to leave its setting mode
    } cases[] = {
        {"reconnect fails", {}, {-60}, {1}, {1}, false, -6001, "port:reconnect=-60", false},
        {"step 32 fails", {{32, 7}}, {1}, {1}, {1}, false, 7, "A:32(1)", false},
        {"step 33 fails", {{33, -6003}}, {1}, {1}, {1}, false, -6003, "A:48(-6003)", true},
        {"engine 1 answers no", {}, {1}, {-6002}, {1}, false, -6500, "A:48(-6002)", true},
        {"engine 3 never ready", {}, {1}, {1}, {0}, false, -6500, "A:48(-6500)", true},
        {"engine 3 never ready, restarting model", {}, {1}, {1}, {0}, true, -6500, "A:48(-6500)",
         true},
        {"step 36 fails", {{36, 9}}, {1}, {1}, {1}, false, 9, "A:48(9)", true},
        {"a plug-in's own message", {{34, -73}}, {1}, {1}, {1}, true, -73, "e3:release", false},
        {"step 37 fails on a restarting model", {{37, 5}}, {1}, {1}, {1}, true, 5, "A:48(5)",
         false},
    };
    // Only the trail, scripts and entries are reset. Single-value queues repeat their one answer
    // through Next().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gTrail.clear();
        gScripts.clear();
        entries_.clear();
        AddEntry("A", L"Plug.dll", c.answers);
        port_.reconnect = c.reconnect;
        e1_.accepted = c.accepted;
        e3_.ready = c.ready;
        EXPECT_EQ(Run(c.rebootCheck).result, c.result);
        ASSERT_FALSE(gTrail.empty());
        EXPECT_EQ(gTrail.back(), c.last);
        EXPECT_EQ(Count("e1:cancel"), c.cancel ? 1 : 0);
        // The port is closed only in the restart wait, which no early end reaches.
        EXPECT_EQ(Count("port:close"), 0) << "no restart was waited for";
    }
}

// Engine 1 busy all along: asked every second, and the wait ends at the first
// answer after 19999 ms with the cancel, 48 with the engine's answer and -6500.
TEST_F(BatchWrite, EngineOneNeverAcceptingEndsAfterTwentySeconds) {
    AddEntry("A");
    e1_.accepted = {kDeviceInfoBusy};
    const BatchWriteOutcome out = Run();
    EXPECT_EQ(out.result, kBatchNotAccepted);
    // Asked every second, the 21st ask at 20000 ms is the first after 19999 ms. The cancel comes
    // at that same virtual moment.
    EXPECT_EQ(Count("e1:accepted=-6001"), 21) << "at 0, 1000, ..., 20000 ms";
    EXPECT_EQ(TimeOf("e1:cancel"), 20000);
    EXPECT_EQ(gTrail.back(), "A:48(-6001)");
    EXPECT_EQ(Count("A:36(1)"), 0);
    // 10 plus the seconds elapsed while waiting.
    EXPECT_EQ(progress_[1], 10);
    EXPECT_EQ(progress_[20], 29);
}

TEST_F(BatchWrite, EngineThreeIsAskedFiveTimesASecondApart) {
    AddEntry("A");
    // Four zeros at 0, 1000, 2000 and 3000 ms, then ready at 4000 ms, so step 36 follows at 4000.
    e3_.ready = {0, 0, 0, 0, 1};
    EXPECT_EQ(Run().result, 1);
    EXPECT_EQ(Count("e3:ready=0"), 4);
    EXPECT_EQ(TimeOf("A:36(1)"), 4000);
}

// A model that restarts after new settings: ten seconds, the port closed for
// five, selected again, reconnected, the printer ready, step 51, and engine 1
// polled until it has read the restarted printer ("Past" no more).
TEST_F(BatchWrite, ARestartingModelWaitsForThePrinterAndSends51) {
    AddEntry("A");
    // The first value of each queue serves the steps before the restart. The rest serve the wait
    // after it: engine 3's lost link forces a second reconnect, and engine 1's "Past" format means
    // one more poll.
    e1_.accepted = {1, kDeviceInfoBusy, 1};
    e1_.format = {"Past", "Current"};
    e3_.ready = {1, kDeviceInfoLinkLost, 0, 1};
    port_.select = {0, 0, 1};
    const BatchWriteOutcome out = Run(true);
    EXPECT_EQ(out.result, 1);
    const Trail tail(std::find(gTrail.begin(), gTrail.end(), "e3:release"), gTrail.end());
    EXPECT_EQ(tail, (Trail{"e3:release", "port:close", "port:select=0", "port:select=0",
                           "port:select=1", "port:reconnect=1", "e3:ready=-64", "port:reconnect=1",
                           "e3:ready=0", "e3:ready=1", "A:51(1)", "e1:accepted=-6001",
                           "e1:accepted=1", "e1:format=Past", "e1:accepted=1",
                           "e1:format=Current", "A:48(1)"}));
    EXPECT_EQ(TimeOf("port:close"), 10000);
    // Closed at 10000 ms, the port is selected every 500 ms from 15000, so its third select
    // succeeds at 16000.
    EXPECT_EQ(TimeOf("port:select=1"), 16000);
    EXPECT_EQ(TimeOf("A:51(1)"), 16400);
    EXPECT_EQ(TimeOf("A:48(1)"), 17400);
    // 50..59 a second apart, 50..59 while closed, 60 + 2.5 per select, 75 + 0.125 per poll.
    const std::vector<int> restart(progress_.begin() + 4, progress_.end());
    EXPECT_EQ(restart, (std::vector<int>{50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 50, 51, 52, 53,
                                         54, 55, 56, 57, 58, 59, 62, 65, 75, 75, 100}));
}

TEST_F(BatchWrite, AfterTheRestartALostLinkIsReconnectedAndBusyToTheEndIsMinus72) {
    AddEntry("A");
    e1_.accepted = {1, kDeviceInfoLinkLost};
    // Select never succeeds: after 3000 ms, seven failed selects at 0 to 3000 ms, the run sends 51
    // anyway.
    port_.select = {0}; // the port never takes the selection: no reconnect before 51
    EXPECT_EQ(Run(true).result, kBatchBusyAfterRestart);
    EXPECT_EQ(Count("port:select=0"), 7) << "every 500 ms for 3000 ms";
    // Polls at 0, 500, ..., 60000 ms after 51 make 121. Each lost link is followed by a reconnect,
    // which with the first reconnect of the run gives 122.
    EXPECT_EQ(Count("e1:accepted=-64"), 121) << "every 500 ms for 60 s";
    EXPECT_EQ(Count("port:reconnect=1"), 1 + 121);
    EXPECT_EQ(gTrail.back(), "A:48(-72)");
    EXPECT_EQ(TimeOf("A:48(-72)") - TimeOf("A:51(1)"), 60000);
}

// An answer of 1 or not-handled passes the step on to the next entry, while A's 4 for step 33 ends
// the broadcast before B and is returned. The loaded entry without a function is skipped.
TEST_F(BatchWrite, StepsGoOnlyToLoadedEntriesAndStopAtTheFirstRealAnswer) {
    AddEntry("A", L"Plug.dll", {{33, 4}});
    AddEntry("B");
    MenuListEntry noFunction{};
    noFunction.loaded = 1; // loaded, but without CallFunction: not handled
    entries_.push_back(noFunction);
    list_ = MenuList{static_cast<int32_t>(entries_.size()), 0, entries_.data()};
    EXPECT_EQ(BroadcastStep(&list_, 32, 1), 1);
    EXPECT_EQ(BroadcastStep(&list_, 33, 1), 4);
    EXPECT_EQ(gTrail, (Trail{"A:32(1)", "B:32(1)", "A:33(1)"}));
    EXPECT_EQ(BroadcastStep(nullptr, 32, 1), kBatchNoObject);
    BatchWriteContext none;
    EXPECT_EQ(RunBatchWrite(none).result, kBatchNoObject);
}

TEST(BatchPoll, AsksUntilDoneOrLimitAndPausesBetween) {
    VirtualClock clock;
    int asks = 0;
    std::vector<uint64_t> pauses;
    auto ask = [&] { return ++asks; };
    // The first option is the pause, the second a time limit and the third a count limit, and the
    // predicate says whether to ask again. Here six asks at 0 to 1000 ms reach the 1000 ms limit,
    // with five pauses between them, and the last answer, 6, is returned.
    EXPECT_EQ(Poll(clock, {200, 1000, 0}, ask, [](int32_t a) { return a < 100; },
                   [&](uint64_t elapsed, int) { pauses.push_back(elapsed); }),
              6);
    EXPECT_EQ(pauses, (std::vector<uint64_t>{0, 200, 400, 600, 800}));
    asks = 0;
    // A count limit of 3 stops a predicate that always asks again.
    EXPECT_EQ(Poll(clock, {1000, 0, 3}, ask, [](int32_t) { return true; }), 3);
    asks = 0;
    // With no limits, only the predicate ends the poll: 2 is the first answer not below 2.
    EXPECT_EQ(Poll(clock, {1000, 0, 0}, ask, [](int32_t a) { return a < 2; }), 2);
}

} // namespace
