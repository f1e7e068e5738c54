#pragma once
// Where a menu definition's module name may be loaded from. A plug-in runs in
// the shell's process with the shell's rights, so it is taken from the
// application folder only (or, for a bare name without a copy there, from
// the system folder): never from the current directory, the PATH or a folder
// a menu file points at.
//
// Pure: text in, text out; the loader (menu_dll_proc.cpp) does the rest.

#include <string>
#include <string_view>

namespace kq {

struct PluginPath {
    enum class Kind {
        None,    // empty name: the entry needs no module
        Refused, // a folder part leading outside the application folder, or a bad name
        Bare,    // no folder part: `path` beside the executable, else `name` in the system folder
        Inside,  // a folder part that stays inside the application folder: `path`
    };
    Kind kind = Kind::None;
    std::wstring path; // full path (Bare, Inside)
    std::wstring name; // the bare name (Bare)
};

// appFolder: the application folder, absolute, with or without its final
// backslash. A name may use "\" or "/"; "." and ".." are resolved before the
// check. Refused: device and drive-relative paths, wildcards, control
// characters, stream names, parts ending in a dot or blank (Windows would
// drop those, so the name would not say which file is meant).
PluginPath ResolvePluginPath(std::wstring_view appFolder, std::wstring_view name);

// The absolute path in canonical form ("C:\a\b", "\\server\share\a"), or
// empty when it is not an absolute path this rule accepts.
std::wstring CanonicalPath(std::wstring_view path);

} // namespace kq
