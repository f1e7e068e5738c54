// KQPrinterInfo.dll: the printer information screen, its controller and the
// module's entry-point answers.
#include "standins/plugins/printerinfo/printer_info_view.h"

#include "base/bounded.h"
#include "base/text.h"
#include "standins/plugins/common/plugin_module.h"
#include "standins/plugins/printerinfo/printer_info_ids.h"

namespace kq::screens {

namespace {

enum : int {
    kTextFirstLabel = 10, // 10 to 16: the labels of the fields, in the template's order
    kTextConnected = 17,  // the command emulator takes the port
    kTextNotConnected = 18,
};

// The fields of the block, in the template's order.
std::wstring FieldText(const PrinterInfoBlock& b, int field) {
    // Indexes 0 to 5 only; the seventh field, the port connector, is written by Refresh from its
    // own texts.
    switch (field) {
    case 0:
        return std::wstring(FixedText(b.productName));
    case 1:
        return std::wstring(FixedText(b.manufacturer));
    case 2:
        return std::wstring(FixedText(b.firmwareVersion));
    case 3:
        return std::wstring(FixedText(b.serialNumber));
    case 4:
        return std::wstring(FixedText(b.language));
    case 5:
        return std::wstring(FixedText(b.modelNameSetting));
    default:
        return {};
    }
}

} // namespace

// ------------------------------------------------------------ controller

CPrinterInfoCtrl::CPrinterInfoCtrl() : CPluginScreen(kPrinterInfoBlockId, kPrinterInfoBlockSize) {
    HeaderTemplate().kind = kPrinterInfoBlockKind;
}

void CPrinterInfoCtrl::OnCreateViews() {
    AddView(std::make_unique<CPrinterInfoView>(*this));
}

void CPrinterInfoCtrl::SetDefaultData(int32_t blockId) {
    // A zeroed block has filled not 1, so the screen shows NotRead (or Offline) with no fields.
    if (blockId != kPrinterInfoBlockId) return;
    PrinterInfoBlock block{};
    FillHeader(&block.header);
    WriteOwnBlock(&block, sizeof block, false);
}

int32_t CPrinterInfoCtrl::CallFunction(int32_t code, intptr_t argument) {
    // Only the batch question is answered here; every other code goes to the base.
    if (code == kFnBatchSupported) return kPluginNotHandled;
    return CPluginScreen::CallFunction(code, argument);
}

PrinterInfoBlock CPrinterInfoCtrl::Block() const {
    PrinterInfoBlock block{};
    // A failed read yields an all-zero block, so Refresh shows no identity.
    if (!ReadOwnBlock(&block, sizeof block)) block = PrinterInfoBlock{};
    return block;
}

bool CPrinterInfoCtrl::QueryState(HWND listener, PrinterInfoState& state) const {
    if (!MainFrame()) return false;
    // The caller's state is overwritten only when the main frame answers 1; otherwise it keeps its
    // own values.
    PrinterInfoState answer{0, 0, kPrinterInfoNoError, 0};
    if (::SendMessageW(MainFrame(), kMsgPrinterInfoQuery, reinterpret_cast<WPARAM>(listener),
                       reinterpret_cast<LPARAM>(&answer)) != 1)
        return false;
    state = answer;
    return true;
}

void CPrinterInfoCtrl::ReadAgain() const {
    // Without a main frame nothing is asked; the reply is not checked.
    if (MainFrame()) ::SendMessageW(MainFrame(), kMsgStatusLoadSettings, 0, 0);
}

void CPrinterInfoCtrl::Refresh() {
    // No view exists before OnCreateViews; the cast holds because that adds only a
    // CPrinterInfoView.
    if (auto* view = static_cast<CPrinterInfoView*>(View())) view->Refresh();
}

// ------------------------------------------------------------------ view

CPrinterInfoView::CPrinterInfoView(CPrinterInfoCtrl& ctrl)
    : CBaseFormView(IDD_PRINTER_INFO), ctrl_(ctrl) {}

std::wstring CPrinterInfoView::Text(int id) const {
    return Texts().TextOr(LangTable::ScreenStrings, id);
}

void CPrinterInfoView::OnInitialUpdate() {
    CBaseFormView::OnInitialUpdate();
    Texts().ApplyCaptions(hwnd());
    // Set after ApplyCaptions so these screen strings replace the labels' template captions.
    for (int i = 0; i < IDC_INFO_FIELDS; ++i)
        ::SetWindowTextW(Item(IDC_INFO_LABEL_FIRST + i), Text(kTextFirstLabel + i).c_str());
    MakeBold(Item(IDC_INFO_TITLE), titleFont_);
    std::vector<std::pair<int, uint8_t>> anchors = {{IDC_INFO_TITLE, kAnchorTopWide},
                                                    {IDC_INFO_NOTE, kAnchorTopWide},
                                                    {IDC_INFO_GROUP, kAnchorTopWide},
                                                    {IDC_INFO_READ, kAnchorTop | kAnchorRight},
                                                    {IDC_INFO_STATUS, kAnchorTopWide}};
    for (int i = 0; i < IDC_INFO_FIELDS; ++i)
        anchors.emplace_back(IDC_INFO_VALUE_FIRST + i, kAnchorTopWide);
    // Positions are taken from the template's size, then applied at once to the current client
    // area, so the first layout does not wait for a WM_SIZE.
    layout_.Capture(hwnd(), IDD_PRINTER_INFO_CX, IDD_PRINTER_INFO_CY, anchors);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    layout_.Apply(hwnd(), client.right, client.bottom);
    Refresh();
}

std::wstring CPrinterInfoView::LineText(InfoLine line, int32_t result) const {
    // Each InfoLine value is its text id; only Unreachable fills %s with the result code, e.g.
    // result -3 shows "-3".
    const std::wstring text = Text(static_cast<int>(line));
    return line == InfoLine::Unreachable ? ReplacePercentS(text, std::to_wstring(result)) : text;
}

void CPrinterInfoView::Refresh() {
    // Calls that arrive before the window exists do nothing.
    if (!hwnd()) return;
    const PrinterInfoBlock block = ctrl_.Block();
    PrinterInfoState state{0, 0, kPrinterInfoNoError, 0};
    InfoFacts facts;
    facts.offline = ctrl_.Offline();
    // Only exactly 1 counts as filled.
    facts.blockFilled = block.filled == 1;
    // Asking names this window to be told after every read.
    facts.stateKnown = ctrl_.QueryState(hwnd(), state);
    facts.reads = state.reads;
    facts.identified = state.result == 1;
    facts.noLibrary = state.result == kPrinterInfoNoLibrary;
    facts.error = state.error;
    facts.running = state.running == 1;
    // Example: online, state known, two reads, result not 1, error 1: NoProduct, fields hidden,
    // Read enabled.
    const InfoShown shown = DescribePrinterInfo(facts);

    for (int i = 0; i < IDC_INFO_FIELDS; ++i) {
        std::wstring value;
        if (shown.fields)
            value = i == IDC_INFO_FIELDS - 1
                        ? Text(block.portConnector == 1 ? kTextConnected : kTextNotConnected)
                        : FieldText(block, i);
        ::SetWindowTextW(Item(IDC_INFO_VALUE_FIRST + i), value.c_str());
    }
    ::SetWindowTextW(Item(IDC_INFO_STATUS), LineText(shown.line, state.result).c_str());
    ::EnableWindow(Item(IDC_INFO_READ), shown.readable);
}

bool CPrinterInfoView::OnCommand(WORD id, WORD code, HWND control) {
    if (id != IDC_INFO_READ) return CBaseFormView::OnCommand(id, code, control);
    if (code == BN_CLICKED) {
        ctrl_.ReadAgain();
        // Refreshed at once so the line and the Read button show the state the main frame reports
        // after the request.
        Refresh();
    }
    // Every notification from the Read button counts as handled, not only clicks.
    return true;
}

LRESULT CPrinterInfoView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMsgPrinterInfoChanged:
        Refresh();
        return 0;
    case WM_SIZE: {
        const LRESULT r = CBaseFormView::WindowProc(msg, wp, lp);
        // Applied after the base handles the size, using the new client width and height from
        // lParam.
        layout_.Apply(hwnd(), LOWORD(lp), HIWORD(lp));
        return r;
    }
    default:
        return CBaseFormView::WindowProc(msg, wp, lp);
    }
}

// -------------------------------------------------------------- the module

std::unique_ptr<CPluginScreen> MakePluginScreen() {
    return std::make_unique<CPrinterInfoCtrl>();
}

PluginInfo PluginBlock() {
    return PluginInfo{kPrinterInfoBlockId, kPrinterInfoBlockKind, kPrinterInfoBlockSize};
}

} // namespace kq::screens
