#include "views/port_reconnect.h"

#include "views/form_rules.h"

namespace kq {

int32_t ReconnectPort(KQC& comm, PortDescriptor* port, Clock& clock) {
    if (!comm.IsLoaded() || !port) return kOpPortFailed;
    comm.KQC_Close();
    if (comm.KQC_SetPort(port) != kKqcOk) return kOpPortFailed;
    if (comm.KQC_GetPort(port) != kKqcOk) return kOpPortFailed;
    bool open = false;
    for (int attempt = 0; attempt < kReconnectOpenTries && !open; ++attempt) {
        if (attempt > 0) clock.SleepMs(kReconnectPauseMs);
        open = comm.KQC_Open(1) == kKqcOk;
    }
    if (!open) return kOpOpenFailed;
    return comm.KQC_Initialize() == kKqcOk ? 0 : kOpPortFailed;
}

} // namespace kq
