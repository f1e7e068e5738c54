/*
 * Locates the outside tools the port pages run, reading the registry, shell folders, shortcut
 * files and an INI file without changing any of them. FindAssignmentTool tries the App Paths value
 * first and then each Start menu folder with each known shortcut, resolving shortcuts through the
 * shell link COM object inside a ComScope. The Bluetooth and network-tool look-ups build fixed
 * paths under a shell folder or a registry location. Failures give an empty string, and the
 * assignment and network tool look-ups drop paths longer than kMaxToolPath.
 */
#include "ports/tool_paths.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "base/folders.h"
#include "base/registry.h"
#include "base/win_handles.h"
#include "kq/net_config_tool.h"

namespace kq::ports {

namespace {

using Microsoft::WRL::ComPtr;

// Characters of the stored App Paths value read at most (before expansion).
constexpr std::size_t kMaxRegistryText = 32767;

bool IsFile(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    // A directory of the same name does not count, so a folder value in App Paths is not mistaken
    // for the tool.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Environment variables expanded; empty when the result would not fit kMaxToolPath.
std::wstring ExpandBounded(const std::wstring& text) {
    wchar_t out[kMaxToolPath + 1] = {};
    const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), out, kMaxToolPath + 1);
    // ExpandEnvironmentStringsW returns the characters needed including the terminator; more than
    // the buffer of kMaxToolPath + 1 (260) means the text was not expanded in full, so nothing is
    // returned.
    if (needed == 0 || needed > kMaxToolPath + 1) return {};
    return out;
}

// COM for the calling thread for the lifetime of the object, when it can be had.
class ComScope {
public:
    ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // Uninitialised only after a successful CoInitializeEx, which includes S_FALSE when COM
        // was already set up on the thread; a thread in the other apartment mode gets a failure
        // and is left alone.
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

} // namespace

std::wstring AssignmentToolFromAppPaths(HKEY root, const std::wstring& key) {
    RegKey k;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return {};
    const std::wstring value = ReadRegText(k.get(), L"Path", kMaxRegistryText).value_or(L"");
    if (value.empty()) return {};
    std::wstring path = ExpandBounded(value);
    // A failed or overlong expansion gives empty and ends the search here; a value naming an
    // existing file is the tool itself.
    if (path.empty() || IsFile(path)) return path;
    // The conventional value: the folder the tool lives in.
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += kAssignmentToolExe;
    // For a value "C:\Tools" the result is "C:\Tools\" followed by the tool's file name; if that
    // exceeds 259 characters nothing is returned.
    return path.size() > kMaxToolPath ? std::wstring() : path;
}

std::wstring FindNetConfigTool(HKEY root) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        RegKey k;
        if (::RegOpenKeyExW(root, kNetConfigUninstallKey, 0, KEY_READ | view, k.put()) !=
            ERROR_SUCCESS)
            continue;
        DWORD type = 0;
        // The type is checked first so only a plain string is used; an expandable or other type
        // moves on to the next view.
        if (::RegQueryValueExW(k.get(), kNetConfigLocationValue, nullptr, &type, nullptr,
                               nullptr) != ERROR_SUCCESS ||
            type != REG_SZ)
            continue;
        const auto folder = ReadRegText(k.get(), kNetConfigLocationValue, kMaxToolPath + 1);
        if (!folder) continue;
        std::wstring path = *folder + kNetConfigExe;
        // A path too long in the 64-bit view does not end the search; the 32-bit view is still
        // tried.
        if (path.size() <= kMaxToolPath) return path;
    }
    return {};
}

std::wstring ResolveShortcut(const std::wstring& linkFile) {
    if (!IsFile(linkFile)) return {};
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&link))))
        return {};
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file)) || FAILED(file->Load(linkFile.c_str(), STGM_READ))) return {};
    // Only S_OK counts; any other answer from Resolve, S_FALSE included, is taken as not resolved.
    if (link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH) != S_OK) return {};
    wchar_t target[MAX_PATH] = {};
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, 0))) return {};
    return target;
}

std::vector<std::wstring> StartMenuProgramFolders() {
    std::vector<std::wstring> folders;
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        std::wstring f = ShellFolder(csidl);
        if (!f.empty()) folders.push_back(std::move(f));
    }
    return folders;
}

std::wstring FindAssignmentTool(const AssignmentToolPlaces& places) {
    std::wstring tool = AssignmentToolFromAppPaths(places.root, places.appPathsKey);
    if (!tool.empty()) return tool;
    const std::vector<std::wstring> menus =
        places.startMenus.empty() ? StartMenuProgramFolders() : places.startMenus;
    // Menus form the outer loop, so both shortcuts are tried in the first menu before the second
    // menu is looked at.
    for (const std::wstring& menu : menus) {
        for (const wchar_t* shortcut : kAssignmentShortcuts) {
            tool = ResolveShortcut(menu + shortcut);
            if (!tool.empty()) return tool;
        }
    }
    return {};
}

std::wstring FindBluetoothConnector() {
    const std::wstring folder = ShellFolder(CSIDL_PROGRAM_FILESX86);
    if (folder.empty()) return {};
    std::wstring path = folder + L"\\" + L"ZYMET\\KQ Bluetooth Connector\\KQBluetoothConnector.exe";
    // Only an existing file is returned, unlike BluetoothConnectorSettingsFile, which builds its
    // path without checking.
    return IsFile(path) ? path : std::wstring();
}

std::wstring BluetoothConnectorSettingsFile() {
    const std::wstring folder = ShellFolder(CSIDL_COMMON_APPDATA);
    return folder.empty() ? std::wstring() : folder + L"\\ZYMET\\KQBTConnector\\KQBTSetting.ini";
}

std::wstring ReadVirtualComPort(const std::wstring& settingsFile) {
    if (settingsFile.empty() || !IsFile(settingsFile)) return {};
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(L"Setting", L"VirtualComPort", L"", value, 256,
                               settingsFile.c_str());
    return value;
}

} // namespace kq::ports
