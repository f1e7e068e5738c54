/*
 * Builds the single-document trio of frame, document and view. FrameWnd::Create fills a
 * CREATESTRUCTW, lets PreCreateWindow change it, creates the window, and then runs OnCreateClient;
 * if OnCreateClient fails, the window is destroyed again. At WM_SIZE the frame stretches its
 * kFirstPane child over the client area. View paints through OnDraw between BeginPaint and
 * EndPaint. OpenDocumentFile makes the document and the frame, then gives the frame the document
 * and the view factory before creating it, so OnCreateClient can place the view itself. After that
 * it makes any missing view, then runs OnNewDocument, OnInitialUpdate, layout and showing, in that
 * order.
 */
#include "fw/frame.h"

#include "fw/app.h"
#include "fw/gdi.h"

namespace fw {

namespace {
constexpr wchar_t kFrameClass[] = L"fw.Frame";
constexpr wchar_t kViewClass[] = L"fw.View";
} // namespace

bool FrameWnd::Create(const wchar_t* title, DWORD style, const RECT* rect, HWND parent) {
    // RegisterClass returns at once when the class already exists, so each Create may call it.
    RegisterClass(kFrameClass, CS_HREDRAW | CS_VREDRAW, nullptr,
                  reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    CREATESTRUCTW cs{};
    cs.style = static_cast<LONG>(style);
    // A null rect gives CW_USEDEFAULT for position and size alike.
    cs.x = rect ? rect->left : CW_USEDEFAULT;
    cs.y = rect ? rect->top : CW_USEDEFAULT;
    cs.cx = rect ? rect->right - rect->left : CW_USEDEFAULT;
    cs.cy = rect ? rect->bottom - rect->top : CW_USEDEFAULT;
    cs.hwndParent = parent;
    cs.lpszName = title;
    cs.lpszClass = kFrameClass;
    if (!PreCreateWindow(cs)) return false;
    // Everything is read back from cs, so the style, size, parent and menu that PreCreateWindow
    // set take effect.
    if (!CreateEx(cs.dwExStyle, kFrameClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu))
        return false;
    // This runs after CreateEx has returned, so WM_CREATE has already been handled.
    if (!OnCreateClient()) {
        DestroyWindow();
        return false;
    }
    return true;
}

void FrameWnd::RecalcLayout() {
    HWND pane = Item(kFirstPane);
    if (!pane) return;
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    ::MoveWindow(pane, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT FrameWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT reflected = 0;
    if (ReflectToChild(msg, wp, lp, reflected)) return reflected;
    switch (msg) {
    case WM_CREATE:
        // Returning -1 from OnCreate makes CreateEx fail.
        return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lp));
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_CLOSE:
        // The frame closes only if OnClose destroys it.
        OnClose();
        return 0;
    default:
        return Default(msg, wp, lp);
    }
}

bool View::Create(HWND parent, UINT id, const RECT& rect, DWORD style) {
    RegisterClass(kViewClass, CS_HREDRAW | CS_VREDRAW, nullptr,
                  reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return CreateEx(0, kViewClass, L"", style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

LRESULT View::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT reflected = 0;
    if (ReflectToChild(msg, wp, lp, reflected)) return reflected;
    if (msg == WM_PAINT) {
        PaintDC dc(hwnd());
        OnDraw(dc.get());
        return 0;
    }
    return Default(msg, wp, lp);
}

FrameWnd* SingleDocTemplate::OpenDocumentFile(const wchar_t* title, bool show) {
    // A frame whose window still exists blocks a second document; once that window is gone, the
    // old objects are replaced.
    if (frame_ && frame_->hwnd()) return nullptr; // one document at a time
    doc_ = makeDoc_ ? makeDoc_() : std::make_unique<Document>();
    frame_ = makeFrame_();
    if (!doc_ || !frame_) return nullptr;
    // These are set before Create, so OnCreateClient can call CreateTemplateView.
    frame_->SetDocument(doc_.get());
    frame_->SetViewFactory(makeView_);
    if (!frame_->Create(title)) return nullptr;
    // A frame that already put a kFirstPane child in place (for example a splitter) gets no second
    // view here.
    if (makeView_ && !frame_->Item(kFirstPane)) {
        view_ = makeView_(frame_->hwnd(), kFirstPane, doc_.get());
        if (!view_ || !view_->hwnd()) {
            frame_->DestroyWindow();
            return nullptr;
        }
    }
    if (!doc_->OnNewDocument()) {
        frame_->DestroyWindow();
        return nullptr;
    }
    // view_ may be null or any Window; only a View receives the document and OnInitialUpdate.
    if (auto* v = dynamic_cast<View*>(view_.get())) {
        v->SetDocument(doc_.get());
        v->OnInitialUpdate();
    }
    // The WM_SIZE sent during creation came before the pane existed, so the layout is done again
    // here.
    frame_->RecalcLayout();
    if (App* app = App::Current()) app->SetMainWindow(frame_->hwnd());
    if (show) {
        ::ShowWindow(frame_->hwnd(), SW_SHOW);
        ::UpdateWindow(frame_->hwnd());
    }
    return frame_.get();
}

} // namespace fw
