#include "standins/porttools/noted_run.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/text.h"
#include "base/win_handles.h"

namespace kq::standins {
namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH);
    // An unset variable, or one too long for the buffer (the call then returns the size it needs),
    // gives an empty string.
    return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

std::wstring BesideProgram(const wchar_t* name) {
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring path(exe, n);
    // With no separator in the path, find_last_of gives npos and npos + 1 is 0, so only the name
    // is returned.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

void Note(const std::wstring& log, const std::wstring& line) {
    // Each note opens the log in append mode, creating it if needed, so notes from several runs
    // pile up; a log that cannot be opened loses the note silently.
    FileHandle f(::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return;
    const std::string text = WideToUtf8(line) + "\r\n";
    DWORD put = 0;
    ::WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

} // namespace

int NotedRun(const wchar_t* logVariable, const wchar_t* logName, const wchar_t* runMsVariable) {
    std::wstring log = Environment(logVariable);
    if (log.empty()) log = BesideProgram(logName);
    Note(log, L"start [" + std::wstring(::GetCommandLineW()) + L"]");
    DWORD ms = 1500;
    const std::wstring wait = Environment(runMsVariable);
    // A value that is not a number parses as 0, so there is no wait; anything above 60000 is cut
    // to 60000.
    if (!wait.empty()) ms = static_cast<DWORD>(std::wcstoul(wait.c_str(), nullptr, 10));
    ::Sleep(ms > 60000 ? 60000 : ms);
    Note(log, L"end");
    return 0;
}

} // namespace kq::standins
