/*
 * Drives the batch write over every loaded plug-in by step codes, polling the two engines between
 * steps and, for models that restart, waiting out the restart. Run holds the context for one pass.
 * Go sends step 38 to the certificate entry, reconnects, broadcasts 32 and 33, then runs
 * WaitAccepted, ApplyChain and, when asked for, WaitRestart. Step 48 carries the result when 33 or
 * the acceptance wait fails and at the normal end. Every wait goes through Poll with the context's
 * clock, and progress goes to the context's callback.
 */
#include "views/batch_write.h"

#include <cstring>
#include <cwctype>

#include "kq/engine_ops.h"
#include "kq/plugin_exports.h"

namespace kq {

namespace {

// Case is ignored, but both strings must end together, so a prefix never matches; e.g. "abc"
// against "ABCD" reaches '\0' against 'D' and gives false.
bool SameModule(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towlower(*a) != std::towlower(*b)) return false;
    return *a == *b;
}

int32_t Accepted(IDeviceInfoManager* e) {
    return e ? e->GetCommand(devinfo_op::kAccepted, 0, 0, 0, 0, 0) : kEngineNotLoaded;
}
int32_t Apply(IDeviceInfoManager* e) {
    return e ? e->GetCommand(devinfo_op::kApply, 1, 0, 0, 0, 0) : kEngineNotLoaded;
}
void Cancel(IDeviceInfoManager* e) {
    if (e) e->GetCommand(devinfo_op::kCancel, 0, 0, 0, 0, 0);
}
// "FormatInfo/Type" reads "Past" until engine 1 has seen the printer restart.
bool RestartPending(IDeviceInfoManager* e) {
    char type[16] = {};
    // One byte is kept back from the engine so the zero-filled buffer stays terminated for strcmp.
    return e && e->GetValue("FormatInfo/Type", type, sizeof type - 1) == kEngineSuccess &&
           std::strcmp(type, kFormatTypePast) == 0;
}
int32_t Ready(ICustomizeValueManager* e) {
    return e ? e->GetCommand(customize_op::kReady, 0, 0, 0, 0) : kEngineNotLoaded;
}
void Release(ICustomizeValueManager* e) {
    if (e) e->GetCommand(customize_op::kRelease, 0, 0, 0, 0);
}

class Run {
public:
    explicit Run(const BatchWriteContext& c) : c_(c), clock_(*c.clock) {}

    BatchWriteOutcome Go();

private:
    void Progress(int percent) const {
        if (c_.progress) c_.progress(percent);
    }
    int32_t Broadcast(int32_t code, intptr_t argument) const {
        return BroadcastStep(c_.menu, code, argument);
    }
    int32_t Reconnect() const { return c_.port ? c_.port->Reconnect() : kBatchNoObject; }
    int32_t WaitAccepted();
    int32_t ApplyChain();
    int32_t WaitRestart();
    void WaitReady();

    const BatchWriteContext& c_;
    Clock& clock_;
};

// Engine 1 has the settings, or the wait failed with its last answer.
int32_t Run::WaitAccepted() {
    // Busy answers are asked again each second until the time limit; progress climbs one point per
    // elapsed second, e.g. 10 + 5 after 5000 ms.
    return Poll(
        clock_, {BatchWaits::kAcceptPollMs, BatchWaits::kAcceptLimitMs, 0},
        [&] { return Accepted(c_.deviceInfo); },
        [](int32_t a) { return a == kDeviceInfoBusy; },
        [&](uint64_t elapsed, int) { Progress(10 + static_cast<int>(elapsed / 1000)); });
}

// Engine 3 ready, then 36, engine 1's apply, 37 and 34: the first answer other than 1.
int32_t Run::ApplyChain() {
    // At most kReadyTries asks, a second apart, stopping at the first 1.
    const int32_t ready = Poll(
        clock_, {BatchWaits::kReadyPollMs, 0, BatchWaits::kReadyTries},
        [&] { return Ready(c_.customize); }, [](int32_t a) { return a != 1; });
    if (ready != 1) {
        Cancel(c_.deviceInfo); // setting mode entered at step 33 is left again
        return kBatchNotAccepted;
    }
    Progress(30);
    int32_t r = Broadcast(kFnBatchStep36, 1);
    // A failure at 36 still leaves the setting mode through Cancel; failures from the apply onward
    // return without it.
    if (r != 1) {
        Cancel(c_.deviceInfo);
        return r;
    }
    r = Apply(c_.deviceInfo);
    if (r != 1) return r;
    r = Broadcast(kFnBatchStep37, 1);
    if (r != 1) return r;
    Progress(40);
    r = Broadcast(kFnBatchStep34, 1);
    if (r != 1) return r;
    Progress(50);
    return 1;
}

// Engine 3 reports the printer ready; a lost link is reconnected. Its outcome
// changes nothing: the poll of engine 1 after step 51 decides.
void Run::WaitReady() {
    Poll(
        clock_, {BatchWaits::kBackPollMs, BatchWaits::kBackLimitMs, 0},
        [&] { return Ready(c_.customize); },
        [&](int32_t a) {
            // The reconnect's own result is not checked; the next ask shows whether the link came
            // back.
            if (a == kDeviceInfoLinkLost) Reconnect();
            return a != 1;
        });
}

// The printer restarts with the new settings: wait for it, then step 51 and
// engine 1 reading the printer's new state.
int32_t Run::WaitRestart() {
    for (int s = 0; s < BatchWaits::kRestartSeconds; ++s) {
        // Progress runs 50 to 59 here and again in the closed-port wait below.
        Progress(50 + s);
        clock_.SleepMs(1000);
    }
    if (c_.port) c_.port->Close();
    for (int s = 0; s < BatchWaits::kClosedSteps; ++s) {
        Progress(50 + s);
        clock_.SleepMs(BatchWaits::kClosedStepMs);
    }
    // Select is retried every 500 ms for up to 3 s; progress is 60 plus 2.5 per answer rounded
    // down, e.g. 3 answers give 60 + 7.
    const int32_t selected = Poll(
        clock_, {BatchWaits::kSelectPollMs, BatchWaits::kSelectLimitMs, 0},
        [&] { return c_.port && c_.port->Select() ? 1 : 0; }, [](int32_t a) { return a != 1; },
        [&](uint64_t, int answers) { Progress(60 + answers * 5 / 2); });
    // When the port is never selected, the reconnect and ready wait are skipped, but step 51 is
    // still sent.
    if (selected == 1) {
        Reconnect();
        WaitReady();
    }
    int32_t r = Broadcast(kFnBatchStep51, 1);
    if (r != 1) return r;
    // Waits until engine 1 answers 1 and no longer reports the past format type; progress is 75
    // plus one point per 8 answers.
    r = Poll(
        clock_, {BatchWaits::kSettledPollMs, BatchWaits::kSettledLimitMs, 0},
        [&] { return Accepted(c_.deviceInfo); },
        [&](int32_t a) {
            if (a == kDeviceInfoLinkLost) Reconnect();
            return a != 1 || RestartPending(c_.deviceInfo);
        },
        [&](uint64_t, int answers) { Progress(75 + answers / 8); });
    // A link still lost at the limit becomes the busy-after-restart result; other answers pass
    // through.
    return r == kDeviceInfoLinkLost ? kBatchBusyAfterRestart : r;
}

BatchWriteOutcome Run::Go() {
    BatchWriteOutcome out;
    if (!c_.menu) {
        out.result = kBatchNoObject;
        return out;
    }
    // The certificate answer is taken before the reconnect; an entry without CallFunction counts
    // as not handled.
    if (const MenuListEntry* cert = CertificateEntry(c_.menu))
        out.certificate =
            cert->callFunction ? cert->callFunction(kFnCertificateStep, 0) : kPluginNotHandled;
    // Only 1, the port's ready value, lets the run go on; anything else ends it before any plug-in
    // step.
    if (Reconnect() != 1) {
        out.result = kBatchReconnectFailed;
        return out;
    }
    int32_t r = Broadcast(kFnBatchStep32, 1);
    if (r != 1) {
        out.result = r;
        return out;
    }
    Progress(10);
    r = Broadcast(kFnBatchStep33, 1);
    if (r != 1) {
        Cancel(c_.deviceInfo); // leaves the setting mode the screens' writes were made in
        Broadcast(kFnBatchStep48, r);
        out.result = r;
        return out;
    }
    r = WaitAccepted();
    if (r != 1) {
        Cancel(c_.deviceInfo);
        Broadcast(kFnBatchStep48, r);
        out.result = kBatchNotAccepted;
        return out;
    }
    r = ApplyChain();
    Release(c_.customize);
    // A certificate answer of 1 or a plug-in message ends the run here, with no restart wait and
    // no step 48.
    if (out.certificate == 1 || r == kBatchPluginMessage) {
        Progress(100);
        out.result = r;
        return out;
    }
    // The restart wait runs only for restarting models and only after the whole chain answered 1.
    if (c_.rebootCheck && r == 1) r = WaitRestart();
    Broadcast(kFnBatchStep48, r);
    Progress(100);
    out.result = r;
    return out;
}

} // namespace

int32_t Poll(Clock& clock, const PollRule& rule, const std::function<int32_t()>& ask,
             const std::function<bool(int32_t)>& again,
             const std::function<void(uint64_t, int)>& beforePause) {
    const uint64_t start = clock.NowMs();
    int answers = 0;
    for (;;) {
        const int32_t answer = ask();
        ++answers;
        // The stop test comes before the limits, so a satisfying answer is returned even when it
        // arrives past the limit. The limits are tested before beforePause, so no pause follows
        // the last ask. A zero limit field never stops the loop. E.g. a 1000 ms pause and 20000 ms
        // limit with only busy answers gives roughly 21 asks.
        if (!again(answer)) return answer;
        const uint64_t elapsed = clock.NowMs() - start;
        if ((rule.limitMs && elapsed >= rule.limitMs) || (rule.maxAsks && answers >= rule.maxAsks))
            return answer;
        if (beforePause) beforePause(elapsed, answers);
        clock.SleepMs(rule.pauseMs);
    }
}

int32_t BroadcastStep(const MenuList* list, int32_t code, intptr_t argument) {
    if (!list) return kBatchNoObject;
    // A null entries array is treated as an empty list.
    for (int32_t i = 0; list->entries && i < list->count; ++i) {
        const MenuListEntry& e = list->entries[i];
        if (e.loaded != 1 || !e.callFunction) continue; // not handled
        const int32_t answer = e.callFunction(code, argument);
        // The not-handled answer counts like 1, so entries that ignore a step never stop the
        // broadcast.
        if (answer != 1 && answer != kPluginNotHandled) return answer;
    }
    return 1;
}

const MenuListEntry* CertificateEntry(const MenuList* list) {
    if (!list) return nullptr;
    for (int32_t i = 0; list->entries && i < list->count; ++i) {
        const MenuListEntry& e = list->entries[i];
        if (e.loaded == 1 && SameModule(e.moduleName, kCertificateModule)) return &e;
    }
    return nullptr;
}

BatchWriteOutcome RunBatchWrite(const BatchWriteContext& context) {
    if (!context.clock) {
        // A null clock is replaced in a copy, leaving the caller's context untouched.
        BatchWriteContext c = context;
        c.clock = &SystemClock();
        return Run(c).Go();
    }
    return Run(context).Go();
}

} // namespace kq
