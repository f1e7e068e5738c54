/*
 * Parses the key=value lines of a language-file section. SplitLines cuts the NUL-separated buffer
 * into lines, and ParseLine splits each line at its first "=", takes the id through KeyId and cuts
 * the value into parts through SplitParts. ParseNumber, ExpandEscapes and ParseReference then read
 * single parts. Every result except ExpandEscapes' string is a view into the caller's buffer, so
 * that buffer must outlive the result.
 */
#include "lang/lang_line.h"

#include <cerrno>
#include <climits>
#include <cwchar>

namespace kq::lang {

int ParseNumber(std::wstring_view text, bool emptyAsMinusOne) {
    if (text.empty()) return emptyAsMinusOne ? -1 : 0;
    // The prefix may sit anywhere, so "1 0x" also selects base 16. In base 16 wcstol itself skips
    // a leading "0x", so "0x1F" gives 31.
    const int base =
        (text.find(L"0x") != std::wstring_view::npos || text.find(L"0X") != std::wstring_view::npos)
            ? 16
            : 10;
    const std::wstring terminated(text); // wcstol needs a terminator; embedded NULs end it early
    errno = 0;
    // With no end pointer, trailing text is ignored: "12px" gives 12 and "px" gives 0.
    const long v = std::wcstol(terminated.c_str(), nullptr, base);
    // long is 32 bits on Windows and 64 on Linux: clamp so both read alike.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::optional<int> KeyId(std::wstring_view key) {
    const auto us = key.rfind(L'_');
    // A trailing non-number still yields an id: "IDC_OK_x" gives 0, not none.
    if (us == std::wstring_view::npos || us + 1 == key.size()) return std::nullopt;
    return ParseNumber(key.substr(us + 1), false);
}

std::vector<std::wstring_view> SplitParts(std::wstring_view value) {
    std::vector<std::wstring_view> parts;
    std::size_t start = 0;
    for (;;) {
        // Splitting is greedy from the left: "a|||b" gives "a" and "|b", and "a||" gives "a" and
        // an empty part.
        const auto bar = value.find(L"||", start);
        if (bar == std::wstring_view::npos) break;
        parts.emplace_back(value.substr(start, bar - start));
        start = bar + 2;
    }
    // The remainder is always added, so even an empty value yields one empty part.
    parts.emplace_back(value.substr(start));
    return parts;
}

std::optional<Line> ParseLine(std::wstring_view line, std::size_t fewestParts) {
    const auto eq = line.find(L'=');
    // Only the first "=" splits, so a value may itself contain "=".
    if (eq == std::wstring_view::npos || eq == 0) return std::nullopt;
    Line out;
    out.key = line.substr(0, eq);
    const auto id = KeyId(out.key);
    if (!id) return std::nullopt;
    out.id = *id;
    out.parts = SplitParts(line.substr(eq + 1));
    if (out.parts.size() < fewestParts) return std::nullopt;
    return out;
}

namespace {

void ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::wstring::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

} // namespace

std::wstring ExpandEscapes(std::wstring_view text) {
    std::wstring s(text);
    // None of the replacements contains a backslash, so a later pass never takes an earlier pass's
    // output for an escape.
    ReplaceAll(s, L"\\n", L"\r\n");
    ReplaceAll(s, L"\\t", L"\t");
    ReplaceAll(s, L"\\s", L" ");
    return s;
}

std::optional<Reference> ParseReference(std::wstring_view text) {
    if (text.empty() || text.front() != L']') return std::nullopt;
    const std::wstring_view rest = text.substr(1);
    if (rest.empty()) return std::nullopt;
    CommonTable table;
    // The names are searched for anywhere after the "]", and "CMN_STR" is tried first.
    if (rest.find(L"CMN_STR") != std::wstring_view::npos) {
        table = CommonTable::Strings;
    } else if (rest.find(L"CMN_MSG") != std::wstring_view::npos) {
        table = CommonTable::Messages;
    } else {
        return std::nullopt;
    }
    // Exactly three "_"-separated parts: CMN, STR|MSG, id.
    const auto first = rest.find(L'_');
    // "CMN_STR_12" has underscores at 3 and 7 and gives id 12. "CMN_STR_1_2" has a third
    // underscore and is rejected. "CMN_STR_" gives -1, because ParseNumber reads empty text as -1.
    const auto second = rest.find(L'_', first + 1);
    if (second == std::wstring_view::npos || rest.find(L'_', second + 1) != std::wstring_view::npos)
        return std::nullopt;
    return Reference{table, ParseNumber(rest.substr(second + 1))};
}

std::vector<std::wstring_view> SplitLines(std::wstring_view buffer) {
    std::vector<std::wstring_view> lines;
    std::size_t start = 0;
    while (start < buffer.size()) {
        auto end = buffer.find(L'\0', start);
        if (end == std::wstring_view::npos) end = buffer.size();
        if (end > start) lines.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace kq::lang
