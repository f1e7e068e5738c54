/*
 * Finds shell folders and makes a missing folder one level deep, accepting a folder that appears
 * while it is being made.
 */
#include "base/folders.h"

#include <windows.h>
#include <shlobj.h>

namespace kq {

namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attr = ::GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

bool EnsureFolder(const std::wstring& path) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    // When another process makes the folder between the check and CreateDirectoryW,
    // ERROR_ALREADY_EXISTS is accepted once the path proves to be a folder. A file with that name
    // fails.
    return ::GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path);
}

} // namespace kq
