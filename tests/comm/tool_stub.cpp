// A stand-in outside tool for the wait dialog. With KQ_TOOL_GATE set (the wait
// dialog passes its own environment on) it sets the event "<gate>.running" and
// ends when the test sets "<gate>.finish"; otherwise it ends at once.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t gate[128] = {};
    if (::GetEnvironmentVariableW(L"KQ_TOOL_GATE", gate, 128) == 0) return 0;
    const std::wstring name = gate;
    HANDLE running = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".running").c_str());
    HANDLE finish = ::OpenEventW(SYNCHRONIZE, FALSE, (name + L".finish").c_str());
    if (!running || !finish) return 2;
    ::SetEvent(running);
    // Bounded, so that a failed test leaves no tool behind.
    return ::WaitForSingleObject(finish, 120000) == WAIT_OBJECT_0 ? 0 : 3;
}
