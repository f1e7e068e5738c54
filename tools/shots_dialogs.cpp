// Pictures of the dialogs start-up and the main window show, made by their
// own classes with their own initialisation: the texts, list columns and
// button states are those an operator sees, from the installation's language
// files and AppInfo.ini.
#include <windows.h>

#include "app/about_dlg.h"
#include "app/app_info.h"
#include "base/bounded.h"
#include "comm/connection_manager.h"
#include "fw/gui_util.h"
#include "kq/app_data.h"
#include "lang/localize_manager.h"
#include "model/model_info_manager.h"
#include "res/resource.h"
#include "select/printer_select_dlg.h"
#include "tools/shots.h"

namespace {} // namespace

int kqtools::DialogPictures(const std::wstring& folder) {
    int failures = 0;
    {
        kq::CAboutDlg about;
        if (about.Create(nullptr)) {
            ::ShowWindow(about.hwnd(), SW_SHOW);
            Pump(100);
            if (!SaveWindow(about.hwnd(), folder + L"dlg100_about.bmp")) ++failures;
            about.DestroyWindow();
        } else {
            ++failures;
        }
    }

    // The printer selection as start-up shows it in English, over the ports
    // the communication library lists; Add Port enabled as the application's is.
    const std::wstring dist = DistFolder();
    kq::CAppInfo appInfo(dist);
    CModelInfoManager models;
    models.SetFolder(dist.c_str());
    models.LoadModel(L"KQ-R80");
    CLocalizeManager localize;
    localize.SetFolder(dist + L"LANG");
    kq::CConnectionManager connection;
    auto record = std::make_unique<kq::AppData>();
    record->langId = 0x0409;
    kq::CopyBounded(record->langName, L"0409");
    kq::CopyBounded(record->langFolder, std::wstring_view(dist + L"LANG"));
    kq::PrinterSelectContext ctx;
    ctx.appInfo = &appInfo;
    ctx.modelInfo = &models;
    ctx.connection = &connection;
    ctx.comm = connection.Binding().IsLoaded() ? &connection.Binding() : nullptr;
    ctx.localize = &localize;
    ctx.addPort = [](HWND, const std::wstring&, kq::PortDescriptor&) { return false; };
    kq::CPrinterSelectDlg select;
    select.SetContext(*record, ctx);
    if (!select.Create(nullptr)) return failures + 2;
    ::ShowWindow(select.hwnd(), SW_SHOW);
    Pump(200);
    if (!SaveWindow(select.hwnd(), folder + L"dlg138_printer_select.bmp")) ++failures;

    // Its Select button opens the language dialog; the picture is taken once
    // it is up, then it is cancelled.
    bool saved = false;
    {
        HWND lang = nullptr;
        kqtest::WhenReady shot([&] { return (lang = ShownPopup(select.hwnd())) != nullptr; },
                               [&] {
                                   Pump(100);
                                   saved = SaveWindow(lang, folder + L"dlg153_select_lang.bmp");
                                   ::PostMessageW(lang, WM_COMMAND, IDCANCEL, 0);
                               });
        ::SendMessageW(select.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_SELECT_LANGUAGE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(select.Item(IDC_SELECT_LANGUAGE)));
    }
    if (!saved) ++failures;
    select.DestroyWindow();
    connection.Disconnect();
    return failures;
}
