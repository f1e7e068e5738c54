// The network page's reply check: which datagrams list a device, and that no field is read from
// a reply too short to hold it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "netcfg/packet.h"
#include "ports/discovery_reply.h"

namespace kq::ports {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply as a device sends it: header with the length of `data`, then `data`.
Bytes Reply(std::uint16_t result, Bytes data, char type = 'p') {
    // The 14-byte header is made of five magic letters and the type letter, four zero bytes at
    // offsets 6 to 9, the result big-endian at 10 and 11, and the data length big-endian at 12 and
    // 13. For example, Reply(0, Model("WX-L", 4)) is 18 bytes, with bytes 12 and 13 equal to 0 and
    // 4.
    Bytes b{'Z', 'Y', 'M', 'E', 'T', static_cast<std::uint8_t>(type), 0, 0, 0, 0};
    b.push_back(static_cast<std::uint8_t>(result >> 8));
    b.push_back(static_cast<std::uint8_t>(result));
    b.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    b.push_back(static_cast<std::uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Gives `size` zero bytes with `text` at the start, cut at `size`. For example, Model("WX-", 3)
// makes the 17-byte datagram case.
Bytes Model(const std::string& text, std::size_t size = 54) {
    Bytes d(size, 0);
    for (std::size_t i = 0; i < text.size() && i < size; ++i)
        d[i] = static_cast<std::uint8_t>(text[i]);
    return d;
}

// The byte at index 61 of the data lies at offset 75 of the datagram. With a size of 61 or less,
// no byte is written and the datagram stays shorter than 76 bytes.
Bytes Caps(std::uint8_t lastByte, std::size_t size = 62) {
    Bytes d(size, 0);
    if (size > 61) d[61] = lastByte;
    return d;
}

TEST(DiscoveryReply, TheRequestIsTheFourteenByteNicQueryByBroadcast) {
    EXPECT_EQ(DiscoveryRequest(), netcfg::BuildPacket(netcfg::kQueryByMac, netcfg::kObjNic));
    EXPECT_EQ(DiscoveryRequest().size(), 14u);
}

TEST(DiscoveryReply, WhichRepliesListADevice) {
    struct Case {
        const char* name;
        Bytes datagram;
        bool listed;
    };
    Bytes lengthOff = Reply(0, Model("WX-L100"));
    // Flipping the low bit of the length's low byte makes it disagree with the real 54 bytes of
    // data.
    lengthOff[13] ^= 1;
    Bytes objectSet = Reply(0, Model("WX-L100"));
    objectSet[9] = 1;
    Bytes byte11 = Reply(0, Model("WX-L100"));
    byte11[11] = 1;
    Bytes magic = Reply(0, Model("WX-L100"));
    magic[0] = 'X';
    Bytes header13 = Reply(0, {});
    // This leaves the header one byte short, at 13 bytes.
    header13.pop_back();
    const Case cases[] = {
        {"model WX-L, result 0", Reply(0, Model("WX-L100")), true},
        {"exactly the model's four letters", Reply(0, Model("WX-L", 4)), true},
        {"three letters only (17 bytes)", Reply(0, Model("WX-", 3)), false},
        {"header only", Reply(0, {}), false},
        {"another model, result 0", Reply(0, Model("WX-R200")), false},
        {"capability bit, result 0xE000", Reply(0xE000, Caps(4)), true},
        {"other capability bits only", Reply(0xE000, Caps(0xFB)), false},
        {"capability byte missing (75 bytes)", Reply(0xE000, Caps(4, 61)), false},
        {"WX-L model with result 0xE000 and no capability", Reply(0xE000, Model("WX-L1", 62)),
         false},
        {"refused", Reply(0x1000, Model("WX-L100")), false},
        {"result 0x00E0", Reply(0x00E0, Caps(4)), false},
        {"upper-case type letter", Reply(0, Model("WX-L100"), 'P'), false},
        {"length field disagrees", lengthOff, false},
        {"object not zero", objectSet, false},
        {"byte 11 not zero", byte11, false},
        {"wrong magic", magic, false},
        {"13 bytes", header13, false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptDiscoveryReply(c.datagram), c.listed) << c.name;
}

TEST(DiscoveryReply, ShortRepliesAreNotReadPastTheirEnd) {
    // Cut short with a length field that agrees: the capability byte (or the model's letters)
    // still lies in the memory behind the datagram, where a check that over-reads finds it.
    for (Bytes whole : {Reply(0xE000, Caps(4)), Reply(0, Model("WX-L100"))}) {
        // Replies with result 0xE000 have a nonzero byte 10 and are cut below 76 bytes; model
        // replies are cut below 18. For example, a model reply cut at 17 has its length field
        // rewritten to 3, so only its size can make the check reject it.
        for (std::size_t cut = 14; cut < (whole[10] ? 76u : 18u); ++cut) {
            // The full reply stays in `backing` behind the span, so a check that read past `cut`
            // would find the accepted bytes.
            Bytes backing = whole;
            backing[13] = static_cast<std::uint8_t>(cut - 14);
            EXPECT_FALSE(AcceptDiscoveryReply(std::span(backing.data(), cut))) << cut;
        }
    }
}

TEST(DiscoveryReply, TheAddressPicksOnlyItsOwnRow) {
    const std::vector<std::wstring> rows{L"10.77.0.10", L"10.77.0.1", L"10.77.0.100"};
    EXPECT_EQ(FindExactRow(rows, L"10.77.0.1"), 1);
    EXPECT_EQ(FindExactRow(rows, L"10.77.0.100"), 2);
    EXPECT_EQ(FindExactRow({L"10.77.0.10"}, L"10.77.0.1"), -1);
    EXPECT_EQ(FindExactRow({}, L"10.77.0.1"), -1);
    const std::uint8_t bytes[4] = {10, 77, 0, 1};
    std::uint32_t address;
    // The address is passed in its memory byte order: bytes 10, 77, 0, 1 in that order read back
    // as 10.77.0.1.
    std::memcpy(&address, bytes, 4);
    EXPECT_EQ(DottedAddress(address), L"10.77.0.1");
}

} // namespace
} // namespace kq::ports
