/*
 * Builds the reconnect rule and runs it through the shared port opener, returning only the
 * opener's result code.
 */
#include "views/port_reconnect.h"

#include "views/form_rules.h"

namespace kq {

PortOpenRule ReconnectRule() {
    PortOpenRule rule;
    rule.close = PortClose::BeforeSelect;
    rule.select = PortSelect::StopOnFailure;
    rule.openMode = 1;
    rule.attempts = 10;
    rule.pauseMs = 500;
    rule.initialize = true;
    // Every failure except exhausted open attempts maps to kOpPortFailed.
    rule.noPort = kOpPortFailed;
    rule.notLoaded = kOpPortFailed;
    rule.selectFailed = kOpPortFailed;
    rule.openFailed = kOpOpenFailed;
    rule.initializeFailed = kOpPortFailed;
    return rule;
}

int32_t ReconnectPort(KQC& comm, PortDescriptor* port, Clock& clock) {
    return OpenPortByRule(comm, port, ReconnectRule(), clock).result;
}

} // namespace kq
