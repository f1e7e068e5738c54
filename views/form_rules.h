#pragma once
// Rules of the printer-operation protocol that need no window: which printer
// states let an operation start, and the time-outs a setting view works with.

#include <cstdint>

#include "kq/app_data.h"
#include "kq/model_info.h"

namespace kq {

// Result codes of the operation protocol (RunOnWorker, RunOperation, Reconnect).
inline constexpr int32_t kOpThreadFailed = -24;  // exit code unreadable, or thread terminated
inline constexpr int32_t kOpIncomplete = -25;    // no frame, dialog, thread or lock
inline constexpr int32_t kOpOpenFailed = -60;    // ten opens of the port failed
inline constexpr int32_t kOpStatusRefused = -64; // the printer's state refuses it
inline constexpr int32_t kOpPortFailed = -68;    // set, read back or initialise failed
inline constexpr int32_t kOpAlreadyInitialized = -3;

// The error types of the status view that let an operation start.
bool IsAcceptedStatus(int32_t errorType) noexcept;

struct CommTimeouts {
    int32_t first;
    int32_t second;
    int32_t third;
};

// 15000 for a network port (interface kind 4) whose interface unit is a
// wireless one ("WX-N" or "Wi-Fi" in its model text), else 1000; then 30 and
// 1000. A view's printer operation waits at most `first` for the
// communication lock.
CommTimeouts OperationTimeouts(const AppData* record) noexcept;
// 15000, 30, 2000.
CommTimeouts OperationTimeouts2() noexcept;

// The model restarts after new settings (its model file has the setting
// "Support/RebootCheck"): the batch write waits for the restart, and the
// status view reads every setting again when the printer is back.
inline constexpr const char* kRebootCheckPath = "Support/RebootCheck";
bool ModelRestartsAfterSettings(IModelInfo* model);

// The selected port is a network port (interface name "NET").
bool IsNetworkPort(const AppData* record) noexcept;

} // namespace kq
