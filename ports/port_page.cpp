/*
 * Implements the behaviour every add-port page shares. EnumeratePorts fills ports_ from the
 * communication library, FillPortCombo mirrors ports_ into the combo in the same order and selects
 * item 0, and OnPortSelChange turns the combo selection into chosen_, the index GetPortDescriptor
 * copies out. Enter and Escape inside a page are posted to the parent dialog rather than handled
 * by the page. Enumeration needs the library set by SetComm, and OnInitDialog applies captions
 * only when a language manager was set, so both are set before CreatePage.
 */
#include "ports/port_page.h"

#include <cstring>

#include "base/bounded.h"
#include "base/text.h"
#include "comm/device_ports.h"
#include "comm/kqc.h"
#include "comm/waite_dlg.h"
#include "lang/lang_res_mgr.h"

namespace kq {

CPortSettingsBase::CPortSettingsBase(UINT templateId, int comboId)
    : fw::Dialog(templateId), comboId_(comboId) {}

CPortSettingsBase::~CPortSettingsBase() = default;

void CPortSettingsBase::GetPortDescriptor(PortDescriptor* out) {
    if (!out) return;
    // Zeroed first, so a caller gets an all-zero descriptor whenever no listed port is chosen.
    std::memset(out, 0, sizeof *out);
    // chosen_ is checked against the current list because EnumeratePorts can empty or shrink
    // ports_ without resetting it.
    if (chosen_ < 0 || static_cast<std::size_t>(chosen_) >= ports_.size()) return;
    *out = ports_[static_cast<std::size_t>(chosen_)];
}

void CPortSettingsBase::Show(bool show) {
    if (hwnd()) ::ShowWindow(hwnd(), show ? SW_SHOW : SW_HIDE);
}

bool CPortSettingsBase::Search() {
    chosen_ = -1;
    // The base does not enumerate again here; it only rebuilds the combo from ports_ with no
    // prefix, which also recomputes chosen_.
    FillPortCombo(L"");
    return HasPorts();
}

bool CPortSettingsBase::CreatePage(HWND parent, int x, int y) {
    if (!Create(parent)) return false;
    ::SetWindowPos(hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

std::wstring CPortSettingsBase::GetTitle() {
    return {};
}

int CPortSettingsBase::OnPortSelChange() {
    HWND combo = Combo();
    // With no combo or an empty one the result is 0 and chosen_ is left as it was.
    if (!combo || ::SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return 0;
    const int sel = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // The combo and the list are filled together; an index the list lacks chooses nothing.
    chosen_ = sel >= 0 && static_cast<std::size_t>(sel) < ports_.size() ? sel : -1;
    // CB_GETCURSEL answers -1 when nothing is selected; that value is returned as is while chosen_
    // becomes -1.
    return sel;
}

void CPortSettingsBase::FillPortCombo(const std::wstring& prefix) {
    HWND combo = Combo();
    if (!combo) return;
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const PortDescriptor& port : ports_) {
        const std::wstring text = prefix + std::wstring(FixedText(port.portName));
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Selecting item 0 by message raises no CBN_SELCHANGE, so the chosen port is updated by
    // calling OnPortSelChange directly.
    OnPortSelChange();
}

KQResult CPortSettingsBase::EnumeratePorts(const wchar_t* kind) {
    // Emptied even when the library is missing, so a failed enumeration leaves no earlier ports
    // behind.
    ports_.clear();
    if (!comm_ || !comm_->IsLoaded() || !kind) return kKqcNotLoaded;
    std::vector<PortDescriptor> found;
    const KQResult r = EnumerateDevicePorts(
        [this, kind](PortDescriptor** ports, uint32_t capacity, uint32_t* count) {
            return comm_->KQC_EnumDevPort(kind, ports, capacity, count);
        },
        ports::kPageFirstCapacity, found);
    // The answer is gathered in a local vector and replaces ports_ only on success, so a failed
    // call keeps nothing it returned.
    if (r == kKqcOk) ports_ = std::move(found);
    return r;
}

bool CPortSettingsBase::OnInitDialog() {
    if (comboId_) combo_.SubclassDlgItem(comboId_, hwnd());
    if (lang_) {
        lang_->ApplyCaptions(hwnd());
        lang_->FillComboBoxes(hwnd());
    }
    return true;
}

bool CPortSettingsBase::PreTranslateMessage(MSG* msg) {
    // Enter in the port combo (list closed) is the page's default-button action.
    HWND combo = Combo();
    // IsChild covers the edit control inside a drop-down combo; while the drop-down list is open,
    // Enter is left to the combo to close it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && combo &&
        (msg->hwnd == combo || ::IsChild(combo, msg->hwnd)) &&
        !::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
        OnOK();
        return true;
    }
    return false;
}

void CPortSettingsBase::OnOK() {
    // Posted rather than sent, so the page's key handling returns before the dialog acts on its
    // OK.
    if (HWND parent = ::GetParent(hwnd())) ::PostMessageW(parent, ports::kMsgPageDefault, 0, 0);
}

void CPortSettingsBase::OnCancel() {
    if (HWND parent = ::GetParent(hwnd()))
        ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

bool CPortSettingsBase::OnCommand(WORD id, WORD code, HWND control) {
    if (comboId_ && id == comboId_) {
        if (code == CBN_SELCHANGE) OnPortSelChange();
        // Every notification of the port combo is consumed here; only a selection change has an
        // effect.
        return true;
    }
    return fw::Dialog::OnCommand(id, code, control);
}

std::wstring CPortSettingsBase::ScreenString(int id, std::wstring_view fallback) const {
    return lang_ ? lang_->TextOr(LangTable::ScreenStrings, id, fallback) : std::wstring(fallback);
}

void CPortSettingsBase::RunToolWaiting(const std::wstring& tool, const wchar_t* toolName) {
    CWaiteDlg wait;
    wait.SetTool(tool);
    // Without a language manager the fallback "%s" makes both texts just the tool's name, so a
    // toolName of "Tool" gives the title "Tool".
    wait.SetTitle(ReplacePercentS(ScreenString(100, L"%s"), toolName));
    wait.SetMessage(ReplacePercentS(ScreenString(101, L"%s"), toolName));
    wait.DoModal(hwnd());
}

} // namespace kq
