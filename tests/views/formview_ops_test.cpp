// The printer-operation protocol of the setting views against the real main
// frame: the worker behind the communication dialog, the states that refuse
// it, one dialog at a time, progress that never goes back, the communication
// lock that the GUI thread only tries, and a worker that outlives the
// dialog's loop.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <commctrl.h>

#include <thread>
#include <vector>

#include "base/win_handles.h"
#include "fw/gui_util.h"
#include "formview_fixture.h"

namespace {

using namespace kq;
using kq::test::ScriptedView;
using kq::test::TestServices;
using kq::test::ViewHost;

class FormViewOps : public testing::Test {
protected:
    void SetUp() override {
        MainFrameEnv env;
        env.prepareCommDialog = [this](CCommStateDlg& dlg) {
            ++dialogs_;
            dlg.SetPollInterval(10);
            dlg.SetMinimumShown(minimumShown_);
            if (onDialog_) onDialog_(dlg);
        };
        kq::test::UseInstalledTexts(record_);
        ASSERT_TRUE(host_.Create(services_, record_, std::move(env)));
    }
    ScriptedView& View() { return *host_.view; }
    int Run() { return View().Controller().RunOnWorker(&View(), host_.Frame(), &View(), 1); }

    TestServices services_;
    AppData record_{};
    ViewHost host_;
    int dialogs_ = 0;
    UINT minimumShown_ = 0;
    ULONGLONG times_[2] = {};
    std::function<void(CCommStateDlg&)> onDialog_;
};

TEST_F(FormViewOps, TheWorkerRunsBehindTheDialogAndItsExitCodeIsTheResult) {
    View().operation = [](ScriptedView&) { return 7; }; // never reports progress
    EXPECT_EQ(7, Run());
    EXPECT_TRUE(View().ran);
    EXPECT_NE(::GetCurrentThreadId(), View().thread.load());
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, View().priority.load());
    EXPECT_EQ(1, dialogs_);
    EXPECT_EQ(nullptr, host_.frame.frame->CommDialog()); // closed and gone
    EXPECT_EQ(nullptr, View().Controller().Dialog());
    EXPECT_TRUE(::IsWindowEnabled(View().hwnd()));
    EXPECT_FALSE(host_.frame.menu->Locked());
}

TEST_F(FormViewOps, StatesOutsideTheAcceptedSetRefuseWithoutADialog) {
    const struct {
        int32_t errorType;
        int expected;
    } cases[] = {{22, kOpStatusRefused},
                 {16, kOpStatusRefused},
                 {3, kOpStatusRefused},
                 {0, 1},
                 {18, 1},
                 {33, 1},
                 {100, 1}};
    for (const auto& c : cases) {
        host_.frame.status->errorType = c.errorType;
        View().ran = false;
        dialogs_ = 0;
        EXPECT_EQ(c.expected, Run()) << c.errorType;
        EXPECT_EQ(c.expected == 1, View().ran.load()) << c.errorType;
        EXPECT_EQ(c.expected == 1 ? 1 : 0, dialogs_) << c.errorType;
    }
}

TEST_F(FormViewOps, ASecondDialogIsRefusedAndTheOperationDoesNotRun) {
    HWND first = reinterpret_cast<HWND>(::SendMessageW(host_.Frame(), kMsgOpenCommDialog, 0, 0));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kOpIncomplete, Run());
    EXPECT_FALSE(View().ran);
    // The first dialog is still the frame's, to be ended by its own wait.
    EXPECT_TRUE(::IsWindow(first));
    kq::Handle ended(::CreateThread(
        nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr));
    ::WaitForSingleObject(ended.get(), INFINITE);
    HANDLE thread = ended.get(), event = nullptr;
    CommWaitRecord wait{&thread, &event, 1, 1};
    ::SendMessageW(host_.Frame(), kMsgCommWait, reinterpret_cast<WPARAM>(&wait), 0);
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(1, Run()); // and the next operation runs
}

TEST_F(FormViewOps, IncompleteRequestsAnswerMinus25) {
    CFormViewCtrl lonely; // no main frame
    auto orphan = std::make_unique<ScriptedView>();
    ScriptedView* v = orphan.get();
    lonely.AddView(std::move(orphan));
    EXPECT_EQ(kOpIncomplete, v->Controller().RunOnWorker(v, nullptr, v, 1));
    View().SetThreadProc(nullptr);
    EXPECT_EQ(kOpIncomplete, Run());
    EXPECT_EQ(0, dialogs_);
}

// Records every position the progress bar is set to.
struct BarRecorder {
    std::vector<int> positions;
    kq::Handle applied{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
        if (msg == PBM_SETPOS) {
            auto* self = reinterpret_cast<BarRecorder*>(ref);
            self->positions.push_back(static_cast<int>(wp));
            ::SetEvent(self->applied.get());
        }
        return ::DefSubclassProc(h, msg, wp, lp);
    }
};

TEST_F(FormViewOps, ProgressShownNeverGoesBack) {
    BarRecorder bar;
    onDialog_ = [&bar](CCommStateDlg& dlg) {
        ::SetWindowSubclass(dlg.Item(IDC_COMM_PROGRESS), &BarRecorder::Proc, 1,
                            reinterpret_cast<DWORD_PTR>(&bar));
    };
    HANDLE applied = bar.applied.get();
    View().operation = [applied](ScriptedView& v) {
        for (int percent : {10, 30, 20, 40}) {
            v.Controller().ReportProgress(percent);
            // The dialog shows each report at its next poll.
            if (::WaitForSingleObject(applied, 10000) != WAIT_OBJECT_0) return -1;
        }
        return 1;
    };
    EXPECT_EQ(1, Run());
    // Never back to the lower report, and at the highest at the end. A poll that takes a
    // report's event before its percentage has arrived shows the position before again, so
    // a position may repeat.
    ASSERT_FALSE(bar.positions.empty());
    EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()))
        << ::testing::PrintToString(bar.positions);
    EXPECT_EQ(std::count(bar.positions.begin(), bar.positions.end(), 20), 0);
    EXPECT_EQ(bar.positions.front(), 10);
    EXPECT_EQ(bar.positions.back(), 40);
}

TEST_F(FormViewOps, AShortOperationKeepsTheDialogForItsMinimumTime) {
    minimumShown_ = 300; // one second, scaled down
    onDialog_ = [&](CCommStateDlg& dlg) {
        ::SetWindowSubclass(
            dlg.hwnd(),
            [](HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) -> LRESULT {
                auto* times = reinterpret_cast<ULONGLONG*>(ref);
                if (msg == WM_SHOWWINDOW && wp && times[0] == 0) times[0] = ::GetTickCount64();
                if (msg == WM_DESTROY) times[1] = ::GetTickCount64();
                return ::DefSubclassProc(h, msg, wp, lp);
            },
            2, reinterpret_cast<DWORD_PTR>(times_));
    };
    View().operation = [](ScriptedView&) { return 1; };
    EXPECT_EQ(1, Run());
    const ULONGLONG shown = times_[0], gone = times_[1];
    ASSERT_NE(0u, shown); // it was seen
    EXPECT_GE(gone - shown, 300u);
}

// The dialog's loop ends while the worker still runs: the result is still
// the worker's own exit code, never STILL_ACTIVE.
HWND gDialog = nullptr;
HANDLE gRelease = nullptr;
void CALLBACK ReleaseWorker(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::SetEvent(gRelease);
}
void CALLBACK DestroyDialog(HWND, UINT, UINT_PTR id, DWORD) {
    if (!gDialog || !::IsWindowVisible(gDialog)) return;
    ::KillTimer(nullptr, id);
    ::DestroyWindow(gDialog);
    ::SetTimer(nullptr, 0, 100, &ReleaseWorker); // after the loop has ended
}

TEST_F(FormViewOps, AWorkerThatOutlivesTheDialogIsWaitedFor) {
    kq::Handle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    gRelease = release.get();
    onDialog_ = [](CCommStateDlg& dlg) { gDialog = dlg.hwnd(); };
    View().operation = [](ScriptedView&) {
        return ::WaitForSingleObject(gRelease, 30000) == WAIT_OBJECT_0 ? 42 : -1;
    };
    ::SetTimer(nullptr, 0, 20, &DestroyDialog);
    EXPECT_EQ(42, Run());
    gDialog = nullptr;
}

// A clock whose time runs out when the test says so, and that says when the
// lock wait has begun.
class GateClock : public Clock {
public:
    kq::Handle waiting{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> expired{false};
    uint64_t NowMs() override {
        ::SetEvent(waiting.get());
        return expired ? 1000000 : 0;
    }
    void SleepMs(uint32_t) override {}
    uint32_t RealMs(uint64_t) override { return 5; }
};

TEST_F(FormViewOps, ABusyCommunicationLockKeepsTheWindowAnsweringThenRefuses) {
    CRITICAL_SECTION lock;
    ::InitializeCriticalSection(&lock);
    record_.commLock = &lock;
    GateClock clock;
    View().SetClock(clock);
    kq::Handle held(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    kq::Handle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND frame = host_.Frame();
    bool answered = false, disabledMeanwhile = false;
    std::thread holder([&] {
        ::EnterCriticalSection(&lock);
        ::SetEvent(held.get());
        ::WaitForSingleObject(clock.waiting.get(), 10000);
        DWORD_PTR r = 0;
        answered = ::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r) != 0;
        disabledMeanwhile = !::IsWindowEnabled(frame);
        clock.expired = true;
        ::WaitForSingleObject(done.get(), 10000);
        ::LeaveCriticalSection(&lock);
    });
    ::WaitForSingleObject(held.get(), 10000);
    EXPECT_EQ(kOpIncomplete, Run());
    ::SetEvent(done.get());
    holder.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(::IsWindowEnabled(frame));
    EXPECT_FALSE(View().ran);
    EXPECT_EQ(0, dialogs_);
    // Free again: the operation runs, and holds the lock meanwhile.
    bool heldDuring = false;
    View().operation = [&lock, &heldDuring](ScriptedView&) {
        heldDuring = !::TryEnterCriticalSection(&lock);
        if (!heldDuring) ::LeaveCriticalSection(&lock);
        return 1;
    };
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(heldDuring);
    record_.commLock = nullptr;
    ::DeleteCriticalSection(&lock);
}

} // namespace

namespace {

// Time jumps on every look, so a wait ends after one round; the rounds are counted.
class CountingClock : public kq::Clock {
public:
    int waits = 0;
    uint64_t NowMs() override { return now_ += 1000; }
    void SleepMs(uint32_t) override {}
    uint32_t RealMs(uint64_t) override {
        ++waits;
        return 0;
    }

private:
    uint64_t now_ = 0;
};

bool OtherThreadGets(CRITICAL_SECTION& lock) {
    bool got = false;
    std::thread other([&] {
        got = ::TryEnterCriticalSection(&lock) != 0;
        if (got) ::LeaveCriticalSection(&lock);
    });
    other.join();
    return got;
}

} // namespace

// The thread that holds the lock for an operation pumps messages meanwhile; a
// second operation started from one of them must not get the lock (a critical
// section lets its owner in again) and close the port under the first. Only
// the holding operation itself (a view's run, then its worker's) enters again.
TEST(CommLockGuard, TheHoldingThreadLetsInOnlyItsOwnOperationAgain) {
    CRITICAL_SECTION lock;
    ::InitializeCriticalSection(&lock);
    int first = 0, second = 0;
    CountingClock clock;
    {
        CommLockGuard outer(&lock, &first);
        ASSERT_TRUE(outer.Enter(nullptr, 1000, clock));
        EXPECT_TRUE(CommLockGuard::HeldByThisThread(&lock));
        {
            CommLockGuard same(&lock, &first);
            EXPECT_TRUE(same.TryEnter());
        }
        CommLockGuard other(&lock, &second);
        EXPECT_FALSE(other.Enter(nullptr, 1000, clock));
        EXPECT_EQ(clock.waits, 0); // refused at once: the holder cannot end meanwhile
        CommLockGuard untagged(&lock);
        EXPECT_FALSE(untagged.TryEnter());
        // The refusals left the holder's lock as it was.
        EXPECT_TRUE(CommLockGuard::HeldByThisThread(&lock));
        EXPECT_FALSE(OtherThreadGets(lock));
    }
    EXPECT_FALSE(CommLockGuard::HeldByThisThread(&lock));
    EXPECT_TRUE(OtherThreadGets(lock));
    {
        // Free again: any operation gets it.
        CommLockGuard next(&lock, &second);
        EXPECT_TRUE(next.TryEnter());
    }
    ::DeleteCriticalSection(&lock);
}
