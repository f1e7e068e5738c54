#include "standins/kqcomm/dev_ports.h"

#include <winsock2.h>
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <iterator>

#include "base/library.h"
#include "base/win_handles.h"
#include "standins/kqcomm/port_address.h"

namespace kq::kqcomm {

namespace {

constexpr wchar_t kPipeRoot[] = L"\\\\.\\pipe\\";
constexpr ULONG kFsctlPipeWait = 0x00110018; // FSCTL_PIPE_WAIT
constexpr NTSTATUS kStatusIoTimeout = static_cast<NTSTATUS>(0xC00000B5L);
constexpr NTSTATUS kStatusPipeBusy = static_cast<NTSTATUS>(0xC00000AEL);

// FILE_PIPE_WAIT_FOR_BUFFER: the request WaitNamedPipeW itself sends.
struct PipeWaitRequest {
    LARGE_INTEGER timeout;
    ULONG nameLength; // bytes
    BOOLEAN timeoutSpecified;
    WCHAR name[kMaxPipeName + 8];
};

using NtFsControlFileFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, ULONG,
                                           PVOID, ULONG, PVOID, ULONG);

// Whether a pipe of that name exists (free or taken), without taking an
// instance (opening one would). WaitNamedPipeW opens the pipe folder, asks and
// closes it again for every name; the scan of 2 x 256 names did that 512 times
// (about 140 ms of a start under Wine), so the folder is opened once here and
// each name is one request on it. Without the folder (or ntdll's entry) each
// name is asked through WaitNamedPipeW.
class PipeProbe {
public:
    PipeProbe()
        : folder_(::CreateFileW(kPipeRoot, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr)) {
        if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll"))
            control_ = LibraryExport<NtFsControlFileFn>(ntdll, "NtFsControlFile");
    }

    bool Exists(const std::wstring& name) const {
        if (!folder_ || !control_) return ExistsByWait(name);
        const std::wstring relative = L"kq\\" + name;
        PipeWaitRequest request{};
        request.timeout.QuadPart = -10000; // 1 ms, relative
        request.timeoutSpecified = TRUE;
        request.nameLength = static_cast<ULONG>(relative.size() * sizeof(wchar_t));
        if (relative.size() >= std::size(request.name)) return false;
        std::memcpy(request.name, relative.data(), request.nameLength);
        IO_STATUS_BLOCK io{};
        const NTSTATUS status = control_(
            folder_.get(), nullptr, nullptr, nullptr, &io, kFsctlPipeWait, &request,
            static_cast<ULONG>(offsetof(PipeWaitRequest, name) + request.nameLength), nullptr, 0);
        return status == 0 || status == kStatusIoTimeout || status == kStatusPipeBusy;
    }

private:
    static bool ExistsByWait(const std::wstring& name) {
        if (::WaitNamedPipeW(PipePath(name).c_str(), 1)) return true;
        const DWORD e = ::GetLastError();
        return e == ERROR_SEM_TIMEOUT || e == ERROR_PIPE_BUSY; // exists, taken
    }

    FileHandle folder_;
    NtFsControlFileFn control_ = nullptr;
};

} // namespace

std::vector<std::wstring> FindDevicePipes(const std::wstring& prefix) {
    std::vector<std::wstring> found;
    if (prefix.empty() || prefix.size() > kMaxPipeName - 4) return found;
    // Listing the pipe folder does not work under Wine: every candidate is asked.
    const PipeProbe probe;
    for (int n = 1; n <= kMaxDevPortNumber; ++n) {
        std::wstring name = prefix + std::to_wstring(n);
        if (probe.Exists(name)) found.push_back(name);
    }
    return found;
}

std::wstring DevicePipePrefix() {
    wchar_t value[kMaxPipeName + 1] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"KQCOMM_DEVICE_PREFIX", value, kMaxPipeName + 1);
    return n > 0 && n <= kMaxPipeName ? std::wstring(value, n) : std::wstring();
}

std::wstring DeviceInterfaceName(const std::wstring& kind) {
    if (kind == L"SERIAL" || kind == L"BT") return L"COM";
    return kind;
}

} // namespace kq::kqcomm
