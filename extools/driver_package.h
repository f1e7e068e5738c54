#pragma once
// The uninstall entry of the virtual-port driver package (HKLM, read-only):
// its version decides whether the emulator feature is offered for virtual
// ports. The package may have been installed by a 32-bit or a 64-bit set-up,
// so the 32-bit view is read first and the 64-bit view when the entry or its
// version is missing there.

#include <optional>
#include <string>

namespace kq::extools {

// The package's product code under the uninstall key.
inline constexpr const wchar_t* kDriverPackageKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{5B0E7C3A-9D21-4F6E-8A47-C2D13E6F9B05}";

struct DriverPackage {
    std::wstring displayVersion;  // "DisplayVersion"
    std::wstring installLocation; // "InstallLocation" (may be empty)
};

// nullopt when neither view holds the entry with a "DisplayVersion".
// keyPath below HKEY_LOCAL_MACHINE; tests give a key of their own.
std::optional<DriverPackage> ReadDriverPackage(const std::wstring& keyPath = kDriverPackageKey);

} // namespace kq::extools
