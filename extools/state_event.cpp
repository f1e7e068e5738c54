/*
 * Creates or opens the named manual-reset event, unsignalled at creation, and waits on its handle
 * with a limit passed through the clock.
 */
#include "extools/state_event.h"

namespace kq::extools {

EventOpen SystemStateEvent::Create() {
    handle_.reset(::CreateEventW(nullptr, TRUE, FALSE, name_));
    if (!handle_) return EventOpen::Failed;
    // GetLastError is read right after CreateEventW because a successful call that opened an
    // existing event reports ERROR_ALREADY_EXISTS there.
    return ::GetLastError() == ERROR_ALREADY_EXISTS ? EventOpen::Existed : EventOpen::Created;
}

bool SystemStateEvent::Wait(uint32_t limitMs, Clock& clock) {
    if (!handle_) return false;
    return ::WaitForSingleObject(handle_.get(), clock.RealMs(limitMs)) == WAIT_OBJECT_0;
}

} // namespace kq::extools
