// Start-up's document template and its last steps: the main window is made
// by the template (document, frame, content view) and brought to the front.
#include "app/kqutil_app.h"

#include "app/splash.h"
#include "base/trace.h"

namespace kq {

void CKQUtilApp::CreateDocTemplate() {
    docTemplate_ = std::make_unique<fw::SingleDocTemplate>(
        [] { return std::make_unique<CUtlDoc>(); },
        [this] {
            MainFrameEnv env;
            env.app = this;
            env.record = &data_;
            env.comm = comm_ && comm_->IsLoaded() ? comm_ : nullptr;
            env.commStatus = commStatus_;
            env.panes = options_.panes;
            env.exportBackup = options_.exportBackup;
            return std::make_unique<CMainFrame>(std::move(env));
        },
        [](HWND parent, UINT id, fw::Document*) -> std::unique_ptr<fw::Window> {
            auto view = std::make_unique<CUtilDummyView>();
            if (!view->Create(parent, id, {})) return nullptr;
            return view;
        });
}

bool CKQUtilApp::OpenMainWindow() {
    fw::FrameWnd* frame = docTemplate_ ? docTemplate_->OpenDocumentFile(nullptr, false) : nullptr;
    if (!frame) {
        CloseSplash();
        return false;
    }
    Trace(L"startup: main frame created");
    // A close request is posted and the window shown at once: the splash thread
    // ends by itself and then brings this window to the front. Only the refusals
    // wait for it, so that no message appears under the splash.
    CSplash::Close(&splash_);
    HWND w = frame->hwnd();
    ::ShowWindow(w, SW_SHOWNORMAL);
    // In front of other windows, without moving, sizing or activating it.
    ::SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

CMainFrame* CKQUtilApp::MainFrame() const {
    return docTemplate_ ? dynamic_cast<CMainFrame*>(docTemplate_->GetFrame()) : nullptr;
}

} // namespace kq
