/*
 * Implements the batch save strip: a form view with one button that writes every plug-in's
 * settings to the printer in one run. The frame creates it, connects it to its services, then runs
 * the initial update that loads texts and decides whether the button shows. A click confirms, asks
 * the current screen for consent, runs the write on the contained view with input and status
 * recovery held off, and shows a result built from the run and the changed flags.
 */
#include "views/util_batch_save_view.h"

#include "base/bounded.h"
#include "fw/app.h"
#include "fw/gdi.h"
#include "kq/command_line.h"
#include "kq/plugin_exports.h"
#include "res/resource.h"
#include "views/batch_save_view.h"
#include "views/form_rules.h"

namespace kq {

namespace {

constexpr wchar_t kScreen[] = L"UTIL_BATCH_SAVE_VIEW";
constexpr int kLineY = 3;
constexpr int kLineWidth = 3;

// What the pane says when the language file lacks a text.
std::wstring DefaultText(int id) {
    // Fallback wording per text id, used when the language file gives none; unlisted ids give an
    // empty text.
    switch (id) {
    case kBatchTextBusy:
        return L"The printer is busy or not ready.";
    case kBatchTextFailed:
        return L"Cannot save the settings to the printer.";
    case kBatchTextCertificate:
        return L"The certificate has been updated.\nRestart %s to use the printer.\nClose %s now.";
    case kBatchTextConfirm1:
        return L"All settings will be saved to the printer.";
    case kBatchTextConfirm2:
        return L"Do not turn the printer off until saving is finished. Do you want to continue?";
    case kBatchTextNetNote:
        return L"After saving, the printer may restart and its network address may change.\n"
               L"In that case search for the printer again in %s.";
    case kBatchTextDone:
        return L"All settings have been saved to the printer.";
    case kBatchTextRetry:
        return L"Check the printer, then try again.";
    case kBatchTextDoneRestart:
        return L"All settings have been saved. The printer restarts to apply them.";
    case kBatchTextPlugin1:
        return L"A setting screen could not save its settings.";
    case kBatchTextPlugin2:
        return L"Check the settings of that screen.";
    case kBatchTextPlugin3:
        return L"Then save all settings again.";
    case kBatchMessageNoObject:
        return L"Cannot save the settings.";
    case kBatchMessageNotReady:
        return L"The printer did not accept the settings because it is not ready.";
    default:
        return L"";
    }
}

} // namespace

const int CUtilBatchSaveView::kButtonId = IDC_BATCH_SAVE;

void CBatchSaveViewCtrl::OnCreateViews() {
    view_ = static_cast<CBatchSaveView*>(AddView(std::make_unique<CBatchSaveView>()));
}

CUtilBatchSaveView::CUtilBatchSaveView(const PaneContext& context, BatchSaveOptions options)
    : fw::FormView(IDD_BATCH_SAVE), context_(context), options_(options),
      record_(context.record) {
    // created_ is set only after CreateView returns, so the initial update run from inside
    // CreateView returns early and the frame's later call does the work.
    RECT none{};
    if (CreateView(context.parent, context.id, none)) ::ShowWindow(hwnd(), SW_SHOW);
    created_ = true;
}

CUtilBatchSaveView::~CUtilBatchSaveView() = default;

HWND CUtilBatchSaveView::Frame() const {
    // Prefers the host given by Connect, then the context's host; null when neither exists.
    if (host_) return host_->FrameWindow();
    return context_.host ? context_.host->FrameWindow() : nullptr;
}

const MenuList* CUtilBatchSaveView::Menu() const {
    const MenuList* list = nullptr;
    // Synchronous query of the frame, which fills list; null when there is no frame or it leaves
    // list unset.
    if (HWND frame = Frame())
        ::SendMessageW(frame, kMsgGetMenuList, 0, reinterpret_cast<LPARAM>(&list));
    return list;
}

void CUtilBatchSaveView::Connect(IMainFrameHost* frame, AppData* record, IMessageBox* messages,
                                 IAppInfo* appInfo, IModelInfoManager* modelInfo) {
    host_ = frame;
    if (record) record_ = record;
    messages_ = messages;
    appInfo_ = appInfo;
    modelInfo_ = modelInfo;
}

// fw::FormView::CreateView runs this once at creation, before the frame has
// connected the panes; the frame runs it again after the connect: the pane
// starts then.
void CUtilBatchSaveView::OnInitialUpdate() {
    if (initialized_ || !created_) return;
    if (!host_) host_ = context_.host;
    HWND frame = Frame();
    ctrl_.Initialize(frame, frame, record_);
    if (options_.clock)
        if (CBatchSaveView* view = ctrl_.View()) view->SetClock(*options_.clock);
    const std::wstring folder = record_ ? std::wstring(FixedText(record_->langFolder)) : L"";
    // Screen texts load only when a language was selected (not -1); captions are applied either
    // way.
    if (lang_.SelectLanguage(folder, record_ ? record_->langId : CLangResMgr::kEnglishUs,
                             CLangResMgr::kEnglishUs) != -1)
        lang_.LoadScreen(kScreen);
    lang_.ApplyCaptions(hwnd());
    ::ShowWindow(Button(), ButtonWanted() ? SW_SHOW : SW_HIDE);
    initialized_ = true;
}

// Hidden in the file modes; otherwise shown when a loaded plug-in supports
// the batch save. The first loaded entry then hears 49.
bool CUtilBatchSaveView::ButtonWanted() {
    const int32_t mode = record_ ? record_->startMode : 0;
    if (mode == kStartFile || mode == kStartOfflineFile) return false;
    const MenuList* menu = Menu();
    const MenuListEntry* first = nullptr;
    bool supported = false;
    // Stops at the first loaded entry that answers 1; unloaded entries are never called. Example:
    // entries loaded no, yes (answers 0), yes (answers 1) give first = the second entry and
    // supported = true.
    for (int32_t i = 0; menu && menu->entries && i < menu->count && !supported; ++i) {
        const MenuListEntry& e = menu->entries[i];
        if (e.loaded != 1) continue;
        if (!first) first = &e;
        supported = e.callFunction && e.callFunction(kFnBatchSupported, 0) == 1;
    }
    // The refresh goes out even when no entry supports the batch save.
    if (first && first->callFunction) first->callFunction(kFnRefresh, 0);
    return supported;
}

void CUtilBatchSaveView::MarkChanged(int32_t mask) {
    mask_ |= mask;
    changed_ = 1;
}

void CUtilBatchSaveView::ClearChanged() {
    mask_ = 0;
    changed_ = 0;
}

void CUtilBatchSaveView::EnableButton(bool enable) {
    ::EnableWindow(Button(), enable && !running_);
}

std::wstring CUtilBatchSaveView::UtilityName() const {
    const wchar_t* name = appInfo_ ? appInfo_->GetUtilityName() : nullptr;
    return name ? name : L"";
}

BatchTexts CUtilBatchSaveView::Texts() const {
    BatchTexts t;
    // Both lambdas capture this, so the texts are usable only while the pane lives.
    t.string = [this](int id) {
        return lang_.TextOr(LangTable::ScreenStrings, id, DefaultText(id));
    };
    t.messageBlock = [this](int first) {
        std::wstring block;
        lang_.GetMessageBlock(first, block);
        // An empty block falls back to the default text of its first id.
        return block.empty() ? DefaultText(first) : block;
    };
    return t;
}

void CUtilBatchSaveView::ShowResult(const BatchRun& run) {
    const BatchResultMessage m = MakeBatchResultMessage(run, Texts(), UtilityName());
    if (m.clearChanged) ClearChanged();
    if (m.closeWithoutAsk) closeWithoutAsking_ = true;
    if (m.show && messages_) messages_->Show(Frame(), m.kind, m.text.c_str(), nullptr);
}

void CUtilBatchSaveView::OnSaveAll() {
    CBatchSaveView* view = ctrl_.View();
    HWND frame = Frame();
    // running_ rejects a second click during a run.
    if (running_ || !view || !frame || !messages_) return;
    const bool net = IsNetworkPort(record_);
    const std::wstring question = BatchConfirmation(Texts(), net, UtilityName());
    if (messages_->Show(frame, kMsgYesNo, question.c_str(), nullptr) != IDYES) return;
    BatchRun run;
    run.netPort = net;
    // An answer of 1 or kPluginNotHandled lets the run go on; any other answer, say 0, becomes
    // run.result and is shown without writing.
    const int32_t consent = static_cast<int32_t>(::SendMessageW(frame, kMsgCurrentConsent, 0, 0));
    if (consent != 1 && consent != kPluginNotHandled) {
        run.result = consent;
        ShowResult(run);
        return;
    }
    run.restartWording = ModelRestartsAfterSettings(modelInfo_);
    {
        // Nothing of the main window takes input while the run lasts: another
        // operation started from it would find the lock held by this thread.
        running_ = true;
        // Input and the long-operation flag are scoped to the write, so the status view skips its
        // own recovery only while it lasts.
        fw::InputOff off(frame);
        if (host_) host_->SetLongOperation(true);
        run.result = view->StartBatchWrite(Menu());
        if (host_) host_->SetLongOperation(false);
        running_ = false;
    }
    run.certificate = view->CertificateResult();
    // Flags clear only on full success, so run.changedMask is 0 then and keeps the marked bits
    // after a failure.
    if (run.result == kBatchDone) ClearChanged();
    run.changedMask = mask_;
    if (run.restartWording) ::PostMessageW(frame, kMsgStatusRefresh, 0, 0);
    ShowResult(run);
    ::SendMessageW(frame, kMsgCurrentRefresh, 0, 0);
}

bool CUtilBatchSaveView::OnCommand(WORD id, WORD code, HWND control) {
    if (id == kButtonId) {
        if (code == BN_CLICKED) OnSaveAll();
        return true;
    }
    return fw::FormView::OnCommand(id, code, control);
}

void CUtilBatchSaveView::OnEraseBackground(HDC dc) {
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    fw::Brush line(::CreateSolidBrush(kLineColour));
    RECT r{0, kLineY, rc.right, kLineY + kLineWidth};
    ::FillRect(dc, &r, line.get());
}

LRESULT CUtilBatchSaveView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        OnEraseBackground(reinterpret_cast<HDC>(wp));
        // The whole client area is painted here, so default erasing is suppressed.
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    default:
        return fw::FormView::WindowProc(msg, wp, lp);
    }
}

std::unique_ptr<IBatchSavePane> MakeBatchSaveView(const PaneContext& context,
                                                  BatchSaveOptions options) {
    return std::make_unique<CUtilBatchSaveView>(context, options);
}

} // namespace kq
