// ZymetPA.exe: moves a virtual port to the command emulator. Called as
//
//   ZymetPA.exe -RE1:PORT
//
// it marks the port device whose "PortName" is PORT (the sub-keys of
// HKLM\SYSTEM\CurrentControlSet\Enum\Root\PORTS, values in "Device
// Parameters" or in the device key) as connected through the emulator: bit
// 0x1000000 of "ZymDM" in "Device Parameters".
//
// ZymetPA.ini beside the program may hold, in section [Run]:
//   DelayMs=0        wait this long before the work (to outlast a caller's limit)
//   ReleaseEvent=    name of an event that ends the delay early when signalled
//   DoneEvent=       name of an event signalled once the work is done (or failed)
//   DevicesKey=      another device list below HKLM (for tests)
// Every run appends to ZymetPA.log beside the program: "args <command line>",
// "ids <process id> <main thread id>", then "done PORT", "no device PORT" or
// "usage".
// Exit code: 0 done, 2 usage, 3 no such device.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/registry.h"
#include "base/win_handles.h"
#include "standins/toolkit/toolkit.h"

using namespace kq;
using namespace kq::standin;

namespace {

constexpr const wchar_t* kDevicesKey = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS";
constexpr DWORD kConnected = 0x1000000;
constexpr std::wstring_view kSwitch = L"-RE1:";

// Sets the bit on the first device named `port`; false when there is none.
bool MarkConnected(const std::wstring& devicesKey, const std::wstring& port) {
    RegKey root;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, devicesKey.c_str(), 0, KEY_READ, root.put()) !=
        ERROR_SUCCESS)
        return false;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD len = 256;
        LONG rc = ::RegEnumKeyExW(root.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return false;
        if (rc != ERROR_SUCCESS) continue;
        RegKey device, parameters;
        if (::RegOpenKeyExW(root.get(), name, 0, KEY_READ | KEY_SET_VALUE, device.put()) !=
            ERROR_SUCCESS)
            continue;
        if (::RegOpenKeyExW(device.get(), L"Device Parameters", 0, KEY_READ, parameters.put()) !=
            ERROR_SUCCESS)
            parameters.reset();
        auto portName = ReadRegText(parameters.get(), L"PortName");
        if (!portName) portName = ReadRegText(device.get(), L"PortName");
        if (portName != port) continue;
        DWORD flags = ReadRegDword(parameters.get(), L"ZymDM")
                          .value_or(ReadRegDword(device.get(), L"ZymDM").value_or(0));
        flags |= kConnected;
        RegKey writable;
        return ::RegCreateKeyExW(device.get(), L"Device Parameters", 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, writable.put(), nullptr) == ERROR_SUCCESS &&
               ::RegSetValueExW(writable.get(), L"ZymDM", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&flags),
                                sizeof(flags)) == ERROR_SUCCESS;
    }
}

void Delay(const std::wstring& script) {
    const int delayMs = ProfileInt(script, L"Run", L"DelayMs", 0);
    if (delayMs <= 0) return;
    const std::wstring release = ProfileText(script, L"Run", L"ReleaseEvent");
    Handle event;
    if (!release.empty()) event.reset(::CreateEventW(nullptr, TRUE, FALSE, release.c_str()));
    if (event)
        ::WaitForSingleObject(event.get(), static_cast<DWORD>(delayMs));
    else
        ::Sleep(static_cast<DWORD>(delayMs));
}

} // namespace

int wmain() {
    const std::wstring folder = ModuleFolder(nullptr);
    const std::wstring script = folder + L"ZymetPA.ini";
    const std::wstring log = folder + L"ZymetPA.log";
    AppendLogLine(log, std::wstring(L"args ") + ::GetCommandLineW());
    AppendLogLine(log, L"ids " + std::to_wstring(::GetCurrentProcessId()) + L" " +
                           std::to_wstring(::GetCurrentThreadId()));

    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring port;
    if (argv && argc == 2 && std::wstring_view(argv[1]).starts_with(kSwitch))
        port = std::wstring(argv[1] + kSwitch.size());
    if (argv) ::LocalFree(argv);
    if (port.empty()) {
        AppendLogLine(log, L"usage");
        return 2;
    }

    Delay(script);
    const std::wstring devices = ProfileText(script, L"Run", L"DevicesKey", kDevicesKey);
    const bool marked = MarkConnected(devices, port);
    AppendLogLine(log, (marked ? L"done " : L"no device ") + port);
    const std::wstring done = ProfileText(script, L"Run", L"DoneEvent");
    if (!done.empty()) {
        Handle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, done.c_str()));
        if (event) ::SetEvent(event.get());
    }
    return marked ? 0 : 3;
}
