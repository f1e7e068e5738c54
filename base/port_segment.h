#pragma once
// The port segment of a port-monitor device path: the one rule for the printer list's
// information column and for kqport's warning about entries the list would show without it.

#include <string>
#include <string_view>

namespace kq {

// "ZSDPRT001" of "pipe://kq/ZSDPRT001/x" or "pipe://kq/vpt-1/ZSDPRT001": after "pipe://kq/"
// (any letter case) the first "zsdprt", else "kqsprt", up to the next "/", "\" or quote.
// Empty when the path is no such port.
std::wstring PortSegment(std::wstring_view devicePath);

} // namespace kq
