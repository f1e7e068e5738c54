// The add-port dialog's pictures: the real dialog, its texts from the
// installation's language files, one picture per offered page.
#include <windows.h>

#include <map>

#include "app/app_info.h"
#include "comm/connection_manager.h"
#include "kq/request_app.h"
#include "lang/localize_manager.h"
#include "ports/add_port_dlg.h"
#include "ports/port_lists.h"
#include "tools/shots.h"

namespace {

class Services : public kq::IRequestApp {
public:
    std::map<uint32_t, void*> table;
    int32_t GetService(uint32_t type, void** out) override {
        auto it = table.find(type);
        if (it != table.end() && out) *out = it->second;
        return 0;
    }
    int32_t Reserved(intptr_t, intptr_t) override { return 0; }
};

std::wstring DistFolder() {
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe, n);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"..\\dist\\";
}

} // namespace

int kqtools::AddPortPictures(const std::wstring& folder) {
    const wchar_t* names[] = {L"serial", L"parallel", L"usb", L"network", L"bluetooth"};
    kq::CAppInfo appInfo(DistFolder());
    CLocalizeManager localize;
    localize.SetFolder(DistFolder() + L"LANG");
    kq::CConnectionManager connection;
    Services services;
    services.table = {{kq::kServiceAppInfo, static_cast<kq::IAppInfo*>(&appInfo)},
                      {kq::kServiceLocalize, static_cast<ILocalizeManager*>(&localize)},
                      {kq::kServiceConnection, static_cast<kq::IConnectionManager*>(&connection)}};
    kq::CAddPortDlg dlg;
    dlg.SetCaption(L"Add Port");
    dlg.SetServices({&services, nullptr, nullptr});
    if (!dlg.Create(nullptr)) return 1;
    ::ShowWindow(dlg.hwnd(), SW_SHOW);
    int failures = 0;
    for (int page = 0; page < kq::ports::kPageCount; ++page) {
        if (!dlg.ShowPage(page)) continue; // not offered, or not built into this program
        kqtools::Pump(100);
        if (!kqtools::SaveWindow(dlg.hwnd(), folder + L"dlg190_add_port_" + names[page] + L".bmp"))
            ++failures;
    }
    dlg.DestroyWindow();
    return failures;
}
