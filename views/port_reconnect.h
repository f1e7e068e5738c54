#pragma once
// The port sequence a setting view runs before its printer operation: close
// the port, select the record's port again (KQC_SetPort, read back with
// KQC_GetPort), open it (up to 10 tries, 500 ms apart) and initialise the
// printer. Window-free and blocking: the view runs it away from the GUI
// thread (CBaseFormView::Reconnect).

#include <cstdint>

#include "base/clock.h"
#include "comm/kqc.h"

namespace kq {

inline constexpr int kReconnectOpenTries = 10;
inline constexpr uint32_t kReconnectPauseMs = 500;

// 0 ready; -68 (kOpPortFailed) library missing, port not set or not read
// back, or initialising failed; -60 (kOpOpenFailed) every open failed. The
// pauses between tries go through `clock`.
int32_t ReconnectPort(KQC& comm, PortDescriptor* port, Clock& clock = SystemClock());

} // namespace kq
