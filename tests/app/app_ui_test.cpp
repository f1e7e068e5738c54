// Splash thread, about box and the real message box.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/about_dlg.h"
#include "app/message_box.h"
#include "app/splash.h"
#include "fw/gui_util.h"

namespace {

// This process's splash only: other tests of the run start the utility, splash and all, on the
// same desktop.
HWND FindSplash() {
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"KQUtility.Splash", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"KQUtility.Splash", nullptr)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == ::GetCurrentProcessId()) return w;
    }
    return nullptr;
}

// The window's own rules, driven by messages on this thread: input does not
// close it, and its timer closes it only once the main window exists.
TEST(SplashWnd, InputDoesNotCloseItAndItsTimerWaitsForTheMainWindow) {
    fw::App app;
    auto* wnd = new kq::CSplashWnd(100, 0); // deletes itself with its window
    ASSERT_TRUE(wnd->Create());
    HWND splash = wnd->hwnd();
    RECT rc{};
    ::GetWindowRect(splash, &rc);
    EXPECT_EQ(kq::CSplashWnd::kWidth, rc.right - rc.left);
    EXPECT_EQ(kq::CSplashWnd::kHeight, rc.bottom - rc.top);
    for (UINT input : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_KEYDOWN, WM_SYSKEYDOWN})
        ::SendMessageW(splash, input, 0, 0);
    // Timer ticks without a main window: it stays (and checks again later).
    for (int tick = 0; tick < 3; ++tick)
        ::SendMessageW(splash, WM_TIMER, kq::CSplashWnd::kTimer, 0);
    kqtest::PumpPending(); // a close posted by the input would arrive now
    ASSERT_TRUE(::IsWindow(splash));
    // The main window exists: the next tick closes the splash.
    HWND main = ::CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    app.SetMainWindow(main);
    ::SendMessageW(splash, WM_TIMER, kq::CSplashWnd::kTimer, 0);
    EXPECT_FALSE(::IsWindow(splash));
    ::DestroyWindow(main);
}

// Start returns with the window up, so that a close that follows at once is
// never lost (it used to reach a thread that had no queue yet).
TEST(Splash, ClosingRightAfterStartingClosesIt) {
    fw::App app;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        kq::CSplash* slot = nullptr;
        ASSERT_TRUE(kq::CSplash::Start(&slot));
        EXPECT_NE(nullptr, FindSplash());
        ASSERT_TRUE(kq::CSplash::CloseAndWait(&slot, 30000));
        EXPECT_EQ(nullptr, slot);
        EXPECT_EQ(nullptr, FindSplash());
    }
    kq::CSplash* none = nullptr;
    kq::CSplash::Close(&none); // nothing to close
    EXPECT_TRUE(kq::CSplash::CloseAndWait(&none, 0));
}

TEST(AboutDlg, ShowsItsTemplateAndEndsWithOk) {
    kq::CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(L"Version Information", dlg.GetText());
    EXPECT_NE(nullptr,
              reinterpret_cast<HICON>(::SendMessageW(dlg.Item(IDC_ABOUT_ICON), STM_GETICON, 0, 0)));
    EXPECT_FALSE(fw::Window::GetText(dlg.Item(IDC_ABOUT_COPYRIGHT1)).empty());
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(nullptr, dlg.hwnd());
}

// Answers the next message box of this thread with the given button as soon
// as it has been initialised (a hook on this thread's window procedures).
class Answer {
public:
    explicit Answer(int button) {
        Current() = this;
        button_ = button;
        hook_ =
            ::SetWindowsHookExW(WH_CALLWNDPROCRET, &Answer::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~Answer() {
        ::UnhookWindowsHookEx(hook_);
        Current() = nullptr;
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    std::wstring seenCaption;

private:
    static Answer*& Current() {
        static Answer* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(lp);
        Answer* a = Current();
        if (code == HC_ACTION && a && !a->answered_ && m->message == WM_INITDIALOG) {
            a->answered_ = true;
            a->seenCaption = fw::Window::GetText(m->hwnd);
            ::PostMessageW(m->hwnd, WM_COMMAND, static_cast<WPARAM>(a->button_), 0);
        }
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
    HHOOK hook_ = nullptr;
    int button_ = 0;
    bool answered_ = false;
};

TEST(MessageBoxShow, RealBoxReturnsTheOperatorsAnswer) {
    kq::CMessageBox box(kq::PlatformMessageBoxSink());
    box.SetDefaultCaption(L"KQ Test Utility");
    {
        Answer a(IDYES);
        EXPECT_EQ(IDYES, box.Show(nullptr, 0x40000, L"Continue?", nullptr));
        EXPECT_EQ(L"KQ Test Utility", a.seenCaption);
    }
    {
        Answer a(IDNO);
        EXPECT_EQ(IDNO, box.Show(nullptr, 0x40000, L"Continue?", L"Explicit"));
        EXPECT_EQ(L"Explicit", a.seenCaption);
    }
}

} // namespace
