#include "ports/page_table.h"

#include "ports/local_pages.h"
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
    case kPageBluetooth:
        return std::make_unique<CPortSettingsBluetooth>();
    case kPageNetwork: // CPortSettingsNetwork (template 7014) comes with network discovery
    default:
        return nullptr;
    }
}

} // namespace kq::ports
