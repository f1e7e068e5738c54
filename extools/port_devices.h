#pragma once
// The system's port devices (HKLM\SYSTEM\CurrentControlSet\Enum\Root\PORTS,
// read-only) as the command emulator marks them: each sub-key is a device
// whose values sit in its "Device Parameters" sub-key or, when missing
// there, in the device key itself.

#include <cstdint>
#include <optional>
#include <string>

namespace kq::extools {

inline constexpr const wchar_t* kPortDevicesKey = L"SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS";
// "ZymDM" bit: the port is connected through the emulator.
inline constexpr uint32_t kZymDmConnected = 0x1000000;

class PortDevices {
public:
    // keyPath below HKEY_LOCAL_MACHINE; tests give a key of their own.
    explicit PortDevices(std::wstring keyPath = kPortDevicesKey) : keyPath_(std::move(keyPath)) {}

    // The non-empty "ZymID" (from "Device Parameters") of the first device,
    // in index order, whose "PortName" is portName.
    std::optional<std::wstring> EmulatorId(const std::wstring& portName) const;

    // Whether the first device whose "PortName" is portName carries the
    // kZymDmConnected bit in "ZymDM"; false when no device has that name.
    // nullopt (the check failed) for an empty name or a device list that
    // cannot be opened.
    std::optional<bool> IsConnected(const std::wstring& portName) const;

private:
    std::wstring keyPath_;
};

} // namespace kq::extools
