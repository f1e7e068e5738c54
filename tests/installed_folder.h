#pragma once
// The build's installation folder (build/win/dist), for tests and tools that read what the
// build installs: from KQ_BUILD_DIR (set by ctest to the Windows tree), else beside the running
// program's bin folder.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kq::test {

// A Windows path ending in a backslash.
inline std::wstring DistFolder() {
    wchar_t build[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"KQ_BUILD_DIR", build, MAX_PATH) == 0) {
        wchar_t exe[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
        return (std::filesystem::path(exe).parent_path().parent_path() / L"dist").wstring() + L"\\";
    }
    std::wstring path = build;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
    return path + L"\\dist\\";
}

} // namespace kq::test
