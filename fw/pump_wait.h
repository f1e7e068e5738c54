#pragma once
// Waiting on the GUI thread for a worker that is being ended: the thread keeps
// handling its messages meanwhile, so its windows stay painted and answer.

#include <windows.h>

namespace fw {

// Waits until `object` is signalled while dispatching this thread's messages
// as the message loop does. A WM_QUIT taken meanwhile is posted again before
// returning. True when the object was signalled; false after timeoutMs
// (INFINITE: no limit) or when the wait fails.
bool WaitPumpingMessages(HANDLE object, DWORD timeoutMs);

} // namespace fw
