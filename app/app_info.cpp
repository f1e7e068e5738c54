/*
 * Finds the installation folder from the running executable, reads AppInfo.ini beside it and
 * builds the work, temporary and user folders. The constructor fixes the application folder and
 * the ini path. The IAppInfo getters then read their key again on every call into a buffer kept
 * for that key in texts_, so a returned pointer lives as long as the object and shows the latest
 * read. GetPath answers an empty string for folders CreateFolders has not set. The base folders
 * come from AppFolderBases or, when a member is empty, from the platform's shell folders.
 */
#include "app/app_info.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

#include "base/folders.h"
#include "base/work_folder.h"

namespace kq {

namespace {

constexpr DWORD kTextLen = 260;

} // namespace

std::wstring ExecutableFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it had to cut the path, so the buffer
    // doubles until the answer is smaller than the buffer. For example, a 300-character path is
    // cut at 260 and fits at 520. An answer of 0 is a failed call and gives an empty folder.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) break;
        path.resize(path.size() * 2);
    }
    wchar_t drive[_MAX_DRIVE] = {};
    // The directory part can never be longer than the whole path, so a buffer of the path's size
    // is enough.
    std::vector<wchar_t> dir(path.size());
    if (_wsplitpath_s(path.data(), drive, _MAX_DRIVE, dir.data(), dir.size(), nullptr, 0, nullptr,
                      0) != 0)
        return {};
    return std::wstring(drive) + dir.data();
}

CAppInfo::CAppInfo() : CAppInfo(ExecutableFolder()) {}

CAppInfo::CAppInfo(std::wstring appFolder, AppFolderBases bases) : bases_(std::move(bases)) {
    folders_[kPathApplication] = std::move(appFolder);
    // The file name is appended directly to the folder, which is why the folder must end in a
    // backslash.
    infoFile_ = folders_[kPathApplication] + L"AppInfo.ini";
}

std::wstring CAppInfo::ReadText(const wchar_t* section, const wchar_t* key,
                                const wchar_t* fallback) const {
    wchar_t text[kTextLen] = {};
    GetPrivateProfileStringW(section, key, fallback, text, kTextLen, infoFile_.c_str());
    return text;
}

const wchar_t* CAppInfo::Fill(Key key, const wchar_t* section, const wchar_t* name) {
    // The default is empty, so a missing key gives an empty text in the key's buffer rather than a
    // null pointer.
    GetPrivateProfileStringW(section, name, L"", texts_[key], kTextLen, infoFile_.c_str());
    return texts_[key];
}

const wchar_t* CAppInfo::GetUtilityName() {
    return Fill(kUtilityName, L"common", L"UtilityName");
}
const wchar_t* CAppInfo::GetUtilityVersion() {
    return Fill(kUtilityVersion, L"common", L"UtilityVersion");
}
const wchar_t* CAppInfo::GetModelName() {
    return Fill(kModelName, L"common", L"ModelName");
}
const wchar_t* CAppInfo::GetAutoSaveTLGFile() {
    return Fill(kAutoSave, L"common", L"AutoSaveTLGFile");
}
const wchar_t* CAppInfo::GetDriverName() {
    return Fill(kDriverName, L"Driver", L"Name");
}

const wchar_t* CAppInfo::GetPath(uint32_t type) {
    // Indices above kPathUser give null. Valid indices that CreateFolders did not reach give an
    // empty string.
    return type <= kPathUser ? folders_[type].c_str() : nullptr;
}

bool CAppInfo::GetValue(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                        uint32_t size) {
    if (section == nullptr || key == nullptr || buffer == nullptr || size == 0) return false;
    // The whole buffer is cleared first, so every character after the text is NUL as well.
    ZeroMemory(buffer, size * sizeof(wchar_t));
    GetPrivateProfileStringW(section, key, L"", buffer, size, infoFile_.c_str());
    return true;
}

std::wstring CAppInfo::WorkFolderName() const {
    return kq::WorkFolderName(ReadText(L"path", L"KQUTLFolderName", kDefaultWorkFolderName));
}

std::wstring CAppInfo::CommonBase() const {
    return bases_.commonAppData.empty() ? ShellFolder(CSIDL_COMMON_APPDATA) : bases_.commonAppData;
}

std::wstring CAppInfo::UserBase() const {
    return bases_.userAppData.empty() ? ShellFolder(CSIDL_APPDATA) : bases_.userAppData;
}

bool CAppInfo::CreateFolders() {
    const std::wstring name = WorkFolderName();
    const std::wstring common = CommonBase();
    // Every early exit still answers true, and the folder of the failed step and all later folders
    // stay unset.
    if (common.empty()) return true;
    const std::wstring zymet = MakerFolderPath(common);
    const std::wstring work = WorkFolderPath(common, name);
    if (!EnsureFolder(zymet) || !EnsureFolder(work)) return true;
    folders_[kPathWork] = work;

    const std::wstring temp = work + L"\\TMP";
    if (!EnsureFolder(temp)) return true;
    folders_[kPathTemporary] = temp;

    // The user folder is tried only once the common work and TMP folders are set, and it uses the
    // same work folder name.
    const std::wstring user = UserBase();
    if (user.empty()) return true;
    const std::wstring userZymet = MakerFolderPath(user);
    const std::wstring userWork = WorkFolderPath(user, name);
    if (EnsureFolder(userZymet) && EnsureFolder(userWork)) folders_[kPathUser] = userWork;
    return true;
}

} // namespace kq
