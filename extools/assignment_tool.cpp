/*
 * Starts an external program by its full path and waits for it, bounded by a clock-adjusted limit.
 */
#include "extools/assignment_tool.h"

#include <windows.h>

#include <vector>

#include "base/win_handles.h"

namespace kq::extools {

ToolEnd SystemToolRunner::Run(const std::wstring& program, const std::wstring& commandLine,
                              uint32_t limitMs, Clock& clock) {
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    // CreateProcessW needs a writable, null-terminated buffer, hence the copy.
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info))
        return ToolEnd::NotStarted;
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    // Nothing uses the thread handle, so it is closed at once.
    thread.reset();
    // Any other wait result, WAIT_FAILED included, reads as TimedOut; the process is never ended.
    return ::WaitForSingleObject(process.get(), clock.RealMs(limitMs)) == WAIT_OBJECT_0
               ? ToolEnd::Ended
               : ToolEnd::TimedOut;
}

} // namespace kq::extools
