/*
 * Waits on a handle while the calling thread keeps dispatching its messages. Whenever input
 * arrives, every queued message is drained through PreTranslate or translate and dispatch. The
 * remaining time is computed again from the 64-bit tick count, so time spent handling messages
 * counts against the limit. WM_QUIT is held back and posted again at the end, so the outer loop
 * still stops.
 */
#include "fw/pump_wait.h"

#include "fw/app.h"

namespace fw {

bool WaitPumpingMessages(HANDLE object, DWORD timeoutMs) {
    const ULONGLONG start = ::GetTickCount64();
    bool quit = false;
    WPARAM quitCode = 0;
    bool signalled = false;
    for (;;) {
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const ULONGLONG spent = ::GetTickCount64() - start;
            if (spent >= timeoutMs) break;
            // For example, with a 1000 ms limit and 300 ms spent, the next wait is 700 ms.
            wait = static_cast<DWORD>(timeoutMs - spent);
        }
        const DWORD r = ::MsgWaitForMultipleObjects(1, &object, FALSE, wait, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        if (r != WAIT_OBJECT_0 + 1) break; // time-out or failure
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                // The loop keeps draining after WM_QUIT, so the rest of the queue is still
                // handled.
                continue;
            }
            if (!PreTranslate(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
    return signalled;
}

} // namespace fw
