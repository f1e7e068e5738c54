#include "base/registry.h"

#include <vector>

namespace kq {

std::optional<std::wstring> ReadRegText(HKEY key, const wchar_t* name, std::size_t maxChars) {
    if (!key || maxChars == 0) return std::nullopt;
    // One unit more than the field, so that a text of exactly maxChars units
    // (which would leave no room for the terminator) is seen as too long.
    std::vector<wchar_t> buf(maxChars + 1, L'\0');
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::wstring text(buf.data(), size / sizeof(wchar_t)); // an odd last byte is dropped
    if (std::size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
    if (text.size() > maxChars - 1) return std::nullopt;
    return text;
}

std::optional<uint32_t> ReadRegDword(HKEY key, const wchar_t* name) {
    if (!key) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof(value);
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

} // namespace kq
