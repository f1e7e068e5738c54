// ZymCa.exe: stand-in for the maker's port assignment tool, which maps
// virtual serial and parallel ports onto USB devices. This one only notes
// that it ran: it appends a line with its command line to its log, stays for
// a while as the real tool does while the operator works with it, notes its
// end and exits with 0.
//
// Log: the file named by ZYMCA_LOG, else ZymCa.log beside the program.
// Time it stays: ZYMCA_RUN_MS milliseconds (default 1500, at most 60000).

#include <windows.h>

#include <string>

#include "base/text.h"
#include "base/win_handles.h"

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

std::wstring LogFile() {
    std::wstring log = Environment(L"ZYMCA_LOG");
    if (!log.empty()) return log;
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"ZymCa.log";
}

void Note(const std::wstring& log, const std::wstring& line) {
    kq::FileHandle f(::CreateFileW(log.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return;
    const std::string text = kq::WideToUtf8(line) + "\r\n";
    DWORD put = 0;
    ::WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring log = LogFile();
    Note(log, L"start [" + std::wstring(::GetCommandLineW()) + L"]");
    DWORD ms = 1500;
    const std::wstring wait = Environment(L"ZYMCA_RUN_MS");
    if (!wait.empty()) ms = static_cast<DWORD>(std::wcstoul(wait.c_str(), nullptr, 10));
    ::Sleep(ms > 60000 ? 60000 : ms);
    Note(log, L"end");
    return 0;
}
