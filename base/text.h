#pragma once
// UTF-8 <-> UTF-16 conversion (the shell works in UTF-16; model files, JSON
// paths and the network protocol are 8-bit), and the one way a value is put
// into a language text.

#include <string>
#include <string_view>

namespace kq {

// Invalid input is replaced by U+FFFD rather than rejected.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// Text in an 8-bit code page (CP_ACP: the system's) and back. The 8-bit form
// holds at most `maxBytes` bytes: the longest run of whole characters that
// fits, so a cut never splits a multi-byte character (or a surrogate pair).
std::string WideToCodePage(std::wstring_view wide, unsigned codePage, std::size_t maxBytes);
std::wstring CodePageToWide(std::string_view text, unsigned codePage);

// A language text with every "%s" replaced by `value`, searched left to right
// in the text only (a "%s" inside the value stays). Nothing else is
// interpreted: "%d", "%%" and a lone "%" stay as written. Language texts come
// from files and are never used as a format string; this is the only place
// that fills them. `limit` replaces only the first that many (a text that
// takes one value: the others stay as written).
std::wstring ReplacePercentS(std::wstring_view text, std::wstring_view value,
                             std::size_t limit = static_cast<std::size_t>(-1));

} // namespace kq
