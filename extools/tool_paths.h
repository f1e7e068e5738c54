#pragma once
// Where the command emulator's and the port tools' files are.

#include <string>

namespace kq::extools {

struct ToolPaths {
    // COMMON_APPDATA\ZYMET\KQCommandEmulator\ZCPOSParser.ini: the emulator's settings.
    std::wstring parserSettings;
    // WORK\KQUCOUPON.INI: tells the emulator that the utility runs.
    std::wstring couponMarker;
    // PROGRAM_FILES\ZYMET\KQCOMUSB\ZymetPA.exe: the port assignment tool.
    std::wstring assignmentTool;
    // PROGRAM_FILES\ZYMET\portcommunicationservice\PortConfig.DLL.
    std::wstring portConfigLibrary;
};

// The coupon marker of a work folder; without a work folder the bare file name.
std::wstring CouponMarkerPath(const std::wstring& workFolder);

// The paths under the given folders (no trailing backslash), made of text only.
ToolPaths MakeToolPaths(const std::wstring& workFolder, const std::wstring& commonAppData,
                        const std::wstring& programFiles);

// The paths under the system's folders. Makes the emulator's settings folders
// and the work folder when they are missing (a failure is not reported: the
// files are then simply not found).
ToolPaths PrepareToolPaths(const std::wstring& workFolder);

} // namespace kq::extools
