// The main window on a screen of 144 pixels per logical inch: it runs in a
// Wine prefix of its own (tests/harness/run-in-prefix.sh), whose registry
// gives that scale.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "base/bounded.h"
#include "recording_panes.h"
#include "temp_folder.h"

namespace {

using namespace kq;

TEST(MainFrameAt144Dpi, FrameAndStripsFollowTheScreensScale) {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    ASSERT_EQ(144, dpi) << "the prefix's LogPixels did not take effect";

    kq::test::TestServices services;
    // The frame's own panes: the real menu view, on the installed language
    // files and an application folder without a menu definition file, so its
    // tree stays empty (the layout must not wait for entries); the status and
    // batch save placeholders.
    kqtest::TempFolder app(L"dpi144");
    AppData record{};
    CopyBounded(record.appFolder, std::wstring_view(app.Slash()));
    CopyBounded(record.langFolder, std::wstring_view(kq::test::InstalledLangFolder()));
    record.langId = 0x0409;
    MainFrameEnv env; // the scale is read from the screen
    env.app = &services;
    env.record = &record;
    CMainFrame frame(std::move(env));
    ASSERT_TRUE(frame.Create(nullptr));
    EXPECT_DOUBLE_EQ(1.5, frame.GetScale().y);
    ASSERT_TRUE(frame.Layout().apply) << "the menu view did not report its size";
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
