#pragma once
// Dotted IPv4 text: the one parser and formatter for the utility's network pages, the fleet
// tool and the virtual printer's network side.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq {

// Four decimal octets 0..255 (one to three digits each) separated by dots, nothing else: no
// spaces, signs or suffix. The address in network order (the bytes in memory order, as
// inet_addr gives them).
std::optional<std::uint32_t> ParseIpv4(std::string_view text);
// "A.B.C.D" of the four bytes in memory order.
std::string FormatIpv4(std::uint32_t address);

} // namespace kq
