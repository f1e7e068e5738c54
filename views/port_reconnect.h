#pragma once
// The port sequence a setting view runs before its printer operation, as a
// rule of the shell's one port opener (comm/port_opener.h): close the port,
// select the record's port again (KQC_SetPort, read back with KQC_GetPort),
// open it (up to 10 tries, 500 ms apart) and initialise the printer.
// Blocking: the view runs it away from the GUI thread (CBaseFormView::Reconnect).

#include <cstdint>

#include "base/clock.h"
#include "comm/port_opener.h"

namespace kq {

// The reconnect's figures.
PortOpenRule ReconnectRule();

// 0 ready; -68 (kOpPortFailed) library missing, no port, port not set or not
// read back, or initialising failed; -60 (kOpOpenFailed) every open failed.
int32_t ReconnectPort(KQC& comm, PortDescriptor* port, Clock& clock = SystemClock());

} // namespace kq
