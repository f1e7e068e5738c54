/*
 * Reads numbers by hand into a 64-bit value. Accumulate caps the magnitude at one past the 32-bit
 * maximum, so no later digit can overflow, and Clamp narrows the result. ReadSigned serves
 * ParseInterfaceList and ParseDecimal. ParseDeviceId has its own loop with no signs or blanks.
 * Only wchar_t and char16_t are instantiated.
 */
#include "app/settings_parse.h"

#include <limits>

namespace kq {

namespace {

constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();

template <typename Ch> bool IsDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}

template <typename Ch> bool IsBlank(Ch c) {
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\n') || c == Ch('\r') || c == Ch('\v') ||
           c == Ch('\f');
}

// Adds one digit; the magnitude stops growing past the 32-bit range.
int64_t Accumulate(int64_t value, int digit) {
    value = value * 10 + digit;
    // The cap is 2147483648, so "-2147483648" negates to exactly the minimum and "99999999999"
    // clamps to 2147483647. From the cap, one more digit stays near 2.1e10, well inside 64 bits.
    return value > kMax + 1 ? kMax + 1 : value;
}

int32_t Clamp(int64_t value) {
    return static_cast<int32_t>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

// Reads [blanks][sign]digits at pos; false when no digit follows.
template <typename Ch>
bool ReadSigned(std::basic_string_view<Ch> text, std::size_t& pos, int32_t& out) {
    std::size_t i = pos;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    // Only one sign is taken: "+-5" fails at the digit check below.
    if (i < text.size() && (text[i] == Ch('+') || text[i] == Ch('-'))) {
        negative = text[i] == Ch('-');
        ++i;
    }
    // On failure neither pos nor out is written, so a slot in ParseInterfaceList keeps its -1.
    if (i >= text.size() || !IsDigit(text[i])) return false;
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = Accumulate(value, static_cast<int>(text[i] - Ch('0')));
    // For example, "-2147483649" is capped to 2147483648 and negated to the 32-bit minimum.
    out = Clamp(negative ? -value : value);
    pos = i;
    return true;
}

} // namespace

template <typename Ch>
std::array<int32_t, kDeviceIdCount> ParseDeviceId(std::basic_string_view<Ch> text) {
    std::array<int32_t, kDeviceIdCount> ids{};
    int64_t current = 0;
    std::size_t index = 0;
    for (Ch c : text) {
        if (IsDigit(c)) {
            current = Accumulate(current, static_cast<int>(c - Ch('0')));
            continue;
        }
        // Every non-digit ends a number, even an empty one: ",5" gives 0 then 5.
        ids[index] = Clamp(current);
        current = 0;
        // Text after the tenth number is ignored.
        if (++index == ids.size()) return ids;
    }
    // The early return keeps index below the size here. An empty text gives ten zeros.
    ids[index] = Clamp(current);
    return ids;
}

template <typename Ch> std::array<int32_t, 5> ParseInterfaceList(std::basic_string_view<Ch> text) {
    std::array<int32_t, 5> types{-1, -1, -1, -1, -1};
    std::size_t pos = 0;
    for (std::size_t n = 0; n < types.size(); ++n) {
        if (n > 0) {
            // The comma must follow the number directly: "1, 2" gives 1 and 2, because blanks are
            // skipped after the comma, but "1 ,2" stops after 1.
            if (pos >= text.size() || text[pos] != Ch(',')) break;
            ++pos;
        }
        if (!ReadSigned(text, pos, types[n])) break;
    }
    return types;
}

template <typename Ch> int32_t ParseDecimal(std::basic_string_view<Ch> text) {
    std::size_t pos = 0;
    int32_t value = 0;
    // "  -7x" gives -7; "x" gives 0.
    return ReadSigned(text, pos, value) ? value : 0;
}

// These match the extern declarations in the header, so only these two character types link.
template std::array<int32_t, kDeviceIdCount> ParseDeviceId<wchar_t>(std::wstring_view);
template std::array<int32_t, kDeviceIdCount> ParseDeviceId<char16_t>(std::u16string_view);
template std::array<int32_t, 5> ParseInterfaceList<wchar_t>(std::wstring_view);
template std::array<int32_t, 5> ParseInterfaceList<char16_t>(std::u16string_view);
template int32_t ParseDecimal<wchar_t>(std::wstring_view);
template int32_t ParseDecimal<char16_t>(std::u16string_view);

} // namespace kq
