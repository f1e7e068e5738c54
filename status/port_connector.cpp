/*
 * Keeps the window's input off while the set-up runs with messages pumped, and returns the flag it
 * set.
 */
#include "status/port_connector.h"

#include "extools/external_tools.h"
#include "fw/app.h"

namespace kq {

int32_t RunPortConnectorFlag(HWND window, AppData& record) {
    int32_t flag = 0;
    fw::InputOff off(window);
    fw::RunWhilePumping([&] { flag = extools::PortConnectorFlag(record); });
    return flag;
}

} // namespace kq
