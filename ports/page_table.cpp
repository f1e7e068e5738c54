#include "ports/page_table.h"

#include "ports/local_pages.h"
#include "ports/network_page.h"
#include "ports/port_lists.h"
#include "wlan/restore_record.h"
#include "wlan/simple_ap_dlg.h"

namespace kq::ports {

namespace {

// The network page's simple-AP button opens the wireless-LAN subsystem's setup, with the
// services and the restore record the application handed the add-port dialog.
void RunSimpleAp(HWND owner, const std::wstring& caption, const AddPortServices& s,
                 IAppInfo* info) {
    wlan::SimpleApServices w;
    w.requestApp = s.requestApp;
    w.messageBox = s.messageBox;
    w.restore = static_cast<WlanRestoreRecord*>(s.wlanRestore);
    w.appInfo = info;
    wlan::RunSimpleApDialog(owner, caption, w);
}

} // namespace

std::unique_ptr<CPortSettingsBase> MakePortPage(int pageNumber) {
    switch (pageNumber) {
    case kPageSerial:
        return std::make_unique<CPortSettingsCOM>();
    case kPageParallel:
        return std::make_unique<CPortSettingsParallel>();
    case kPageUsb:
        return std::make_unique<CPortSettingsUSB>();
    case kPageNetwork: {
        auto page = std::make_unique<CPortSettingsNetwork>();
        page->SetSimpleApRunner(RunSimpleAp);
        return page;
    }
    case kPageBluetooth:
        return std::make_unique<CPortSettingsBluetooth>();
    default:
        return nullptr;
    }
}

} // namespace kq::ports
