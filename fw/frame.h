#pragma once
// Single-document layout: a frame window, a document and a view, put together
// by SingleDocTemplate. The frame fills its client area with the pane whose
// id is kFirstPane (a view or a splitter).

#include <functional>
#include <memory>

#include "fw/window.h"

namespace fw {

constexpr UINT kFirstPane = 0xE900;

class Document {
public:
    virtual ~Document() = default;
    virtual bool OnNewDocument() { return true; }
};

class FrameWnd : public Window {
public:
    // Makes the document's view as a child of `parent` with the child id `id`.
    using ViewFactory = std::function<std::unique_ptr<Window>(HWND parent, UINT id, Document* doc)>;

    // Creates the frame; PreCreateWindow may change style and size first.
    bool Create(const wchar_t* title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT* rect = nullptr,
                HWND parent = nullptr);
    // Sizes the pane kFirstPane to the client area.
    virtual void RecalcLayout();

    Document* GetDocument() const noexcept { return document_; }
    void SetDocument(Document* doc) noexcept { document_ = doc; }
    // The template's view maker, for frames that place the view themselves
    // (in a splitter pane) from OnCreateClient.
    void SetViewFactory(ViewFactory factory) { viewFactory_ = std::move(factory); }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    // The template's view as a child of `parent`; null without a factory.
    std::unique_ptr<Window> CreateTemplateView(HWND parent, UINT id) {
        return viewFactory_ ? viewFactory_(parent, id, document_) : nullptr;
    }
    virtual bool PreCreateWindow(CREATESTRUCTW&) { return true; }
    // WM_CREATE; -1 refuses the creation.
    virtual int OnCreate(CREATESTRUCTW*) { return 0; }
    // Builds the panes (views, splitters) after WM_CREATE.
    virtual bool OnCreateClient() { return true; }
    // The default destroys the frame; a frame may refuse by not calling it.
    virtual void OnClose() { DestroyWindow(); }

private:
    Document* document_ = nullptr;
    ViewFactory viewFactory_;
};

// A plain child window that paints through OnDraw.
class View : public Window {
public:
    bool Create(HWND parent, UINT id, const RECT& rect, DWORD style = WS_CHILD | WS_VISIBLE);
    Document* GetDocument() const noexcept { return document_; }
    void SetDocument(Document* doc) noexcept { document_ = doc; }
    virtual void OnInitialUpdate() {}

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    virtual void OnDraw(HDC) {}

private:
    Document* document_ = nullptr;
};

// Creates and owns the document, the frame and the first view.
class SingleDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<std::unique_ptr<FrameWnd>()>;
    // Creates the view window as a child of `parent` with the given id
    // (kFirstPane, or the pane a frame's OnCreateClient chose).
    using ViewFactory = FrameWnd::ViewFactory;

    SingleDocTemplate(DocumentFactory doc, FrameFactory frame, ViewFactory view)
        : makeDoc_(std::move(doc)), makeFrame_(std::move(frame)), makeView_(std::move(view)) {}

    // New document, frame (titled `title`) and view; the frame becomes the
    // application's main window when there is an application object. A frame
    // that builds its own panes in OnCreateClient gets the view factory and
    // places the view itself. Null on failure.
    FrameWnd* OpenDocumentFile(const wchar_t* title, bool show = true);

    Document* GetDocument() const noexcept { return doc_.get(); }
    FrameWnd* GetFrame() const noexcept { return frame_.get(); }
    Window* GetView() const noexcept { return view_.get(); }

private:
    DocumentFactory makeDoc_;
    FrameFactory makeFrame_;
    ViewFactory makeView_;
    std::unique_ptr<Document> doc_;
    std::unique_ptr<FrameWnd> frame_;
    std::unique_ptr<Window> view_;
};

} // namespace fw
