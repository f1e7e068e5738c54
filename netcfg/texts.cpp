#include "netcfg/texts.h"

#include <cstdio>
#include <cstring>

namespace kq::netcfg {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Mac ParseMacText(std::string_view text) {
    Mac mac;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        std::size_t at = i * 2;
        int high = at < text.size() ? HexValue(text[at]) : -1;
        int low = at + 1 < text.size() ? HexValue(text[at + 1]) : -1;
        mac[i] = high < 0 || low < 0 ? 0xFF : static_cast<std::uint8_t>(high << 4 | low);
    }
    return mac;
}

std::string FormatMacText(const Mac& mac) {
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return text;
}

std::optional<std::uint32_t> ParseDotted(std::string_view text) {
    std::uint8_t bytes[4];
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        unsigned value = 0;
        std::size_t digits = 0;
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

std::string FormatDotted(std::uint32_t address) {
    std::uint8_t b[4];
    std::memcpy(b, &address, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

} // namespace kq::netcfg
