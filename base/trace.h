#pragma once
// Trace lines for the system debugger output. There is no log file: a line
// is "T " followed by the place, seen only by an attached debugger.

#include <string>
#include <string_view>

namespace kq {

std::wstring TraceLine(std::wstring_view place);

// Writes TraceLine(place) with OutputDebugStringW.
void Trace(std::wstring_view place);

} // namespace kq
