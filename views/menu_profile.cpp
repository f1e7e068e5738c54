#include "views/menu_profile.h"

#include <windows.h>

#include <vector>

namespace kq {

std::vector<std::wstring> ProfileFile::SectionNames() const {
    std::vector<std::wstring> names;
    if (::GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) return names;
    // The reader answers size - 2 when the names did not fit: grow and read again.
    std::vector<wchar_t> buffer(4096);
    DWORD n = 0;
    for (;;) {
        n = ::GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()),
                                             path_.c_str());
        if (n < buffer.size() - 2 || buffer.size() >= (1u << 24)) break;
        buffer.resize(buffer.size() * 2);
    }
    for (size_t at = 0; at < n && buffer[at];) {
        std::wstring name(&buffer[at]);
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
    wchar_t text[260] = {};
    ::GetPrivateProfileStringW(section.c_str(), key, L"", text, 260, path_.c_str());
    return text;
}

} // namespace kq
