/*
 * Walks the device sub-keys under a key of HKEY_LOCAL_MACHINE and answers two questions about the
 * first device whose PortName matches: its emulator id, and whether its ZymDM flags carry the
 * connected bit. ForEachDevice opens each device and its optional parameters sub-key and hands
 * both to a visitor, which stops the walk by returning true. PortNameOf and ZymDmOf read from the
 * parameters sub-key first and fall back to the device key when that read gives nothing.
 */
#include "extools/port_devices.h"

#include <windows.h>

#include <functional>

#include "base/registry.h"
#include "base/win_handles.h"

namespace kq::extools {

namespace {

constexpr const wchar_t* kParameters = L"Device Parameters";

struct Device {
    HKEY key;        // the device key
    HKEY parameters; // its "Device Parameters" sub-key, or null
};

// Calls `visit` for each device in index order until it answers true.
// False when the device list cannot be opened.
bool ForEachDevice(const std::wstring& path, const std::function<bool(const Device&)>& visit) {
    RegKey root;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, root.put()) != ERROR_SUCCESS)
        return false;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExW overwrites len, so it is reset each round. A name that does not fit the
        // 256-unit buffer fails that index, and the walk goes on to the next.
        DWORD len = 256;
        LONG rc = ::RegEnumKeyExW(root.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        RegKey device, parameters;
        if (::RegOpenKeyExW(root.get(), name, 0, KEY_READ, device.put()) != ERROR_SUCCESS) continue;
        if (::RegOpenKeyExW(device.get(), kParameters, 0, KEY_READ, parameters.put()) !=
            ERROR_SUCCESS)
            parameters.reset();
        // Both handles close at the end of this iteration, so the visitor must not keep the
        // Device.
        if (visit({device.get(), parameters.get()})) break;
    }
    return true;
}

std::optional<std::wstring> PortNameOf(const Device& d) {
    if (auto name = ReadRegText(d.parameters, L"PortName")) return name;
    return ReadRegText(d.key, L"PortName");
}

std::optional<uint32_t> ZymDmOf(const Device& d) {
    if (auto flags = ReadRegDword(d.parameters, L"ZymDM")) return flags;
    return ReadRegDword(d.key, L"ZymDM");
}

} // namespace

std::optional<std::wstring> PortDevices::EmulatorId(const std::wstring& portName) const {
    std::optional<std::wstring> found;
    if (portName.empty()) return found;
    ForEachDevice(keyPath_, [&](const Device& d) {
        // A device with no PortName also compares unequal. A matching device without a non-empty
        // ZymID does not end the walk, so a later device with the same name can still give the id.
        if (PortNameOf(d) != portName) return false;
        std::optional<std::wstring> id = ReadRegText(d.parameters, L"ZymID");
        if (!id || id->empty()) return false;
        found = std::move(id);
        return true;
    });
    return found;
}

std::optional<bool> PortDevices::IsConnected(const std::wstring& portName) const {
    if (portName.empty()) return std::nullopt;
    bool connected = false;
    if (!ForEachDevice(keyPath_, [&](const Device& d) {
            if (PortNameOf(d) != portName) return false;
            // A missing ZymDM counts as 0. A value of 0x1000001, for example, has the bit and
            // gives true. Only the first matching device decides.
            connected = (ZymDmOf(d).value_or(0) & kZymDmConnected) != 0;
            return true;
        }))
        return std::nullopt;
    return connected;
}

} // namespace kq::extools
