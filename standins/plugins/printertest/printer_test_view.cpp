/*
 * The printer test screen's window: the option combo boxes and the pattern check box mirror the
 * controller's options and write each change straight back to its block. Each of the three buttons
 * goes through RunAction, which copies the options into the view, has RunOperation run Work (set
 * as the thread procedure in the constructor) on the worker behind the communication dialog, and
 * then writes the outcome into the status line. DoAction, on the worker, reads only that copy and
 * calls the controller's engine method for the chosen action. The controls are anchored to the
 * template's size and re-laid out on every WM_SIZE.
 */
#include "standins/plugins/printertest/printer_test_view.h"

#include "base/text.h"
#include "standins/plugins/printertest/printer_test_ids.h"

namespace kq::screens {

namespace {

// Ids of this screen's own strings in the language file's screen table.
enum : int {
    kTextPageSent = 1,
    kTextCut = 2,
    kTextDrawer = 3,
    kTextUnreachable = 4,
    kTextPrinted = 5,
    kTextOffline = 6,
};

struct OptionControl {
    int control;
    TestOption option;
};
// Combo box to option pairs, used both to show the options and to store a choice; the pattern
// check box is handled apart because it is not a combo box.
constexpr OptionControl kOptionCombos[] = {{IDC_TEST_FEED, kOptFeedLines},
                                           {IDC_TEST_CUTTYPE, kOptCutType},
                                           {IDC_TEST_PIN, kOptDrawerPin},
                                           {IDC_TEST_PULSE, kOptPulseMs}};

} // namespace

CPrinterTestView::CPrinterTestView(CPrinterTestCtrl& ctrl)
    : CBaseFormView(IDD_PRINTER_TEST), ctrl_(ctrl) {
    // RunOperation runs Work on its worker, with this view as the argument.
    SetThreadProc(&CPrinterTestView::Work);
}

std::wstring CPrinterTestView::Text(int id) const {
    return Texts().TextOr(LangTable::ScreenStrings, id);
}

void CPrinterTestView::OnInitialUpdate() {
    CBaseFormView::OnInitialUpdate();
    Texts().ApplyCaptions(hwnd());
    Texts().FillComboBoxes(hwnd());
    // The template's size and the anchors are captured first; Apply then fits the controls to the
    // window's actual client size.
    MakeBold(Item(IDC_TEST_TITLE), titleFont_);
    const uint8_t right = kAnchorTop | kAnchorRight;
    layout_.Capture(hwnd(), IDD_PRINTER_TEST_CX, IDD_PRINTER_TEST_CY,
                    {{IDC_TEST_TITLE, kAnchorTopWide},
                     {IDC_TEST_NOTE, kAnchorTopWide},
                     {IDC_TEST_GROUP_PAGE, kAnchorTopWide},
                     {IDC_TEST_GROUP_PAPER, kAnchorTopWide},
                     {IDC_TEST_GROUP_DRAWER, kAnchorTopWide},
                     {IDC_TEST_PAGE, right},
                     {IDC_TEST_CUT, right},
                     {IDC_TEST_DRAWER, right},
                     {IDC_TEST_STATUS, kAnchorTopWide}});
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    layout_.Apply(hwnd(), client.right, client.bottom);
    // Offline, the three printer buttons are disabled and the status line says why, while the
    // options stay editable.
    const bool online = !ctrl_.Offline();
    for (int id : {IDC_TEST_PAGE, IDC_TEST_CUT, IDC_TEST_DRAWER})
        ::EnableWindow(Item(id), online);
    if (!online) ::SetWindowTextW(Item(IDC_TEST_STATUS), Text(kTextOffline).c_str());
    // Refresh comes last because selecting a value needs the combo boxes already filled from the
    // language files.
    Refresh();
}

void CPrinterTestView::Refresh() {
    if (!hwnd()) return;
    for (const auto& c : kOptionCombos)
        SelectComboValue(Item(c.control), ctrl_.Option(c.option));
    ::CheckDlgButton(hwnd(), IDC_TEST_PATTERN,
                     ctrl_.Option(kOptPattern) ? BST_CHECKED : BST_UNCHECKED);
}

void CPrinterTestView::OnOptionChosen(int control) {
    // Only the pair whose control sent the notification is stored; with no item selected nothing
    // is written.
    for (const auto& c : kOptionCombos) {
        uint32_t value = 0;
        if (c.control == control && SelectedComboValue(Item(control), value))
            ctrl_.SetOption(c.option, value);
    }
}

int CPrinterTestView::RunAction(Action action) {
    // The action and a copy of the options are set before the worker starts, so a choice made
    // while the dialog is up does not change the running action; printed_ is zeroed because the
    // controller writes it only on success.
    action_ = action;
    options_ = ctrl_.Options();
    printed_ = 0;
    const int result = RunOperation(hwnd());
    std::wstring status;
    // Any result but 1 counts as the printer not reached; after a test page whose engine count is
    // 4, the line is the sent text, two spaces, and the printed text with its %s replaced by "4".
    if (result != 1) {
        status = Text(kTextUnreachable);
    } else if (action == Action::TestPage) {
        status = Text(kTextPageSent) + L"  " +
                 ReplacePercentS(Text(kTextPrinted), std::to_wstring(printed_));
    } else {
        status = Text(action == Action::FeedAndCut ? kTextCut : kTextDrawer);
    }
    ::SetWindowTextW(Item(IDC_TEST_STATUS), status.c_str());
    return result;
}

int CPrinterTestView::Work(void* view) {
    return static_cast<CPrinterTestView*>(view)->DoAction();
}

// On the worker: the engine call with the options taken before it started.
int CPrinterTestView::DoAction() {
    auto option = [this](TestOption key) {
        auto i = options_.Find(key);
        return i ? options_.At(*i).value : 0u;
    };
    Controller().ReportProgress(10);
    switch (action_) {
    case Action::TestPage:
        return ctrl_.PrintTestPage(option(kOptPattern) != 0, printed_);
    case Action::FeedAndCut:
        return ctrl_.FeedAndCut(option(kOptFeedLines), option(kOptCutType));
    case Action::OpenDrawer:
        return ctrl_.OpenDrawer(option(kOptDrawerPin), option(kOptPulseMs));
    }
    // An action outside the three returns 0, which RunAction shows as the printer not reached.
    return 0;
}

bool CPrinterTestView::OnCommand(WORD id, WORD code, HWND control) {
    // Handled ids return true even for notifications they do not act on, so the base class never
    // sees those controls.
    switch (id) {
    case IDC_TEST_PAGE:
        if (code == BN_CLICKED) RunAction(Action::TestPage);
        return true;
    case IDC_TEST_CUT:
        if (code == BN_CLICKED) RunAction(Action::FeedAndCut);
        return true;
    case IDC_TEST_DRAWER:
        if (code == BN_CLICKED) RunAction(Action::OpenDrawer);
        return true;
    case IDC_TEST_PATTERN:
        if (code == BN_CLICKED)
            ctrl_.SetOption(kOptPattern,
                            ::IsDlgButtonChecked(hwnd(), IDC_TEST_PATTERN) == BST_CHECKED);
        return true;
    case IDC_TEST_FEED:
    case IDC_TEST_CUTTYPE:
    case IDC_TEST_PIN:
    case IDC_TEST_PULSE:
        if (code == CBN_SELCHANGE) OnOptionChosen(id);
        return true;
    default:
        return CBaseFormView::OnCommand(id, code, control);
    }
}

LRESULT CPrinterTestView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE) {
        // The base class handles the size first; the layout then uses the new client width and
        // height carried in lParam.
        const LRESULT r = CBaseFormView::WindowProc(msg, wp, lp);
        layout_.Apply(hwnd(), LOWORD(lp), HIWORD(lp));
        return r;
    }
    return CBaseFormView::WindowProc(msg, wp, lp);
}

} // namespace kq::screens
