#pragma once
// What a program's installation leaves on the system, as sets of names: the
// files and folders below some folders, and the keys below some registry
// keys. Taken before an install and after the uninstall, the difference is
// what stayed behind.

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/win_handles.h"

namespace kqtest {

using Names = std::set<std::wstring>;

// Every file and folder below `root` (the root itself excluded), as full paths.
inline void AddTree(const std::filesystem::path& root, Names& out) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator
             it(root, std::filesystem::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec))
        out.insert(it->path().wstring());
}

// Every key below HKLM\`path` in the 64-bit view, as "HKLM\path\...".
inline void AddKeys(const std::wstring& path, Names& out) {
    kq::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                        key.put()) != ERROR_SUCCESS)
        return;
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD size = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        children.emplace_back(name, size);
    }
    for (const auto& child : children) {
        const std::wstring sub = path + L"\\" + child;
        out.insert(L"HKLM\\" + sub);
        AddKeys(sub, out);
    }
}

// The names of `after` that `before` does not hold, that are none of `exact`
// and that lie in none of the trees `allowed` (a tree's root included).
inline std::vector<std::wstring> Leftovers(const Names& before, const Names& after,
                                           const std::vector<std::wstring>& allowed,
                                           const std::vector<std::wstring>& exact) {
    std::vector<std::wstring> out;
    for (const auto& name : after) {
        if (before.count(name)) continue;
        bool ok = false;
        for (const auto& e : exact)
            if (_wcsicmp(name.c_str(), e.c_str()) == 0) ok = true;
        for (const auto& prefix : allowed)
            if (_wcsnicmp(name.c_str(), prefix.c_str(), prefix.size()) == 0 &&
                (name.size() == prefix.size() || name[prefix.size()] == L'\\'))
                ok = true;
        if (!ok) out.push_back(name);
    }
    return out;
}

} // namespace kqtest
