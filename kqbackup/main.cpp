// kqbackup.exe: reads a backup file that KQUtility wrote when it closed in a
// file mode back into the printer's setting file, so the utility's next start
// for that printer restores the settings (docs/backup-file.md).
//
//   kqbackup.exe restore FILE [--work FOLDER]
//
// FOLDER is the utility's work folder; by default the one the installation
// beside this program uses (its AppInfo.ini). Exit codes: 0 restored, 1 usage,
// 2 the backup library is missing or refused, 3 the file is no complete backup
// file, 4 the setting file could not be written, 5 the backup names no printer.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "kqbackup/restore.h"

namespace {

int Usage() {
    std::fwprintf(stderr, L"usage: kqbackup.exe restore FILE [--work FOLDER]\n");
    return kq::kRestoreUsage;
}

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/"));
}

// The installation's work folder: AppInfo.ini beside this program names it.
std::wstring InstalledWorkFolder() {
    wchar_t name[MAX_PATH] = {};
    const std::wstring info = OwnFolder() + L"\\AppInfo.ini";
    ::GetPrivateProfileStringW(L"path", L"KQUTLFolderName", L"", name, MAX_PATH, info.c_str());
    wchar_t common[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) return L"";
    return kq::RestoreWorkFolder(common, name);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || std::wstring(argv[1]) != L"restore") return Usage();
    std::wstring file = argv[2];
    std::wstring work;
    for (int i = 3; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--work" && i + 1 < argc)
            work = argv[++i];
        else
            return Usage();
    }
    if (work.empty()) work = InstalledWorkFolder();
    const kq::RestoreOutcome outcome = kq::RestoreBackup(file, work);
    if (outcome.code == kq::kRestoreDone)
        std::fwprintf(stdout, L"%ls\n", outcome.message.c_str());
    else
        std::fwprintf(stderr, L"kqbackup: %ls\n", outcome.message.c_str());
    return outcome.code;
}
