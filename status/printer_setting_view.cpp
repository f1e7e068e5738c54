// The printer information view: its start, the read behind the
// communication dialog and what the GUI thread shows afterwards. The read
// procedure and the fill are in printer_setting_read.cpp.
#include "status/printer_setting_view.h"

#include "base/trace.h"
#include "fw/app.h"
#include "kq/engine_exports.h"
#include "kq/message_box.h"
#include "kq/request_app.h"
#include "res/resource.h"
#include "views/form_rules.h"

namespace kq {

namespace {
// Texts of "PRINTER_SETTING_VIEW" shown after a read (their ids are the errors').
constexpr const wchar_t* kErrorTexts[] = {
    L"The connected printer is not a model of this utility.",
    L"Cannot read the product name of the printer.",
    L"Cannot read the settings of the printer.",
};
} // namespace

CPrinterSettingView::CPrinterSettingView(PrinterSettingOptions options)
    : CCommonFormView(IDD_PRINTER_SETTING_VIEW), options_(std::move(options)) {
    // ReadThread casts its parameter to the view, so the worker must be given this view.
    Controller().SetThreadProc(&CPrinterSettingView::ReadThread);
}

CPrinterSettingView::~CPrinterSettingView() {
    // The library is finalised before the engines go back to the manager.
    library_.Close();
    ReleaseEngines();
}

void CPrinterSettingView::OnInitialUpdate() {
    CCommonFormView::OnInitialUpdate();
    engines_ = static_cast<IEngineManager*>(RequestService(kServiceEngines));
    connection_ = static_cast<IConnectionManager*>(RequestService(kServiceConnection));
    AppData* record = Record();
    // Without a record the library is initialised with no communication interface; the state is
    // kept for LibraryState.
    libraryState_ = library_.Open(options_.library, record ? record->comm : nullptr);
    if (libraryState_ != 0) Trace(L"CPrinterSettingView PrtInfMgrDLL.dll not bound");
}

PrinterIdentity CPrinterSettingView::Identity() const {
    std::lock_guard lock(identityLock_);
    return identity_;
}

int CPrinterSettingView::ReadThread(void* parameter) {
    return static_cast<CPrinterSettingView*>(parameter)->ReadProcedure();
}

void CPrinterSettingView::Progress(int percent) {
    Controller().ReportProgress(percent);
}

int32_t CPrinterSettingView::ReadAll(const std::vector<PrinterSettingsReader>& items) {
    items_ = items;
    // Reset so that only a message set by this read is shown.
    error_ = -1;
    HWND frame = MainFrame();
    int32_t result = kOpIncomplete;
    {
        // The view is hidden: the window whose input goes off is the main frame.
        fw::InputOff off(frame);
        // The worker's animation kind is 2; the message below is shown only once input is back on.
        result = Controller().RunOnWorker(this, frame, this, 2);
    }
    // Only indexes 0 to 2 have a built-in text, used when the language table gives none.
    if (error_ >= 0 && error_ < 3) {
        ShowMessage(kMsgWarning,
                    Texts().TextOr(LangTable::ScreenMessages, error_, kErrorTexts[error_]));
    }
    // The items are kept for one read only.
    items_.clear();
    return result;
}

// Each engine is asked for only while not held, so repeated reads take it once; only an answer of
// 0 keeps it.
void CPrinterSettingView::HoldEngines() {
    if (!engines_) return;
    void* engine = nullptr;
    if (!deviceInfo_ && engines_->GetEngine(kEngineDeviceInfo, &engine) == 0)
        deviceInfo_ = static_cast<IDeviceInfoManager*>(engine);
    engine = nullptr;
    if (!customize_ && engines_->GetEngine(kEngineCustomizeValue, &engine) == 0)
        customize_ = engine;
    engine = nullptr;
    if (!realtime_ && engines_->GetEngine(kEngineRealTimeCmd, &engine) == 0) realtime_ = engine;
}

void CPrinterSettingView::ReleaseEngines() {
    if (!engines_) return;
    // Only engines actually held are released, each once, and the pointers are cleared so a second
    // call does nothing.
    if (deviceInfo_) engines_->ReleaseEngine(kEngineDeviceInfo);
    if (customize_) engines_->ReleaseEngine(kEngineCustomizeValue);
    if (realtime_) engines_->ReleaseEngine(kEngineRealTimeCmd);
    deviceInfo_ = nullptr;
    customize_ = nullptr;
    realtime_ = nullptr;
}

// ------------------------------------------------------------ controller

CPrinterSettingViewCtrl::CPrinterSettingViewCtrl(PrinterSettingOptions options) {
    auto view = std::make_unique<CPrinterSettingView>(std::move(options));
    // The pointer is taken before ownership moves to AddView.
    view_ = view.get();
    AddView(std::move(view));
    // The header template names the printer information block, the block the view's own block
    // reads and writes.
    HeaderTemplate() =
        BlockHeaderTemplate{kPrinterInfoBlockId, kPrinterInfoBlockKind, kPrinterInfoBlockSize};
}

int32_t CPrinterSettingViewCtrl::Read() {
    // kOpIncomplete until the controller is initialised and the view has a window.
    if (!Initialized() || !view_ || !view_->hwnd()) return kOpIncomplete;
    return view_->ReadAll(items_);
}

} // namespace kq
