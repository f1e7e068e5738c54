// The status strip: creation, the message table, the labels and the battery.
#include "status/util_status_view.h"

#include "base/bounded.h"
#include "base/text.h"
#include "base/trace.h"
#include "comm/kqc.h"
#include "kq/command_line.h"
#include "kq/localize_manager.h"
#include "kq/main_frame.h"
#include "kq/model_info.h"
#include "kq/plugin_data.h"
#include "kq/request_app.h"
#include "res/resource.h"
#include "status/status_rules.h"

namespace kq {

namespace {

// The screen name under which the localize manager prepares this view's texts.
constexpr wchar_t kScreen[] = L"PRT_STATUS";
constexpr COLORREF kStripLine = 0x8B2110; // red 0x10, green 0x21, blue 0x8B
// Text 21 is the status line's first text and 28 fills the printer and port lines; both fall back
// to "Unknown" when neither text table has them.
constexpr int kTextUnknown = 21;
constexpr int kTextPortPrefix = 22;
constexpr int kTextPortUnknown = 28;
constexpr int kTextPrinterPrefix = 100;
constexpr int kCaptionStatus = IDC_STATUS_CAPTION;
constexpr int kCaptionBattery = IDC_STATUS_BATTERY_CAPTION;
// Buffer lengths in characters for the model name, the command-line note and the OPOS "Port"
// value; the note and port buffers get one more for the terminator.
constexpr int kModelNameLen = 256;
constexpr int kNoteLen = 260;
constexpr int kOposPortLen = 260;

// Only the position changes; the size, the z-order and activation stay as they are.
void MoveKeepingSize(HWND control, int x, int y) {
    ::SetWindowPos(control, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The OPOS device whose "Port" has the wanted port number, or empty.
std::wstring OposDeviceName(uint32_t wanted) {
    // Port number 0 means the name held none, so the registry is not searched.
    if (wanted == 0) return {};
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return {};
    RegKey software(raw);
    // raw is cleared before it serves as the output of the next open.
    raw = nullptr;
    if (::RegOpenKeyExW(software.get(), L"OLEforRetail\\ServiceOPOS\\POSPrinter", 0, KEY_READ,
                        &raw) != ERROR_SUCCESS)
        return {};
    RegKey printers(raw);
    // Subkeys are enumerated by index until the registry reports no more. An entry that fails to
    // enumerate or has no string "Port" is skipped, and the first whose port number matches
    // returns its key name.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256] = {};
        DWORD nameLen = 256;
        const LONG rc =
            ::RegEnumKeyExW(printers.get(), i, name, &nameLen, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        // At most 260 characters of "Port", terminated whatever the registry holds.
        wchar_t port[kOposPortLen + 1] = {};
        // The size passed is one character short of the buffer, so the zeroed last character stays
        // a terminator even when the value fills the space.
        DWORD bytes = kOposPortLen * sizeof(wchar_t);
        DWORD type = 0;
        if (::RegGetValueW(printers.get(), name, L"Port", RRF_RT_REG_SZ | RRF_NOEXPAND, &type, port,
                           &bytes) != ERROR_SUCCESS)
            continue;
        if (status::OposPortNumber(FixedText(port)) == wanted) return name;
    }
    return {};
}

} // namespace

// comm_ is the context's communication object only when it is a CKQCEx; otherwise it is null, and
// the methods that check comm_ skip the library.
CUtilStatusView::CUtilStatusView(const PaneContext& ctx, StatusViewOptions options)
    : fw::FormView(IDD_UTIL_STATUS), host_(ctx.host), record_(ctx.record),
      comm_(dynamic_cast<CKQCEx*>(ctx.comm)), options_(std::move(options)),
      info_(std::make_unique<CPrinterSettingViewCtrl>(options_.info)) {
    if (Create(ctx.parent)) {
        ::SetWindowLongPtrW(hwnd(), GWLP_ID, static_cast<LONG_PTR>(ctx.id));
        ::ShowWindow(hwnd(), SW_SHOW);
        // window_ is where the library callbacks post; it is set only after a successful Create.
        window_ = hwnd();
    }
    if (info_->View()) info_->View()->SetBinding(comm_);
}

CUtilStatusView::~CUtilStatusView() {
    // The library must not call into a view that is going: the callbacks are
    // unregistered (the library waits for one that runs) before anything goes.
    window_ = nullptr;
    Unregister();
    info_.reset();
}

std::unique_ptr<IStatusPane> MakeStatusView(const PaneContext& ctx, StatusViewOptions options) {
    return std::make_unique<CUtilStatusView>(ctx, std::move(options));
}

// Private messages carry their results through pointers in wp or lp, and a handler that checks the
// pointer ignores a null one.
LRESULT CUtilStatusView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return OnEraseBackground(reinterpret_cast<HDC>(wp)) ? TRUE : FALSE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
        return OnControlColor(reinterpret_cast<HDC>(wp));
    case kMsgStatusRefresh:
        OnRefreshLabels();
        return 0;
    case kMsgStatusQuery:
        OnStatusQuery(reinterpret_cast<int32_t*>(wp));
        return 0;
    case kMsgStatusLoadSettings:
        // The load's result code becomes the message's return value, so a SendMessage caller gets
        // it directly.
        return LoadPrinterAllSetting();
    case kMsgPrinterInfoQuery:
        return OnPrinterInfoQuery(reinterpret_cast<PrinterInfoState*>(lp));
    case kMsgStatusEvaluationOff:
        evaluationOn_ = false;
        return 0;
    case kMsgNothing:
    case kMsgSecondValue:
        // The second value is already stored by the callback, so its post only needs an answer;
        // kMsgStatusSecondValue reads second_ when asked.
        return 1;
    case kMsgBattery:
        OnBattery(static_cast<uint16_t>(wp));
        return 0;
    case kMsgStatusEvaluationOn:
        evaluationOn_ = true;
        return 0;
    case kMsgEvaluate:
        OnEvaluate(wp);
        return 0;
    case kMsgStatusErrorQuery:
        OnErrorQuery(reinterpret_cast<int32_t*>(wp), reinterpret_cast<uint8_t*>(lp));
        return 0;
    case kMsgStatusSecondValue:
        if (auto* out = reinterpret_cast<int32_t*>(lp)) *out = static_cast<int32_t>(second_.load());
        return 0;
    case WM_DESTROY:
        // Same order as the destructor: callbacks stop posting before they are unregistered, and
        // the base class still handles the destroy.
        window_ = nullptr;
        Unregister();
        return fw::FormView::WindowProc(msg, wp, lp);
    default:
        return fw::FormView::WindowProc(msg, wp, lp);
    }
}

bool CUtilStatusView::OnEraseBackground(HDC dc) {
    // The whole client area gets the window colour, then a line is drawn near the bottom; with a
    // client height of 40 the line fills rows 34 to 36.
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    fw::Brush line(::CreateSolidBrush(kStripLine));
    RECT bottom{0, rc.bottom - 6, rc.right, rc.bottom - 3}; // 3 pixels, 3 above the edge
    ::FillRect(dc, &bottom, line.get());
    // Nonzero tells the dialog the background is erased, so no default fill paints over the line.
    return true;
}

LRESULT CUtilStatusView::OnControlColor(HDC dc) {
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // A system colour brush belongs to the system, so returning it hands the caller nothing to
    // free.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
}

std::wstring CUtilStatusView::Text(int id, const wchar_t* fallback) const {
    std::wstring text;
    // A zero result from GetText takes the screen string. Otherwise the message table is tried,
    // and a null fallback gives an empty text when it also lacks the id.
    if (lang_.GetText(LangTable::ScreenStrings, id, text) == 0) return text;
    return lang_.TextOr(LangTable::ScreenMessages, id, fallback ? fallback : L"");
}

std::wstring CUtilStatusView::ModelName() const {
    // Without the model info service the buffer stays zeroed and the name is empty.
    auto* model = Service<IModelInfoManager>(kServiceModelInfo2);
    wchar_t name[kModelNameLen] = {};
    if (model) model->GetValueByCodeW(model_code::kModelName, name, kModelNameLen, nullptr, 0);
    return std::wstring(FixedText(name));
}

int32_t CUtilStatusView::StartMode() const {
    // The record's start mode wins; the command line is asked only when there is no record, and 0
    // is the answer when neither exists.
    if (record_) return record_->startMode;
    auto* cmd = Service<ICommandLineInfo>(kServiceCommandLine);
    return cmd ? cmd->GetStartMode() : 0;
}

void CUtilStatusView::OnInitialUpdate() {
    HWND frame = host_ ? host_->FrameWindow() : nullptr;
    auto* localize = Service<ILocalizeManager>(kServiceLocalize);
    // Without the screen's texts nothing can be labelled, so the view asks the frame to close and
    // stops before touching any control.
    textsLoaded_ = localize && localize->PrepareScreen(kScreen, lang_);
    if (!textsLoaded_) {
        Trace(L"CUtilStatusView no language texts");
        if (frame) ::PostMessageW(frame, WM_CLOSE, 0, 0);
        return;
    }
    lang_.ApplyCaptions(hwnd());
    ::SetWindowTextW(Item(IDC_STATUS_TEXT), Text(kTextUnknown, L"Unknown").c_str());
    MoveKeepingSize(Item(IDC_STATUS_PRINTER), 12, 6);
    MoveKeepingSize(Item(IDC_STATUS_PORT), 12, 30);
    OnRefreshLabels();
    // Start mode 7 keeps only the printer line visible and never runs the first evaluation.
    if (StartMode() == 7) {
        HideStatusArea();
        return;
    }
    // Nothing is known of the printer until the panes are connected.
    Evaluate(kEvaluateLost, true);
}

void CUtilStatusView::HideStatusArea() {
    for (int id : {IDC_STATUS_PORT, IDC_STATUS_CAPTION, IDC_STATUS_TEXT, IDC_STATUS_ICON,
                   IDC_STATUS_BATTERY, IDC_STATUS_BATTERY_CAPTION})
        ::ShowWindow(Item(id), SW_HIDE);
}

void CUtilStatusView::SetRecord(AppData* record) {
    // The record must be in place before TakeSettingItems, which may initialise the printer
    // information view with it.
    record_ = record;
    TakeSettingItems();
}

void CUtilStatusView::SetErrorTypes(int32_t current, int32_t shown) {
    // The current type is what the queries report; the shown type can differ, and only it picks
    // the text.
    currentType_ = current;
    // The text shown is that of the type said to be shown.
    SetStatusText(shown);
}

void CUtilStatusView::SetStatusText(int32_t type) {
    shownType_ = type;
    const status::ErrorTypeInfo* info = status::FindErrorType(type);
    // shownType_ is updated even for a type the table lacks, whose text is left as it was.
    if (!info) return;
    std::wstring text = Text(info->textId, nullptr);
    // Only the cutter row sets modelNameInText, so only its text gets the model name in its first
    // "%s".
    if (info->modelNameInText) text = ReplacePercentS(text, ModelName(), 1);
    ::SetWindowTextW(Item(IDC_STATUS_TEXT), text.c_str());
}

void CUtilStatusView::OnRefreshLabels() {
    // Zeroed first, so without plugin data both names are empty and the line falls back to the
    // note, the model name or the unknown text.
    PrinterInfoBlock block{};
    if (record_ && record_->pluginData)
        record_->pluginData->ReadBlock(kPrinterInfoBlockId, &block, sizeof block);
    const std::wstring unknown = Text(kTextPortUnknown, L"Unknown");
    const int32_t mode = StartMode();

    status::PrinterLineInput printer;
    printer.printerName = FixedText(block.productName);
    printer.displayName = FixedText(block.modelNameSetting);
    printer.startMode = mode;
    wchar_t note[kNoteLen + 1] = {};
    std::wstring model;
    // The note and model name are fetched only when PrinterText would use them: no product name
    // and start mode 7.
    if (printer.printerName.empty() && mode == 7) {
        if (auto* cmd = Service<ICommandLineInfo>(kServiceCommandLine)) {
            uint32_t length = kNoteLen;
            // A failed read leaves the note empty, so the model name is shown instead.
            if (!cmd->GetValue(kCmdNoteText, note, &length)) note[0] = L'\0';
        }
        model = ModelName();
    }
    printer.noteText = FixedText(note);
    printer.modelName = model;
    printer.unknown = unknown;
    const std::wstring printerLine =
        Text(kTextPrinterPrefix, L"Printer Name:") + L" " + status::PrinterText(printer);
    ::SetWindowTextW(Item(IDC_STATUS_PRINTER), printerLine.c_str());

    status::PortLineInput port;
    std::wstring opos;
    if (record_) {
        port.ifKind = record_->selected.ifKind;
        port.portName = FixedText(record_->selected.port.portName);
        port.devicePath = FixedText(record_->selected.port.devicePath);
        // The OPOS lookup uses the same test as PortText's parenthesised suffix, so the registry
        // is searched only when the name can appear.
        if (port.devicePath.find(L'/') != std::wstring_view::npos)
            opos = OposDeviceName(status::OposPortNumber(port.portName));
    }
    port.startMode = mode;
    port.unknown = unknown;
    port.oposName = opos;
    const std::wstring portLine = Text(kTextPortPrefix, L"Port:") + L" " + status::PortText(port);
    ::SetWindowTextW(Item(IDC_STATUS_PORT), portLine.c_str());
}

void CUtilStatusView::OnStatusQuery(int32_t* out) const {
    if (out) *out = currentType_;
}

void CUtilStatusView::OnErrorQuery(int32_t* type, uint8_t* ready) const {
    if (type) *type = currentType_;
    // Ready is 1 only when the current type is not offline and the latest status word lacks the
    // offline bit.
    if (ready) *ready = status::TakesCommands(currentType_, current_.load()) ? 1 : 0;
}

void CUtilStatusView::OnBattery(uint16_t value) {
    // Nothing happens while evaluation is off. A repeat of the value already shown is skipped, but
    // the first value is always drawn.
    if (!evaluationOn_ || (batteryShown_ && value == battery_)) return;
    battery_ = value;
    batteryShown_ = true;
    // Without a record, scale 1 is assumed, the record's value from construction on.
    const int32_t level = record_ ? record_->reservedByte : 1;
    batteryBitmap_ = status::BatteryBitmap(value, level);
    HWND picture = Item(IDC_STATUS_BATTERY);
    fw::Bitmap next = fw::LoadPicture(static_cast<UINT>(batteryBitmap_));
    ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(next.get()));
    batteryPicture_ = std::move(next); // the control does not own it; the old one goes now
    ::ShowWindow(Item(IDC_STATUS_BATTERY_CAPTION), SW_SHOW);
    ::ShowWindow(picture, SW_SHOW);
    // The picture's rectangle is mapped from screen to this window's coordinates, so only that
    // area is repainted.
    RECT area{};
    ::GetWindowRect(picture, &area);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&area), 2);
    ::InvalidateRect(hwnd(), &area, TRUE); // the picture's area in the window colour first
}

} // namespace kq
