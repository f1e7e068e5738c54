/*
 * Converts between UTF-16 and UTF-8 or any code page by calling the Win32 converter twice, first
 * to measure and then to fill. A code-page result is cut to a byte limit by a binary search over
 * character counts. "%s" is filled by plain substring replacement.
 */
#include "base/text.h"

#include <windows.h>

namespace kq {

std::wstring Utf8ToWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures the output length, in UTF-16 units; the second writes into a
    // string of exactly that size.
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

namespace {
std::string Convert(std::wstring_view wide, unsigned codePage) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    // A failed conversion reports 0; the result is then empty.
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}
} // namespace

std::string WideToCodePage(std::wstring_view wide, unsigned codePage, std::size_t maxBytes) {
    std::string whole = Convert(wide, codePage);
    if (whole.size() <= maxBytes) return whole;
    // The converted length grows with the number of characters taken: the longest prefix that
    // fits, never ending inside a surrogate pair.
    std::size_t lo = 0, hi = wide.size();
    // lo always fits and hi + 1 never does; the loop ends with lo as the most units whose
    // conversion fits.
    while (lo < hi) {
        // mid rounds up so that lo = mid always advances: with lo 3 and hi 4, mid is 4, not 3.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (Convert(wide.substr(0, mid), codePage).size() <= maxBytes)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A cut right after a high surrogate would keep half a pair; one more unit is dropped so the
    // pair is left out whole.
    if (lo > 0 && lo < wide.size() && wide[lo - 1] >= 0xD800 && wide[lo - 1] <= 0xDBFF) --lo;
    return Convert(wide.substr(0, lo), codePage);
}

std::wstring CodePageToWide(std::string_view text, unsigned codePage) {
    if (text.empty()) return {};
    const int n =
        ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::wstring ReplacePercentS(std::wstring_view text, std::wstring_view value, std::size_t limit) {
    std::wstring out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    // Each replacement lowers limit by one, so limit 1 fills only the first "%s" and limit 0 fills
    // none.
    for (std::size_t at = text.find(L"%s"); at != std::wstring_view::npos && limit > 0;
         at = text.find(L"%s", from), --limit) {
        out.append(text.substr(from, at - from));
        out.append(value);
        // The search resumes in text past the two characters, so a "%s" inside value is never
        // found: "a%sb%s" with "X" gives "aXbX".
        from = at + 2;
    }
    out.append(text.substr(from));
    return out;
}

} // namespace kq
