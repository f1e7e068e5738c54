#pragma once
// The network page's discovery: the request it broadcasts and the check of
// every datagram that comes back. Pure: bytes in, verdict out.
//
// A reply is used only when it is long enough for every field read from it:
// the 14-byte header always, 18 bytes for the model text's first four
// letters (result 0), 76 bytes (14 + 62) for the capability byte at data
// offset 61 (result 0xE000). Shorter replies are dropped, not read past
// their end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kq::ports {

inline constexpr std::size_t kDiscoveryMaxDatagram = 512; // read per reply
inline constexpr std::size_t kDiscoveryModelReply = 18;   // header + "WX-L"
inline constexpr std::size_t kDiscoveryCapsReply = 76;    // header + 62 data bytes

// "ZYMETP", object 00 00 00 00, result 0, data length 0: 14 bytes.
std::vector<std::uint8_t> DiscoveryRequest();

// Whether a datagram is a reply of a device the network page lists: the
// header matches the request (letter p, object 0, result byte 10 either 0x00
// or 0xE0, byte 11 zero, bytes 12..13 the datagram's length minus 14), and
// either result 0x0000 with a model text beginning with "WX-L", or result
// 0xE000 with capability bit 2 (value 4 of data offset 61).
bool AcceptDiscoveryReply(std::span<const std::uint8_t> datagram);

// Dotted text of an address in network order (its bytes in memory order).
std::wstring DottedAddress(std::uint32_t networkOrder);

// The row whose text is exactly `address` (10.77.0.1 never picks 10.77.0.10); -1 when none.
int FindExactRow(const std::vector<std::wstring>& rows, const std::wstring& address);

} // namespace kq::ports
