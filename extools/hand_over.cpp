/*
 * Carries out the two hand-overs and builds their reports. Exits before the port is closed go
 * through Untouched. Exits after a close was tried go through Reopened, which records the reopen
 * outcome. StopSpooler holds the two-try spooler stop, with the state event handled between the
 * tries.
 */
#include "extools/hand_over.h"

#include <optional>

#include "base/trace.h"
#include "extools/setup_plan.h"

namespace kq::extools {

namespace {

// reopenTried stays false and reopen keeps its default, which tells callers the port was never
// closed.
HandOverReport Untouched(HandOverEnd end) {
    HandOverReport report;
    report.end = end;
    return report;
}

HandOverReport Reopened(HandOverEnd end, KQC& comm, PortDescriptor* port, Clock& clock) {
    HandOverReport report;
    report.end = end;
    report.reopenTried = true;
    // The reopen runs whatever the end was. A failure is only traced and does not change
    // report.end.
    report.reopen = OpenPortByRule(comm, port, ReopenAfterHandOverRule(), clock);
    if (report.reopen.stage != PortOpenStage::Done) Trace(L"ExtTools reopen failed");
    return report;
}

// Stops the spooler, with the state event's help when it does not stop at
// once. The end to report when it stays running, or nullopt once it stopped.
std::optional<HandOverEnd> StopSpooler(HandOverSystem& system) {
    if (ServiceControl(system.services, kServiceStopped, kSpoolerService, system.clock))
        return std::nullopt;
    // Reached only after the first stop has failed.
    switch (system.stateEvent.Create()) {
    case EventOpen::Failed:
        return HandOverEnd::EventFailed;
    case EventOpen::Existed:
        // The service made it and signals it once it has settled; a service
        // that does not settle in time counts as a spooler that did not stop.
        if (!system.stateEvent.Wait(kStateEventLimitMs, system.clock))
            return HandOverEnd::EventTimedOut;
        break;
    // A newly created event is not waited for; the second stop follows at once.
    case EventOpen::Created:
        break;
    }
    if (ServiceControl(system.services, kServiceStopped, kSpoolerService, system.clock))
        return std::nullopt;
    return HandOverEnd::SpoolerRunning;
}

} // namespace

// Ten tries 500 ms apart bound the reopen to about 5 s of pauses plus the open calls themselves.
PortOpenRule ReopenAfterHandOverRule() {
    PortOpenRule rule;
    rule.close = PortClose::Never;
    rule.select = PortSelect::StopOnFailure;
    rule.openMode = 0;
    rule.attempts = 10;
    rule.pauseMs = 500;
    rule.initialize = true;
    return rule;
}

HandOverReport HandOverBySpooler(KQC& comm, PortDescriptor* port, HandOverSystem& system) {
    if (!comm.IsLoaded()) return Untouched(HandOverEnd::NotLoaded);
    // The connector is switched before the close, so a refusal leaves the open port untouched.
    if (comm.KQC_SetPortConnector(1) != kKqcOk) return Untouched(HandOverEnd::ConnectorRefused);
    // Even a failed close is followed by a reopen attempt.
    if (comm.KQC_Close() != kKqcOk)
        return Reopened(HandOverEnd::CloseFailed, comm, port, system.clock);

    if (std::optional<HandOverEnd> running = StopSpooler(system)) {
        Trace(L"ExtTools spooler did not stop");
        // The event is closed before reopening on this exit, as on the normal path.
        system.stateEvent.Close();
        return Reopened(*running, comm, port, system.clock);
    }
    HandOverEnd end = HandOverEnd::ServiceNotStopped;
    if (ServiceControl(system.services, kServiceStopped, kPortCommService, system.clock)) {
        // The start's result is not checked: a successful stop alone makes the end
        // ServiceRestarted.
        ServiceControl(system.services, kServiceRunning, kPortCommService, system.clock);
        end = HandOverEnd::ServiceRestarted;
    }
    system.stateEvent.Close();
    // The spooler is restarted only after the event is closed, and its result does not affect the
    // report.
    ServiceControl(system.services, kServiceRunning, kSpoolerService, system.clock);
    return Reopened(end, comm, port, system.clock);
}

HandOverReport HandOverByTool(KQC& comm, PortDescriptor* port, const std::wstring& toolPath,
                              const std::wstring& systemPortName, HandOverSystem& system) {
    // These checks come before the close, so their exits leave the open port untouched. NotLoaded
    // is tested after them, so an empty port name reports NoSystemPort even without a library.
    if (systemPortName.empty()) return Untouched(HandOverEnd::NoSystemPort);
    std::optional<std::wstring> commandLine = AssignmentToolCommandLine(toolPath, systemPortName);
    if (!commandLine) {
        Trace(L"ExtTools port name refused");
        return Untouched(HandOverEnd::Refused);
    }
    if (!comm.IsLoaded()) return Untouched(HandOverEnd::NotLoaded);
    if (comm.KQC_Close() != kKqcOk)
        return Reopened(HandOverEnd::CloseFailed, comm, port, system.clock);
    HandOverEnd end = HandOverEnd::ToolEnded;
    switch (system.tool.Run(toolPath, *commandLine, kToolLimitMs, system.clock)) {
    case ToolEnd::NotStarted:
        end = HandOverEnd::ToolNotStarted;
        break;
    // A tool still running after 60 s is left running, and the port is reopened anyway.
    case ToolEnd::TimedOut:
        end = HandOverEnd::ToolTimedOut;
        break;
    case ToolEnd::Ended:
        break;
    }
    return Reopened(end, comm, port, system.clock);
}

} // namespace kq::extools
