/*
 * Builds the tool paths by joining folder names with backslashes. PrepareToolPaths fills in the
 * system folders and then creates the emulator's settings folders and the work folder.
 */
#include "extools/tool_paths.h"

#include <windows.h>
#include <shlobj.h>

#include "base/folders.h"

namespace kq::extools {

namespace {

constexpr const wchar_t* kZymet = L"ZYMET";
constexpr const wchar_t* kEmulatorFolder = L"KQCommandEmulator";

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return folder + L"\\" + name;
}

} // namespace

std::wstring CouponMarkerPath(const std::wstring& workFolder) {
    // An empty work folder gives the bare file name, which the system resolves against the current
    // directory.
    return workFolder.empty() ? L"KQUCOUPON.INI" : workFolder + L"\\KQUCOUPON.INI";
}

ToolPaths MakeToolPaths(const std::wstring& workFolder, const std::wstring& commonAppData,
                        const std::wstring& programFiles) {
    ToolPaths paths;
    paths.parserSettings =
        Join(Join(Join(commonAppData, kZymet), kEmulatorFolder), L"ZCPOSParser.ini");
    paths.couponMarker = CouponMarkerPath(workFolder);
    const std::wstring zymet = Join(programFiles, kZymet);
    paths.assignmentTool = Join(Join(zymet, L"KQCOMUSB"), L"ZymetPA.exe");
    paths.portConfigLibrary = Join(Join(zymet, L"portcommunicationservice"), L"PortConfig.DLL");
    return paths;
}

ToolPaths PrepareToolPaths(const std::wstring& workFolder) {
    const std::wstring common = ShellFolder(CSIDL_COMMON_APPDATA);
    ToolPaths paths = MakeToolPaths(workFolder, common, ShellFolder(CSIDL_PROGRAM_FILES));
    if (!common.empty()) {
        const std::wstring zymet = Join(common, kZymet);
        // The inner folder is made only once its parent exists or was made, and an empty common
        // folder skips both.
        if (EnsureFolder(zymet)) EnsureFolder(Join(zymet, kEmulatorFolder));
    }
    if (!workFolder.empty()) EnsureFolder(workFolder);
    return paths;
}

} // namespace kq::extools
