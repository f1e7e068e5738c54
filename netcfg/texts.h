#pragma once
// Text forms the network-settings procedures and their callers exchange: the MAC text (12
// hexadecimal digits without separators) and dotted IPv4 addresses. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ipv4_text.h" // the addresses' texts go with the other texts here
#include "netcfg/packet.h"

namespace kq::netcfg {

// Each pair of characters gives one byte. A character that is not a hexadecimal digit makes
// its byte 0xFF, and so does a pair that a shorter text does not reach: the text is never read
// past its end.
Mac ParseMacText(std::string_view text);
// "%02X%02X%02X%02X%02X%02X".
std::string FormatMacText(const Mac& mac);

} // namespace kq::netcfg
