/*
 * Converts between a six-byte MAC and its text of 12 hexadecimal digits: parsing takes two
 * characters per byte and turns any unreadable pair into 0xFF, and formatting writes upper-case
 * digits with no separators.
 */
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

// Worked example: "00a0" gives 00 and A0, then four 0xFF bytes, because the pairs past the text's
// end are never read.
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
    // Thirteen bytes hold the 12 digits and the terminator that snprintf writes.
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return text;
}

} // namespace kq::netcfg
