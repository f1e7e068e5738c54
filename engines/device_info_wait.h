#pragma once
// The one wait until the device information engine has read the printer:
// call Load, and while its answer is one the caller retries, pause and call
// it again until a time limit has passed. Every caller passes its own figures
// in a DeviceInfoWaitRule (docs/port-open-and-wait.md lists them); the pauses
// go through the clock seam, so tests count the tries exactly.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/clock.h"
#include "kq/engine_managers.h"

namespace kq {

// Which answers of Load are worth another try (1 always ends the wait).
enum class DeviceInfoRetry : uint8_t {
    Busy,          // only kDeviceInfoBusy (-6001)
    AnyButNoReply, // all but kDeviceInfoNoAnswer (-6002) and kEngineNotLoaded (-5002)
    Any,           // every answer but 1
};

struct DeviceInfoWaitRule {
    uint32_t pollMs = 1000;    // pause before each further Load
    uint32_t limitMs = 120000; // no further Load once more than this has passed since the start
    DeviceInfoRetry retry = DeviceInfoRetry::AnyButNoReply;
    bool useLoaded = false;          // an engine that already holds the information is not asked
    std::optional<uint8_t> loadMode; // set before every Load
    bool secondLoadAtOnce = false;   // after a first retried answer, Load again without a pause
};

// Progress of one wait, called on the waiting thread.
struct DeviceInfoWaitProgress {
    std::function<void(int32_t result)> firstAnswer;     // the first Load has answered
    std::function<void(uint64_t elapsedMs)> beforePause; // a pause before another Load follows
    // Asked before every further Load and after every pause: true ends the wait
    // with the last answer (its owner is going away).
    std::function<bool()> cancelled;
};

// Returns the last answer of Load (1 = loaded), or 1 for a loaded engine with useLoaded.
int32_t WaitForDeviceInfo(IDeviceInfoManager& engine, const DeviceInfoWaitRule& rule,
                          Clock& clock = SystemClock(),
                          const DeviceInfoWaitProgress& progress = {});

// The printer information's wait: unless a reload is asked for, a loaded engine is used as
// it is; otherwise Load every second for at most 120 seconds, ended at once by a printer that
// does not answer at all or an engine that is not there.
DeviceInfoWaitRule PrinterInfoWaitRule(bool reload);
// The wait with the printer information's figures.
int32_t WaitForDeviceInfo(IDeviceInfoManager& engine, bool reload, Clock& clock = SystemClock());

} // namespace kq
