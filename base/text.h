#pragma once
// UTF-8 <-> UTF-16 conversion (the shell works in UTF-16; model files, JSON
// paths and the network protocol are 8-bit).

#include <string>
#include <string_view>

namespace kq {

// Invalid input is replaced by U+FFFD rather than rejected.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

} // namespace kq
