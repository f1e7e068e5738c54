// The framework: GDI ownership, window lifetime and fault rules, dialogs,
// document/frame/view, splitter, scroll view and user-interface threads.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <stdexcept>

#include "res/resource.h"
#include "fw/dialog.h"
#include "fw/frame.h"
#include "fw/gdi.h"
#include "fw/scroll_view.h"
#include "fw/splitter.h"
#include "fw/app.h"
#include "fw/gui_util.h"

namespace {

TEST(Gdi, ObjectsAreDeletedAndSelectionsRestored) {
    HFONT raw = nullptr;
    {
        fw::Font font(::CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial"));
        raw = font.get();
        // An ASSERT, because if CreateFontW failed, every later check would be comparing null
        // handles.
        ASSERT_EQ(static_cast<DWORD>(OBJ_FONT), ::GetObjectType(raw));
        fw::MemoryDC dc(::CreateCompatibleDC(nullptr));
        HGDIOBJ before = ::GetCurrentObject(dc.get(), OBJ_FONT);
        {
            fw::SelectGuard sel(dc.get(), raw);
            EXPECT_EQ(raw, ::GetCurrentObject(dc.get(), OBJ_FONT));
        }
        EXPECT_EQ(before, ::GetCurrentObject(dc.get(), OBJ_FONT));
        fw::Font moved(std::move(font));
        EXPECT_FALSE(font.valid());
        EXPECT_EQ(raw, moved.get());
    }
    EXPECT_EQ(0u, ::GetObjectType(raw)); // deleted with its owner
}

TEST(Gdi, WindowDcIsReleasedWithItsWindow) {
    HWND w = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
    {
        // The client DC is taken into a WindowDC that records its window. Leaving the scope
        // releases the DC while the window still exists, before DestroyWindow below.
        fw::WindowDC dc = fw::ClientDC(w);
        ASSERT_TRUE(dc.valid());
        EXPECT_EQ(w, dc.get().hwnd);
    }
    ::DestroyWindow(w);
}

// A window whose handlers throw, destroy themselves, or count messages.
struct Probe : fw::Window {
    // Counts WM_DESTROY deliveries to this object.
    int destroyed = 0;
    bool handlerFinished = false;
    // When set, PostNcDestroy copies handlerFinished here, so the test can read it after the
    // object may be gone.
    bool* sawFinished = nullptr;
    bool selfDelete = false;
    // WM_USER throws out of the handler. WM_USER + 1 destroys the window from inside its own
    // handler. Everything else goes to Default.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case WM_USER:
            throw std::runtime_error("handler fault");
        case WM_USER + 1:
            ::DestroyWindow(hwnd());
            // With selfDelete set, this write follows DestroyWindow. It would touch freed memory
            // if PostNcDestroy deleted the object before the handler returned.
            handlerFinished = true; // still inside this object's handler
            return 7;
        case WM_DESTROY:
            ++destroyed;
            break;
        default:
            break;
        }
        return Default(msg, wp, lp);
    }
    void PostNcDestroy() override {
        if (sawFinished) *sawFinished = handlerFinished;
        if (selfDelete) delete this;
    }
    // Registers the class and creates a 10x10 popup with no parent or owner.
    bool Make() {
        RegisterClass(L"fw.Probe");
        return CreateEx(0, L"fw.Probe", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    }
};

TEST(Window, KeepsThisAndSurvivesAThrowingHandler) {
    Probe p;
    ASSERT_TRUE(p.Make());
    // FromHandle maps the window handle back to this exact object.
    EXPECT_EQ(&p, fw::Window::FromHandle(p.hwnd()));
    // The exception must not escape SendMessageW. The caller gets 0, and the window stays alive.
    EXPECT_EQ(0, ::SendMessageW(p.hwnd(), WM_USER, 0, 0));
    EXPECT_TRUE(::IsWindow(p.hwnd()));
}

TEST(Window, SelfDeletionWaitsForTheRunningHandler) {
    // Allocated with new and never deleted here: PostNcDestroy deletes it because selfDelete is
    // true.
    auto* p = new Probe;
    bool sawFinished = false;
    p->sawFinished = &sawFinished;
    p->selfDelete = true;
    ASSERT_TRUE(p->Make());
    HWND h = p->hwnd();
    // 7 is the handler's own answer, still returned after the window destroyed itself inside that
    // handler.
    EXPECT_EQ(7, ::SendMessageW(h, WM_USER + 1, 0, 0));
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_TRUE(sawFinished); // PostNcDestroy ran only after the handler returned
}

// Detaching before destroying is asserted in lifetime_test.cpp.

struct AutoOk : fw::Dialog {
    AutoOk() : fw::Dialog(IDD_SELECT_LANG) {}
    bool sawCombo = false;
    // The IDOK command is posted rather than sent, so DoModal's loop receives it after
    // OnInitDialog returns. This ends the dialog with no user input.
    bool OnInitDialog() override {
        sawCombo = Item(IDC_LANG_COMBO) != nullptr;
        ::PostMessageW(hwnd(), WM_COMMAND, IDOK, 0);
        return true;
    }
};

TEST(Dialog, ModalRunsFromItsTemplateAndEndsWithOk) {
    AutoOk dlg;
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(dlg.sawCombo);
    // Once DoModal returns, the object no longer holds a window.
    EXPECT_EQ(nullptr, dlg.hwnd());
}

TEST(Dialog, ModelessRunsItsOwnModalLoopUntilEnded) {
    fw::Dialog dlg(IDD_COMM_STATE);
    ASSERT_TRUE(dlg.Create(nullptr));
    ::PostMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
    // RunModalLoop returns the command that ended the loop but leaves the modeless dialog's window
    // alive. The test destroys it itself.
    EXPECT_EQ(IDCANCEL, dlg.RunModalLoop());
    EXPECT_TRUE(::IsWindow(dlg.hwnd())); // the owner destroys it
    EXPECT_TRUE(dlg.DestroyWindow());
}

TEST(Dialog, ChildTemplateBecomesAPageOfItsParent) {
    fw::Dialog host(IDD_ADD_PORT);
    ASSERT_TRUE(host.Create(nullptr));
    fw::Dialog page(IDD_PORT_SERIAL);
    // Created with the host as parent, so the page is its child and its controls come from its own
    // template.
    ASSERT_TRUE(page.Create(host.hwnd()));
    EXPECT_EQ(host.hwnd(), ::GetParent(page.hwnd()));
    EXPECT_NE(nullptr, page.Item(IDC_COM_FLOW));
    // Ending a plain page destroys it, not its host.
    page.EndDialog(IDOK);
    EXPECT_EQ(nullptr, page.hwnd());
    EXPECT_TRUE(::IsWindow(host.hwnd()));
}

TEST(Splitter, FixedRowsAndTheLastTakesTheRest) {
    fw::FrameWnd frame;
    RECT rc{0, 0, 400, 300};
    ASSERT_TRUE(frame.Create(L"frame", WS_POPUP, &rc));
    fw::SplitterWnd outer;
    ASSERT_TRUE(outer.CreateStatic(frame.hwnd(), 3, 1));
    frame.RecalcLayout();
    std::vector<std::unique_ptr<fw::View>> panes;
    for (int r = 0; r < 3; ++r) {
        panes.push_back(std::make_unique<fw::View>());
        // PaneId(r, 0) is the control id under which GetPane finds the pane for row r.
        ASSERT_TRUE(panes.back()->Create(outer.hwnd(), fw::SplitterWnd::PaneId(r, 0), {}));
    }
    outer.SetColumnInfo(0, 400, 1);
    outer.SetRowInfo(0, 65, 1);
    outer.SetRowInfo(1, 100, 1);
    // The last row's 65 is not kept. Rows 0 and 1 take 65 + 100 = 165, and row 2 gets the
    // remainder; for example, a client 280 high leaves it 115.
    outer.SetRowInfo(2, 65, 1);
    outer.RecalcLayout();
    RECT client{};
    ::GetClientRect(outer.hwnd(), &client);
    RECT p0{}, p2{};
    ::GetWindowRect(outer.GetPane(0, 0), &p0);
    ::GetWindowRect(outer.GetPane(2, 0), &p2);
    EXPECT_EQ(65, p0.bottom - p0.top);
    EXPECT_EQ(client.bottom - 165, p2.bottom - p2.top);
    EXPECT_EQ(client.right, p0.right - p0.left);
    // Row 3 lies outside the three created rows, so no pane is found.
    EXPECT_EQ(nullptr, outer.GetPane(3, 0));
}

struct Canvas : fw::ScrollView {};

TEST(ScrollView, PositionStaysWithinTheDrawing) {
    fw::FrameWnd frame;
    RECT rc{0, 0, 300, 200};
    ASSERT_TRUE(frame.Create(L"scroll", WS_POPUP, &rc));
    Canvas view;
    ASSERT_TRUE(view.Create(frame.hwnd(), fw::kFirstPane, {0, 0, 100, 100}));
    // A 1000x500 drawing sets the vertical range to 0..499, so nMax is 499.
    view.SetScrollSizes({1000, 500});
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(view.hwnd(), SB_VERT, &si);
    EXPECT_EQ(499, si.nMax);
    // The position is clamped so the view never passes the drawing's end. With a client 100 wide,
    // x becomes 1000 - 100 = 900.
    view.ScrollToPosition({5000, 5000});
    RECT client{};
    ::GetClientRect(view.hwnd(), &client);
    EXPECT_EQ(1000 - client.right, view.GetScrollPosition().x);
    EXPECT_EQ(500 - client.bottom, view.GetScrollPosition().y);
    ::SendMessageW(view.hwnd(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(0, view.GetScrollPosition().y);
}

struct Doc : fw::Document {
    bool created = false;
    // Records the call and reports success.
    bool OnNewDocument() override { return created = true; }
};
struct TestView : fw::View {
    bool updated = false;
    // `updated` is true only if the view already knows its document when OnInitialUpdate runs.
    void OnInitialUpdate() override { updated = GetDocument() != nullptr; }
};

TEST(DocTemplate, BuildsFrameDocumentAndViewAndSetsTheMainWindow) {
    fw::App app;
    // The three factories make the document, the frame and the view. The view factory answers null
    // when the view's window cannot be created.
    fw::SingleDocTemplate tmpl(
        [] { return std::make_unique<Doc>(); }, [] { return std::make_unique<fw::FrameWnd>(); },
        [](HWND parent, UINT id, fw::Document*) -> std::unique_ptr<fw::Window> {
            auto v = std::make_unique<TestView>();
            if (!v->Create(parent, id, {0, 0, 10, 10})) return nullptr;
            return v;
        });
    fw::FrameWnd* frame = tmpl.OpenDocumentFile(L"KQ", false);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(frame->hwnd(), app.MainWindow());
    EXPECT_TRUE(static_cast<Doc*>(tmpl.GetDocument())->created);
    auto* view = static_cast<TestView*>(tmpl.GetView());
    EXPECT_TRUE(view->updated);
    RECT client{}, pane{};
    ::GetClientRect(frame->hwnd(), &client);
    ::GetClientRect(view->hwnd(), &pane);
    // The single view fills the frame's whole client area.
    EXPECT_EQ(client.right, pane.right);
    EXPECT_EQ(client.bottom, pane.bottom);
    // A second document is refused while the first frame exists.
    EXPECT_EQ(nullptr, tmpl.OpenDocumentFile(L"again", false));
}

struct Worker : fw::UiThread {
    // Signalled by InitInstance once the window exists and `window` holds its handle.
    HANDLE ready;
    HWND* window;
    std::atomic<bool>* gone;
    Probe* probe = nullptr;
    bool InitInstance() override {
        // The Probe deletes itself in PostNcDestroy when WM_CLOSE destroys it on this thread.
        probe = new Probe;
        probe->selfDelete = true;
        probe->Make();
        *window = probe->hwnd();
        // Makes the Probe's window the one whose destruction ends this thread's loop.
        SetMainWindow(probe->hwnd());
        ::SetEvent(ready);
        return true;
    }
    // Reports the deletion through a flag owned by the test, because the object itself cannot be
    // inspected afterwards.
    ~Worker() override { *gone = true; }
};

TEST(UiThread, EndsWhenItsMainWindowIsDestroyedAndDeletesItself) {
    // A manual-reset event, created unsignalled.
    kq::Handle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND window = nullptr;
    std::atomic<bool> gone{false};
    // The test never deletes t; after its loop ends, the object deletes itself.
    auto* t = new Worker;
    t->ready = ready.get();
    t->window = &window;
    t->gone = &gone;
    ASSERT_TRUE(t->Start());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready.get(), 60000));
    // The thread runs its loop until the window goes: its handle outlives the object.
    kq::Handle thread;
    // The handle is duplicated before WM_CLOSE is posted, because t and its own handle may be gone
    // by the time of the wait.
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), t->ThreadHandle(), ::GetCurrentProcess(),
                                  thread.put(), SYNCHRONIZE, FALSE, 0));
    ::PostMessageW(window, WM_CLOSE, 0, 0); // DefWindowProc destroys it on its thread
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread.get(), 60000));
    EXPECT_TRUE(gone); // the object deleted itself before its thread ended
    EXPECT_FALSE(::IsWindow(window));
}

} // namespace
