#pragma once
// The port-connector flag of the printer information view: the command
// emulator's set-up (extools::PortConnectorFlag), which may hand the port
// over and reopen it, taking up to about two minutes.
//
// The view's read procedure already runs on the form-view framework's worker
// behind the communication dialog and calls extools::PortConnectorFlag there
// directly. This is for a caller on the GUI thread: the set-up runs on a
// thread of its own, the window stays painted and answers messages, and it
// takes no input until the set-up has ended.

#include <windows.h>

#include <cstdint>

#include "kq/app_data.h"

namespace kq {

// 1 when the set-up answered 1 and the emulator feature is available, else 0.
// `window` (may be null) takes no input meanwhile.
int32_t RunPortConnectorFlag(HWND window, AppData& record);

} // namespace kq
