// Splash thread, about box and the real message box.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/about_dlg.h"
#include "app/message_box.h"
#include "app/splash.h"
#include "fw/gui_util.h"

namespace {

HWND FindSplash() {
    return ::FindWindowW(L"KQUtility.Splash", nullptr);
}

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    for (DWORD t = 0; t < ms && !done(); t += 10)
        ::Sleep(10);
    return done();
}

TEST(Splash, InputDoesNotCloseItAndItWaitsForTheMainWindow) {
    fw::App app;
    kq::CSplash* slot = nullptr;
    ASSERT_TRUE(kq::CSplash::Start(&slot, 100));
    ASSERT_TRUE(WaitFor([] { return FindSplash() != nullptr; }, 3000));
    HWND splash = FindSplash();
    RECT rc{};
    ::GetWindowRect(splash, &rc);
    EXPECT_EQ(kq::CSplashWnd::kWidth, rc.right - rc.left);
    EXPECT_EQ(kq::CSplashWnd::kHeight, rc.bottom - rc.top);
    ::PostMessageW(splash, WM_LBUTTONDOWN, 0, 0);
    ::PostMessageW(splash, WM_KEYDOWN, VK_SPACE, 0);
    ::Sleep(400); // well past its timeout, but there is no main window yet
    EXPECT_TRUE(::IsWindow(splash));
    EXPECT_NE(nullptr, slot);
    // The main window appears: the splash closes at its next 100 ms check.
    HWND main = ::CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    app.SetMainWindow(main);
    ULONGLONG t0 = ::GetTickCount64();
    EXPECT_TRUE(WaitFor([&] { return slot == nullptr; }, 3000));
    EXPECT_LT(::GetTickCount64() - t0, 1000u);
    EXPECT_FALSE(::IsWindow(splash));
    ::DestroyWindow(main);
}

TEST(Splash, StartUpCanCloseItBeforeTheMainWindowExists) {
    fw::App app;
    kq::CSplash* slot = nullptr;
    ASSERT_TRUE(kq::CSplash::Start(&slot));
    ASSERT_TRUE(WaitFor([] { return FindSplash() != nullptr; }, 3000));
    EXPECT_TRUE(kq::CSplash::CloseAndWait(&slot, 3000));
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(nullptr, FindSplash());
    kq::CSplash::Close(&slot); // nothing left to close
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

// Answers the next message box with the given button, from another thread.
struct Answer {
    std::wstring caption;
    int button;
    std::wstring seenCaption;
    HANDLE thread = nullptr;
    static DWORD WINAPI Run(void* p) {
        auto* a = static_cast<Answer*>(p);
        for (int i = 0; i < 500; ++i) {
            HWND box = ::FindWindowW(L"#32770", a->caption.c_str());
            if (box) {
                a->seenCaption = fw::Window::GetText(box);
                ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(a->button), 0);
                return 0;
            }
            ::Sleep(10);
        }
        return 1;
    }
    Answer(std::wstring c, int b) : caption(std::move(c)), button(b) {
        thread = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~Answer() {
        ::WaitForSingleObject(thread, 10000);
        ::CloseHandle(thread);
    }
};

TEST(MessageBoxShow, RealBoxReturnsTheOperatorsAnswer) {
    kq::CMessageBox box(kq::PlatformMessageBoxSink());
    box.SetDefaultCaption(L"KQ Test Utility");
    {
        Answer a(L"KQ Test Utility", IDYES);
        EXPECT_EQ(IDYES, box.Show(nullptr, 0x40000, L"Continue?", nullptr));
    }
    {
        Answer a(L"Explicit", IDNO);
        EXPECT_EQ(IDNO, box.Show(nullptr, 0x40000, L"Continue?", L"Explicit"));
        EXPECT_EQ(L"Explicit", a.seenCaption);
    }
}

} // namespace
