#pragma once
// Folders of the system and of the installation: where they are, and making
// them when they are missing.

#include <string>

namespace kq {

// A shell folder (CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES, ...); empty when
// the system does not know it.
std::wstring ShellFolder(int csidl);

// True when `path` is a folder, or could be made one (one level). A path that
// exists as a file is no folder and cannot become one.
bool EnsureFolder(const std::wstring& path);

} // namespace kq
