// The main frame in a real window (96 dpi): its shape, the layout it applies,
// the message table with recording panes, the communication dialog's open and
// wait, the about box, and keyboard navigation in a foreign screen.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/win_handles.h"
#include "fw/gui_util.h"
#include "kq/main_frame.h"
#include "base/bounded.h"
#include "fw/gdi.h"
#include "recording_panes.h"
#include "res/resource.h"
#include "temp_folder.h"

namespace {

using namespace kq;
using kq::test::RecordingFrame;
using kq::test::TestServices;

// Each test gets a freshly created recording frame; services_ and record_ are declared before f_,
// so they are built before the frame and destroyed after it, outliving every pane that holds their
// addresses.
class MainFrameTest : public testing::Test {
protected:
    // An ASSERT failing in SetUp skips the test body, so no test runs against a frame that failed
    // to create.
    void SetUp() override { ASSERT_TRUE(f_.Create(services_, &record_)); }
    HWND Frame() const { return f_.hwnd(); }
    // GetWindowRect gives screen coordinates; mapping both corners from the screen (nullptr) into
    // the frame puts pane rectangles in the frame's client coordinates, the same origin
    // GetClientRect uses for the frame.
    RECT PaneRect(HWND pane) const {
        RECT r{};
        ::GetWindowRect(pane, &r);
        ::MapWindowPoints(nullptr, Frame(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    TestServices services_;
    AppData record_{};
    RecordingFrame f_;
};

TEST_F(MainFrameTest, FixedFrameWithoutSizeOrMaximise) {
    RECT rc{};
    ::GetWindowRect(Frame(), &rc);
    EXPECT_EQ(kFrameWidth, rc.right - rc.left);
    EXPECT_EQ(kFrameHeight, rc.bottom - rc.top);
    const LONG style = ::GetWindowLongW(Frame(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_EQ(nullptr, ::GetMenu(Frame()));
    EXPECT_EQ(L"KQUtility Ver.1.0.0", f_.frame->GetText());

    // FALSE returns the window's own system menu copy; GetMenuState answers -1 for a command that
    // is not in the menu, so these checks prove the size and maximise entries were removed.
    HMENU sys = ::GetSystemMenu(Frame(), FALSE);
    EXPECT_EQ(-1, ::GetMenuState(sys, SC_SIZE, MF_BYCOMMAND));
    EXPECT_EQ(-1, ::GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND));
    wchar_t about[64] = {};
    // A positive count means the about command is present in the system menu and its text was
    // copied.
    ASSERT_GT(::GetMenuStringW(sys, CMainFrame::kAboutCommand, about, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(L"&About...", about); // "MAIN_WINDOW" string 1 of 0409.DAT

    // Dragging cannot make it smaller than 925 by 640.
    RECT drag{100, 100, 600, 400};
    ::SendMessageW(Frame(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&drag));
    EXPECT_EQ(100 + kFrameWidth, drag.right);
    EXPECT_EQ(100 + kFrameHeight, drag.bottom);
}

TEST_F(MainFrameTest, ThreeStripsOnePixelApartAndTheMenuAsWideAsReported) {
    RECT client{};
    ::GetClientRect(Frame(), &client);
    RECT status = PaneRect(f_.status->hwnd());
    RECT menu = PaneRect(f_.menu->hwnd());
    RECT content = PaneRect(f_.frame->ContentPane());
    RECT batch = PaneRect(f_.batch->hwnd());
    // At 96 dpi the status and batch save strips keep their unscaled 65-pixel height.
    EXPECT_EQ(65, status.bottom - status.top);
    EXPECT_EQ(65, batch.bottom - batch.top);
    EXPECT_EQ(client.bottom, batch.bottom);
    EXPECT_EQ(status.bottom + 1, menu.top); // the 1-pixel gaps
    EXPECT_EQ(menu.bottom + 1, batch.top);
    // The menu column takes the width the recording menu pane reports, not a share of the client
    // area.
    EXPECT_EQ(180, menu.right - menu.left);
    EXPECT_EQ(menu.right + 1, content.left);
    EXPECT_EQ(client.right, content.right);
    // The content pane ends above the batch save strip.
    EXPECT_EQ(menu.bottom, content.bottom);
}

TEST_F(MainFrameTest, StartRunsThePanesInOrderAndConnects) {
    const std::vector<std::string> expected = {"status:init",   "menu:init",    "status:record",
                                               "batch:connect", "status:types", "status:load",
                                               "status:start",  "batch:init"};
    // The log records each pane call in the order the frame made it, so this compares the whole
    // start sequence, not just its members.
    EXPECT_EQ(expected, f_.log.calls);
    ASSERT_FALSE(f_.log.statusMessages.empty());
    EXPECT_EQ(kMsgStatusRefresh, f_.log.statusMessages.front()); // labels first
}

TEST_F(MainFrameTest, StatusMessagesArePassedOnAndAnsweredWithZero) {
    const UINT sent[] = {kMsgStatusQuery,        kMsgStatusLoadSettings, kMsgStatusEvaluationOff,
                         kMsgStatusEvaluationOn, kMsgStatusErrorQuery,   kMsgStatusSecondValue};
    int32_t out = -1;
    uint8_t ready = 0;
    for (UINT msg : sent) {
        // Cleared per message, so a size of exactly one proves each message is forwarded once and
        // not duplicated.
        f_.log.statusMessages.clear();
        EXPECT_EQ(0, ::SendMessageW(Frame(), msg, reinterpret_cast<WPARAM>(&out),
                                    reinterpret_cast<LPARAM>(&ready)))
            << msg;
        ASSERT_EQ(1u, f_.log.statusMessages.size()) << msg;
        EXPECT_EQ(msg, f_.log.statusMessages[0]);
        // The status strip receives the caller's wParam and lParam unchanged, here two addresses.
        EXPECT_EQ(reinterpret_cast<WPARAM>(&out), f_.status->lastWp) << msg;
        EXPECT_EQ(reinterpret_cast<LPARAM>(&ready), f_.status->lastLp) << msg;
    }
    // Refresh is posted on, so it arrives with the loop.
    f_.log.statusMessages.clear();
    ::SendMessageW(Frame(), kMsgStatusRefresh, 3, 4);
    // SendMessage has returned but the posted refresh is still queued, so the strip has not seen
    // it yet; PumpPending dispatches it.
    EXPECT_TRUE(f_.log.statusMessages.empty());
    kqtest::PumpPending();
    ASSERT_EQ(1u, f_.log.statusMessages.size());
    EXPECT_EQ(3u, f_.status->lastWp);
}

// The printer information read's state comes from the status strip; the
// report after every read goes to each window that asked, once, while it lives.
TEST_F(MainFrameTest, PrinterInfoStateAndTheReportAfterEveryRead) {
    // A message-only window (HWND_MESSAGE) has a queue for posted reports but is never shown.
    auto listener = [] {
        return ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
    };
    // Removes only report messages from one window's queue without dispatching them, so the result
    // is exactly what the frame posted to it.
    auto reports = [](HWND w) {
        std::vector<std::pair<WPARAM, LPARAM>> got;
        MSG msg{};
        while (::PeekMessageW(&msg, w, kMsgPrinterInfoChanged, kMsgPrinterInfoChanged, PM_REMOVE))
            got.emplace_back(msg.wParam, msg.lParam);
        return got;
    };
    // Only the frame's report is dispatched; the listeners' stay queued.
    auto frameReport = [this] {
        MSG msg{};
        while (::PeekMessageW(&msg, Frame(), kMsgPrinterInfoChanged, kMsgPrinterInfoChanged,
                              PM_REMOVE))
            ::DispatchMessageW(&msg);
    };
    HWND a = listener();
    HWND b = listener();
    ASSERT_TRUE(a && b);
    PrinterInfoState state{};
    // Answers 1, fills the record and registers window a for later reports.
    EXPECT_EQ(1, ::SendMessageW(Frame(), kMsgPrinterInfoQuery, reinterpret_cast<WPARAM>(a),
                                reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(3, state.reads);
    EXPECT_EQ(1, state.result);
    EXPECT_EQ(kPrinterInfoNoError, state.error);
    // The window handle stays with the frame; the strip receives a zero wParam.
    EXPECT_EQ(0u, f_.status->lastWp) << "the strip is not given the window";
    // Asked again: still told once. Without a record nothing is filled.
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgPrinterInfoQuery, reinterpret_cast<WPARAM>(a), 0));
    EXPECT_EQ(1, ::SendMessageW(Frame(), kMsgPrinterInfoQuery, reinterpret_cast<WPARAM>(b),
                                reinterpret_cast<LPARAM>(&state)));

    ::PostMessageW(Frame(), kMsgPrinterInfoChanged, 4, kPrinterInfoNotRead);
    // Dispatching the frame's own report makes it relay the same wParam and lParam to each
    // registered window.
    frameReport();
    const std::vector<std::pair<WPARAM, LPARAM>> one = {{4, kPrinterInfoNotRead}};
    EXPECT_EQ(reports(a), one);
    EXPECT_EQ(reports(b), one);

    // A window that is gone is forgotten; the others are still told.
    ::DestroyWindow(a);
    ::PostMessageW(Frame(), kMsgPrinterInfoChanged, 5, 1);
    frameReport();
    EXPECT_EQ(reports(b), (std::vector<std::pair<WPARAM, LPARAM>>{{5, 1}}));
    ::DestroyWindow(b);
}

TEST_F(MainFrameTest, MenuRequestsAndBatchSaveFlags) {
    wchar_t buffer[256] = {};
    // 0x0201 is split into item 2 and function 1, as the recorded routedItem and routedFunction
    // show; the answer 9 comes back from the menu pane.
    EXPECT_EQ(9,
              ::SendMessageW(Frame(), kMsgRouteRequest, 0x0201, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(2, f_.menu->routedItem);
    EXPECT_EQ(1, f_.menu->routedFunction);
    // The full pointer width of the lParam reaches the menu, so 64-bit addresses survive routing.
    EXPECT_EQ(reinterpret_cast<intptr_t>(buffer), f_.menu->routedArgument); // a whole address
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgCurrentRefresh, 0, 0));
    EXPECT_TRUE(f_.log.Has("menu:call49"));
    EXPECT_EQ(5, ::SendMessageW(Frame(), kMsgCurrentConsent, 0, 0));
    const MenuList* list = nullptr;
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgGetMenuList, 0, reinterpret_cast<LPARAM>(&list)));
    EXPECT_EQ(&f_.menu->list, list);

    // The flags are ORed into the batch save mask: 0x4 then 0x1 gives 0x5.
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgSettingsChanged, 0, 0x4));
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgSettingsChanged, 0, 0x1));
    EXPECT_EQ(0x5, f_.batch->mask);
    // The query answers 1 while the mask is nonzero; the written message clears it to 0.
    EXPECT_EQ(1, ::SendMessageW(Frame(), kMsgSettingsChangedQuery, 0, 0));
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgSettingsWritten, 0, 0));
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgSettingsChangedQuery, 0, 0));
    EXPECT_EQ(0, f_.batch->mask);

    EXPECT_EQ(1, ::SendMessageW(Frame(), kMsgBatchSaveButton, 1, 0));
    EXPECT_TRUE(f_.batch->buttonOn);
    // With the strip marked uninitialised, the second button message still answers 1 but is not
    // passed on, so the call count stays at one.
    f_.batch->initialized = false; // before its start the button is left alone
    EXPECT_EQ(1, ::SendMessageW(Frame(), kMsgBatchSaveButton, 0, 0));
    EXPECT_EQ(1, f_.batch->buttonCalls);

    void* service = nullptr;
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgServiceRequest, kServiceRequestApp,
                                reinterpret_cast<LPARAM>(&service)));
    // The cast adjusts to the IRequestApp base subobject, the address the frame hands out for this
    // request.
    EXPECT_EQ(static_cast<IRequestApp*>(&services_), service);
}

TEST_F(MainFrameTest, OneCommunicationDialogAtATimeAndNoWaitWithoutIt) {
    CommWaitRecord wait{};
    // With no dialog open the wait returns at once with kFrameNoDialog.
    EXPECT_EQ(kFrameNoDialog,
              ::SendMessageW(Frame(), kMsgCommWait, reinterpret_cast<WPARAM>(&wait), 0));
    HWND dialog = reinterpret_cast<HWND>(::SendMessageW(Frame(), kMsgOpenCommDialog, 0, 0));
    ASSERT_NE(nullptr, dialog);
    EXPECT_FALSE(::IsWindowVisible(dialog)); // hidden until its timer shows it
    EXPECT_EQ(L"Communicating with the printer", fw::Window::GetText(dialog));
    // While a dialog exists a second open answers 0 instead of creating another.
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgOpenCommDialog, 0, 0));

    // A worker that has already ended: the wait runs the dialog and closes it.
    kq::Handle thread(::CreateThread(
        nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr));
    ::WaitForSingleObject(thread.get(), INFINITE);
    HANDLE raw = thread.get();
    HANDLE noEvent = nullptr;
    wait = {&raw, &noEvent, 2, 1};
    f_.log.calls.clear();
    // The status strip's window is passed as lParam; the frame disables it during the wait and
    // re-enables it afterwards.
    EXPECT_EQ(0, ::SendMessageW(Frame(), kMsgCommWait, reinterpret_cast<WPARAM>(&wait),
                                reinterpret_cast<LPARAM>(f_.status->hwnd())));
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(nullptr, f_.frame->CommDialog());
    // The menu is locked and the status strip paused for the whole wait, then released in reverse
    // order.
    const std::vector<std::string> around = {"menu:lock", "status:pause", "status:start",
                                             "menu:unlock"};
    EXPECT_EQ(around, f_.log.calls);
    EXPECT_TRUE(::IsWindowEnabled(f_.status->hwnd())); // enabled again
    // Once the wait has closed the dialog, a new one can be opened.
    EXPECT_NE(nullptr, reinterpret_cast<HWND>(::SendMessageW(Frame(), kMsgOpenCommDialog, 0, 0)));
}

// Ends the about box from inside its own modal loop, noting what it saw.
HWND gAboutSeen = nullptr;
bool gAboutOwnerDisabled = false;
// A thread timer with no window fires from whichever message loop is running, here the about box's
// modal loop; killing it stops repeats, and posting IDOK ends the dialog.
void CALLBACK CloseAbout(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    HWND about = ::FindWindowW(L"#32770", L"Version Information");
    gAboutSeen = about;
    gAboutOwnerDisabled = about && !::IsWindowEnabled(::GetWindow(about, GW_OWNER));
    if (about) ::PostMessageW(about, WM_COMMAND, IDOK, 0);
}

// The system command runs the modal about box inside SendMessage, so on return the box has been
// seen, closed and destroyed, and the frame re-enabled.
TEST_F(MainFrameTest, AboutBoxFromTheSystemMenu) {
    ::SetTimer(nullptr, 0, 50, &CloseAbout);
    ::SendMessageW(Frame(), WM_SYSCOMMAND, CMainFrame::kAboutCommand, 0);
    EXPECT_NE(nullptr, gAboutSeen);
    EXPECT_TRUE(gAboutOwnerDisabled);
    EXPECT_FALSE(::IsWindow(gAboutSeen));
    EXPECT_TRUE(::IsWindowEnabled(Frame()));
}

INT_PTR CALLBACK ForeignProc(HWND, UINT msg, WPARAM, LPARAM) {
    // TRUE for WM_INITDIALOG lets the system set the default focus; FALSE elsewhere leaves every
    // message to default handling.
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(MainFrameTest, TabMovesTheFocusInsideAForeignScreenInTheContentPane) {
    kq::Module other(::LoadLibraryW(L"fw_test_res.dll"));
    ASSERT_TRUE(other.valid());
    HWND pane = f_.frame->ContentPane();
    // A dialog template from another module is created as a child of the content pane, so Tab
    // navigation must reach into a dialog the frame did not create.
    HWND screen = ::CreateDialogParamW(other.get(), MAKEINTRESOURCEW(9001), pane, &ForeignProc, 0);
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(::GetDlgItem(screen, 9102),
              kqtest::FocusAfterTab(Frame(), ::GetDlgItem(screen, 9101)));
    ::DestroyWindow(screen);
}

// The window property a second instance looks for is gone before the
// window's last message.
HWND gPropertyWindow = nullptr;
// Starts true so the test also fails if the hook never sees WM_NCDESTROY.
bool gPropertyAtNcDestroy = true;
// A WH_CALLWNDPROC hook runs before the window procedure for each sent message on this thread, so
// it sees the property as it stands when WM_NCDESTROY arrives.
LRESULT CALLBACK WatchNcDestroy(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->hwnd == gPropertyWindow && m->message == WM_NCDESTROY)
        gPropertyAtNcDestroy = ::GetPropW(m->hwnd, L"KQ_UTILITY_KQ-TEST") != nullptr;
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(MainFrameTest, ClosingRemovesTheInstanceProperty) {
    EXPECT_NE(nullptr, ::GetPropW(Frame(), L"KQ_UTILITY_KQ-TEST"));
    gPropertyWindow = Frame();
    HHOOK hook =
        ::SetWindowsHookExW(WH_CALLWNDPROC, &WatchNcDestroy, nullptr, ::GetCurrentThreadId());
    ::SendMessageW(Frame(), WM_CLOSE, 0, 0);
    ::UnhookWindowsHookEx(hook);
    EXPECT_FALSE(::IsWindow(gPropertyWindow));
    EXPECT_FALSE(gPropertyAtNcDestroy);
}

TEST(MainFramePlaceholders, AnEmptyMenuStillGivesALaidOutWindow) {
    TestServices services;
    AppData record{};
    RecordingFrame f;
    // A zero-sized menu report must still produce a layout; the column is raised to at least one
    // pixel.
    f.menuWidth = 0; // an empty tree
    f.menuHeight = 0;
    ASSERT_TRUE(f.Create(services, &record));
    ASSERT_TRUE(f.frame->Layout().apply);
    RECT r{};
    ::GetClientRect(f.status->hwnd(), &r);
    EXPECT_EQ(65, r.bottom);
    ::GetClientRect(f.menu->hwnd(), &r);
    EXPECT_EQ(1, r.right);
}

// The panes the frame makes itself: the real menu view (here on an
// installation without a menu definition file, so its tree stays empty), the
// status strip (no communication library: nothing is read, ready is kept from
// the connect) and the batch save strip.
TEST(MainFrameDefaultPanes, TheDefaultPanesRelayAndConnect) {
    TestServices services;
    AppData record{};
    kqtest::TempFolder app(L"default_panes");
    CopyBounded(record.appFolder, std::wstring_view(app.Slash()));
    // The language folder is the build's distribution copy named by KQ_BUILD_DIR.
    const std::wstring lang = std::wstring(_wgetenv(L"KQ_BUILD_DIR")) + L"\\dist\\LANG";
    CopyBounded(record.langFolder, std::wstring_view(lang));
    record.langId = 0x0409;
    MainFrameEnv env;
    env.app = &services;
    env.record = &record;
    CMainFrame frame(std::move(env));
    ASSERT_TRUE(frame.Create(nullptr));
    // The empty menu reported the selected-item picture's width.
    ASSERT_TRUE(frame.Layout().apply);
    fw::Bitmap selected = fw::LoadPicture(IDB_MENU_SELECTED);
    BITMAP bm{};
    ASSERT_TRUE(::GetObjectW(selected.get(), sizeof bm, &bm));
    // An empty menu reports the width of the selected-item bitmap, which becomes the first inner
    // column.
    EXPECT_EQ(bm.bmWidth, frame.Layout().innerColumns[0]);
    int32_t type = -1;
    uint8_t ready = 0;
    EXPECT_EQ(0, ::SendMessageW(frame.hwnd(), kMsgStatusErrorQuery, reinterpret_cast<WPARAM>(&type),
                                reinterpret_cast<LPARAM>(&ready)));
    // Without a communication library nothing is read, so the error type stays 0 and ready keeps
    // the 1 set at connect.
    EXPECT_EQ(0, type);
    EXPECT_EQ(1, ready);
    // With no entries the routed request finds no target and the frame answers kFrameNoEntry.
    EXPECT_EQ(kFrameNoEntry, ::SendMessageW(frame.hwnd(), kMsgRouteRequest, 0x0201, 0));
    EXPECT_EQ(1, ::SendMessageW(frame.hwnd(), kMsgCurrentConsent, 0, 0)); // no current entry
    const MenuList* list = nullptr;
    ::SendMessageW(frame.hwnd(), kMsgGetMenuList, 0, reinterpret_cast<LPARAM>(&list));
    ASSERT_NE(nullptr, list);
    // The list is handed out even when empty, with a count of zero.
    EXPECT_EQ(0, list->count);
    frame.DestroyWindow();
}

} // namespace
