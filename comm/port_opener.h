#pragma once
// The one way the shell opens the printer's port through the communication
// library: optionally close, select the port (KQC_SetPort, KQC_GetPort), open
// it (KQC_Open with retries and pauses), and initialise the printer
// (KQC_Initialize). Window-free: a caller that must show a message does so
// from the outcome's stage. Every caller passes its own figures in a
// PortOpenRule; docs/port-open-and-wait.md lists which caller passes which.

#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "comm/kqc.h"

namespace kq {

// The binding's answer for a null descriptor where one is required.
inline constexpr KQResult kKqcNullPort = static_cast<KQResult>(0x80000001u);

enum class PortClose : uint8_t {
    Never,
    BeforeSelect, // KQC_Close first of all (its result is not examined)
    BeforeOpen,   // KQC_Close after selecting, right before the first KQC_Open
};

enum class PortSelect : uint8_t {
    Skip,          // no KQC_SetPort or KQC_GetPort: open the current port
    StopOnFailure, // a non-zero KQC_SetPort or KQC_GetPort ends the sequence
    IgnoreResults, // both results ignored; with no descriptor only KQC_GetPort(null)
};

struct PortOpenRule {
    PortClose close = PortClose::Never;
    PortSelect select = PortSelect::StopOnFailure;
    int32_t openMode = 1;
    int attempts = 1;     // KQC_Open calls at most
    uint32_t pauseMs = 0; // between two attempts (none after the last)
    // A result of KQC_Open that counts as open besides 0 (0: no other).
    KQResult alsoAccepted = kKqcOk;
    bool initialize = true;

    // What the opener answers when a stage fails; unset: the library's own code.
    KQResult noPort = kKqcNullPort; // null descriptor and a select step that needs one
    KQResult notLoaded = kKqcNotLoaded;
    std::optional<KQResult> selectFailed;
    std::optional<KQResult> openFailed; // after the last attempt
    std::optional<KQResult> initializeFailed;
};

enum class PortOpenStage : uint8_t { NoPort, NotLoaded, Select, Open, Initialize, Done };

struct PortOpenOutcome {
    KQResult result = kKqcOk;                  // 0, or the rule's answer for `stage`
    PortOpenStage stage = PortOpenStage::Done; // where the sequence ended
    int opens = 0;                             // KQC_Open calls made
    // KQC_Open gave an accepted code (the port is open even if initialising failed).
    bool Opened() const noexcept {
        return stage == PortOpenStage::Initialize || stage == PortOpenStage::Done;
    }
};

// Runs the sequence on the binding; pauses go through `clock`. Blocks for up
// to (attempts - 1) * pauseMs plus the library's own time: a GUI-thread
// caller keeps to rules without long pauses.
PortOpenOutcome OpenPortByRule(KQC& comm, PortDescriptor* port, const PortOpenRule& rule,
                               Clock& clock = SystemClock());

} // namespace kq
