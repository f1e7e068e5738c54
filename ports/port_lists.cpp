/*
 * Parses the comma-separated number lists of the application information into page numbers and
 * combo items. SplitList cuts a list at every comma, ParseNumberItem turns each piece into a
 * clamped 32-bit number or nullopt, and OfferedPages and ParameterItems filter those pieces for
 * the add-port dialog and the serial page. DefaultPage and DefaultItem pick what is preselected,
 * and nothing is kept between calls.
 */
#include "ports/port_lists.h"

#include <limits>

namespace kq::ports {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<int32_t> ParseNumberItem(std::wstring_view item) {
    item = Trim(item);
    bool negative = false;
    if (!item.empty() && (item.front() == L'+' || item.front() == L'-')) {
        negative = item.front() == L'-';
        item.remove_prefix(1);
    }
    if (item.empty()) return std::nullopt;
    // One past INT32_MAX, so that the smallest int32 still fits after negation: "-9999999999"
    // saturates at 2147483648 and becomes -2147483648, while "3000000000" saturates there too and
    // is cut to 2147483647 below.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (wchar_t c : item) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
        // Saturating inside the loop keeps value from overflowing int64 however many digits
        // follow.
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

std::vector<std::wstring_view> SplitList(std::wstring_view list) {
    std::vector<std::wstring_view> items;
    // An empty text yields no items, but "," yields two empty ones, which ParseNumberItem then
    // rejects.
    if (list.empty()) return items;
    for (;;) {
        const std::size_t comma = list.find(L',');
        items.push_back(list.substr(0, comma));
        if (comma == std::wstring_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

std::vector<int> OfferedPages(std::wstring_view portList) {
    std::vector<int> pages;
    for (std::wstring_view item : SplitList(portList)) {
        const auto n = ParseNumberItem(item);
        // Items outside 0 to kPageCount - 1, such as "5" or "-1", are skipped, and the scan below
        // keeps only the first of duplicates such as "1,1".
        if (!n || *n < 0 || *n >= kPageCount) continue;
        bool listed = false;
        for (int p : pages)
            listed = listed || p == *n;
        if (!listed) pages.push_back(*n);
    }
    return pages;
}

std::optional<int> DefaultPage(std::wstring_view defaultPort) {
    const auto n = ParseNumberItem(defaultPort);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

std::vector<ParameterItem> ParameterItems(std::wstring_view list) {
    std::vector<ParameterItem> items;
    for (std::wstring_view item : SplitList(list)) {
        // The text keeps the item's surrounding blanks, so DefaultItem matches " 9600" only
        // against a default written the same way.
        if (const auto n = ParseNumberItem(item)) items.push_back({*n, std::wstring(item)});
    }
    return items;
}

std::size_t DefaultItem(const std::vector<ParameterItem>& items, std::wstring_view defaultText) {
    if (defaultText.empty()) return 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text == defaultText) return i;
    return 0;
}

} // namespace kq::ports
