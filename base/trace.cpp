/*
 * TraceLine builds the "T "-prefixed line, and Trace sends it to any attached debugger through
 * OutputDebugStringW.
 */
#include "base/trace.h"

#include <windows.h>

namespace kq {

std::wstring TraceLine(std::wstring_view place) {
    std::wstring line;
    line.reserve(place.size() + 2);
    line += L"T ";
    line += place;
    return line;
}

void Trace(std::wstring_view place) {
    OutputDebugStringW(TraceLine(place).c_str());
}

} // namespace kq
