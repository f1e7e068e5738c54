// ZNConfig.exe: stand-in for the maker's network configuration tool, which
// the network page of the add-port dialog starts. It registers itself as the
// maker's installer would, and otherwise only notes that it ran.
//
//   ZNConfig.exe /install     writes the uninstall key (kq/net_config_tool.h)
//                             with "InstallLocation" the program's folder
//   ZNConfig.exe /uninstall   removes that key
//   ZNConfig.exe [anything]   appends "start [command line]" to its log, stays
//                             ZNCONFIG_RUN_MS milliseconds (default 1500, at
//                             most 60000), appends "end", exits with 0
//
// Log: the file named by ZNCONFIG_LOG, else ZNConfig.log beside the program.
// Exit code of /install and /uninstall: 0, or 1 when the registry refused.

#include <windows.h>

#include <string>

#include "kq/net_config_tool.h"
#include "standins/porttools/noted_run.h"

namespace {

std::wstring ProgramFolder() {
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring path(exe, n);
    return path.substr(0, path.find_last_of(L"\\/"));
}

int Install() {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kq::kNetConfigUninstallKey, 0, nullptr, 0,
                          KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 1;
    const auto put = [key](const wchar_t* name, const std::wstring& value) {
        return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    };
    const bool ok = put(kq::kNetConfigLocationValue, ProgramFolder()) &&
                    put(L"DisplayName", kq::kNetConfigToolName);
    ::RegCloseKey(key);
    return ok ? 0 : 1;
}

int Uninstall() {
    const LSTATUS r =
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kq::kNetConfigUninstallKey, KEY_WOW64_64KEY, 0);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring args = commandLine ? commandLine : L"";
    if (args == L"/install") return Install();
    if (args == L"/uninstall") return Uninstall();
    return kq::standins::NotedRun(L"ZNCONFIG_LOG", L"ZNConfig.log", L"ZNCONFIG_RUN_MS");
}
