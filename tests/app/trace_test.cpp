/*
 * Checks that kq::TraceLine puts "T " before its text, and that lines traced by a child process
 * reach a debugger. The second test starts the helper executable that lies beside this one as a
 * debuggee and pumps its debug events until it exits or 30 s pass. It reads each
 * OUTPUT_DEBUG_STRING_EVENT's text out of the child's memory and compares the collected lines with
 * the two it passed on the command line. The child is detached and its handles closed before the
 * assertions run.
 */
#include "base/trace.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Trace, LineIsPrefixed) {
    EXPECT_EQ(kq::TraceLine(L"CKQUtilApp::InitInstance in"), L"T CKQUtilApp::InitInstance in");
    // Empty input still gets the prefix with its trailing space.
    EXPECT_EQ(kq::TraceLine(L""), L"T ");
}

// Takes this executable's own path up to and including the last backslash, then appends the
// helper's file name. With no backslash, npos + 1 wraps to 0, so only the bare name is left.
std::wstring ChildPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"kq_trace_child.exe";
}

// nDebugStringLength counts characters, so the byte count is that length times 1 or 2. For a wide
// string only the first byte of each unit is kept, which turns ASCII text into a narrow string.
// NUL bytes, such as a terminator, are dropped. A zero length or a failed read gives an empty
// string.
std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const std::size_t unit = info.fUnicode ? 2 : 1;
    std::vector<char> bytes(std::size_t(info.nDebugStringLength) * unit);
    SIZE_T read = 0;
    if (bytes.empty() ||
        !ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read))
        return {};
    std::string text;
    // Only whole units inside the bytes actually read are visited.
    for (std::size_t i = 0; i + unit <= read; i += unit)
        if (bytes[i] != '\0') text += bytes[i];
    return text;
}

// The lines reach a debugger attached to the process, and nothing else is needed.
TEST(Trace, LinesReachTheDebugger) {
    // The path is quoted so that spaces in it survive, and each trace text is quoted so that it
    // stays one argument; the child traces argv[1] onward.
    std::wstring command = L"\"" + ChildPath() + L"\" \"CPrinterSelectDlg dlg\" \"OnBnClickedOk\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // DEBUG_ONLY_THIS_PROCESS makes this thread the debugger of the child alone, so its events
    // arrive at WaitForDebugEvent here. On failure the error code is streamed into the message.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                               DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &si, &pi))
        << GetLastError();

    std::vector<std::string> lines;
    bool exited = false;
    // The 1000 ms wait timeout lets the loop recheck the 30 s deadline about once a second.
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!exited && GetTickCount64() < deadline) {
        DEBUG_EVENT ev{};
        if (!WaitForDebugEvent(&ev, 1000)) continue;
        switch (ev.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger receives the image file handle and must close it, as it must for each
            // DLL's file handle below.
            if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            lines.push_back(ReadDebugString(pi.hProcess, ev.u.DebugString));
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exited = true;
            break;
        default:
            break;
        }
        // Every event must be continued. Breakpoint exceptions, including the loader's initial
        // one, are continued as handled. Other exceptions go back to the child as not handled.
        const DWORD status =
            ev.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
                    ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT
                ? DBG_EXCEPTION_NOT_HANDLED
                : DBG_CONTINUE;
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    }
    // Cleanup comes before the ASSERTs, because a failing ASSERT returns from the test and would
    // leave the child and its handles behind.
    if (!exited) TerminateProcess(pi.hProcess, 1);
    DebugActiveProcessStop(pi.dwProcessId);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    ASSERT_TRUE(exited);
    // Exactly two lines are expected, so any other debug output from the child fails the test.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "T CPrinterSelectDlg dlg");
    EXPECT_EQ(lines[1], "T OnBnClickedOk");
}

} // namespace
