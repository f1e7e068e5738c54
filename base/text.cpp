#include "base/text.h"

#include <windows.h>

namespace kq {

std::wstring Utf8ToWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                  0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

std::wstring ReplacePercentS(std::wstring_view text, std::wstring_view value, std::size_t limit) {
    std::wstring out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(L"%s"); at != std::wstring_view::npos && limit > 0;
         at = text.find(L"%s", from), --limit) {
        out.append(text.substr(from, at - from));
        out.append(value);
        from = at + 2;
    }
    out.append(text.substr(from));
    return out;
}

} // namespace kq
