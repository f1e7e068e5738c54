#pragma once
// A printer named by its present address or by its interface's MAC. Pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "netcfg/packet.h"

namespace kq::fleet {

struct Target {
    enum class Kind { Address, Mac };
    Kind kind = Kind::Address;
    std::uint32_t address = 0; // network order, for Kind::Address
    netcfg::Mac mac{};         // for Kind::Mac

    // "10.77.1.10" or "00:26:AB:00:01:0A".
    std::string Text() const;
    bool operator==(const Target&) const = default;
};

// A dotted address, or a MAC as "00:26:AB:00:01:0A", "00-26-AB-00-01-0A" or "0026AB00010A"
// (hexadecimal digits of either case).
std::optional<Target> ParseTarget(std::string_view text);

// "00:26:AB:00:01:0A".
std::string FormatMac(const netcfg::Mac& mac);

} // namespace kq::fleet
