// The communication, progress and wait dialogs, driven by messages and timers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "res/resource.h"
#include "comm/comm_state_dlg.h"
#include "comm/progress_dlg.h"
#include "comm/waite_dlg.h"
#include "fw/gui_util.h"

namespace {

using kq::CCommStateDlg;

int BarPos(const fw::Dialog& d) {
    return static_cast<int>(::SendMessageW(d.Item(IDC_COMM_PROGRESS), PBM_GETPOS, 0, 0));
}

using kqtest::WhenReady;

// A worker thread that runs until the test lets it end.
struct GatedWorker {
    HANDLE finish = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](void* finish) -> DWORD {
            ::WaitForSingleObject(static_cast<HANDLE>(finish), INFINITE);
            return 0;
        },
        finish, 0, nullptr);
    void End() { ::SetEvent(finish); }
    void EndAndJoin() {
        End();
        ::WaitForSingleObject(thread, INFINITE);
    }
    ~GatedWorker() {
        EndAndJoin();
        ::CloseHandle(thread);
        ::CloseHandle(event);
        ::CloseHandle(finish);
    }
};

TEST(CommStateDlg, ProgressNeverGoesBack) {
    GatedWorker w;
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetProgressEvent(&w.event);
    dlg.SetPollInterval(20);
    ASSERT_TRUE(dlg.Create(nullptr));
    ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgStart, 0, 0);
    struct Case {
        int value;
        LRESULT result;
    } cases[] = {{10, 0}, {50, 0}, {30, -1}, {50, 0}};
    for (auto c : cases)
        EXPECT_EQ(c.result, ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgProgress, c.value, 0));
    ::SetEvent(w.event);
    EXPECT_TRUE(kqtest::PumpUntil([&] { return BarPos(dlg) == 50; }, 30000));
    EXPECT_EQ(50, dlg.HighestProgress());
    EXPECT_FALSE(::IsWindowVisible(dlg.Item(IDC_COMM_ANIMATION)) && !dlg.Shown());
}

// The worker ends as soon as the dialog has appeared: the dialog still stays up
// for the minimum time after it appeared (a short minimum here; the defaults
// in real time below).
TEST(CommStateDlg, ShortWorkStillShowsTheDialogForTheMinimumTime) {
    GatedWorker w;
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetProgressEvent(&w.event);
    dlg.SetAnimationKind(2);
    dlg.SetPollInterval(10);
    dlg.SetMinimumShown(300);
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_FALSE(::IsWindowVisible(dlg.hwnd())); // hidden until the delay has passed
    ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgStart, 0, 0);
    WhenReady shown([&] { return dlg.Shown(); }, [&] { w.EndAndJoin(); });
    EXPECT_EQ(IDCANCEL, dlg.RunModalLoop()); // WM_CLOSE ends it as Cancel
    ASSERT_TRUE(shown.done());
    // From the moment it appeared, not from when this thread noticed it (later when loaded).
    EXPECT_GE(::GetTickCount64() - dlg.ShownAt(), 280u);
    EXPECT_EQ(static_cast<UINT>(IDR_AVI_COMM_WORK), dlg.AnimationId());
}

// The same path in real time, with the defaults (500 ms poll, 1 s minimum).
TEST(CommStateDlg, RealTimeItStaysAtLeastOneSecondAfterItAppeared) {
    GatedWorker w;
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetProgressEvent(&w.event);
    ASSERT_TRUE(dlg.Create(nullptr));
    ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgStart, 0, 0);
    WhenReady shown([&] { return dlg.Shown(); }, [&] { w.EndAndJoin(); });
    dlg.RunModalLoop();
    ASSERT_TRUE(shown.done());
    // From the moment it appeared, not from when this thread noticed it (later when loaded).
    EXPECT_GE(::GetTickCount64() - dlg.ShownAt(), 950u);
    EXPECT_EQ(static_cast<UINT>(IDR_AVI_COMM), dlg.AnimationId());
}

TEST(CommStateDlg, NotShownWhenTheWorkEndsBeforeTheDelay) {
    GatedWorker w;
    w.EndAndJoin(); // ended before the dialog even starts
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetDelay(5000);
    dlg.SetPollInterval(20);
    ASSERT_TRUE(dlg.Create(nullptr));
    ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgStart, 0, 0);
    dlg.RunModalLoop();
    EXPECT_FALSE(dlg.Shown());
}

TEST(CommStateDlg, CancelIsRefusedWhileTheWorkerRuns) {
    GatedWorker w;
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetPollInterval(5000); // only Cancel can end it here
    ASSERT_TRUE(dlg.Create(nullptr));
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(dlg.hwnd()));
    w.EndAndJoin();
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(nullptr, dlg.hwnd()); // plain modeless: ended means destroyed
}

TEST(ProgressDlg, StartsAtTheLowerBoundAndFollowsItsOwner) {
    kq::CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(0, dlg.GetPos());
    dlg.SetRange(0, 100);
    dlg.SetPos(42);
    EXPECT_EQ(42, dlg.GetPos());
}

std::wstring StubPath() {
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring p = exe;
    return p.substr(0, p.find_last_of(L'\\') + 1) + L"comm_dlg_tool_stub.exe";
}

// The stub tool runs until the test lets it end (tool_stub.cpp).
class ToolGate {
public:
    ToolGate() {
        const std::wstring name = L"KQToolGate" + std::to_wstring(::GetCurrentProcessId());
        running_.reset(::CreateEventW(nullptr, TRUE, FALSE, (name + L".running").c_str()));
        finish_.reset(::CreateEventW(nullptr, TRUE, FALSE, (name + L".finish").c_str()));
        ::SetEnvironmentVariableW(L"KQ_TOOL_GATE", name.c_str());
    }
    ~ToolGate() {
        Finish();
        ::SetEnvironmentVariableW(L"KQ_TOOL_GATE", nullptr);
    }
    ToolGate(const ToolGate&) = delete;
    ToolGate& operator=(const ToolGate&) = delete;
    bool Running() const { return ::WaitForSingleObject(running_.get(), 0) == WAIT_OBJECT_0; }
    bool WaitRunning() const {
        return ::WaitForSingleObject(running_.get(), 60000) == WAIT_OBJECT_0;
    }
    void Finish() { ::SetEvent(finish_.get()); }

private:
    kq::Handle running_, finish_;
};

TEST(WaiteDlg, StaysUpWhileTheToolRunsAndEndsWithOkWhenItHasEnded) {
    ToolGate gate;
    kq::CWaiteDlg dlg;
    dlg.SetTool(StubPath());
    dlg.SetTitle(L"Port Assignment Tool");
    dlg.SetMessage(L"Waiting for the tool");
    bool upWhileRunning = false;
    WhenReady whileRunning([&] { return gate.Running(); },
                           [&] {
                               upWhileRunning = ::IsWindowVisible(dlg.hwnd()) != FALSE;
                               gate.Finish();
                           });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(whileRunning.done());
    EXPECT_TRUE(upWhileRunning);
    EXPECT_TRUE(dlg.ToolStarted());
    EXPECT_TRUE(dlg.WorkerState()->notified);
}

TEST(WaiteDlg, AToolThatCannotStartStillLetsItEnd) {
    kq::CWaiteDlg dlg;
    dlg.SetTool(L"C:\\no\\such\\tool.exe");
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(dlg.ToolStarted());
    EXPECT_NE(0u, dlg.LaunchError());
}

// No worker thread: the dialog ends at once instead of waiting for a worker's
// event that nobody will ever set.
TEST(WaiteDlg, AWorkerThatCannotBeCreatedStillLetsItEnd) {
    kq::CWaiteDlg dlg;
    dlg.SetTool(StubPath());
    dlg.SetThreadStarter([](LPTHREAD_START_ROUTINE, void*) -> HANDLE {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(dlg.ToolStarted());
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), dlg.LaunchError());
}

TEST(WaiteDlg, KeyboardCannotEndItButClosingTheWindowCan) {
    kq::CWaiteDlg dlg;
    dlg.SetTitle(L"Title");
    dlg.SetMessage(L"Message");
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(L"Title", dlg.GetText());
    EXPECT_EQ(L"Message", fw::Window::GetText(dlg.Item(IDC_WAITE_MESSAGE)));
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        ::PostMessageW(dlg.hwnd(), WM_KEYDOWN, key, 0);
        kqtest::PumpPending();
        ::SendMessageW(dlg.hwnd(), WM_COMMAND, key == VK_RETURN ? IDOK : IDCANCEL, 0);
        EXPECT_TRUE(::IsWindow(dlg.hwnd()));
    }
    ::SendMessageW(dlg.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(nullptr, dlg.hwnd());
}

// The operator closes the window while the tool runs and the dialog object is
// gone before the tool ends: the worker still waits for the tool, finishes its
// work on its own state, and tells no window.
TEST(WaiteDlg, ClosingWhileTheToolRunsLeavesTheWorkerSafe) {
    ToolGate gate;
    std::shared_ptr<const kq::CWaiteDlg::Shared> worker;
    {
        auto dlg = std::make_unique<kq::CWaiteDlg>();
        dlg->SetTool(StubPath());
        ASSERT_TRUE(dlg->Create(nullptr));
        worker = dlg->WorkerState();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(gate.WaitRunning());
        ::SendMessageW(dlg->hwnd(), WM_CLOSE, 0, 0);
        EXPECT_EQ(nullptr, dlg->hwnd());
        EXPECT_EQ(nullptr, worker->dialog.load());
    } // the dialog object is gone while the tool still runs
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(worker->done.get(), 0)); // still waiting
    gate.Finish();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(worker->done.get(), 60000));
    EXPECT_TRUE(worker->started);
    EXPECT_FALSE(worker->notified);
    EXPECT_EQ(0u, worker->error.load());
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, kq::CWaiteDlg::kMsgToolEnded,
                                kq::CWaiteDlg::kMsgToolEnded, PM_REMOVE));
}

} // namespace
