#pragma once
// Where the outside tools of the port pages are found (window-free): the
// port assignment tool of the serial and parallel pages, and the Bluetooth
// connector of the Bluetooth page with its settings file.

#include <string>
#include <vector>

#include <windows.h>

namespace kq::ports {

// Longest tool path taken, in characters without the terminator.
inline constexpr std::size_t kMaxToolPath = MAX_PATH - 1;

inline constexpr const wchar_t* kAssignmentToolExe = L"ZymCa.exe";
inline constexpr const wchar_t* kAppPathsKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZymCa.exe";
// Shortcuts looked for below a Start menu's program folder, in this order.
inline constexpr const wchar_t* kAssignmentShortcuts[] = {
    L"\\ZYMET KQCOMUSB Serial Emulation Driver\\COM Assignment Tool.lnk",
    L"\\ZYMET\\KQ Virtual Port Driver\\Port Assignment Tool.lnk",
};

// The places the assignment tool is looked for. The defaults are the
// system's: the App Paths key of the local machine, then the program
// folders of the all-users and of the current user's Start menu.
struct AssignmentToolPlaces {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::wstring appPathsKey = kAppPathsKey;
    std::vector<std::wstring> startMenus; // empty: the two program folders of the system
};

// The tool to run, or empty when it is not installed:
// 1. App Paths value "Path", environment variables expanded. A value that
//    names an existing file is the tool; any other value names its folder,
//    and the tool is that folder's ZymCa.exe. A path longer than
//    kMaxToolPath (after expansion, or with the file name) counts as none.
// 2. Otherwise the target of the first of kAssignmentShortcuts, in the first
//    Start menu that has one that resolves without user interface.
std::wstring FindAssignmentTool(const AssignmentToolPlaces& places = {});

// The value of App Paths alone (step 1).
std::wstring AssignmentToolFromAppPaths(HKEY root, const std::wstring& key);

// The target of a shortcut file, resolved without user interface; empty when
// it cannot be loaded or resolved.
std::wstring ResolveShortcut(const std::wstring& linkFile);

// The program folders of the all-users and the current user's Start menus.
std::vector<std::wstring> StartMenuProgramFolders();

// The Bluetooth connector: <Program Files (x86)>\ZYMET\KQ Bluetooth
// Connector\KQBluetoothConnector.exe, only when the file exists; else empty.
std::wstring FindBluetoothConnector();
// <common application data>\ZYMET\KQBTConnector\KQBTSetting.ini
std::wstring BluetoothConnectorSettingsFile();
// Section "Setting", key "VirtualComPort" (at most 255 characters); empty
// when the file or the key is missing.
std::wstring ReadVirtualComPort(const std::wstring& settingsFile);

// The maker's network configuration tool: value "InstallLocation" of its
// uninstall key (kq/net_config_tool.h) under `root`, read-only, when it is a
// plain string (REG_SZ), followed by "\ZNConfig.exe". The 64-bit view of the
// registry first, then the 32-bit one (where a 32-bit installer writes).
// Empty on any failure.
std::wstring FindNetConfigTool(HKEY root = HKEY_LOCAL_MACHINE);

} // namespace kq::ports
