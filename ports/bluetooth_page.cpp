// The Bluetooth page: the devices the communication library reports for the
// kind "BT", and the maker's connector, which pairs a printer, makes a
// virtual serial port for it and names that port in its settings file.
#include <cstring>

#include "base/bounded.h"
#include "ports/local_pages.h"
#include "res/resource.h"

namespace kq {

namespace {
constexpr const wchar_t* kConnectorName = L"BluetoothConnecter"; // spelled so
}

CPortSettingsBluetooth::CPortSettingsBluetooth()
    : CPortSettingsBase(IDD_PORT_BLUETOOTH, IDC_BT_PORT) {}

bool CPortSettingsBluetooth::OnInitDialog() {
    CPortSettingsBase::OnInitDialog();
    connector_ = ports::FindBluetoothConnector();
    ::EnableWindow(Item(IDC_BT_CONNECTER), !connector_.empty());
    return true;
}

bool CPortSettingsBluetooth::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDC_BT_CONNECTER) {
        if (code == BN_CLICKED) OnPageButton();
        return true;
    }
    return CPortSettingsBase::OnCommand(id, code, control);
}

bool CPortSettingsBluetooth::Search() {
    chosen_ = -1;
    EnumeratePorts(L"BT");
    FillPortCombo(L"");
    return HasPorts();
}

void CPortSettingsBluetooth::GetPortDescriptor(PortDescriptor* out) {
    CPortSettingsBase::GetPortDescriptor(out);
    // The library may report a paired printer's port under its serial name; it is used as "BT".
    if (out && chosen_ >= 0 && static_cast<std::size_t>(chosen_) < ports_.size()) {
        std::memset(out->interfaceName, 0, sizeof out->interfaceName);
        CopyBounded(out->interfaceName, L"BT");
    }
}

std::wstring CPortSettingsBluetooth::GetTitle() {
    return ScreenString(5, L"Bluetooth");
}

void CPortSettingsBluetooth::OnPageButton() {
    if (connector_.empty()) return;
    RunToolWaiting(connector_, kConnectorName);
    // The dialog lists the ports anew (and reports an empty list), then OK follows the list.
    if (HWND parent = ::GetParent(hwnd())) ::SendMessageW(parent, ports::kMsgPageSearch, 0, 0);
    const std::wstring made = ports::ReadVirtualComPort(ports::BluetoothConnectorSettingsFile());
    if (made.empty()) return;
    // Compared here, not with CB_FINDSTRINGEXACT: the name must match in letter case too.
    HWND combo = Combo();
    const int n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const LRESULT len = ::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        if (len < 0) continue;
        std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(len));
        if (text == made) {
            ::SendMessageW(combo, CB_SETCURSEL, i, 0);
            OnPortSelChange();
            return;
        }
    }
}

} // namespace kq
