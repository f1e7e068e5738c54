/*
 * Runs the port-opening sequence as a straight line of stages. Each stage can end it early through
 * Ended, with the rule's answer for that stage. The outcome's stage therefore names where the
 * sequence stopped, and opens counts the KQC_Open calls made.
 */
#include "comm/port_opener.h"

namespace kq {

namespace {

PortOpenOutcome Ended(PortOpenStage stage, KQResult result, int opens = 0) {
    PortOpenOutcome out;
    out.stage = stage;
    out.result = result;
    out.opens = opens;
    return out;
}

} // namespace

PortOpenOutcome OpenPortByRule(KQC& comm, PortDescriptor* port, const PortOpenRule& rule,
                               Clock& clock) {
    // The descriptor is checked before the library, so a null port under StopOnFailure answers
    // noPort even when the binding is unloaded.
    if (!port && rule.select == PortSelect::StopOnFailure)
        return Ended(PortOpenStage::NoPort, rule.noPort);
    if (!comm.IsLoaded()) return Ended(PortOpenStage::NotLoaded, rule.notLoaded);

    if (rule.close == PortClose::BeforeSelect) comm.KQC_Close();
    if (rule.select == PortSelect::StopOnFailure) {
        KQResult r = comm.KQC_SetPort(port);
        if (r == kKqcOk) r = comm.KQC_GetPort(port);
        if (r != kKqcOk) return Ended(PortOpenStage::Select, rule.selectFailed.value_or(r));
    } else if (rule.select == PortSelect::IgnoreResults) {
        if (port) comm.KQC_SetPort(port);
        // The library completes the current port even when no new one was given.
        comm.KQC_GetPort(port);
    }
    if (rule.close == PortClose::BeforeOpen) comm.KQC_Close();

    auto accepted = [&rule](KQResult r) { return r == kKqcOk || r == rule.alsoAccepted; };
    // A rule with zero or negative attempts still opens once.
    const int attempts = rule.attempts > 0 ? rule.attempts : 1;
    int opens = 0;
    KQResult r = comm.KQC_Open(rule.openMode);
    // Example: with 3 attempts, 200 ms pauses and every answer refused, the sequence is open,
    // sleep, open, sleep, open, ending with opens 3 after two pauses.
    for (++opens; !accepted(r) && opens < attempts; ++opens) {
        if (rule.pauseMs > 0) clock.SleepMs(rule.pauseMs);
        r = comm.KQC_Open(rule.openMode);
    }
    if (!accepted(r)) return Ended(PortOpenStage::Open, rule.openFailed.value_or(r), opens);

    // With initialize off, the sequence reaches Done right after an accepted open, and
    // KQC_Initialize is not called.
    if (!rule.initialize) return Ended(PortOpenStage::Done, kKqcOk, opens);
    r = comm.KQC_Initialize();
    if (r != kKqcOk)
        return Ended(PortOpenStage::Initialize, rule.initializeFailed.value_or(r), opens);
    return Ended(PortOpenStage::Done, kKqcOk, opens);
}

} // namespace kq
