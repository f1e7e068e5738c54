#pragma once
// Text rules of the printer list: interface names, device-path tails, the
// port segment of a port-monitor path and its port number. No Win32.

#include "base/port_segment.h"

#include <optional>
#include <string>
#include <string_view>

namespace kq::select {

// Interface kind of an interface name ("COM" 1, "LPT" 2, "USB" 3, "NET" 4,
// "BT" 5); whole-text, case-sensitive. 0 for any other name.
int InterfaceKind(std::wstring_view interfaceName);

// Screen-string id of the interface text (1, 2, 3, 4, 6); 0 for any other name.
int InterfaceTextId(std::wstring_view interfaceName);

// The part after the last "/"; the whole text when there is none.
std::wstring_view PathTail(std::wstring_view path);

// The part after the last "/"; nothing when there is no "/".
std::optional<std::wstring_view> PathTailAfterSlash(std::wstring_view path);

using kq::PortSegment; // base/port_segment.h

// The decimal number after the first six characters ("ZSDPRT001" gives 1).
// A text of six characters or fewer has no number; non-digits after the
// sixth character give 0 (a number only counts when greater than 0).
std::optional<long> PortNumber(std::wstring_view text);

// The driver name belongs to one of the product's receipt, slip,
// validation, endorsement or label printer drivers.
bool HasProductDriverSuffix(std::wstring_view driverName);

} // namespace kq::select
