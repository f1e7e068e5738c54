#pragma once
// Virtual device ports: the named pipes \\.\pipe\kq\<NAME><digits> that
// exist, for an interface name such as "COM" or "LPT".

#include <string>
#include <vector>

namespace kq::kqcomm {

inline constexpr int kMaxDevPortNumber = 256;

// Pipe names, sorted by their number.
std::vector<std::wstring> FindDevicePipes(const std::wstring& prefix);

} // namespace kq::kqcomm
