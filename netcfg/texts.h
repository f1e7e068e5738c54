#pragma once
// Text forms the network-settings procedures and their callers exchange: the MAC text (12
// hexadecimal digits without separators) and dotted IPv4 addresses. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "netcfg/packet.h"

namespace kq::netcfg {

// Each pair of characters gives one byte. A character that is not a hexadecimal digit makes
// its byte 0xFF, and so does a pair that a shorter text does not reach: the text is never read
// past its end.
Mac ParseMacText(std::string_view text);
// "%02X%02X%02X%02X%02X%02X".
std::string FormatMacText(const Mac& mac);

// Four decimal octets 0..255 separated by dots, nothing else; the address in network order
// (the bytes in memory order, as inet_addr gives them).
std::optional<std::uint32_t> ParseDotted(std::string_view text);
// "%d.%d.%d.%d" of the four bytes in memory order.
std::string FormatDotted(std::uint32_t address);

} // namespace kq::netcfg
