// The packet codec by tables of packets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/md5.h"
#include "netcfg/packet.h"

namespace kq::netcfg {
namespace {

// The MAC used by the hashed passwords, the by-MAC matching and the encoded objects throughout;
// its upper-case colon form appears in HashInput's expected output.
const Mac kMac{0x00, 0x26, 0xAB, 0x01, 0x02, 0x0F};

Bytes Raw(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(Packet, HeaderLayoutAndReplyLetters) {
    const std::uint8_t one = 1;
    Bytes p = BuildPacket(kControl, kObjReset, {&one, 1});
    // The magic is in bytes 0-4 and the letter at 5. The object takes four big-endian bytes at
    // 6-9, the result 10-11, the data length 12-13 (here 1), and data starts at 14. So the
    // one-byte reset packet is 15 bytes long.
    const Bytes want{'Z', 'Y', 'M', 'E', 'T', 'C', 0x03, 0, 0, 0x12, 0, 0, 0, 1, 1};
    EXPECT_EQ(p, want);
    auto h = DecodeHeader(p);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->object, kObjReset);
    // BuildReply lower-cases the letter ('C' becomes 'c') and writes the given result at offset
    // 10.
    Bytes r = BuildReply(*h, kResultRefused);
    EXPECT_EQ(r[5], 'c');
    EXPECT_EQ(GetBe16(r, 10), 0x1000);
    EXPECT_EQ(ReplyLetter('I'), 'i');
    // 'X' has no reply letter, so 0 comes back.
    EXPECT_EQ(ReplyLetter('X'), 0);
    // A query Q becomes P and a set S becomes I, while a control C keeps its letter.
    EXPECT_EQ(ByMacLetter('Q'), 'P');
    EXPECT_EQ(ByMacLetter('S'), 'I');
    EXPECT_EQ(ByMacLetter('C'), 'C');
    // Five bytes are too few for a header.
    EXPECT_FALSE(DecodeHeader(Raw("ZYMET")));
    EXPECT_FALSE(DecodeHeader(Raw("ZYMEX Q\0\0\0\0\0\0\0")));
}

TEST(Packet, ReplyMatchingRules) {
    const Bytes query = BuildPacket(kQuery, kObjIpSettings);
    const Bytes byMac = BuildPacket(kQueryByMac, kObjIpSettings);
    Bytes macData(21, 0);
    std::copy(kMac.begin(), kMac.end(), macData.begin() + 1);
    Bytes otherMac = macData;
    // Flips the lowest bit of the MAC's last byte, giving a MAC one apart from kMac.
    otherMac[6] ^= 1;
    struct Case {
        const char* name;
        const Bytes& request;
        Bytes reply;
        bool useMac;
        Verdict want;
    };
    // A reply is accepted only with the request's letter in lower case and the same object. Result
    // 0x2000 marks it NotFinal, and any other result is kept. By-MAC replies must also carry the
    // expected MAC.
    const Case cases[] = {
        {"accepted", query, BuildPacket('q', kObjIpSettings, macData), false, Verdict::Accept},
        {"result kept", query, BuildPacket('q', kObjIpSettings, {}, 0x1234), false,
         Verdict::Accept},
        {"upper-case letter", query, BuildPacket('Q', kObjIpSettings), false, Verdict::Drop},
        {"other letter", query, BuildPacket('s', kObjIpSettings), false, Verdict::Drop},
        {"other object", query, BuildPacket('q', kObjAdmin), false, Verdict::Drop},
        {"not final", query, BuildPacket('q', kObjIpSettings, {}, 0x2000), false,
         Verdict::NotFinal},
        {"13 bytes", query, Raw("ZYMETq\0\0\0\x10\0\0\0"), false, Verdict::Drop},
        {"no magic", query, Raw("ZYMEXq\0\0\0\x10\0\0\0\0"), false, Verdict::Drop},
        {"by MAC, right MAC", byMac, BuildPacket('p', kObjIpSettings, macData), true,
         Verdict::Accept},
        {"by MAC, other MAC", byMac, BuildPacket('p', kObjIpSettings, otherMac), true,
         Verdict::Drop},
        {"by MAC, too short for MAC", byMac, BuildPacket('p', kObjIpSettings, Bytes(5)), true,
         Verdict::Drop},
        {"by MAC, q for p", byMac, BuildPacket('q', kObjIpSettings, macData), true, Verdict::Drop},
    };
    for (const Case& c : cases) {
        // The expected MAC is passed only for the by-MAC cases, with the IP settings position
        // kMacPosIp, at which macData holds kMac.
        Verdict v = CheckReply(c.request, c.reply, c.useMac ? &kMac : nullptr, kMacPosIp);
        EXPECT_EQ(v, c.want) << c.name;
    }
    // A request letter that is never answered.
    EXPECT_EQ(CheckReply(BuildPacket('X', 0), BuildPacket('x', 0)), Verdict::Drop);
}

TEST(Packet, PasswordFieldPlainAndHashed) {
    struct Case {
        const char* password;
        bool hashed;
        std::string want;
    };
    // Unhashed, the field is the password itself, of any length including none. Hashed, each case
    // gives 32 hex characters, the empty password included.
    const Case cases[] = {
        {"secret", false, "secret"},
        {"0123456789abcdef", false, "0123456789abcdef"},
        {"", false, ""},
        {"secret", true, "edc0eb32ad049f530e8712f2e9c525c3"},
        {"", true, "0959d9ebfbbfca810b52fd28883a8139"},
        {"0123456789abcdef", true, "849561aa7e7283f4081a9259f7ab5bb1"},
    };
    for (const Case& c : cases) {
        Bytes field = PasswordField(c.password, kMac, c.hashed, &CryptoMd5);
        EXPECT_EQ(std::string(field.begin(), field.end()), c.want) << c.password << c.hashed;
    }
    // The hash input is the password followed by the MAC, written as upper-case hex pairs joined
    // by colons.
    EXPECT_EQ(HashInput("pw", kMac), "pw00:26:AB:01:02:0F");
    auto failing = [](const std::uint8_t*, std::size_t, std::uint8_t*) { return false; };
    // When the hash function reports failure, the field is 32 zero bytes rather than a shortened
    // or plain password.
    EXPECT_EQ(PasswordField("x", kMac, true, failing), Bytes(32, 0));

    Sequence s{kMac, kSubLogin, PasswordField("secret", kMac, true, &CryptoMd5)};
    Bytes p = BuildPacket(kSet, kObjSequence, EncodeSequence(s));
    // 14 header bytes, 11 sequence bytes before the password and 32 hashed characters make 57. The
    // length field at offset 12 counts the 43 bytes after the header.
    EXPECT_EQ(p.size(), 25u + 32u);
    EXPECT_EQ(GetBe16(p, 12), 43);
    EXPECT_EQ(p[14 + 6], 0xF0);
    EXPECT_EQ(p[14 + 8], 0x0A);
    auto back = DecodeSequence(p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sub, kSubLogin);
    EXPECT_EQ(back->password, s.password);
    EXPECT_FALSE(DecodeSequence(Bytes(p.begin(), p.end() - 1))); // field beyond the datagram
}

TEST(Packet, ProbeSchemeNeedsExtendedResultAndLength) {
    Header probe{kSet, kObjSequence, 0, 0};
    // A probe reply yields its scheme only with result kResultExtended and full-length data, and
    // only for schemes 1 and 2. Scheme 3, a plain result or one byte less give nothing.
    EXPECT_EQ(ProbeScheme(BuildReply(probe, kResultExtended, EncodeProbeReplyData(kMac, 2))), 2);
    EXPECT_EQ(ProbeScheme(BuildReply(probe, kResultExtended, EncodeProbeReplyData(kMac, 1))), 1);
    EXPECT_FALSE(ProbeScheme(BuildReply(probe, kResultExtended, EncodeProbeReplyData(kMac, 3))));
    EXPECT_FALSE(ProbeScheme(BuildReply(probe, kResultOk, EncodeProbeReplyData(kMac, 2))));
    Bytes shortData = EncodeProbeReplyData(kMac, 2);
    shortData.pop_back();
    EXPECT_FALSE(ProbeScheme(BuildReply(probe, kResultExtended, shortData)));
}

// The model text, capability bits and ext[1] vary per case. hwMajor 0x1F stays below the 0x20 that
// sets hardwareGeneration.
NicInfo Nic(const char* model, std::uint32_t caps, std::uint8_t link) {
    NicInfo n;
    std::memcpy(n.texts.data(), model, std::strlen(model));
    n.hwMajor = 0x1F;
    n.mac = kMac;
    n.caps = caps;
    n.ext = {0, link, 0, 0};
    return n;
}

TEST(Packet, NicFlagsAndListingFilter) {
    struct Case {
        const char* name;
        std::uint16_t result;
        NicInfo nic;
        bool wireless, serial, listed;
    };
    // Plain replies are judged by model: WX-L100 gets the serial query and is listed, WX-A is only
    // listed, and ZZ is not listed even with bit 2 set. Extended replies are judged by capability
    // bit 2 (value 4) alone, which grants wireless, serial and listing; caps 3 lacks it. A failed
    // result grants nothing.
    const Case cases[] = {
        {"WX-L plain", kResultOk, Nic("WX-L100", 0, 0), false, true, true},
        {"WX plain", kResultOk, Nic("WX-A", 0, 0), false, false, true},
        {"other plain", kResultOk, Nic("ZZ", 4, 2), false, false, false},
        {"extended with bit 2", kResultExtended, Nic("ZZ", 4, 2), true, true, true},
        {"extended without bit 2", kResultExtended, Nic("WX-L", 3, 1), false, false, false},
        {"failure", 0x0001, Nic("WX-L", 4, 2), false, false, false},
    };
    for (const Case& c : cases) {
        NicFlags f = DeriveFlags(c.result, c.nic);
        EXPECT_EQ(f.wireless, c.wireless) << c.name;
        EXPECT_EQ(f.serialQuery, c.serial) << c.name;
        EXPECT_FALSE(f.hardwareGeneration) << c.name;
        EXPECT_EQ(ListingRetains(c.result, c.nic), c.listed) << c.name;
    }
    NicInfo gen = Nic("WX", 0, 0);
    gen.hwMajor = 0x20;
    EXPECT_TRUE(DeriveFlags(kResultOk, gen).hardwareGeneration);
}

TEST(Packet, NicDecodeNeedsTheBasicFieldsOnly) {
    Header q{kQuery, kObjNic, 0, 0};
    NicInfo n = Nic("WX-L100", 4, 2);
    n.value1 = 0x01020304;
    n.swMinor = 7;
    // Full-length replies match kMinNicReplyExtended and kMinNicReply; the decode below needs only
    // the latter.
    Bytes ext = BuildReply(q, kResultExtended, EncodeNicData(n, true));
    Bytes plain = BuildReply(q, kResultOk, EncodeNicData(n, false));
    ASSERT_EQ(ext.size(), kMinNicReplyExtended);
    ASSERT_EQ(plain.size(), kMinNicReply);
    auto d = DecodeNic(ext);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value1, 0x01020304u);
    EXPECT_EQ(d->swMinor, 7);
    EXPECT_EQ(d->caps, 4u);
    EXPECT_EQ(d->mac, kMac);
    EXPECT_TRUE(DecodeNic(plain));
    // 0xE000 with only some of the extended fields: the missing ones read as zero.
    for (std::size_t extra : {0, 2, 4, 6}) {
        Bytes data = EncodeNicData(n, true);
        // ext[1] sits at data offset 55, so it survives from 2 extra bytes on. The capability bits
        // come last and are lost in every cut here, 6 extra bytes included.
        data.resize(54 + extra);
        auto cut = DecodeNic(BuildReply(q, kResultExtended, data));
        ASSERT_TRUE(cut) << extra;
        EXPECT_EQ(cut->mac, kMac);
        EXPECT_EQ(cut->ext[1], extra >= 2 ? n.ext[1] : 0) << extra;
        EXPECT_EQ(cut->caps, 0u) << extra; // bit 2 is in the last byte
    }
    EXPECT_FALSE(DecodeNic(Bytes(plain.begin(), plain.end() - 1)));
    // An extended reply cut one byte short of kMinNicReply fails just like a plain one.
    EXPECT_FALSE(DecodeNic(Bytes(ext.begin(), ext.begin() + kMinNicReply - 1)));
    // Only a P reply to the NIC object counts as a listing reply.
    EXPECT_TRUE(IsListingReply(BuildPacket('p', kObjNic)));
    EXPECT_FALSE(IsListingReply(BuildPacket('q', kObjNic)));
    EXPECT_FALSE(IsListingReply(BuildPacket('p', kObjSequence)));
}

TEST(Packet, ObjectLayouts) {
    IpSettings ip{kMac, kMethodAuto, 0x0A00A8C0, 0x00FFFFFF, 0xFE00A8C0};
    // 35 bytes are 14 of header and 21 of data. The method byte comes first, then the MAC at data
    // offsets 1-6. The address is written lowest-order byte first, C0 at 23 through 0A at 26.
    Bytes p = BuildPacket(kSet, kObjIpSettings, EncodeIpSettings(ip));
    ASSERT_EQ(p.size(), 35u);
    EXPECT_EQ(p[14], 0x01);
    EXPECT_EQ(p[15 + 5], 0x0F);
    EXPECT_EQ(p[21], 0x00);
    EXPECT_EQ(p[22], 0x04);
    EXPECT_EQ(p[23], 0xC0); // as sent: 192.168.0.10
    EXPECT_EQ(p[26], 0x0A);
    auto ipBack = DecodeIpSettings(p);
    ASSERT_TRUE(ipBack);
    EXPECT_EQ(ipBack->gateway, ip.gateway);
    EXPECT_FALSE(DecodeIpSettings(Bytes(p.begin(), p.end() - 1)));

    Bytes text = BuildPacket(kSet, kObjLocation, EncodeText("Hall 3"));
    // 256 text bytes follow the 14-byte header, with 0x0100 in the length field.
    ASSERT_EQ(text.size(), 270u);
    EXPECT_EQ(text[12], 0x01);
    EXPECT_EQ(text[13], 0x00);
    auto t = DecodeText(text);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->data(), "Hall 3");
    Bytes full = BuildPacket('q', kObjLocation, Bytes(256, 'A'));
    // A text filling all 256 bytes still decodes as a terminated string of 256 characters.
    EXPECT_EQ(std::strlen(DecodeText(full)->data()), 256u); // terminated after the field
    EXPECT_FALSE(DecodeText(Bytes(full.begin(), full.end() - 1)));
    // A short reply reads through ZeroFilled: what it lacks up to `full` is zero.
    Bytes shortText = BuildPacket('q', kObjLocation, Bytes{'H', 'i'});
    // The two-byte text meets the kMinTextReply minimum, so ZeroFilled pads it with zeros to
    // kTextPacket bytes. A packet already that long comes back unchanged, and 13 bytes, fewer than
    // even a header, give nothing.
    auto filled = ZeroFilled(shortText, kMinTextReply, kTextPacket);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->size(), kTextPacket);
    EXPECT_STREQ(DecodeText(*filled)->data(), "Hi");
    EXPECT_EQ(ZeroFilled(full, kMinTextReply, kTextPacket)->size(), full.size());
    EXPECT_FALSE(ZeroFilled(Bytes(13, 'Z'), kMinTextReply, kTextPacket));

    DnsNames names;
    std::memcpy(names.name1.data(), "n1", 2);
    std::memcpy(names.name2.data(), "n2", 2);
    Bytes dn = BuildPacket(kSet, kObjDnsNames, EncodeDnsNames(names));
    // 14 header bytes and 317 data bytes; the second name starts at data offset 65.
    EXPECT_EQ(dn.size(), 331u);
    EXPECT_EQ(dn[15], 0x01);
    EXPECT_EQ(dn[14 + 65], 'n');
    EXPECT_FALSE(DecodeDnsNames(Bytes(dn.begin(), dn.end() - 1)));

    DnsServers servers;
    servers.count = 3;
    Bytes ds = BuildPacket(kSet, kObjDnsServers, EncodeDnsServers(servers));
    // Three fixed data bytes, with the count at data offset 2 (packet byte 16), then four bytes
    // per address: 17 + 3 × 4 = 29.
    EXPECT_EQ(ds.size(), 17u + 12u);
    DnsServers back;
    EXPECT_EQ(DecodeDnsServers(ds, back), DnsStatus::Ok);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(DecodeDnsServers(Bytes(ds.begin(), ds.end() - 1), back), DnsStatus::Short);
    // A count of nine is reported as TooMany rather than Short.
    ds[16] = 9;
    EXPECT_EQ(DecodeDnsServers(ds, back), DnsStatus::TooMany);

    WepKeys keys{kMac, 0b1010, 5, {Bytes(5, 'a'), Bytes(5, 'b')}};
    Bytes wk = BuildPacket(kSet, kObjWepKeys, EncodeWepKeys(keys));
    // Ten fixed data bytes, then two five-byte keys. After the MAC come the 0b1010 field at data
    // offset 6, the key count at 8 and the key length at 9.
    EXPECT_EQ(wk.size(), 24u + 10u);
    EXPECT_EQ(wk[14 + 6], 0b1010);
    EXPECT_EQ(wk[14 + 8], 2);
    EXPECT_EQ(wk[14 + 9], 5);
    // The WLAN mode object is the MAC and three one-byte fields, 9 data bytes.
    EXPECT_EQ(BuildPacket(kSet, kObjWlanMode, EncodeWlanMode({kMac, 4, 1, 2})).size(), 23u);

    const std::uint8_t snmp[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x04, 0x05, 'v',  'o', 'r',
                                 'p',  'l',  0xa3, 0x22, 0x02, 0x03, 0x00, 0x11, 0x22};
    // The SNMP set has the fixed size kSnmpMessageSize. Its first 19 bytes are as listed, and the
    // argument lands at byte 47.
    Bytes m = BuildSnmpSet(0x5A);
    ASSERT_EQ(m.size(), kSnmpMessageSize);
    EXPECT_EQ(0, std::memcmp(m.data(), snmp, sizeof snmp));
    EXPECT_EQ(m[29], 0x06);
    EXPECT_EQ(m[30], 0x0e);
    EXPECT_EQ(m[47], 0x5A);
}

TEST(Packet, Info02BlocksStayWithinTheDatagram) {
    Info02 i{1, {2, 3}, Bytes(10, 0xAA), Bytes(4, 0xBB)};
    Bytes p = BuildPacket('q', kObjInfo02, EncodeInfo02(i));
    // A well-formed Info02 round-trips both blocks.
    auto d = DecodeInfo02(p);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->block1, i.block1);
    EXPECT_EQ(d->block2, i.block2);
    struct Case {
        const char* name;
        std::uint16_t n;
    };
    for (Case c : {Case{"N below 2", 1}, Case{"N beyond the datagram", 200}}) {
        Bytes bad = p;
        // N is the big-endian 16-bit value at data offset 3. A value of 1 makes the decode fail,
        // and so does 200, which runs past the datagram.
        PutBe16(&bad[14 + 3], c.n);
        EXPECT_FALSE(DecodeInfo02(bad)) << c.name;
    }
    Info02 big{1, {2, 3}, Bytes(513, 0), {}};
    // A first block of 513 bytes, or a second one of 257, is refused even when the datagram holds
    // it.
    EXPECT_FALSE(DecodeInfo02(BuildPacket('q', kObjInfo02, EncodeInfo02(big))));
    Info02 big2{1, {2, 3}, Bytes(10, 0), Bytes(257, 0)};
    EXPECT_FALSE(DecodeInfo02(BuildPacket('q', kObjInfo02, EncodeInfo02(big2))));
    // 19 bytes, only five of them data, are refused.
    EXPECT_FALSE(DecodeInfo02(Bytes(p.begin(), p.begin() + 19)));
}

TEST(Packet, SerialIsBoundedByTheDatagram) {
    // Serial data is the six-byte MAC followed by the text.
    Bytes p = BuildPacket('q', kObjSerial, EncodeSerial(kMac, "ABC123"));
    EXPECT_STREQ(DecodeSerial(p)->data(), "ABC123");
    Bytes unterminated = BuildPacket('q', kObjSerial, Bytes(6 + 3, 'Z'));
    // Three unterminated bytes after the MAC decode as "ZZZ".
    EXPECT_STREQ(DecodeSerial(unterminated)->data(), "ZZZ");
    Bytes longer = BuildPacket('q', kObjSerial, Bytes(6 + 200, 'Z'));
    // 200 text bytes are cut to kSerialMax characters.
    EXPECT_EQ(std::strlen(DecodeSerial(longer)->data()), kSerialMax);
}

} // namespace
} // namespace kq::netcfg
