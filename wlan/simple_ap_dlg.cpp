/*
 * Runs the simple-AP setup dialog. It scans for wireless networks and lists them; on OK it joins
 * the chosen one and checks until the computer is on it, asking for a passphrase when the checks
 * run out. A single timer, kStepTimer, carries every step, and phase_ routes its ticks: scans poll
 * scan_, Checking drives checks_, and Idle stops the timer. While busy_, BeginBusy and EndBusy
 * keep the inputs disabled and the wait cursor shown. Time comes from the services' clock when one
 * is given, else from SystemClock(). A successful join sets the restore record's switched flag.
 */
#include "wlan/simple_ap_dlg.h"

#include <commctrl.h>

#include <algorithm>

#include "base/text.h"
#include "fw/app.h"
#include "kq/app_info.h"
#include "kq/localize_manager.h"
#include "kq/message_box.h"
#include "kq/model_info_manager.h"
#include "kq/request_app.h"
#include "netcfg/input_password_dlg.h"
#include "res/resource.h"

namespace kq::wlan {

namespace {

constexpr const wchar_t* kScreen = L"ADD_PORT_DLG";
constexpr const char* kIndentedPath = "Support/FW12";
constexpr int kMsgJoinFailed = 4;
constexpr int kMsgScanFailed = 5;
constexpr int kMsgConfirm1 = 6, kMsgConfirm2 = 7, kMsgConfirm3 = 8;
constexpr int kSsidColumnWidth = 246;
// The inputs that are disabled while the setup works.
constexpr int kInputs[] = {IDC_AP_LIST, IDC_AP_SEARCH, IDC_AP_PRINTERS_ONLY, IDOK, IDCANCEL};

// Gives null when there is no app or the app leaves the pointer unset.
template <typename T> T* Service(IRequestApp* app, uint32_t type) {
    void* p = nullptr;
    if (app) app->GetService(type, &p);
    return static_cast<T*>(p);
}

// A model value that reads as true: present and neither empty, "0" nor "false".
bool ModelSays(IRequestApp* app, const char* path) {
    auto* model = Service<IModelInfoManager>(app, kServiceModelInfo2);
    char value[64] = {};
    if (!model || !model->GetValueByPath(path, value, sizeof value, nullptr, 0)) return false;
    const std::string_view v(value);
    // Any other non-empty value, such as "1" or "yes", reads as true.
    return !v.empty() && v != "0" && v != "false";
}

} // namespace

// Returns the DoModal result: IDOK after a join or after a declined passphrase prompt, and
// IDCANCEL when the user cancels or the first scan fails.
INT_PTR RunSimpleApDialog(HWND owner, const std::wstring& caption,
                          const SimpleApServices& services) {
    CSimpleAp dlg(services, caption);
    return dlg.DoModal(owner);
}

CSimpleAp::CSimpleAp(const SimpleApServices& services, std::wstring caption)
    : fw::Dialog(IDD_SIMPLE_AP), services_(services), caption_(std::move(caption)) {}

CSimpleAp::~CSimpleAp() {
    // A dialog destroyed while busy still ends its wait cursor, keeping begin and end calls
    // paired.
    if (busy_) fw::EndWaitCursor();
}

Clock& CSimpleAp::TheClock() const {
    return services_.clock ? *services_.clock : SystemClock();
}

// --- initialisation -----------------------------------------------------------

bool CSimpleAp::OnInitDialog() {
    ::EnableWindow(Item(IDOK), FALSE);
    PrepareTexts();
    PrepareList();
    ::CheckDlgButton(hwnd(), IDC_AP_PRINTERS_ONLY, BST_CHECKED);
    // The first scan starts at once; if it fails, OnScanStep closes the dialog.
    StartScan(Phase::FirstScan);
    return true;
}

void CSimpleAp::PrepareTexts() {
    if (auto* localize = Service<ILocalizeManager>(services_.requestApp, kServiceLocalize))
        localize->PrepareScreen(kScreen, lang_);
    lang_.ApplyCaptions(hwnd());
    // A caption given by the caller overrides the localized title.
    if (!caption_.empty()) SetText(caption_.c_str());

    HWND heading = Item(IDC_AP_HEADING);
    LOGFONTW lf{};
    auto font = reinterpret_cast<HFONT>(::SendMessageW(heading, WM_GETFONT, 0, 0));
    // Falls back to the default GUI font when the heading has none; headingFont_ keeps the bold
    // font alive while the control uses it.
    if (::GetObjectW(font ? font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        lf.lfUnderline = TRUE;
        headingFont_.reset(::CreateFontIndirectW(&lf));
        ::SendMessageW(heading, WM_SETFONT, reinterpret_cast<WPARAM>(headingFont_.get()), TRUE);
    }

    // The twelve hidden lines are read from consecutive control IDs starting at IDC_AP_LINE1.
    std::wstring lines[12];
    for (int i = 0; i < 12; ++i)
        lines[i] = GetText(Item(IDC_AP_LINE1 + i));
    // The dialog has no lead-in control: the lead-in is empty.
    instructions_ =
        AssembleInstructions(lines, L"", ModelSays(services_.requestApp, kIndentedPath));
    ::SetDlgItemTextW(hwnd(), IDC_AP_INSTRUCTIONS, instructions_.c_str());
}

void CSimpleAp::PrepareList() {
    HWND list = Item(IDC_AP_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    wchar_t ssid[] = L"SSID";
    wchar_t empty[] = L"";
    // Only the SSID column is visible. The zero-width columns 1 to 3 hold the connected mark, the
    // profile and the interface, which OnOK reads back through ColumnText.
    for (int i = 0; i < 4; ++i) {
        column.pszText = i == 0 ? ssid : empty;
        column.cx = i == 0 ? kSsidColumnWidth : 0;
        ListView_InsertColumn(list, i, &column);
    }
    // The four signal pictures are added in resource order, so image index 0 to 3 is a row's
    // level; magenta is the transparent colour.
    images_.reset(::ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 4, 0));
    for (int id = IDB_SIGNAL_0; id <= IDB_SIGNAL_3; ++id) {
        fw::Bitmap picture(static_cast<HBITMAP>(::LoadImageW(
            ResourceModule(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        ::ImageList_AddMasked(images_.get(), picture.get(), RGB(0xFF, 0x00, 0xFF));
    }
    // The list view does not own the list (no LVS_SHAREIMAGELISTS needed: it is ours).
    ListView_SetImageList(list, images_.get(), LVSIL_SMALL);
}

// --- messages -----------------------------------------------------------------

LRESULT CSimpleAp::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        if (wp == kStepTimer) {
            OnStepTimer();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        if (header && header->idFrom == IDC_AP_LIST && header->code == LVN_ITEMCHANGED) {
            OnSelectionChanged();
            return 0;
        }
        break;
    }
    // Stops the timer and cancels the scan so that no step runs after the window is gone.
    case WM_DESTROY:
        ::KillTimer(hwnd(), kStepTimer);
        scan_.Cancel();
        break;
    default:
        break;
    }
    return fw::Dialog::WindowProc(msg, wp, lp);
}

bool CSimpleAp::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDC_AP_SEARCH && code == BN_CLICKED) {
        // A search click while busy is swallowed.
        if (!busy_) StartScan(Phase::Search);
        return true;
    }
    return fw::Dialog::OnCommand(id, code, control);
}

void CSimpleAp::OnCancel() {
    if (busy_) return; // no leaving while a scan or a connection is under way
    fw::Dialog::OnCancel();
}

void CSimpleAp::OnSelectionChanged() {
    if (busy_) return;
    // OK follows the selection, but only when idle; EndBusy does the same check afterwards.
    const bool selected = ListView_GetNextItem(Item(IDC_AP_LIST), -1, LVNI_SELECTED) >= 0;
    ::EnableWindow(Item(IDOK), selected);
}

// --- scanning -----------------------------------------------------------------

void CSimpleAp::StartScan(Phase phase) {
    ListView_DeleteAllItems(Item(IDC_AP_LIST));
    ::EnableWindow(Item(IDOK), FALSE);
    phase_ = phase;
    BeginBusy();
    const bool printersOnly = ::IsDlgButtonChecked(hwnd(), IDC_AP_PRINTERS_ONLY) == BST_CHECKED;
    // The timer ticks at the scan's poll interval converted by the clock, and at least every 1 ms.
    scan_.Start(printersOnly, TheClock().NowMs()); // a failed start is finished at once
    ::SetTimer(hwnd(), kStepTimer, std::max<UINT>(1, TheClock().RealMs(NetworkScan::kPollMs)),
               nullptr);
}

void CSimpleAp::OnStepTimer() {
    const uint64_t now = TheClock().NowMs();
    if (phase_ == Phase::FirstScan || phase_ == Phase::Search)
        OnScanStep(now);
    else if (phase_ == Phase::Checking)
        OnCheckStep(now);
    else
        ::KillTimer(hwnd(), kStepTimer);
}

void CSimpleAp::OnScanStep(uint64_t now) {
    // Nothing happens until the scan reports that it has finished.
    if (!scan_.Poll(now)) return;
    ::KillTimer(hwnd(), kStepTimer);
    const bool first = phase_ == Phase::FirstScan;
    phase_ = Phase::Idle;
    // Rows are listed before any failure message, so a failed Search still shows what it found.
    FillList(scan_.Rows());
    EndBusy();
    if (scan_.Result() == kScanFailed) {
        ShowMessage(kMsgScanFailed, kMsgWarning);
        // Only a failure of the first scan closes the dialog; a failed Search leaves it open.
        if (first) EndDialog(IDCANCEL);
    }
}

void CSimpleAp::FillList(const std::vector<NetworkRow>& rows) {
    HWND list = Item(IDC_AP_LIST);
    for (const NetworkRow& row : rows) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<wchar_t*>(row.ssid.c_str());
        item.iImage = row.level;
        const int at = ListView_InsertItem(list, &item);
        // A row that cannot be inserted gets no column texts.
        if (at < 0) continue;
        ListView_SetItemText(list, at, 1,
                             const_cast<wchar_t*>(row.connected ? kConnectedText : L""));
        ListView_SetItemText(list, at, 2, const_cast<wchar_t*>(row.profile.c_str()));
        ListView_SetItemText(list, at, 3, const_cast<wchar_t*>(row.iface.c_str()));
    }
}

// --- joining ------------------------------------------------------------------

void CSimpleAp::OnOK() {
    if (busy_) return;
    const int selected = ListView_GetNextItem(Item(IDC_AP_LIST), -1, LVNI_SELECTED);
    if (selected < 0 || !Confirm()) return;
    // The chosen network's SSID, profile and interface are copied before the join, because later
    // scans clear the list.
    ssid_ = ColumnText(selected, 0);
    profile_ = ColumnText(selected, 2);
    iface_ = ColumnText(selected, 3);
    // The first attempt uses no passphrase.
    RequestConnection(nullptr);
}

bool CSimpleAp::Confirm() {
    const wchar_t* product = services_.appInfo ? services_.appInfo->GetUtilityName() : nullptr;
    // The three messages are joined by newlines, and the middle one has %s replaced by the utility
    // name, which is empty when there is no app info.
    const std::wstring text = Message(kMsgConfirm1) + L"\n" +
                              ReplacePercentS(Message(kMsgConfirm2), product ? product : L"") +
                              L"\n" + Message(kMsgConfirm3);
    // Without a message box, nothing is confirmed and no join starts.
    return services_.messageBox &&
           services_.messageBox->Show(hwnd(), kMsgYesNo, text.c_str(), nullptr) == IDYES;
}

void CSimpleAp::RequestConnection(const std::wstring* passphrase) {
    BeginBusy();
    // The result of ConnectNetwork is not checked; success is judged only by the checks that
    // follow.
    ConnectNetwork(ssid_, profile_, iface_, passphrase);
    phase_ = Phase::Checking;
    // The timer ticks at the poll rate, and checks_.Due lets through one check per 500 ms, the
    // first one interval after this point.
    checks_.Start(TheClock().NowMs());
    ::SetTimer(hwnd(), kStepTimer, std::max<UINT>(1, TheClock().RealMs(NetworkScan::kPollMs)),
               nullptr);
}

void CSimpleAp::OnCheckStep(uint64_t now) {
    if (!checks_.Due(now)) return;
    ConnectedNetwork connected;
    // Joined means the connected network has the chosen SSID, not merely that some network is
    // connected.
    const bool joined = FindConnectedNetwork(connected) && connected.ssid == ssid_;
    switch (checks_.Record(joined, now)) {
    case JoinChecks::Outcome::Again:
        return;
    case JoinChecks::Outcome::Joined:
        ::KillTimer(hwnd(), kStepTimer);
        phase_ = Phase::Idle;
        if (services_.restore) services_.restore->switched = true;
        EndBusy();
        EndDialog(IDOK);
        return;
    case JoinChecks::Outcome::Exhausted:
        ::KillTimer(hwnd(), kStepTimer);
        phase_ = Phase::Idle;
        EndBusy();
        // After 11 failed checks, about 5.5 s, the user is asked for a passphrase; each new series
        // that runs out asks again.
        AskPassphrase();
        return;
    }
}

void CSimpleAp::AskPassphrase() {
    ++prompts_;
    std::wstring typed = passphrase_;
    // A prompt from the services replaces the default dialog. The last passphrase is offered
    // again.
    const bool ok = services_.prompt ? services_.prompt(hwnd(), typed)
                                     : PromptPassphrase(hwnd(), services_.requestApp, typed);
    if (!ok) {
        ShowMessage(kMsgJoinFailed, kMsgWarning);
        // Declining the prompt warns and still closes with IDOK.
        EndDialog(IDOK);
        return;
    }
    passphrase_ = typed;
    // The typed passphrase goes into a new profile, also for a network that
    // has a stored one: reconnecting by the stored profile would ask again forever.
    RequestConnection(&passphrase_);
}

// --- busy state, texts --------------------------------------------------------

void CSimpleAp::BeginBusy() {
    // Calling it again does nothing, so the wait cursor is begun only once per busy stretch.
    if (busy_) return;
    busy_ = true;
    for (int id : kInputs)
        ::EnableWindow(Item(id), FALSE);
    fw::BeginWaitCursor();
}

void CSimpleAp::EndBusy() {
    if (!busy_) return;
    busy_ = false;
    fw::EndWaitCursor();
    for (int id : kInputs)
        if (id != IDOK) ::EnableWindow(Item(id), TRUE);
    const bool selected = ListView_GetNextItem(Item(IDC_AP_LIST), -1, LVNI_SELECTED) >= 0;
    ::EnableWindow(Item(IDOK), selected);
}

void CSimpleAp::ShowMessage(int id, uint32_t kind) {
    if (services_.messageBox)
        services_.messageBox->Show(hwnd(), kind, Message(id).c_str(), nullptr);
}

std::wstring CSimpleAp::Message(int id) const {
    return lang_.TextOr(LangTable::ScreenMessages, id);
}

std::wstring CSimpleAp::ColumnText(int item, int column) const {
    wchar_t text[264] = {};
    // Texts longer than 263 characters are cut by the list view.
    ListView_GetItemText(Item(IDC_AP_LIST), item, column, text, 264);
    return text;
}

// One password prompt for the whole utility: the network settings' dialog in its
// access-point mode.
bool PromptPassphrase(HWND owner, IRequestApp* app, std::wstring& passphrase) {
    CInputPasswordDlg dlg;
    dlg.SetRequestApp(app);
    // Mode 0 is the dialog's access-point mode; the password is copied back only on OK.
    dlg.SetMode(0);
    dlg.SetPassword(passphrase);
    if (dlg.DoModal(owner) != IDOK) return false;
    passphrase = dlg.Password();
    return true;
}

} // namespace kq::wlan
