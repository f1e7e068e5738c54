// The add-port dialog's pictures: the real dialog, its texts from the
// installation's language files, one picture per offered page, and the wait
// dialog the serial page shows while its port assignment tool runs.
#include <windows.h>

#include <map>

#include "app/app_info.h"
#include "comm/connection_manager.h"
#include "kq/request_app.h"
#include "lang/localize_manager.h"
#include "ports/add_port_dlg.h"
#include "ports/port_lists.h"
#include "res/resource.h"
#include "fw/gui_util.h"
#include "tests/service_table.h"
#include "tools/shots.h"

namespace {

// The serial page's tool button starts the port assignment tool (when it is
// installed) behind the wait dialog; the picture is taken while the tool
// runs, then the dialog is closed as an operator can.
bool WaitePicture(HWND addPort, HWND page, const std::wstring& folder) {
    HWND button = ::GetDlgItem(page, IDC_PORT_TOOL);
    if (!button || !::IsWindowEnabled(button)) return true; // no tool installed: no dialog
    bool saved = false;
    {
        HWND wait = nullptr;
        kqtest::WhenReady shot([&] { return (wait = kqtools::ShownPopup(addPort)) != nullptr; },
                               [&] {
                                   kqtools::Pump(100);
                                   saved = kqtools::SaveWindow(wait, folder + L"dlg193_waite.bmp");
                                   ::PostMessageW(wait, WM_CLOSE, 0, 0);
                               });
        ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PORT_TOOL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
    }
    return saved;
}

} // namespace

int kqtools::AddPortPictures(const std::wstring& folder) {
    const wchar_t* names[] = {L"serial", L"parallel", L"usb", L"network", L"bluetooth"};
    const std::wstring dist = kqtools::DistFolder();
    kq::CAppInfo appInfo(dist);
    CLocalizeManager localize;
    localize.SetFolder(dist + L"LANG");
    kq::CConnectionManager connection;
    kq::test::ServiceTable services;
    services.services = {
        {kq::kServiceAppInfo, static_cast<kq::IAppInfo*>(&appInfo)},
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
        if (page == 0 && dlg.Page(0) && !WaitePicture(dlg.hwnd(), dlg.Page(0)->hwnd(), folder))
            ++failures;
    }
    dlg.DestroyWindow();
    return failures;
}
