// kqcleanup.exe: what the installer's uninstall runs from its own binary
// table (it is never installed). Windows Installer removes only what it
// installed; this removes what the installed programs made, when asked.
//
//   kqcleanup.exe work-folder APPINFO   removes <common application data>\ZYMET\<name>,
//                                       <name> from APPINFO's [path] KQUTLFolderName
//   kqcleanup.exe files FILE...         deletes the files (the outside tools' logs)
//
// The exit code is 0 when everything named is gone afterwards, 1 otherwise.

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "base/folders.h"
#include "base/work_folder.h"

namespace fs = std::filesystem;

namespace {

// A name that stays one folder below ZYMET: never the shared folder itself,
// its parent, or a path that leads elsewhere.
bool IsPlainFolderName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

int RemoveWorkFolder(const wchar_t* appInfo) {
    wchar_t configured[MAX_PATH] = {};
    ::GetPrivateProfileStringW(L"path", L"KQUTLFolderName", kq::kDefaultWorkFolderName, configured,
                               MAX_PATH, appInfo);
    const std::wstring name = kq::WorkFolderName(configured);
    const std::wstring common = kq::ShellFolder(CSIDL_COMMON_APPDATA);
    if (!IsPlainFolderName(name) || common.empty()) return 1;
    std::error_code ec;
    fs::remove_all(kq::WorkFolderPath(common, name), ec);
    return ec ? 1 : 0;
}

int RemoveFiles(int argc, wchar_t** argv) {
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        if (!::DeleteFileW(argv[i]) && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
            ::GetLastError() != ERROR_PATH_NOT_FOUND)
            rc = 1;
    }
    return rc;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"work-folder") return RemoveWorkFolder(argv[2]);
    if (argc >= 2 && std::wstring(argv[1]) == L"files") return RemoveFiles(argc, argv);
    return 2;
}
