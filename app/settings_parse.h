#pragma once
// Pure readers of the number texts found in the profile files. Every number
// that would not fit in 32 bits is clamped, never wrapped.

#include <array>
#include <cstdint>
#include <string_view>

namespace kq {

inline constexpr int kDeviceIdCount = 10;

// Decimal digits accumulate into the current number; any other character ends
// it and moves to the next. The text end, or the tenth number ending, stops
// the walk: "2.1.30" gives 2, 1, 30 and seven zeros; "2..3" gives 2, 0, 3.
template <typename Ch>
std::array<int32_t, kDeviceIdCount> ParseDeviceId(std::basic_string_view<Ch> text);

// "%d,%d,%d,%d,%d" as the C library reads it: blanks before a number are
// skipped, a comma must follow directly, reading stops at the first mismatch.
// Values not read stay -1.
template <typename Ch> std::array<int32_t, 5> ParseInterfaceList(std::basic_string_view<Ch> text);

// Leading blanks, an optional sign and decimal digits; 0 when there are none.
template <typename Ch> int32_t ParseDecimal(std::basic_string_view<Ch> text);

extern template std::array<int32_t, kDeviceIdCount> ParseDeviceId<wchar_t>(std::wstring_view);
extern template std::array<int32_t, kDeviceIdCount> ParseDeviceId<char16_t>(std::u16string_view);
extern template std::array<int32_t, 5> ParseInterfaceList<wchar_t>(std::wstring_view);
extern template std::array<int32_t, 5> ParseInterfaceList<char16_t>(std::u16string_view);
extern template int32_t ParseDecimal<wchar_t>(std::wstring_view);
extern template int32_t ParseDecimal<char16_t>(std::u16string_view);

} // namespace kq
