#pragma once
// The line syntax of language-file sections: key=value lines, ids at the end
// of keys, values in parts separated by "||", numbers, escapes and references
// to the common tables. Pure: values in, values out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::lang {

// Hexadecimal when the text holds "0x" or "0X" anywhere, else decimal, read as
// wcstol does (leading blanks and a sign allowed, stops at the first non-digit,
// no digits gives 0) and clamped to the int range. Empty text gives -1 when
// emptyAsMinusOne is set (numeric value parts), 0 otherwise.
int ParseNumber(std::wstring_view text, bool emptyAsMinusOne = true);

// The id after the key's last underscore; none when the key has no underscore
// or nothing follows the last one.
std::optional<int> KeyId(std::wstring_view key);

// Splits at every "||", left to right; empty parts are kept.
std::vector<std::wstring_view> SplitParts(std::wstring_view value);

// Views into the section buffer: a line costs no copy until its entry is stored.
struct Line {
    std::wstring_view key;
    int id = 0;
    std::vector<std::wstring_view> parts; // at least the fewest asked for
};

// One section line; none when it is to be skipped (no "=", empty key, no id,
// fewer parts than fewestParts).
std::optional<Line> ParseLine(std::wstring_view line, std::size_t fewestParts);

// "\n" -> CR LF, then "\t" -> tab, then "\s" -> space, every occurrence.
std::wstring ExpandEscapes(std::wstring_view text);

enum class CommonTable { Strings, Messages };
struct Reference {
    CommonTable table;
    int id;
};
// A text "]CMN_STR_<n>" or "]CMN_MSG_<n>" names a common text; none otherwise.
std::optional<Reference> ParseReference(std::wstring_view text);

// The NUL-separated lines of a section buffer, in order; empty pieces dropped.
std::vector<std::wstring_view> SplitLines(std::wstring_view buffer);

} // namespace kq::lang
