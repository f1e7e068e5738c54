#pragma once
// The maker's network configuration tool "ZNConfig.exe": its installer
// records where it went in this uninstall key of the local machine, value
// "InstallLocation" (a plain string, the folder). The network page finds the
// tool there; the stand-in writes the key as the installer would.

namespace kq {

inline constexpr const wchar_t* kNetConfigProductCode = L"{5E0A7C31-9B4D-4F62-A8E3-2D61C9F07B58}";
inline constexpr const wchar_t* kNetConfigUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{5E0A7C31-9B4D-4F62-A8E3-2D61C9F07B58}";
inline constexpr const wchar_t* kNetConfigLocationValue = L"InstallLocation";
inline constexpr const wchar_t* kNetConfigExe = L"\\ZNConfig.exe";
inline constexpr const wchar_t* kNetConfigToolName = L"ZymetNet Config";

} // namespace kq
