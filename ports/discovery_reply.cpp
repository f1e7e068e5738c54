/*
 * Builds the 14-byte broadcast request and judges each returned datagram against it, checking the
 * header and length before any data field is read. It also turns a sender address into dotted text
 * and finds the list row that matches it exactly.
 */
#include "ports/discovery_reply.h"

#include <cstring>

namespace kq::ports {

namespace {
constexpr std::size_t kHeader = 14;
// The capability byte is data byte 61, so it sits at offset 75 and a reply needs 76 bytes to reach
// it.
constexpr std::size_t kCapsOffset = kHeader + 61;
} // namespace

std::vector<std::uint8_t> DiscoveryRequest() {
    return {'Z', 'Y', 'M', 'E', 'T', 'P', 0, 0, 0, 0, 0, 0, 0, 0};
}

bool AcceptDiscoveryReply(std::span<const std::uint8_t> d) {
    // The upper bound keeps the length within what the two-byte field at offsets 12..13 can state.
    if (d.size() < kHeader || d.size() > 0xFFFF + kHeader) return false;
    if (std::memcmp(d.data(), "ZYMET", 5) != 0 || d[5] != 'p') return false;
    if (d[6] || d[7] || d[8] || d[9]) return false;
    if ((d[10] != 0x00 && d[10] != 0xE0) || d[11] != 0) return false;
    // Big-endian: bytes 0x00 0x04 in an 18-byte datagram give 4, which equals 18 - 14, so the
    // reply passes.
    const std::size_t length = static_cast<std::size_t>(d[12]) << 8 | d[13];
    if (length != d.size() - kHeader) return false;
    // Only 0x00 and 0xE0 get this far, so every other reply is judged by its capability bit.
    if (d[10] == 0x00)
        return d.size() >= kDiscoveryModelReply && std::memcmp(d.data() + kHeader, "WX-L", 4) == 0;
    return d.size() >= kDiscoveryCapsReply && (d[kCapsOffset] & 4) != 0;
}

std::wstring DottedAddress(std::uint32_t networkOrder) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
    return std::to_wstring(b[0]) + L'.' + std::to_wstring(b[1]) + L'.' + std::to_wstring(b[2]) +
           L'.' + std::to_wstring(b[3]);
}

int FindExactRow(const std::vector<std::wstring>& rows, const std::wstring& address) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == address) return static_cast<int>(i);
    return -1;
}

} // namespace kq::ports
