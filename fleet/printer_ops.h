#pragma once
// What kqfleet does to one printer, on the calling thread's network session: find it, read
// every setting, apply a settings file's values with the procedures, verify. Each returns the
// printer's record (fields "target", "mac", "address", "result", "reason", ...).

#include <optional>
#include <string>

#include "fleet/console.h"
#include "fleet/plan.h"
#include "fleet/report.h"
#include "fleet/target.h"

namespace kq::fleet {

// Results of a printer ("result" field).
inline constexpr const char* kOk = "ok";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kDifferent = "different";
inline constexpr const char* kInterrupted = "interrupted";
inline constexpr const char* kNotStarted = "not started";

// The columns of the outputs.
Layout ShowLayout();
Layout ChangeLayout(); // apply, verify, set-ip
Layout DiscoverLayout();

// A record with the target and an empty result.
Record NewRecord(const Target& target);

// Every readable setting (show).
Record Show(const Target& target, PrinterLog& log);

struct ApplyRequest {
    Values wanted;
    bool dryRun = false;
    std::optional<std::string> promptedPassword; // used when the file gives none
};
// Reads, changes what differs (address settings and texts with the change procedure, then DNS,
// then the password), and verifies at the printer's address afterwards (apply, set-ip).
Record Apply(const Target& target, const ApplyRequest& request, PrinterLog& log);

// Reads and compares without changing anything.
Record Verify(const Target& target, const Values& wanted, PrinterLog& log);

// Text of a ZTS operation's failure code, for people.
std::string OperationText(int code);

} // namespace kq::fleet
