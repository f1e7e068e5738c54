#include "standins/kqcomm/dev_ports.h"

#include <windows.h>

#include "standins/kqcomm/port_address.h"

namespace kq::kqcomm {

std::vector<std::wstring> FindDevicePipes(const std::wstring& prefix) {
    std::vector<std::wstring> found;
    if (prefix.empty() || prefix.size() > kMaxPipeName - 4) return found;
    // Probing each candidate with WaitNamedPipe never takes a pipe instance
    // (opening one would), and works where listing the pipe folder does not.
    for (int n = 1; n <= kMaxDevPortNumber; ++n) {
        std::wstring name = prefix + std::to_wstring(n);
        std::wstring path = PipePath(name);
        if (::WaitNamedPipeW(path.c_str(), 1)) {
            found.push_back(name);
            continue;
        }
        DWORD e = ::GetLastError();
        if (e == ERROR_SEM_TIMEOUT || e == ERROR_PIPE_BUSY) found.push_back(name); // exists, taken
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
