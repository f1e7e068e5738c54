#pragma once
// Waiting until the device information engine has read the printer.

#include "base/clock.h"
#include "kq/engine_managers.h"

namespace kq {

inline constexpr uint32_t kDeviceInfoWaitMs = 120000;
inline constexpr uint32_t kDeviceInfoRetryMs = 1000;

// Unless reload is asked for, an engine that already holds the information is
// used as it is. Otherwise Load is called every second until it gives 1, for
// at most 120 seconds; a printer that does not answer at all ends the wait at
// once. Returns the last result of Load (1 = loaded).
int32_t WaitForDeviceInfo(IDeviceInfoManager& engine, bool reload, Clock& clock = SystemClock());

} // namespace kq
