#pragma once
// The port communication service's state event: a global manual-reset event
// that the service signals when it has settled. The utility only creates it
// or, when the service made it first, waits for it (bounded).

#include <cstdint>

#include "base/clock.h"
#include "base/win_handles.h"

namespace kq::extools {

inline constexpr const wchar_t* kStateEventName = L"Global\\PCService.StateEvent";
inline constexpr uint32_t kStateEventLimitMs = 20000;

enum class EventOpen : uint8_t { Failed, Created, Existed };

class IStateEvent {
public:
    virtual ~IStateEvent() = default;
    // Creates the event (or opens the one that exists already).
    virtual EventOpen Create() = 0;
    // True when the event is signalled within limitMs (nominal, on `clock`).
    virtual bool Wait(uint32_t limitMs, Clock& clock) = 0;
    // Closes the handle; harmless when there is none.
    virtual void Close() = 0;
};

// The named event of the system (the name is given for tests).
class SystemStateEvent final : public IStateEvent {
public:
    explicit SystemStateEvent(const wchar_t* name = kStateEventName) : name_(name) {}
    EventOpen Create() override;
    bool Wait(uint32_t limitMs, Clock& clock) override;
    void Close() override { handle_.reset(); }
    bool IsOpen() const noexcept { return handle_.valid(); }

private:
    const wchar_t* name_;
    Handle handle_;
};

} // namespace kq::extools
