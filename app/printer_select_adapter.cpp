// The real printer selection dialog behind the start-up interface.

#include "app/printer_select.h"

namespace kq {

std::unique_ptr<IPrinterSelectDialog> CreatePrinterSelectDialog(const PrinterSelectContext&) {
    return nullptr;
}

} // namespace kq
