/*
 * Supplies the shared base of the setting screens. It looks up the main frame and record through
 * the owning controller, and asks the main frame for services by message. It also loads language
 * texts, reaches the plug-in data blocks and keeps the view sized to its parent. OnInitialUpdate
 * fetches the services first, because SelectTexts may need the message service to warn, and then
 * loads the texts. Only a SelectTexts that reaches the end sets the initialised mark. Data-block
 * calls go to the record's plug-in data manager and give kPluginNoBlock when there is no record or
 * manager.
 */
#include "views/common_form_view.h"

#include "base/bounded.h"
#include "kq/localize_manager.h"
#include "kq/main_frame.h"
#include "kq/plugin_data.h"
#include "kq/request_app.h"
#include "views/form_view_ctrl.h"

namespace kq {

namespace {
constexpr wchar_t kNoFilesClosing[] = L"Could not find the required files.\nClosing application.";
constexpr wchar_t kNoFilesEnglish[] =
    L"Could not find the required files.\nDisplaying the screen in English.";
constexpr wchar_t kAppScreen[] = L"KQ_UTILITY_APP";
} // namespace

CCommonFormView::CCommonFormView(UINT templateId) : fw::FormView(templateId) {}

CCommonFormView::~CCommonFormView() = default;

HWND CCommonFormView::MainFrame() const noexcept {
    // Without a context there is no frame or record, and the frame requests below send nothing.
    return context_ ? context_->MainFrame() : nullptr;
}

AppData* CCommonFormView::Record() const noexcept {
    return context_ ? context_->Record() : nullptr;
}

void CCommonFormView::SetClock(Clock& clock) noexcept {
    clock_ = &clock;
    // The controller gets the same clock, so its waits and the view's use one time source.
    comm_.SetClock(clock);
}

CommTimeouts CCommonFormView::Timeouts() {
    CommTimeouts t{};
    GetCommTimeouts(&t.first, &t.second, &t.third);
    return t;
}

void* CCommonFormView::RequestService(uint32_t type) const {
    HWND frame = MainFrame();
    void* service = nullptr;
    // The frame writes the service pointer through the address in lParam; SendMessageW returns
    // only after the frame handled it, so the local can then be read.
    if (frame) ::SendMessageW(frame, kMsgServiceRequest, type, reinterpret_cast<LPARAM>(&service));
    return service;
}

int CCommonFormView::ShowMessage(uint32_t kind, const std::wstring& text) const {
    return messageBox_ ? messageBox_->Show(MainFrame(), kind, text.c_str(), nullptr) : 0;
}

void CCommonFormView::OnInitialUpdate() {
    messageBox_ = static_cast<IMessageBox*>(RequestService(kServiceMessageBox));
    commandLine_ = static_cast<ICommandLineInfo*>(RequestService(kServiceCommandLine));
    appInfo_ = static_cast<IAppInfo*>(RequestService(kServiceAppInfo));
    modelInfo_ = static_cast<IModelInfoManager*>(RequestService(kServiceModelInfo2));
    // The record's binding pointer is taken once, at start.
    if (AppData* record = Record()) commBinding_ = record->comm;
    SelectTexts();
}

void CCommonFormView::SelectTexts() {
    AppData* record = Record();
    const std::wstring folder = record ? std::wstring(FixedText(record->langFolder)) : L"";
    const int language = record ? record->langId : CLangResMgr::kEnglishUs;
    // The application screen's texts load only when a language was found; a failure here is not
    // reported.
    if (appLang_.SelectLanguage(folder, language, CLangResMgr::kEnglishUs) != -1)
        appLang_.LoadScreen(kAppScreen);
    const int selected = lang_.SelectLanguage(folder, language, CLangResMgr::kEnglishUs);
    // -1 means no usable language files at all, so the warning is a fixed English literal and the
    // application is asked to close.
    if (selected == -1) {
        ShowMessage(kMsgWarning, kNoFilesClosing);
        CloseApplication();
        return;
    }
    // 1 means English was chosen in place of the requested language; the warning shows once per
    // view, and the shared record's language is set to English.
    if (selected == 1) {
        if (!englishWarned_) {
            englishWarned_ = true;
            ShowMessage(kMsgWarning, kNoFilesEnglish);
        }
        // The whole application continues in English.
        if (auto* localize = static_cast<ILocalizeManager*>(RequestService(kServiceLocalize)))
            localize->SetLanguage(CLangResMgr::kEnglishUs);
        if (record) {
            record->langId = CLangResMgr::kEnglishUs;
            CopyBounded(record->langName, L"0409");
        }
    }
    // Reached for every result other than -1, after any switch to English.
    lang_.LoadScreen(ScreenName());
    initialized_ = true;
}

int32_t CCommonFormView::GetCommTimeouts(int32_t* first, int32_t* second, int32_t* third) {
    const CommTimeouts t = OperationTimeouts(Record());
    if (first) *first = t.first;
    if (second) *second = t.second;
    if (third) *third = t.third;
    return 1;
}

int32_t CCommonFormView::GetCommTimeouts2(int32_t* first, int32_t* second, int32_t* third) {
    const CommTimeouts t = OperationTimeouts2();
    if (first) *first = t.first;
    if (second) *second = t.second;
    if (third) *third = t.third;
    return 1;
}

void CCommonFormView::EnableBatchSaveButton() {
    if (HWND frame = MainFrame()) ::SendMessageW(frame, kMsgBatchSaveButton, 1, 0);
}

namespace {
IPluginDataMgr* DataOf(AppData* record) {
    return record ? record->pluginData : nullptr;
}
int32_t OwnBlockId(const CFormViewCtrl* context) {
    // Without a context, block id 0 is used.
    return context ? context->HeaderTemplate().id : 0;
}
} // namespace

int32_t CCommonFormView::WriteBlock(int32_t blockId, void* image, int32_t size) {
    IPluginDataMgr* data = DataOf(Record());
    return data ? data->WriteBlock(blockId, image, size) : kPluginNoBlock;
}

int32_t CCommonFormView::WriteOwnBlock(void* image, int32_t size) {
    return WriteBlock(OwnBlockId(context_), image, size);
}

int32_t CCommonFormView::ReadBlock(int32_t blockId, void* buffer, int32_t size) {
    IPluginDataMgr* data = DataOf(Record());
    return data ? data->ReadBlock(blockId, buffer, size) : kPluginNoBlock;
}

int32_t CCommonFormView::ReadOwnBlock(void* buffer, int32_t size) {
    return ReadBlock(OwnBlockId(context_), buffer, size);
}

void CCommonFormView::SetValues(int32_t a, int32_t b, int32_t c, int32_t d) {
    values_[0] = a;
    values_[1] = b;
    values_[2] = c;
    values_[3] = d;
}

void CCommonFormView::FitToParent() {
    HWND parent = ::GetParent(hwnd());
    if (!parent) return;
    // The window rectangle is mapped into the parent's client coordinates, so both rectangles are
    // compared in the same space.
    RECT want{}, have{};
    ::GetClientRect(parent, &want);
    ::GetWindowRect(hwnd(), &have);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&have), 2);
    if (::EqualRect(&want, &have)) return; // no resize loop
    ::SetWindowPos(hwnd(), nullptr, 0, 0, want.right, want.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCommonFormView::CloseApplication() {
    if (HWND frame = MainFrame()) ::PostMessageW(frame, WM_CLOSE, 0, 0);
}

LRESULT CCommonFormView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE) {
        // The base handles WM_SIZE first; FitToParent resizes only when the rectangles differ, so
        // the WM_SIZE its own resize causes stops at the equality check.
        LRESULT r = fw::FormView::WindowProc(msg, wp, lp);
        FitToParent();
        return r;
    }
    return fw::FormView::WindowProc(msg, wp, lp);
}

} // namespace kq
