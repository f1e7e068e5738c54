#pragma once
// Device ports: the named pipes \\.\pipe\kq\<NAME><digits> that exist,
// for a device kind such as "COM", "LPT" or the add-port pages' "SERIAL",
// "USB" and "BT". The environment variable KQCOMM_DEVICE_PREFIX puts a text
// before every such pipe name (<PREFIX><NAME><digits>), so that tests running
// side by side each see only their own devices; the port names reported
// leave it out.

#include <string>
#include <vector>

namespace kq::kqcomm {

inline constexpr int kMaxDevPortNumber = 256;

// Pipe names (with the device prefix), sorted by their number.
std::vector<std::wstring> FindDevicePipes(const std::wstring& prefix);

// The value of KQCOMM_DEVICE_PREFIX (empty when unset).
std::wstring DevicePipePrefix();

// The interface name a device kind's ports carry: the serial page's
// "SERIAL" and Bluetooth's "BT" are serial ports ("COM"); any other kind is
// its own interface name.
std::wstring DeviceInterfaceName(const std::wstring& kind);

} // namespace kq::kqcomm
