/*
 * Implements IProfileSource over the platform's private-profile functions. Nothing is kept but the
 * path, so each call reads the file as it is at that moment.
 */
#include "views/menu_profile.h"

#include <windows.h>

#include <vector>

#include "base/profile.h"

namespace kq {

std::vector<std::wstring> ProfileFile::SectionNames() const {
    std::vector<std::wstring> names;
    // A missing file answers no sections instead of querying a file that is not there.
    if (::GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) return names;
    const std::wstring list = ReadProfileList([&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileSectionNamesW(buffer, size, path_.c_str());
    });
    // The list holds NUL-terminated names ended by an empty one. The walk stops at that empty name
    // or at the end of the text.
    for (size_t at = 0; at < list.size() && list[at];) {
        std::wstring name(list.c_str() + at);
        at += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

int32_t ProfileFile::GetInt(const std::wstring& section, const wchar_t* key,
                            int32_t fallback) const {
    return static_cast<int32_t>(
        ::GetPrivateProfileIntW(section.c_str(), key, fallback, path_.c_str()));
}

std::wstring ProfileFile::GetString(const std::wstring& section, const wchar_t* key) const {
    // Values longer than 259 characters are cut to fit, as the interface states.
    wchar_t text[260] = {};
    ::GetPrivateProfileStringW(section.c_str(), key, L"", text, 260, path_.c_str());
    return text;
}

} // namespace kq
