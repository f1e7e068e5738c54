/*
 * Helpers that ready the dialogs' language screen and move text between Win32 controls, including
 * conversion between an IP control's packed address and dotted text.
 */
#include "netcfg/dialog_support.h"

#include <commctrl.h>

#include "kq/localize_manager.h"
#include "kq/request_app.h"
#include "netcfg/texts.h"

namespace kq::netcfg::dlg {

void PrepareScreen(IRequestApp* app, ::CLangResMgr& lang) {
    void* service = nullptr;
    // When app is null or the lookup leaves the pointer null, the screen is left unprepared.
    if (app) app->GetService(kServiceLocalize, &service);
    if (service) static_cast<ILocalizeManager*>(service)->PrepareScreen(kScreen, lang);
}

std::wstring ItemText(HWND dialog, int id) {
    HWND item = ::GetDlgItem(dialog, id);
    const int n = item ? ::GetWindowTextLengthW(item) : 0;
    if (n <= 0) return {};
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = ::GetWindowTextW(item, text.data(), n + 1);
    // Trimmed to the count actually copied, which drops the terminator slot; a failed read gives
    // an empty string.
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

std::string IpControlText(HWND control) {
    DWORD a = 0;
    if (control) ::SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a));
    return std::to_string(FIRST_IPADDRESS(a)) + '.' + std::to_string(SECOND_IPADDRESS(a)) + '.' +
           std::to_string(THIRD_IPADDRESS(a)) + '.' + std::to_string(FOURTH_IPADDRESS(a));
}

void SetIpControl(HWND control, std::string_view dotted) {
    if (!control) return;
    const auto address = kq::ParseIpv4(dotted); // bytes in memory order
    if (!address) {
        ::SendMessageW(control, IPM_CLEARADDRESS, 0, 0);
        return;
    }
    // MAKEIPADDRESS takes the first field first, which is the first byte in memory order.
    const auto* b = reinterpret_cast<const unsigned char*>(&*address);
    ::SendMessageW(control, IPM_SETADDRESS, 0, MAKEIPADDRESS(b[0], b[1], b[2], b[3]));
}

} // namespace kq::netcfg::dlg
