/*
 * Retries the device information engine's Load: Retried judges each answer by the rule's retry
 * kind, and WaitForDeviceInfo calls Load again after each pause through the clock until an answer
 * is not retried, the limit has passed or the caller cancels.
 */
#include "engines/device_info_wait.h"

namespace kq {

namespace {

// An answer of 1 is never retried, and neither is an enum value outside the three kinds.
bool Retried(DeviceInfoRetry retry, int32_t result) {
    if (result == 1) return false;
    switch (retry) {
    case DeviceInfoRetry::Busy:
        return result == kDeviceInfoBusy;
    case DeviceInfoRetry::AnyButNoReply:
        return result != kDeviceInfoNoAnswer && result != kEngineNotLoaded;
    case DeviceInfoRetry::Any:
        return true;
    }
    return false;
}

} // namespace

int32_t WaitForDeviceInfo(IDeviceInfoManager& engine, const DeviceInfoWaitRule& rule, Clock& clock,
                          const DeviceInfoWaitProgress& progress) {
    if (rule.useLoaded && engine.IsLoad()) return 1;
    auto load = [&] {
        if (rule.loadMode) engine.SetLoadMode(*rule.loadMode);
        return engine.Load();
    };
    auto cancelled = [&progress] { return progress.cancelled && progress.cancelled(); };
    const uint64_t start = clock.NowMs();
    int32_t r = load();
    if (progress.firstAnswer) progress.firstAnswer(r);
    if (rule.secondLoadAtOnce && Retried(rule.retry, r) && !cancelled()) r = load();
    // With PrinterInfoWaitRule and a clock that moves only during pauses, Loads come at 0, 1000,
    // ..., 121000 ms. At 120000 the elapsed time is not yet over the limit, so one more pause and
    // Load follow.
    while (Retried(rule.retry, r) && !cancelled()) {
        const uint64_t elapsed = clock.NowMs() - start;
        if (elapsed > rule.limitMs) break;
        if (progress.beforePause) progress.beforePause(elapsed);
        clock.SleepMs(rule.pollMs);
        if (cancelled()) break;
        r = load();
    }
    return r;
}

DeviceInfoWaitRule PrinterInfoWaitRule(bool reload) {
    DeviceInfoWaitRule rule;
    rule.pollMs = 1000;
    rule.limitMs = 120000;
    rule.retry = DeviceInfoRetry::AnyButNoReply;
    rule.useLoaded = !reload;
    return rule;
}

int32_t WaitForDeviceInfo(IDeviceInfoManager& engine, bool reload, Clock& clock) {
    return WaitForDeviceInfo(engine, PrinterInfoWaitRule(reload), clock);
}

} // namespace kq
