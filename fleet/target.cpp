/*
 * Turns a printer's target text into an address or MAC target and back. ParseTarget tries a dotted
 * address first, then a MAC, whose separators MacDigits strips down to 12 hexadecimal digits.
 */
#include "fleet/target.h"

#include <cstdio>

#include "netcfg/texts.h"

namespace kq::fleet {

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The 12 digits of a MAC written with one separator (':' or '-') between pairs, or none.
std::optional<std::string> MacDigits(std::string_view text) {
    std::string digits;
    if (text.size() == 12) {
        digits = text;
    } else if (text.size() == 17) {
        // The separator is taken from the third character, and every third position must match it.
        // So "00:26-AB:00:01:0A" is refused, while "00-26-AB-00-01-0A" yields "0026AB00010A".
        const char sep = text[2];
        if (sep != ':' && sep != '-') return std::nullopt;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i % 3 == 2) {
                if (text[i] != sep) return std::nullopt;
            } else {
                digits += text[i];
            }
        }
    } else {
        return std::nullopt;
    }
    // Both forms, bare or separated, are checked for hexadecimal digits only here.
    for (char c : digits)
        if (!IsHex(c)) return std::nullopt;
    return digits;
}

} // namespace

std::string Target::Text() const {
    return kind == Kind::Address ? kq::FormatIpv4(address) : FormatMac(mac);
}

std::optional<Target> ParseTarget(std::string_view text) {
    if (auto a = kq::ParseIpv4(text)) return Target{Target::Kind::Address, *a, {}};
    if (auto digits = MacDigits(text))
        return Target{Target::Kind::Mac, 0, netcfg::ParseMacText(*digits)};
    return std::nullopt;
}

std::string FormatMac(const netcfg::Mac& m) {
    // Six "XX" pairs and five colons are 17 characters; with the terminator they fill the 18 bytes
    // exactly.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    return text;
}

} // namespace kq::fleet
