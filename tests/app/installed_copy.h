#pragma once
// The build's installation (KQ_BUILD_DIR/dist) and a whole copy of it for the programs a test
// starts.

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/temp_folder.h"

namespace kq::test {

inline std::filesystem::path BuiltInstallation() {
    return std::filesystem::path(_wgetenv(L"KQ_BUILD_DIR")) / L"dist";
}

// The whole installation copied for programs a test starts: a work folder (AppInfo.ini's
// KQUTLFolderName) and a port list (KQCOMM_PORTS_KEY of this process and the programs it
// starts) of its own, both removed again at the end.
class InstalledCopy {
public:
    explicit InstalledCopy(const std::wstring& tag)
        : root_(tag), work_(L"KQUTL_" + tag + L"_" + std::to_wstring(::GetCurrentProcessId())),
          portsKey_(L"SOFTWARE\\KQUtilityTests\\" + tag + work_) {
        std::filesystem::copy(BuiltInstallation(), App(), std::filesystem::copy_options::recursive);
        ::WritePrivateProfileStringW(L"path", L"KQUTLFolderName", work_.c_str(),
                                     (App() / L"AppInfo.ini").c_str());
        ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", portsKey_.c_str());
    }
    ~InstalledCopy() {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, portsKey_.c_str());
        ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", nullptr);
        wchar_t common[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"ProgramData", common, MAX_PATH);
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(common) / L"ZYMET" / work_, ec);
    }
    InstalledCopy(const InstalledCopy&) = delete;
    InstalledCopy& operator=(const InstalledCopy&) = delete;

    std::filesystem::path Root() const { return root_.Path(); }
    std::filesystem::path App() const { return Root() / L"app"; }

private:
    kqtest::TempFolder root_;
    std::wstring work_;
    std::wstring portsKey_;
};

} // namespace kq::test
