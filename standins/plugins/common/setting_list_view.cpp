/*
 * Shows one setting kind's rows in a list view with a value combo box, and runs the read and apply
 * operations for them. Rows come from items_, built once in OnInitialUpdate, together with a
 * snapshot of the controller's values. Refresh rewrites every row, the buttons and the status
 * line. Operations run through RunOperation with DoJob on a worker, which only calls the engine
 * and leaves results in job_ for the GUI thread to pass to the controller. Reading when the screen
 * is shown is driven by shownRead_, a posted message and a one-shot retry timer.
 */
#include "standins/plugins/common/setting_list_view.h"

#include <commctrl.h>

#include "base/text.h"
#include "kq/message_box.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "views/engine_comm_ctrl.h"
#include "views/form_rules.h"

namespace kq::screens {

namespace {

// Screen strings of both setting lists.
enum : int {
    // Ids in the screen-strings table that Text looks up.
    kTextTitle = 0,
    kTextRead = 1,
    kTextNotRead = 2,
    kTextPending = 3,
    kTextSent = 4,
    kTextReadFailed = 5,
    kTextSendFailed = 6,
    kTextNothing = 7,
    kTextSwitchLabel = 8,
};

// Id of the timer that retries the read-when-shown.
constexpr UINT_PTR kRetryTimer = 1;

} // namespace

CSettingListView::CSettingListView(CSettingListCtrl& ctrl)
    : CBaseFormView(IDD_SETTING_LIST), ctrl_(ctrl) {
    // Work is the static entry the operation's worker calls with this view.
    SetThreadProc(&CSettingListView::Work);
}

CSettingListView::~CSettingListView() = default;

const wchar_t* CSettingListView::ScreenName() const {
    return ctrl_.Kind().Screen();
}

std::wstring CSettingListView::Text(int id) const {
    return Texts().TextOr(LangTable::ScreenStrings, id);
}

void CSettingListView::OnInitialUpdate() {
    CBaseFormView::OnInitialUpdate();
    // Captions and list columns are set before the rows are filled.
    Texts().ApplyCaptions(hwnd());
    HWND list = Item(IDC_SET_LIST);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_LABELTIP);
    Texts().ApplyListColumns(hwnd());
    MakeBold(Item(IDC_SET_TITLE), titleFont_);
    // Rows take their names from this view's screen strings and the switch label from
    // kTextSwitchLabel. items_ is not rebuilt after this.
    items_ = ctrl_.Kind().Items([this](int id) { return Text(id); }, Text(kTextSwitchLabel));
    const SettingValues values = ctrl_.Values();
    std::vector<std::vector<std::wstring>> rows;
    for (const SettingItem& item : items_)
        rows.push_back(RowTexts(values, item));
    FillList(list, rows);
    if (!items_.empty()) SelectListRow(list, 0);
    // The template places the controls in a client area of IDD_SETTING_LIST_CX by
    // IDD_SETTING_LIST_CY. The pane may already be another size, so the layout is applied at once
    // to the real client area.
    layout_.Capture(hwnd(), IDD_SETTING_LIST_CX, IDD_SETTING_LIST_CY,
                    {{IDC_SET_TITLE, kAnchorTopWide},
                     {IDC_SET_NOTE, kAnchorTopWide},
                     {IDC_SET_LIST, kAnchorAll},
                     {IDC_SET_VALUE_LABEL, kAnchorBottomLeft},
                     {IDC_SET_VALUE, kAnchorBottomLeft},
                     {IDC_SET_READ, kAnchorBottomRight},
                     {IDC_SET_DEFAULT, kAnchorBottomRight},
                     {IDC_SET_APPLY, kAnchorBottomRight},
                     {IDC_SET_STATUS, kAnchorBottomWide}});
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    layout_.Apply(hwnd(), client.right, client.bottom);
    Refresh();
}

std::vector<std::wstring> CSettingListView::RowTexts(const SettingValues& values,
                                                     const SettingItem& item) const {
    // A row whose entry index is beyond the values shows no value.
    if (item.entry >= values.Size()) return {item.group, item.name, L""};
    const SettingEntry& e = values.At(item.entry);
    const uint32_t shown = ItemValue(item, e.value);
    // A row is marked while its part of the value is still to be written.
    const bool pending = (e.flags & kEntryPending) &&
                         (!(e.flags & kEntryRead) || ItemValue(item, e.printerValue) != shown);
    return {item.group, item.name, (pending ? L"* " : L"") + ItemValueText(item, shown)};
}

void CSettingListView::Refresh() {
    // Refresh can be called by the controller before the window exists.
    if (!hwnd()) return;
    const SettingValues values = ctrl_.Values();
    HWND list = Item(IDC_SET_LIST);
    for (std::size_t r = 0; r < items_.size(); ++r)
        SetListRow(list, static_cast<int>(r), RowTexts(values, items_[r]));
    OnRowSelected();
    const bool online = !ctrl_.Offline();
    ::EnableWindow(Item(IDC_SET_READ), online && !items_.empty());
    ::EnableWindow(Item(IDC_SET_APPLY), online && values.AnyPending());
    ::EnableWindow(Item(IDC_SET_DEFAULT), !items_.empty());
    ShowStatus(values);
}

void CSettingListView::ShowStatus(const SettingValues& values) {
    // A status set by an operation wins until it is cleared. Otherwise the order is nothing to
    // show, pending, read, not read.
    int id = statusOverride_;
    if (!id) {
        bool read = false;
        for (std::size_t i = 0; i < values.Size(); ++i)
            read |= (values.At(i).flags & kEntryRead) != 0;
        id = items_.empty()        ? kTextNothing
             : values.AnyPending() ? kTextPending
             : read                ? kTextRead
                                   : kTextNotRead;
    }
    ::SetWindowTextW(Item(IDC_SET_STATUS), Text(id).c_str());
}

void CSettingListView::OnRowSelected() {
    HWND combo = Item(IDC_SET_VALUE);
    const int row = SelectedListRow(Item(IDC_SET_LIST));
    // No valid selection empties the combo box and disables it.
    if (row < 0 || row >= static_cast<int>(items_.size())) {
        FillCombo(combo, {}, 0);
        ::EnableWindow(combo, FALSE);
        return;
    }
    const SettingItem& item = items_[static_cast<std::size_t>(row)];
    const SettingValues values = ctrl_.Values();
    // A row without an entry starts from value 0.
    const uint32_t value = item.entry < values.Size() ? values.At(item.entry).value : 0;
    FillCombo(combo, item.choices, ItemValue(item, value));
    ::EnableWindow(combo, TRUE);
}

void CSettingListView::OnValueChosen() {
    const int row = SelectedListRow(Item(IDC_SET_LIST));
    uint32_t chosen = 0;
    if (row < 0 || row >= static_cast<int>(items_.size()) ||
        !SelectedComboValue(Item(IDC_SET_VALUE), chosen))
        return;
    const SettingItem& item = items_[static_cast<std::size_t>(row)];
    const SettingValues values = ctrl_.Values();
    if (item.entry >= values.Size()) return;
    statusOverride_ = 0;
    // The chosen value goes into this row's bits only; the entry's other bits stay. SetEntryValue
    // stores the result, and Store refreshes the view.
    ctrl_.SetEntryValue(item.entry, WithItemValue(item, values.At(item.entry).value, chosen));
}

void CSettingListView::ReadWhenShown() {
    // No read without a window or rows, offline, or when values were already read in this run.
    if (!hwnd() || ctrl_.Offline() || items_.empty() || ctrl_.ReadThisRun()) return;
    // The read itself runs later from the message queue, not inside the menu-state call.
    shownRead_.Ask();
    ::PostMessageW(hwnd(), kMsgReadWhenShown, 0, 0);
}

void CSettingListView::StopReadWhenShown() {
    shownRead_.Cancel();
    // Stopping also drops a retry that is already scheduled.
    if (hwnd()) ::KillTimer(hwnd(), kRetryTimer);
}

// Another operation holds the printer: this screen's own, or one whose
// communication wait this message came through (the shell's read of all
// settings at connect). Its lock lets no other operation of this thread in,
// and this one could only end after it.
bool CSettingListView::PrinterBusy() const {
    const AppData* record = Record();
    return running_ || CommLockGuard::HeldByThisThread(record ? record->commLock : nullptr);
}

void CSettingListView::OnReadWhenShown() {
    // A read cancelled by leaving the screen does nothing when its message or timer arrives.
    if (!shownRead_.Asked()) return;
    using Outcome = ShownRead::Outcome;
    // Read meanwhile: the shell's read of all settings reads every screen's.
    Outcome outcome = Outcome::Read;
    if (!ctrl_.ReadThisRun()) {
        // A busy printer gives kOpIncomplete without starting a read, so shownRead_ can ask for a
        // later try.
        const int result = PrinterBusy() ? kOpIncomplete : Read(false);
        // Refused (-25): another thread's operation held the lock past the
        // time-out, or the communication dialog of another one was open.
        outcome = result == 1               ? Outcome::Read
                  : result == kOpIncomplete ? Outcome::Busy
                                            : Outcome::Failed;
    }
    switch (shownRead_.After(outcome, TheClock().NowMs())) {
    case ShownRead::Next::TryLater:
        ::SetTimer(hwnd(), kRetryTimer, ShownRead::kRetryMs, nullptr);
        return;
    case ShownRead::Next::ShowValues:
        statusOverride_ = 0;
        break;
    case ShownRead::Next::ShowFailure:
        statusOverride_ = kTextReadFailed;
        break;
    case ShownRead::Next::Nothing:
        return;
    }
    Refresh();
}

int CSettingListView::Run(Job::Kind kind) {
    // job_ is reset for each run. An apply writes the values pending at its start.
    job_ = Job{};
    job_.kind = kind;
    if (kind == Job::Kind::Apply) job_.writes = ctrl_.Values().Pending();
    // running_ stays set for the whole operation, so Read, RunApply and PrinterBusy refuse a
    // second one while the worker uses job_.
    running_ = true;
    const int result = RunOperation(hwnd());
    running_ = false;
    return result;
}

int CSettingListView::Read(bool discard) {
    if (running_) return kOpIncomplete; // its worker still uses job_
    const int result = Run(Job::Kind::Read);
    // What was read before a failure still counts.
    if (!job_.results.empty()) ctrl_.TakeRead(job_.results, discard);
    return result;
}

int CSettingListView::RunRead(bool discard) {
    const int result = Read(discard);
    // Success clears an earlier failure status.
    statusOverride_ = result == 1 ? 0 : kTextReadFailed;
    Refresh();
    return result;
}

int CSettingListView::RunApply() {
    if (running_) return kOpIncomplete; // its worker still uses job_
    // With nothing pending, the engine is not entered and 1 is returned.
    if (ctrl_.Values().Pending().empty()) return 1;
    const int result = Run(Job::Kind::Apply);
    // Marks only what the worker wrote before any failure. The rest stays pending.
    ctrl_.TakeWritten(job_.results);
    statusOverride_ = result == 1 ? kTextSent : kTextSendFailed;
    Refresh();
    return result;
}

int CSettingListView::Work(void* view) {
    return static_cast<CSettingListView*>(view)->DoJob();
}

// On the worker: only the engine calls; the results wait in job_.
int CSettingListView::DoJob() {
    // Progress from the controller's loops (0 to 100 for a read, up to 90 for writes) goes to the
    // operation's controller.
    ProgressFn progress = [this](int percent) { Controller().ReportProgress(percent); };
    if (job_.kind == Job::Kind::Read) return ctrl_.ReadFromPrinter(job_.results, progress);
    return ctrl_.WriteToPrinter(job_.writes, job_.results, CSettingListCtrl::WriteMode::Apply,
                                progress);
}

bool CSettingListView::OnCommand(WORD id, WORD code, HWND control) {
    switch (id) {
    case IDC_SET_VALUE:
        if (code == CBN_SELCHANGE) OnValueChosen();
        return true;
    case IDC_SET_READ:
        // The Read button discards the operator's unwritten changes in favour of the printer's
        // values.
        if (code == BN_CLICKED && RunRead(true) != 1)
            ShowMessage(kMsgWarning, Text(kTextReadFailed));
        return true;
    case IDC_SET_DEFAULT:
        if (code == BN_CLICKED) {
            statusOverride_ = 0;
            // SetDefaults stores and refreshes only when a value changed.
            ctrl_.SetDefaults();
        }
        return true;
    case IDC_SET_APPLY:
        if (code == BN_CLICKED && RunApply() != 1) ShowMessage(kMsgWarning, Text(kTextSendFailed));
        return true;
    default:
        return CBaseFormView::OnCommand(id, code, control);
    }
}

LRESULT CSettingListView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE: {
        // The base handles the size first. lParam holds the new client width and height for the
        // layout.
        const LRESULT r = CBaseFormView::WindowProc(msg, wp, lp);
        layout_.Apply(hwnd(), LOWORD(lp), HIWORD(lp));
        return r;
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (hdr && hdr->idFrom == IDC_SET_LIST && hdr->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lp);
            // Only a row gaining the selection updates the combo box; a row losing it is ignored.
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED))
                OnRowSelected();
            return 0;
        }
        return CBaseFormView::WindowProc(msg, wp, lp);
    }
    case kMsgReadWhenShown:
        OnReadWhenShown();
        return 0;
    case WM_TIMER:
        if (wp == kRetryTimer) {
            ::KillTimer(hwnd(), kRetryTimer);
            OnReadWhenShown();
            return 0;
        }
        return CBaseFormView::WindowProc(msg, wp, lp);
    default:
        return CBaseFormView::WindowProc(msg, wp, lp);
    }
}

} // namespace kq::screens
