/*
 * Turns a module name from a menu definition into a load location that cannot leave the
 * application folder. CanonicalPath takes an absolute drive or UNC path, refuses bad characters,
 * splits on either separator, drops "." and resolves ".." without ever climbing above the root.
 * ResolvePluginPath canonicalizes the application folder and gives it a final backslash, then
 * sorts the name into bare or folder-part. A folder-part name is canonicalized and kept only when
 * the result starts, ignoring case, with that folder and is longer than it.
 */
#include "plugin/plugin_path.h"

#include <cwctype>
#include <vector>

namespace kq {

namespace {

bool IsSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool BadCharacter(wchar_t c) {
    return c < 32 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|';
}

// Empty parts are dropped, so "a\\b\" gives "a" and "b"; the loop runs to i == size so that the
// last part is flushed too.
std::vector<std::wstring_view> Split(std::wstring_view s) {
    std::vector<std::wstring_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || IsSep(s[i])) {
            if (i > start) parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// "X:\" or "\\server\share\" and the rest after it; false for anything else.
bool SplitRoot(std::wstring_view path, std::wstring& root, std::wstring_view& rest) {
    // "c:/x" gives root "C:\" and rest "x"; a drive-relative "C:x" has no separator after the
    // colon, falls through and is refused.
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && IsSep(path[2])) {
        root.assign(1, static_cast<wchar_t>(std::towupper(path[0])));
        root += L":\\";
        rest = path.substr(3);
        return true;
    }
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        std::wstring_view tail = path.substr(2);
        // Device paths (\\?\, \\.\) are not plain files.
        if (!tail.empty() && (tail[0] == L'?' || tail[0] == L'.')) return false;
        std::vector<std::wstring_view> parts;
        size_t at = 0;
        // Exactly two names are read, server then share, and `at` steps over the separator after
        // each: "\\srv\sh" gives srv and sh with an empty rest.
        for (int k = 0; k < 2; ++k) {
            size_t end = at;
            while (end < tail.size() && !IsSep(tail[end]))
                ++end;
            if (end == at) return false; // \\server\share needs both names
            parts.push_back(tail.substr(at, end - at));
            at = end < tail.size() ? end + 1 : end;
        }
        root = L"\\\\";
        root += parts[0];
        root += L'\\';
        root += parts[1];
        root += L'\\';
        rest = tail.substr(at);
        return true;
    }
    return false;
}

// Equal lengths are required before comparing, so this serves only as a whole-prefix test on
// equal-sized views.
bool SameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

} // namespace

std::wstring CanonicalPath(std::wstring_view path) {
    for (wchar_t c : path)
        if (BadCharacter(c)) return {};
    std::wstring root;
    std::wstring_view rest;
    if (!SplitRoot(path, root, rest)) return {};
    std::vector<std::wstring_view> kept;
    for (std::wstring_view part : Split(rest)) {
        if (part == L".") continue;
        if (part == L"..") {
            // A ".." with nothing kept would climb above the root, so the whole path is refused
            // rather than clamped to the root.
            if (kept.empty()) return {}; // above the root
            kept.pop_back();
            continue;
        }
        if (part.find(L':') != std::wstring_view::npos) return {}; // a stream or a drive
        // part is never empty here because Split drops empty parts, so back() has a character to
        // read.
        if (part.back() == L'.' || part.back() == L' ') return {};
        kept.push_back(part);
    }
    // root already ends in a backslash, so separators go only between kept parts; "C:\" with
    // nothing kept returns "C:\".
    std::wstring out = root;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) out += L'\\';
        out += kept[i];
    }
    return out;
}

PluginPath ResolvePluginPath(std::wstring_view appFolder, std::wstring_view name) {
    PluginPath result;
    // An empty name stays Kind::None; because kind is set to Refused right after, every later
    // early return reports Refused.
    if (name.empty()) return result;
    result.kind = PluginPath::Kind::Refused;
    std::wstring base = CanonicalPath(appFolder);
    if (base.empty()) return result;
    // The final backslash makes the prefix test match whole folder names: base "C:\app\" does not
    // accept "C:\apple\x.dll".
    if (base.back() != L'\\') base += L'\\';

    bool folderPart = false;
    for (wchar_t c : name) {
        if (BadCharacter(c)) return result;
        // A colon counts as a folder part, so "C:x.dll" or "a:b" take the path route below and are
        // refused by CanonicalPath.
        if (IsSep(c) || c == L':') folderPart = true;
    }
    if (!folderPart) {
        if (name == L"." || name == L".." || name.back() == L'.' || name.back() == L' ')
            return result;
        result.kind = PluginPath::Kind::Bare;
        result.name.assign(name);
        result.path = base + result.name;
        return result;
    }

    // A rooted name must be a whole absolute path; a relative one is taken
    // from the application folder.
    std::wstring full;
    // A relative name is appended to base before ".." is resolved, so "sub\..\..\x.dll" ends
    // outside base and fails the prefix test.
    if (IsSep(name[0]) || (name.size() >= 2 && name[1] == L':'))
        full = CanonicalPath(name);
    else
        full = CanonicalPath(base + std::wstring(name));
    // Requiring a longer result refuses the folder itself: "sub\.." canonicalizes to "C:\app",
    // shorter than base "C:\app\".
    if (full.size() <= base.size() ||
        !SameText(std::wstring_view(full).substr(0, base.size()), base))
        return result;
    result.kind = PluginPath::Kind::Inside;
    result.path = std::move(full);
    return result;
}

} // namespace kq
