#include "engines/device_info_wait.h"

namespace kq {

int32_t WaitForDeviceInfo(IDeviceInfoManager& engine, bool reload, Clock& clock) {
    if (!reload && engine.IsLoad()) return 1;
    const uint64_t start = clock.NowMs();
    int32_t rc = engine.Load();
    while (rc != 1 && rc != kDeviceInfoNoAnswer && rc != kEngineNotLoaded) {
        if (clock.NowMs() - start >= kDeviceInfoWaitMs) break;
        clock.SleepMs(kDeviceInfoRetryMs);
        rc = engine.Load();
    }
    return rc;
}

} // namespace kq
