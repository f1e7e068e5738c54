#pragma once
// Handing the printer's port over to the command emulator, then reopening it.
//
// Two ways: through the print spooler and the port communication service
// (the communication library's port connector), or through the port
// assignment tool. Every wait is bounded (services and the state event 20 s
// each, the tool 60 s), so a hand-over never blocks for good; it runs on a
// worker, never on the GUI thread. Once the port has been closed (or a close
// was tried), every exit reopens it, and the state event is closed on every
// exit. An exit before the close leaves the open port as it was.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "comm/kqc.h"
#include "comm/port_opener.h"
#include "extools/assignment_tool.h"
#include "extools/service_control.h"
#include "extools/state_event.h"

namespace kq::extools {

// The system parts a hand-over drives; tests give fakes.
struct HandOverSystem {
    IServiceManager& services;
    IStateEvent& stateEvent;
    IToolRunner& tool;
    Clock& clock;
};

enum class HandOverEnd : uint8_t {
    NotLoaded,         // no communication library: nothing touched
    ConnectorRefused,  // KQC_SetPortConnector failed: nothing touched
    CloseFailed,       // KQC_Close failed
    EventFailed,       // the spooler did not stop and the state event could not be made
    EventTimedOut,     // the spooler did not stop and the service did not settle in time
    SpoolerRunning,    // the spooler did not stop at the second try either
    ServiceRestarted,  // spooler stopped, port communication service stopped and started
    ServiceNotStopped, // spooler stopped, the port communication service did not stop
    NoSystemPort,      // no system port name: nothing touched
    Refused,           // a system port name that cannot go on a command line: nothing touched
    ToolNotStarted,
    ToolTimedOut,
    ToolEnded,
};

struct HandOverReport {
    HandOverEnd end = HandOverEnd::NotLoaded;
    bool reopenTried = false;
    PortOpenOutcome reopen; // when reopenTried
};

// The reopen after a hand-over: the port is closed already; select it
// (stopping on a failure), KQC_Open(0) up to 10 times 500 ms apart, initialise.
PortOpenRule ReopenAfterHandOverRule();

// Through the spooler: KQC_SetPortConnector(1), KQC_Close, stop the spooler
// (when it does not stop: create the state event, wait for it when the
// service made it first, and try once more), stop and start the port
// communication service, close the event, start the spooler, reopen.
HandOverReport HandOverBySpooler(KQC& comm, PortDescriptor* port, HandOverSystem& system);

// Through the assignment tool: KQC_Close, run "\"TOOL\" -RE1:PORT" and wait
// for it at most 60 s, reopen.
HandOverReport HandOverByTool(KQC& comm, PortDescriptor* port, const std::wstring& toolPath,
                              const std::wstring& systemPortName, HandOverSystem& system);

} // namespace kq::extools
