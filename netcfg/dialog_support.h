#pragma once
// What the network-settings dialogs share: their language screen and the
// texts of their controls.

#include <windows.h>

#include <string>
#include <string_view>

class CLangResMgr;
namespace kq {
class IRequestApp;
} // namespace kq

namespace kq::netcfg::dlg {

// The screen of both dialogs' texts.
inline constexpr const wchar_t* kScreen = L"ADD_PORT_DLG";

// Prepares `lang` for kScreen through the localize manager (service 10), when there is one.
void PrepareScreen(IRequestApp* app, ::CLangResMgr& lang);
// The text of a dialog's control.
std::wstring ItemText(HWND dialog, int id);

// An IP address control's four fields as "%d.%d.%d.%d" (blank fields read as 0).
std::string IpControlText(HWND control);
// Puts a dotted address into an IP address control; a text that is no address clears it.
void SetIpControl(HWND control, std::string_view dotted);

} // namespace kq::netcfg::dlg
