#pragma once
// Reading registry values of other products, which may store them carelessly:
// a text's data need not end in a NUL, and may be longer than the caller's
// field. Each read is bounded and its text always terminated.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kq {

// A REG_SZ or REG_EXPAND_SZ value of at most maxChars - 1 characters (a field
// of maxChars with its terminator). The text ends at the first NUL of the
// data or at the data's end. Missing, of another type, or longer than the
// field: nullopt (a cut text could match what the whole one does not).
std::optional<std::wstring> ReadRegText(HKEY key, const wchar_t* name, std::size_t maxChars = 260);

// A REG_DWORD value; nullopt when missing or of another type or size.
std::optional<uint32_t> ReadRegDword(HKEY key, const wchar_t* name);

} // namespace kq
