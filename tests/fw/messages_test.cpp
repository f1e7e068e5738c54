// Messages the framework routes: reflection to the child concerned, the
// splitter's notifications, work queued from other threads, and the wait
// cursor that holds.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <thread>
#include <vector>

#include "fw/app.h"
#include "fw/frame.h"
#include "fw/gui_util.h"
#include "fw/splitter.h"
#include "fw/task.h"

namespace {

// Records the messages it gets and answers reflected ones with a fixed value.
struct Recorder : fw::View {
    std::vector<UINT> seen;
    LRESULT answer = 0;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        seen.push_back(msg);
        // Messages from kReflectBase up to kReflectBase + 0x3FF are reflected copies. They get the
        // fixed answer with no default processing; all others go to the View.
        if (msg >= fw::kReflectBase && msg < fw::kReflectBase + 0x400) return answer;
        return fw::View::WindowProc(msg, wp, lp);
    }
    bool Saw(UINT msg) const {
        for (UINT m : seen)
            if (m == msg) return true;
        return false;
    }
};

// Records every message before normal frame processing, so Count can tell whether a notification
// reached the frame.
struct Popup : fw::FrameWnd {
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        seen.push_back(msg);
        return fw::FrameWnd::WindowProc(msg, wp, lp);
    }
    bool Make() {
        RECT rc{0, 0, 300, 200};
        return Create(L"host", WS_POPUP, &rc);
    }
    int Count(UINT msg) const {
        int n = 0;
        for (UINT m : seen)
            n += m == msg;
        return n;
    }
};

TEST(Reflection, NotificationsAndMeasuringGoToTheChildConcerned) {
    Popup frame;
    ASSERT_TRUE(frame.Make());
    Recorder parent;
    ASSERT_TRUE(parent.Create(frame.hwnd(), fw::kFirstPane, {0, 0, 200, 100}));
    Recorder child;
    ASSERT_TRUE(child.Create(parent.hwnd(), 1234, {0, 0, 50, 50}));
    child.answer = 42;

    // The header names the child as sender (hwndFrom, idFrom 1234). The parent must forward the
    // notification to that child and return the child's answer, 42.
    NMHDR hdr{child.hwnd(), 1234, NM_CLICK};
    EXPECT_EQ(42, ::SendMessageW(parent.hwnd(), WM_NOTIFY, 1234, reinterpret_cast<LPARAM>(&hdr)));
    EXPECT_TRUE(child.Saw(fw::kReflectBase + WM_NOTIFY));

    // For a list box item, CtlID 1234 picks the child that receives the reflected WM_MEASUREITEM.
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, 1234, 0, 0, 0, 0};
    EXPECT_EQ(42,
              ::SendMessageW(parent.hwnd(), WM_MEASUREITEM, 1234, reinterpret_cast<LPARAM>(&mis)));
    EXPECT_TRUE(child.Saw(fw::kReflectBase + WM_MEASUREITEM));

    // A menu item has no child to measure it.
    child.seen.clear();
    MEASUREITEMSTRUCT menu{ODT_MENU, 1234, 0, 0, 0, 0};
    ::SendMessageW(parent.hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&menu));
    EXPECT_FALSE(child.Saw(fw::kReflectBase + WM_MEASUREITEM));
}

TEST(Splitter, PanesGetTheirOwnNotificationsAndOthersGoToTheParent) {
    Popup frame;
    ASSERT_TRUE(frame.Make());
    fw::SplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(frame.hwnd(), 1, 2));
    Recorder pane;
    ASSERT_TRUE(pane.Create(split.hwnd(), fw::SplitterWnd::PaneId(0, 0), {}));
    pane.answer = 7;
    // A plain STATIC sits at the second pane's id but is not a framework window, so its
    // notification is not reflected to it.
    HWND foreign =
        ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, split.hwnd(),
                          reinterpret_cast<HMENU>(fw::SplitterWnd::PaneId(0, 1)), nullptr, nullptr);
    ASSERT_NE(nullptr, foreign);

    NMHDR fromPane{pane.hwnd(), fw::SplitterWnd::PaneId(0, 0), NM_CLICK};
    EXPECT_EQ(7, ::SendMessageW(split.hwnd(), WM_NOTIFY, fromPane.idFrom,
                                reinterpret_cast<LPARAM>(&fromPane)));
    EXPECT_TRUE(pane.Saw(fw::kReflectBase + WM_NOTIFY));
    // A notification handled by the pane must not also go up to the frame.
    EXPECT_EQ(0, frame.Count(WM_NOTIFY));

    NMHDR fromForeign{foreign, fw::SplitterWnd::PaneId(0, 1), NM_CLICK};
    ::SendMessageW(split.hwnd(), WM_NOTIFY, fromForeign.idFrom,
                   reinterpret_cast<LPARAM>(&fromForeign));
    // The foreign child's notification reaches the frame exactly once.
    EXPECT_EQ(1, frame.Count(WM_NOTIFY));
}

TEST(Splitter, GapsLieBetweenThePanes) {
    Popup frame;
    ASSERT_TRUE(frame.Make());
    fw::SplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(frame.hwnd(), 3, 1));
    frame.RecalcLayout();
    // With a one-pixel gap, row 0 covers 0..50, row 1 starts at 51 and ends at 51 + 60 = 111, and
    // row 2 starts at 112.
    split.SetGap(1, 1);
    split.SetRowInfo(0, 50, 1);
    split.SetRowInfo(1, 60, 1);
    RECT client{};
    ::GetClientRect(split.hwnd(), &client);
    RECT r0 = split.PaneRect(0, 0), r1 = split.PaneRect(1, 0), r2 = split.PaneRect(2, 0);
    EXPECT_EQ(50, r0.bottom);
    EXPECT_EQ(51, r1.top);
    EXPECT_EQ(111, r1.bottom);
    EXPECT_EQ(112, r2.top);
    EXPECT_EQ(client.bottom, r2.bottom); // the last row takes what is left
}

TEST(PostTask, RunsOnTheWindowsThreadFromItsLoop) {
    Popup frame;
    ASSERT_TRUE(frame.Make());
    const DWORD gui = ::GetCurrentThreadId();
    DWORD ranOn = 0;
    bool posted = false;
    std::thread worker(
        [&] { posted = fw::PostTask(frame.hwnd(), [&] { ranOn = ::GetCurrentThreadId(); }); });
    // The join ensures `posted` is written before it is read.
    worker.join();
    ASSERT_TRUE(posted);
    EXPECT_EQ(0u, ranOn); // not before the loop runs it
    EXPECT_TRUE(kqtest::PumpUntil([&] { return ranOn != 0; }, 5000));
    EXPECT_EQ(gui, ranOn);
}

TEST(PostTask, WorkForAGoneWindowIsDroppedAndReleased) {
    auto token = std::make_shared<int>(0);
    {
        Popup frame;
        ASSERT_TRUE(frame.Make());
        ASSERT_TRUE(fw::PostTask(frame.hwnd(), [token] { ++*token; }));
        // While the item waits in the queue, its copy of the lambda holds a second reference to
        // `token`.
        EXPECT_EQ(2, token.use_count());
        frame.DestroyWindow(); // before the loop got to the item
    }
    EXPECT_EQ(1, token.use_count()); // the queued item is gone with its window
    // Pumping after the destruction runs nothing, because the item was dropped, so the count stays
    // 0.
    kqtest::PumpPending();
    EXPECT_EQ(0, *token);

    HWND gone = nullptr;
    {
        Popup frame;
        ASSERT_TRUE(frame.Make());
        gone = frame.hwnd();
    }
    // A destroyed window is refused, and the lambda's copy is released at once (use_count back to
    // 1).
    EXPECT_FALSE(fw::PostTask(gone, [token] { ++*token; }));
    EXPECT_EQ(1, token.use_count());
    // A window of another kind is refused too: nothing there would run the item.
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                   nullptr, nullptr);
    EXPECT_FALSE(fw::PostTask(plain, [token] { ++*token; }));
    ::DestroyWindow(plain);
    EXPECT_EQ(0, *token);
}

TEST(WaitCursor, HoldsAgainstTheNextSetCursorUntilReleased) {
    Popup frame;
    ASSERT_TRUE(frame.Make());
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    // WM_SETCURSOR carries the hit-test code in the low word and the mouse message in the high
    // word.
    const LPARAM mouse = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    {
        fw::WaitCursor hold;
        ::SetCursor(arrow); // what the next mouse move would do without the framework
        // While a WaitCursor is held, the frame answers TRUE and puts the wait cursor back over
        // the arrow just set.
        EXPECT_EQ(TRUE, ::SendMessageW(frame.hwnd(), WM_SETCURSOR,
                                       reinterpret_cast<WPARAM>(frame.hwnd()), mouse));
        EXPECT_EQ(wait, ::GetCursor());
        EXPECT_TRUE(fw::WaitCursorHeld());
    }
    EXPECT_FALSE(fw::WaitCursorHeld());
    ::SendMessageW(frame.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(frame.hwnd()), mouse);
    EXPECT_EQ(arrow, ::GetCursor());
}

} // namespace
