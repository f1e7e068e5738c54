#include "ports/page_table.h"

#include "ports/local_pages.h"
#include "ports/network_page.h"
#include "ports/port_lists.h"

namespace kq::ports {

std::unique_ptr<CPortSettingsBase> MakePortPage(int pageNumber) {
    switch (pageNumber) {
    case kPageSerial:
        return std::make_unique<CPortSettingsCOM>();
    case kPageParallel:
        return std::make_unique<CPortSettingsParallel>();
    case kPageUsb:
        return std::make_unique<CPortSettingsUSB>();
    case kPageNetwork:
        return std::make_unique<CPortSettingsNetwork>();
    case kPageBluetooth:
        return std::make_unique<CPortSettingsBluetooth>();
    default:
        return nullptr;
    }
}

} // namespace kq::ports
