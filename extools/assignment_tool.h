#pragma once
// Running the port assignment tool and waiting, bounded, for it to end.

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace kq::extools {

inline constexpr uint32_t kToolLimitMs = 60000;

enum class ToolEnd : uint8_t {
    NotStarted, // the process could not be created
    Ended,      // it ended within the limit
    TimedOut,   // it still runs; it is left to finish on its own
};

class IToolRunner {
public:
    virtual ~IToolRunner() = default;
    // Starts `program` with `commandLine` and waits at most limitMs (nominal, on `clock`).
    virtual ToolEnd Run(const std::wstring& program, const std::wstring& commandLine,
                        uint32_t limitMs, Clock& clock) = 0;
};

// CreateProcessW with the program as application name (no search), no
// inherited handles; the thread handle is closed at once and the process
// handle once the wait is over.
class SystemToolRunner final : public IToolRunner {
public:
    ToolEnd Run(const std::wstring& program, const std::wstring& commandLine, uint32_t limitMs,
                Clock& clock) override;
};

} // namespace kq::extools
