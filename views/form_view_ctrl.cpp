/*
 * Sets up a screen's controller in one call. Initialize stores the frame, pane and record, and
 * asks the main frame for the command-line service. It then runs Prepare, and only when Prepare
 * answers 0 does it mark the controller, let it add views, create each view's window in the pane
 * and load the common texts. The controller owns its views.
 */
#include "views/form_view_ctrl.h"

#include <cstring>

#include "base/bounded.h"
#include "kq/main_frame.h"
#include "kq/request_app.h"

namespace kq {

namespace {
constexpr UINT kFirstViewId = 0xE900; // view ids count up from here inside the pane
}

CFormViewCtrl::CFormViewCtrl() = default;

CFormViewCtrl::~CFormViewCtrl() {
    // The views go first, while the pane they live in still exists.
    views_.clear();
}

int32_t CFormViewCtrl::CallFunction(int32_t code, intptr_t) {
    return code == 6 ? 1 : kFrameNoEntry;
}

int32_t CFormViewCtrl::ReadPrinterSettings() {
    // The chain starts at 1, so with no views the answer is 1; each view sees the answer of the
    // one before it.
    int32_t answer = 1;
    for (auto& view : views_)
        answer = view->ReadPrinterSettings(answer);
    return answer;
}

void CFormViewCtrl::FillHeader(PluginBlockHeader* header) const {
    FillHeader(header, header_.id, header_.kind, header_.size);
}

void CFormViewCtrl::FillHeader(PluginBlockHeader* header, int32_t id, int32_t kind, int32_t size) {
    if (!header) return;
    std::memset(header, 0, sizeof *header);
    std::memcpy(header->magic, "PND", 4);
    header->id = id;
    header->kind = kind;
    header->size = size;
}

CCommonFormView* CFormViewCtrl::AddView(std::unique_ptr<CCommonFormView> view) {
    if (!view) return nullptr;
    views_.push_back(std::move(view));
    return views_.back().get();
}

bool CFormViewCtrl::CreateViewWindow(CCommonFormView& view, UINT id) {
    // The context is set before Create. OnInitialUpdate runs only after the window is hidden,
    // numbered and sized to the pane's client area, which is 0 by 0 without a pane.
    view.SetContext(this);
    if (!view.Create(contentPane_)) return false;
    ::ShowWindow(view.hwnd(), SW_HIDE);
    ::SetWindowLongPtrW(view.hwnd(), GWLP_ID, static_cast<LONG_PTR>(id));
    RECT area{};
    if (contentPane_) ::GetClientRect(contentPane_, &area);
    ::SetWindowPos(view.hwnd(), nullptr, 0, 0, area.right, area.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    view.OnInitialUpdate();
    return true;
}

int32_t CFormViewCtrl::Initialize(HWND mainFrame, HWND contentPane, AppData* record) {
    if (initialized_) return kOpAlreadyInitialized;
    mainFrame_ = mainFrame;
    contentPane_ = contentPane;
    record_ = record;
    void* service = nullptr;
    if (mainFrame_)
        ::SendMessageW(mainFrame_, kMsgServiceRequest, kServiceCommandLine,
                       reinterpret_cast<LPARAM>(&service));
    commandLine_ = static_cast<ICommandLineInfo*>(service);
    // A non-zero Prepare returns before initialized_ is set, so a later Initialize runs again. A
    // view whose window fails to be created still uses up its id.
    if (int32_t r = Prepare(); r != 0) return r;
    Mark();
    OnCreateViews();
    UINT id = kFirstViewId;
    for (auto& view : views_)
        CreateViewWindow(*view, id++);
    const std::wstring folder = record_ ? std::wstring(FixedText(record_->langFolder)) : L"";
    if (lang_.SelectLanguage(folder, record_ ? record_->langId : CLangResMgr::kEnglishUs,
                             CLangResMgr::kEnglishUs) != -1)
        lang_.LoadScreen(L"PLUGIN_COMMON");
    initialized_ = true;
    return 0;
}

} // namespace kq
