#pragma once
// Drives an installed program as another program would: starts it as a real
// process, finds its windows, clicks through them with window messages and
// waits for its exit code. Shared by the end-to-end tests.

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/win_handles.h"

namespace kqtest {

struct Process {
    kq::Handle handle;
    DWORD id = 0;
};

// Starts `exe` with `args` in its own folder.
inline Process Start(const std::filesystem::path& exe, const std::wstring& args, DWORD flags = 0) {
    std::wstring cmd = L"\"" + exe.wstring() + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Process p;
    if (::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, nullptr,
                         exe.parent_path().c_str(), &si, &pi)) {
        ::CloseHandle(pi.hThread);
        p.handle.reset(pi.hProcess);
        p.id = pi.dwProcessId;
    }
    return p;
}

// The exit code, or nothing when the process had to be ended after `ms`.
inline std::optional<DWORD> WaitExit(const Process& p, DWORD ms) {
    if (!p.handle) return std::nullopt;
    if (::WaitForSingleObject(p.handle.get(), ms) != WAIT_OBJECT_0) {
        ::TerminateProcess(p.handle.get(), 99);
        ::WaitForSingleObject(p.handle.get(), 5000);
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(p.handle.get(), &code);
    return code;
}

struct WindowQuery {
    DWORD pid;
    const wchar_t* cls;
    int control; // a child the window must hold; 0 any
    HWND found = nullptr;
};

inline BOOL CALLBACK MatchWindow(HWND w, LPARAM lp) {
    auto* q = reinterpret_cast<WindowQuery*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t cls[32] = {};
    if (pid != q->pid || !::IsWindowVisible(w) || ::GetClassNameW(w, cls, 32) == 0 ||
        std::wcscmp(cls, q->cls) != 0 || (q->control && !::GetDlgItem(w, q->control)))
        return TRUE;
    q->found = w;
    return FALSE;
}

// A visible top-level window of the process, polled until `ms` pass or it ends.
inline HWND WaitForWindow(const Process& p, const wchar_t* cls, int control, DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (::GetTickCount64() < end) {
        WindowQuery q{p.id, cls, control};
        ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&q));
        if (q.found) return q.found;
        if (::WaitForSingleObject(p.handle.get(), 20) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

// A click on a dialog's button, as the button itself reports it.
inline void Click(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Memory in another process, for the control messages that carry a pointer
// (tree and list items): the record goes there, the control fills it.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size)
        : process_(process),
          at_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (at_) ::VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    explicit operator bool() const { return at_ != nullptr; }
    char* at() const { return static_cast<char*>(at_); }
    bool Write(size_t offset, const void* data, size_t size) {
        return ::WriteProcessMemory(process_, at() + offset, data, size, nullptr) != FALSE;
    }
    bool Read(size_t offset, void* data, size_t size) const {
        return ::ReadProcessMemory(process_, at() + offset, data, size, nullptr) != FALSE;
    }

private:
    HANDLE process_;
    void* at_;
};

} // namespace kqtest
