#include "netcfg/ip_address_dlg.h"

#include <commctrl.h>

#include "base/bounded.h"
#include "base/text.h"
#include "fw/app.h"
#include "fw/task.h"
#include "kq/message_box.h"
#include "netcfg/change_retry.h"
#include "netcfg/operations.h"
#include "netcfg/packet.h"
#include "netcfg/input_password_dlg.h"
#include "netcfg/dialog_support.h"
#include "res/resource.h"

namespace kq {

namespace {

constexpr int kMsgReadFailed = 4;
constexpr int kMsgConfirmNote = 8;
constexpr int kMsgConfirm = 9;
constexpr int kMsgDone = 10;
constexpr int kMsgFailed = 11;

struct Fallback {
    int id;
    const wchar_t* text;
};
constexpr Fallback kFallbacks[] = {
    {kMsgReadFailed, L"Cannot communicate with the network interface of the printer."},
    {kMsgConfirmNote, L"Do you want to continue?"},
    {kMsgConfirm, L"The network settings of the printer will be changed."},
    {kMsgDone, L"The network settings of the printer have been changed."},
    {kMsgFailed, L"The network settings of the printer could not be changed."},
};

// The controls the change must not take input from while it runs.
constexpr int kInputs[] = {IDC_IP_DHCP,     IDC_IP_ADDRESS, IDC_IP_MASK, IDC_IP_GATEWAY,
                           IDC_IP_LOCATION, IDC_IP_ADMIN,   IDOK,        IDCANCEL};
// Address fields and their labels, off while the automatic address is chosen.
constexpr int kAddressFields[] = {IDC_IP_ADDRESS,       IDC_IP_MASK,       IDC_IP_GATEWAY,
                                  IDC_IP_ADDRESS_LABEL, IDC_IP_MASK_LABEL, IDC_IP_GATEWAY_LABEL};

// The library's reply wait and number of sends for the first reads; the normal values come
// back however the reads end.
class ReadLimits {
public:
    ReadLimits() {
        netcfg::ops::ZTSSetMaxTimeout(CIpAddressDlg::kReadTimeout);
        netcfg::ops::ZTSSetMaxRetry(CIpAddressDlg::kReadRetry);
    }
    ~ReadLimits() {
        netcfg::ops::ZTSSetMaxTimeout(CIpAddressDlg::kNormalTimeout);
        netcfg::ops::ZTSSetMaxRetry(CIpAddressDlg::kNormalRetry);
    }
    ReadLimits(const ReadLimits&) = delete;
    ReadLimits& operator=(const ReadLimits&) = delete;
};

void SetProgress(void* bar, int position) {
    // Sent: the bar lives on the GUI thread, which keeps serving sent messages.
    ::SendMessageW(static_cast<HWND>(bar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

std::string SystemText(const std::wstring& text) {
    return WideToCodePage(text, CP_ACP, netcfg::kSettingsTextMax);
}

} // namespace

CIpAddressDlg::CIpAddressDlg() : fw::Dialog(IDD_IP_ADDRESS) {}

CIpAddressDlg::~CIpAddressDlg() {
    // Never joinable here (the dialog does not end while its worker runs); a safety net.
    if (worker_.joinable()) worker_.join();
}

std::wstring CIpAddressDlg::Message(int id) const {
    std::wstring_view fallback;
    for (const Fallback& f : kFallbacks)
        if (f.id == id) fallback = f.text;
    return lang_.TextOr(LangTable::ScreenMessages, id, fallback);
}

void CIpAddressDlg::ShowMessage(const std::wstring& text, uint32_t kind) {
    if (messages_) messages_->Show(hwnd(), kind, text.c_str(), nullptr);
}

bool CIpAddressDlg::OnInitDialog() {
    if (!caption_.empty()) SetText(caption_.c_str());
    netcfg::dlg::PrepareScreen(app_, lang_);
    lang_.ApplyCaptions(hwnd());
    netcfg::dlg::SetIpControl(Item(IDC_IP_ADDRESS), address_);
    progress_ = Item(IDC_IP_PROGRESS);

    if (!ReadPresent()) {
        ShowMessage(Message(kMsgReadFailed), kMsgWarning);
        EndDialog(IDCANCEL);
        return true;
    }
    FillFields();
    ::SendMessageW(progress_, PBM_SETRANGE32, 0, 1000);
    ::SendMessageW(progress_, PBM_SETPOS, 0, 0);
    return true;
}

bool CIpAddressDlg::ReadPresent() {
    // The owner is not disabled until the dialog is shown: no input to it while the reads run.
    fw::InputOff ownerOff(::GetWindow(hwnd(), GW_OWNER));
    fw::WaitCursor wait;
    bool ok = false;
    fw::RunWhilePumping([this, &ok] {
        ReadLimits limits;
        netcfg::TraceSink sink;
        if (netcfg::ReadByAddress(address_, present_, sink) == netcfg::kProcDone) {
            ok = true;
            return;
        }
        char mac[13] = {};
        if (netcfg::FindMacOfAddress(address_, mac, sink) == 1 &&
            netcfg::ReadByMac(mac, present_, sink) == netcfg::kProcDone) {
            macText_ = mac;
            byMac_ = true;
            ok = true;
        }
    });
    return ok;
}

void CIpAddressDlg::FillFields() {
    netcfg::dlg::SetIpControl(Item(IDC_IP_MASK), FixedText(present_.mask));
    netcfg::dlg::SetIpControl(Item(IDC_IP_GATEWAY), FixedText(present_.gateway));
    const auto wide = [](std::string_view text) { return CodePageToWide(text, CP_ACP); };
    ::SetDlgItemTextW(hwnd(), IDC_IP_LOCATION, wide(FixedText(present_.location)).c_str());
    ::SetDlgItemTextW(hwnd(), IDC_IP_ADMIN, wide(FixedText(present_.admin)).c_str());
    ::SetDlgItemTextW(hwnd(), IDC_IP_SERIAL, wide(FixedText(present_.serial)).c_str());
    // Unchecked whatever the interface's method.
    ::CheckDlgButton(hwnd(), IDC_IP_DHCP, BST_UNCHECKED);
}

bool CIpAddressDlg::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDC_IP_DHCP) {
        if (code == BN_CLICKED) OnDhcpClicked();
        return true;
    }
    return fw::Dialog::OnCommand(id, code, control);
}

void CIpAddressDlg::OnDhcpClicked() {
    const bool automatic = ::IsDlgButtonChecked(hwnd(), IDC_IP_DHCP) == BST_CHECKED;
    for (int id : kAddressFields)
        ::EnableWindow(Item(id), !automatic);
}

netcfg::SettingsText CIpAddressDlg::Wanted() const {
    netcfg::SettingsText r;
    const bool automatic = ::IsDlgButtonChecked(hwnd(), IDC_IP_DHCP) == BST_CHECKED;
    r.method = automatic ? netcfg::kMethodAuto : netcfg::kMethodFixed;
    // The fields are read even when disabled: the values typed before are still sent.
    CopyBounded(r.address, std::string_view(netcfg::dlg::IpControlText(Item(IDC_IP_ADDRESS))));
    CopyBounded(r.mask, std::string_view(netcfg::dlg::IpControlText(Item(IDC_IP_MASK))));
    CopyBounded(r.gateway, std::string_view(netcfg::dlg::IpControlText(Item(IDC_IP_GATEWAY))));
    CopyBounded(r.location,
                std::string_view(SystemText(netcfg::dlg::ItemText(hwnd(), IDC_IP_LOCATION))));
    CopyBounded(r.admin, std::string_view(SystemText(netcfg::dlg::ItemText(hwnd(), IDC_IP_ADMIN))));
    CopyBounded(r.serial, FixedText(present_.serial));
    return r;
}

void CIpAddressDlg::OnOK() {
    if (working_) return;
    const std::wstring question = Message(kMsgConfirm) + L"\n" + Message(kMsgConfirmNote);
    if (!messages_ || messages_->Show(hwnd(), kMsgYesNo, question.c_str(), nullptr) != IDYES)
        return;
    ::EnableMenuItem(::GetSystemMenu(hwnd(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    for (int id : kInputs)
        ::EnableWindow(Item(id), FALSE);
    working_ = true;
    fw::BeginWaitCursor();
    worker_ = std::thread([this, record = Wanted()]() mutable { RunChange(std::move(record)); });
}

void CIpAddressDlg::OnCancel() {
    // The worker is changing the interface: no way out until it has ended.
    if (working_) return;
    fw::Dialog::OnCancel();
}

void CIpAddressDlg::RunChange(netcfg::SettingsText record) {
    netcfg::TraceSink sink(&SetProgress, progress_);
    const auto change = [this, &sink](const netcfg::SettingsText& r) {
        return byMac_ ? netcfg::ChangeByMac(macText_, r, sink)
                      : netcfg::ChangeByAddress(address_, r, sink);
    };
    const int result =
        netcfg::ChangeWithPasswords(record, change, [this](int mode) { return AskPassword(mode); });
    fw::PostTask(hwnd(), [this, result] { OnChangeDone(result); });
}

std::optional<std::string> CIpAddressDlg::AskPassword(int mode) {
    // On the worker: the GUI thread shows the prompt; a dialog gone answers Cancel.
    std::optional<std::string> answer;
    ::SendMessageW(hwnd(), kMsgAskPassword, static_cast<WPARAM>(mode),
                   reinterpret_cast<LPARAM>(&answer));
    return answer;
}

LRESULT CIpAddressDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kMsgAskPassword) {
        auto* answer = reinterpret_cast<std::optional<std::string>*>(lp);
        CInputPasswordDlg prompt;
        prompt.SetRequestApp(app_);
        prompt.SetMode(static_cast<int>(wp));
        prompt.SetPassword(lastPassword_);
        // DoModal lets go of the held wait cursor while the operator types.
        if (prompt.DoModal(hwnd()) == IDOK) {
            lastPassword_ = prompt.Password();
            if (answer) *answer = SystemText(lastPassword_);
        }
        return 0;
    }
    return fw::Dialog::WindowProc(msg, wp, lp);
}

void CIpAddressDlg::OnChangeDone(int result) {
    // The worker's last act was posting this: joining returns at once.
    if (worker_.joinable()) worker_.join();
    working_ = false;
    fw::EndWaitCursor();
    changeResult_ = result;
    ShowMessage(Message(result == netcfg::kProcDone ? kMsgDone : kMsgFailed),
                result == netcfg::kProcDone ? kMsgInformation : kMsgWarning);
    EndDialog(IDOK);
}

} // namespace kq
