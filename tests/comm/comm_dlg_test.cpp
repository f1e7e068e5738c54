// The communication, progress and wait dialogs, driven by messages and timers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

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

DWORD WINAPI SleepFor(void* ms) {
    ::Sleep(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(ms)));
    return 0;
}

struct Worker {
    HANDLE thread = nullptr;
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    explicit Worker(DWORD ms) {
        thread =
            ::CreateThread(nullptr, 0, SleepFor, reinterpret_cast<void*>(UINT_PTR{ms}), 0, nullptr);
    }
    ~Worker() {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
        ::CloseHandle(event);
    }
};

TEST(CommStateDlg, ProgressNeverGoesBack) {
    Worker w(400);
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
    EXPECT_TRUE(kqtest::PumpUntil([&] { return BarPos(dlg) == 50; }, 2000));
    EXPECT_EQ(50, dlg.HighestProgress());
    EXPECT_FALSE(::IsWindowVisible(dlg.Item(IDC_COMM_ANIMATION)) && !dlg.Shown());
}

// Scaled time: the dialog stays up for the minimum time after it appeared,
// although the worker ended long before.
TEST(CommStateDlg, ShortWorkStillShowsTheDialogForTheMinimumTime) {
    Worker w(30);
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetProgressEvent(&w.event);
    dlg.SetAnimationKind(2);
    dlg.SetPollInterval(10);
    dlg.SetMinimumShown(300);
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_FALSE(::IsWindowVisible(dlg.hwnd())); // hidden until the delay has passed
    ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgStart, 0, 0);
    ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(IDCANCEL, dlg.RunModalLoop()); // WM_CLOSE ends it as Cancel
    ULONGLONG took = ::GetTickCount64() - start;
    EXPECT_TRUE(dlg.Shown());
    EXPECT_EQ(static_cast<UINT>(IDR_AVI_COMM_WORK), dlg.AnimationId());
    EXPECT_GE(took, 280u);
    EXPECT_LT(took, 2000u);
}

// The same path in real time, with the defaults (500 ms poll, 1 s minimum).
TEST(CommStateDlg, RealTimeWorkerOf200msKeepsItAboutOneSecond) {
    Worker w(200);
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetProgressEvent(&w.event);
    ASSERT_TRUE(dlg.Create(nullptr));
    ::SendMessageW(dlg.hwnd(), CCommStateDlg::kMsgStart, 0, 0);
    ULONGLONG start = ::GetTickCount64();
    dlg.RunModalLoop();
    ULONGLONG took = ::GetTickCount64() - start;
    EXPECT_EQ(static_cast<UINT>(IDR_AVI_COMM), dlg.AnimationId());
    EXPECT_GE(took, 950u);
    EXPECT_LT(took, 2500u);
}

TEST(CommStateDlg, NotShownWhenTheWorkEndsBeforeTheDelay) {
    Worker w(10);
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
    Worker w(300);
    CCommStateDlg dlg;
    dlg.SetThreadHandle(&w.thread);
    dlg.SetPollInterval(5000); // only Cancel can end it here
    ASSERT_TRUE(dlg.Create(nullptr));
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(dlg.hwnd()));
    ::WaitForSingleObject(w.thread, INFINITE);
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

TEST(WaiteDlg, EndsWithOkWhenTheToolHasEnded) {
    kq::CWaiteDlg dlg;
    dlg.SetTool(StubPath());
    dlg.SetTitle(L"Port Assignment Tool");
    dlg.SetMessage(L"Waiting for the tool");
    ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_GE(::GetTickCount64() - start, 250u);
    EXPECT_TRUE(dlg.ToolStarted());
}

TEST(WaiteDlg, AToolThatCannotStartStillLetsItEnd) {
    kq::CWaiteDlg dlg;
    dlg.SetTool(L"C:\\no\\such\\tool.exe");
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(dlg.ToolStarted());
    EXPECT_NE(0u, dlg.LaunchError());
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

TEST(WaiteDlg, ClosingWhileTheToolRunsLeavesTheWorkerSafe) {
    {
        auto dlg = std::make_unique<kq::CWaiteDlg>();
        dlg->SetTool(StubPath());
        ASSERT_TRUE(dlg->Create(nullptr));
        ::SendMessageW(dlg->hwnd(), WM_CLOSE, 0, 0);
    } // the dialog object is gone while the tool still runs
    ::Sleep(600);
    kqtest::PumpPending();
    SUCCEED();
}

} // namespace
