#pragma once
// The add-port dialog's page table: which page object each page number
// (ports::PageNumber) is. A page number this program has no page for yields
// null, and the dialog offers no button for it.

#include <memory>

#include "ports/port_page.h"

namespace kq::ports {

std::unique_ptr<CPortSettingsBase> MakePortPage(int pageNumber);

} // namespace kq::ports
