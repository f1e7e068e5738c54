#include "ports/network_page.h"

#include <commctrl.h>

#include <cstring>

#include "base/bounded.h"
#include "base/text.h"
#include "kq/app_info.h"
#include "kq/net_config_tool.h"
#include "netcfg/dialog_support.h"
#include "netcfg/ip_address_dlg.h"
#include "ports/discovery_reply.h"
#include "ports/port_lists.h"
#include "ports/tool_paths.h"
#include "res/resource.h"

namespace kq {

CPortSettingsNetwork::CPortSettingsNetwork() : CPortSettingsBase(IDD_PORT_NETWORK, 0) {}

CPortSettingsNetwork::~CPortSettingsNetwork() = default;

bool CPortSettingsNetwork::OnInitDialog() {
    CPortSettingsBase::OnInitDialog();
    netcfg::dlg::SetIpControl(Item(IDC_NET_IP), kInitialAddress);
    toolPath_ = ports::FindNetConfigTool();
    if (toolPath_.empty()) ::EnableWindow(Item(IDC_NET_CONFIG_TOOL), FALSE);
    // Windows Sockets starts here, once for the page's life; restarts only renew the sockets.
    discovery_ = std::make_unique<ports::NetDiscovery>();
    RestartDiscovery();
    ApplyButtonVisibility();
    return true;
}

void CPortSettingsNetwork::ApplyButtonVisibility() {
    wchar_t value[260] = {};
    if (IAppInfo* info = AppInfo()) info->GetValue(L"Port_Network", L"SimpleAP", value, 260);
    if (!value[0]) {
        ::ShowWindow(Item(IDC_NET_SIMPLE_AP), SW_HIDE);
        ::ShowWindow(Item(IDC_NET_IP_SETTINGS), SW_HIDE);
        return;
    }
    ::ShowWindow(Item(IDC_NET_CONFIG_TOOL), SW_HIDE);
    if (ports::ParseNumberItem(value) == 2) ::ShowWindow(Item(IDC_NET_SIMPLE_AP), SW_HIDE);
}

LRESULT CPortSettingsNetwork::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMsgDiscovery:
        OnDiscoveryReply();
        return 0;
    case WM_TIMER:
        if (wp == kPauseTimer) {
            OnPauseEnd();
            return 0;
        }
        break;
    case WM_DESTROY:
        // The sockets report to this window: they go with it, and Windows Sockets is cleaned up
        // once.
        discovery_.reset();
        break;
    default:
        break;
    }
    return CPortSettingsBase::WindowProc(msg, wp, lp);
}

bool CPortSettingsNetwork::OnCommand(WORD id, WORD code, HWND control) {
    switch (id) {
    case IDC_NET_LIST:
        if (code == LBN_SELCHANGE) ListSelChange();
        return true;
    case IDC_NET_CONFIG_TOOL:
        if (code == BN_CLICKED) OnPageButton();
        return true;
    case IDC_NET_IP_SETTINGS:
        if (code == BN_CLICKED) OpenIpSettings();
        return true;
    case IDC_NET_SIMPLE_AP:
        if (code == BN_CLICKED) OpenSimpleAp();
        return true;
    default:
        return CPortSettingsBase::OnCommand(id, code, control);
    }
}

void CPortSettingsNetwork::GetPortDescriptor(PortDescriptor* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    CopyBounded(out->interfaceName, L"NET");
    // The control's four fields as dotted text (its window text is not kept by every platform).
    const std::wstring address = AddressText();
    CopyBounded(out->portName, std::wstring_view(address));
}

bool CPortSettingsNetwork::Search() {
    RestartDiscovery();
    return true;
}

bool CPortSettingsNetwork::HasPorts() {
    HWND ip = Item(IDC_NET_IP);
    return ip && !::SendMessageW(ip, IPM_ISBLANK, 0, 0);
}

std::wstring CPortSettingsNetwork::GetTitle() {
    return ScreenString(4, L"Network");
}

void CPortSettingsNetwork::RestartDiscovery() {
    if (!hwnd() || !discovery_) return;
    // The list is emptied before the requests go out, so no reply lands in the old list.
    ::SendMessageW(Item(IDC_NET_LIST), LB_RESETCONTENT, 0, 0);
    rows_.clear();
    discovery_->Restart(hwnd(), kMsgDiscovery);
}

void CPortSettingsNetwork::OnDiscoveryReply() {
    // Every datagram waiting, up to a bound that keeps the window answering: a few hundred
    // printers answer at once, and one message per datagram would let the sockets overflow.
    for (int i = 0; i < kRepliesPerMessage && discovery_; ++i) {
        const auto datagram = discovery_->ReadOne();
        if (!datagram) return;
        if (ports::AcceptDiscoveryReply(datagram->bytes))
            ListReply(ports::DottedAddress(datagram->sender));
    }
}

void CPortSettingsNetwork::ListReply(const std::wstring& sender) {
    HWND list = Item(IDC_NET_LIST);
    if (ports::FindExactRow(rows_, sender) < 0) {
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sender.c_str()));
        rows_.push_back(sender);
    }
    if (AddressText() == sender) {
        // The row of exactly this address (10.77.0.1 never picks 10.77.0.10).
        ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(ports::FindExactRow(rows_, sender)),
                       0);
    } else if (rows_.size() == 1) {
        // The first device found replaces the initial address.
        ::SendMessageW(list, LB_SETCURSEL, 0, 0);
        ListSelChange();
    }
}

void CPortSettingsNetwork::ListSelChange() {
    HWND list = Item(IDC_NET_LIST);
    const LRESULT sel = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    const std::vector<std::wstring> rows = Listed();
    if (static_cast<std::size_t>(sel) < rows.size())
        netcfg::dlg::SetIpControl(Item(IDC_NET_IP),
                                  WideToUtf8(rows[static_cast<std::size_t>(sel)]));
}

void CPortSettingsNetwork::OnPageButton() {
    if (toolPath_.empty()) return;
    // Discovery is not restarted afterwards.
    RunToolWaiting(toolPath_, kNetConfigToolName);
}

void CPortSettingsNetwork::OpenIpSettings() {
    CIpAddressDlg dlg;
    dlg.SetAddress(netcfg::dlg::IpControlText(Item(IDC_NET_IP)));
    dlg.SetRequestApp(Services().requestApp);
    dlg.SetMessageBox(Services().messageBox);
    dlg.SetCaption(netcfg::dlg::ItemText(hwnd(), IDC_NET_IP_SETTINGS));
    dlg.DoModal(hwnd());
    RestartDiscovery();
}

void CPortSettingsNetwork::OpenSimpleAp() {
    if (pausing_) return;
    if (simpleAp_)
        simpleAp_(hwnd(), netcfg::dlg::ItemText(hwnd(), IDC_NET_SIMPLE_AP), Services(), AppInfo());
    // The access point needs a moment before it answers: a timer, the GUI thread keeps running.
    pausing_ = true;
    ::SetTimer(hwnd(), kPauseTimer, kPauseMs, nullptr);
}

void CPortSettingsNetwork::OnPauseEnd() {
    ::KillTimer(hwnd(), kPauseTimer);
    pausing_ = false;
    RestartDiscovery();
}

std::vector<std::wstring> CPortSettingsNetwork::Listed() const {
    std::vector<std::wstring> rows;
    HWND list = Item(IDC_NET_LIST);
    const LRESULT n = list ? ::SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT len = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (len < 0) continue;
        std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
        ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(len));
        rows.push_back(std::move(text));
    }
    return rows;
}

int CPortSettingsNetwork::Selected() const {
    const LRESULT sel = ::SendMessageW(Item(IDC_NET_LIST), LB_GETCURSEL, 0, 0);
    return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

std::wstring CPortSettingsNetwork::AddressText() const {
    return Utf8ToWide(netcfg::dlg::IpControlText(Item(IDC_NET_IP)));
}

} // namespace kq
