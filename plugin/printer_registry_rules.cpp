/*
 * Checks the values read from the printer registry: a COUNT text is read as a clamped number, a
 * Dir value is tested as one folder name, and a device name is made fit for a file name.
 */
#include "plugin/printer_registry_rules.h"

#include <cwchar>

namespace kq::printer_registry {

namespace {

constexpr wchar_t kNotInNames[] = L"\\/:*?\"<>|";

bool NotInNames(wchar_t c) {
    return c < 0x20 || std::wcschr(kNotInNames, c) != nullptr;
}

} // namespace

std::int32_t PrinterCount(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    // A minus sign yields 0 whatever digits follow it; the digits are still consumed first.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    std::int32_t count = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        count = count * 10 + (text[i] - L'0');
        // Clamping inside the loop keeps count from overflowing: "99999999999" goes 9, 99, 999,
        // 9999, is set to 1001 and returns 1000.
        if (count > kMaxPrinters) {
            count = kMaxPrinters + 1; // saturated: the digits that follow change nothing
            break;
        }
    }
    if (negative) return 0;
    return count > kMaxPrinters ? kMaxPrinters : count;
}

bool IsSafeFolderName(std::wstring_view dir) {
    if (dir.empty() || dir.back() == L'.' || dir.back() == L' ') return false;
    for (wchar_t c : dir)
        if (NotInNames(c)) return false;
    return true;
}

std::wstring SafeFileName(std::wstring_view name) {
    std::wstring out(name);
    for (wchar_t& c : out)
        if (NotInNames(c)) c = L'_';
    return out;
}

} // namespace kq::printer_registry
