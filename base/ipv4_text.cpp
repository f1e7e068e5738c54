/*
 * Parses and formats dotted IPv4 text. The four octets are kept in memory order, so the parser and
 * the formatter agree on the same 32-bit value.
 */
#include "base/ipv4_text.h"

#include <cstdio>
#include <cstring>

namespace kq {

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    std::uint8_t bytes[4];
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // The limit of 4 lets a fourth digit be read, so "1234" or "0255" is rejected instead of
        // being split. "010" is accepted as 10.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
        bytes[part] = static_cast<std::uint8_t>(value);
    }
    if (at != text.size()) return std::nullopt;
    std::uint32_t address;
    std::memcpy(&address, bytes, 4);
    return address;
}

std::string FormatIpv4(std::uint32_t address) {
    std::uint8_t b[4];
    std::memcpy(b, &address, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

} // namespace kq
