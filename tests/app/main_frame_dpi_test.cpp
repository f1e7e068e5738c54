// The main window on a screen of 144 pixels per logical inch: it runs in a
// Wine prefix of its own (tests/harness/run-in-prefix.sh), whose registry
// gives that scale.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "recording_panes.h"

namespace {

using namespace kq;

TEST(MainFrameAt144Dpi, FrameAndStripsFollowTheScreensScale) {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    ASSERT_EQ(144, dpi) << "the prefix's LogPixels did not take effect";

    kq::test::TestServices services;
    AppData record{};
    MainFrameEnv env; // the scale is read from the screen; the real placeholders
    env.app = &services;
    env.record = &record;
    CMainFrame frame(std::move(env));
    ASSERT_TRUE(frame.Create(nullptr));
    EXPECT_DOUBLE_EQ(1.5, frame.GetScale().y);
    RECT rc{};
    ::GetWindowRect(frame.hwnd(), &rc);
    // 925 and 640 times 1.5, truncated; the platform keeps a window within its
    // largest tracking size (the screen of Wine's null driver is 1024 by 768).
    EXPECT_EQ(std::min(1387, ::GetSystemMetrics(SM_CXMAXTRACK)), rc.right - rc.left);
    EXPECT_EQ(std::min(960, ::GetSystemMetrics(SM_CYMAXTRACK)), rc.bottom - rc.top);
    HWND status = frame.StatusPane()->Window();
    HWND batch = frame.BatchSavePane()->Window();
    RECT s{}, b{}, client{};
    ::GetClientRect(status, &s);
    ::GetClientRect(batch, &b);
    ::GetClientRect(frame.hwnd(), &client);
    EXPECT_EQ(97, s.bottom); // 65 * 1.5, truncated
    EXPECT_EQ(97, b.bottom);
    RECT content{};
    ::GetWindowRect(frame.ContentPane(), &content);
    EXPECT_EQ(client.bottom - 97 - 97 - 2, content.bottom - content.top); // the rest but the gaps
    frame.DestroyWindow();
}

} // namespace
