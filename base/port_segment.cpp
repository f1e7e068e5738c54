/*
 * Finds the port name in a device path. The search runs on a lowercased copy so prefix and name
 * match in any case, and the result is cut from the original path so its letters keep their case.
 */
#include "base/port_segment.h"

#include <algorithm>
#include <cwctype>

namespace kq {

std::wstring PortSegment(std::wstring_view devicePath) {
    std::wstring lower(devicePath);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    constexpr std::wstring_view kPipe = L"pipe://kq/";
    std::size_t at = lower.find(kPipe);
    if (at == std::wstring::npos) return {};
    at += kPipe.size();
    std::size_t start = lower.find(L"zsdprt", at);
    if (start == std::wstring::npos) start = lower.find(L"kqsprt", at);
    if (start == std::wstring::npos) return {};
    std::size_t end = devicePath.find_first_of(L"/\\\"", start);
    if (end == std::wstring_view::npos) end = devicePath.size();
    return std::wstring(devicePath.substr(start, end - start));
}

} // namespace kq
