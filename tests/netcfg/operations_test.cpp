// The reading and control operations against a loopback device.

#include "netcfg/ops_fixture.h"

namespace kq::netcfg::test {
namespace {

// A zero given to either setter is not stored as zero. Each setter returns the value in effect
// afterwards: 6 for the timeout and 2 for retries after a zero. The getter then reports that same
// value.
TEST_F(Ops, LibraryWideSettings) {
    EXPECT_EQ(ops::ZTSGetVersion(), 0x0310);
    EXPECT_EQ(ops::ZTSSetMaxTimeout(0), 6);
    EXPECT_EQ(ops::ZTSSetMaxTimeout(3), 3);
    EXPECT_EQ(ops::ZTSGetMaxTimeout(), 3);
    EXPECT_EQ(ops::ZTSSetMaxRetry(0), 2);
    EXPECT_EQ(ops::ZTSGetMaxRetry(), 2);
}

TEST_F(Ops, NicInfoAndSilentDevice) {
    ZTS_NIC_INFO info;
    ASSERT_EQ(ops::ZTSGetNICInfo(A(), &info), 0);
    EXPECT_EQ(info.mac[2], 0xAB);
    EXPECT_EQ(info.address, A());
    EXPECT_EQ(info.hardwareVersion, 0x2000);
    EXPECT_EQ(info.softwareVersion, 0x0105);
    EXPECT_EQ(info.wireless, 1);
    // A null output is refused with -1 before any datagram goes out, and the count on the last
    // line depends on that.
    EXPECT_EQ(ops::ZTSGetNICInfo(A(), nullptr), -1);
    dev->Silent(true);
    // The fixture starts with one attempt per request; two are set here so that the count below
    // can tell the attempts apart.
    ops::ZTSSetMaxRetry(2);
    EXPECT_EQ(ops::ZTSGetNICInfo(A(), &info), -3);
    // One datagram comes from the first read, none from the null call and two from the silent one.
    // A retry count of 2 therefore means two sends in all, after which the read gives -3.
    EXPECT_EQ(dev->Received().size(), 1u + 2u);
}

TEST_F(Ops, SettingsWithSerialAndWireless) {
    ZTS_SETTINGS s;
    ZTS_WIRELESS w;
    // The NIC object is asked for first, because its flags decide which of the later queries are
    // sent. With the default device all five go out, each with the by-address letter Q.
    ASSERT_EQ(ops::ZTSGetSettingsByIP(A(), &s, &w), 0);
    EXPECT_EQ(dev->Received(),
              (Seq{"Q00000000", "Q00000010", "Q03000003", "Q00000051", "Q00000064"}));
    EXPECT_EQ(s.method, 0x8000);
    EXPECT_EQ(s.address, A());
    EXPECT_EQ(s.mask, Ip("255.255.255.0"));
    EXPECT_STREQ(s.serial, "SN-0042");
    EXPECT_EQ(s.generation, 1);
    EXPECT_EQ(w.channel, 6);
    EXPECT_STREQ(w.ssid, "kq-net");
    EXPECT_EQ(w.mode, 1);
    EXPECT_EQ(w.encryption, 1);
    EXPECT_EQ(w.keyIndex, 1); // the device's value plus one
    EXPECT_EQ(w.keyLength, 5);
    EXPECT_EQ(ops::ZTSGetSettingsByIP(A(), nullptr, nullptr), -1);
}

TEST_F(Ops, SettingsTolerateAFailedSerialAndAWiredInterface) {
    Dev([](DeviceState& s) {
        s.nic.ext[1] = 0; // not wireless-capable
        s.ip.method = 0;  // read as fixed
    });
    // The serial query is answered with result 0x0001 and twenty filler bytes. The read still
    // succeeds, with an empty serial.
    Answer(kObjSerial, 0x0001, Bytes(20, 'X'));
    ZTS_SETTINGS s;
    ZTS_WIRELESS w;
    // Filling w with 0x55 means the zero channel below shows that the read wrote the wireless
    // output for a wired device.
    std::memset(&w, 0x55, sizeof w);
    ASSERT_EQ(ops::ZTSGetSettingsByIP(A(), &s, &w), 0);
    EXPECT_STREQ(s.serial, "");
    EXPECT_EQ(s.method, 0x8000);
    EXPECT_EQ(w.channel, 0);
    EXPECT_EQ(State().lastResult, 0);
    // IP settings carry 21 data bytes (the 35-byte packet in ObjectLayouts), so 20 is too few. The
    // read fails with -6, which the failed serial query did not cause.
    Answer(kObjIpSettings, 0, Bytes(20, 0)); // one byte short
    EXPECT_EQ(ops::ZTSGetSettingsByIP(A(), &s, nullptr), -6);
}

TEST_F(Ops, SettingsByMacGoByBroadcastAndReportTheResponder) {
    const Mac mac = dev->With([](DeviceState& s) { return s.nic.mac; });
    ZTS_SETTINGS s;
    std::uint32_t responder = 0;
    // The request goes to the broadcast address given. responder receives the address of the
    // device whose reply matched the MAC.
    ASSERT_EQ(ops::ZTSGetSettingsByMAC(mac.data(), 0xFFFFFFFF, &s, nullptr, &responder), 0);
    EXPECT_EQ(responder, A());
    // With no wireless output only the first three objects are asked for, each with the by-MAC
    // letter P, which is what ByMacLetter gives for Q.
    EXPECT_EQ(dev->Received(), (Seq{"P00000000", "P00000010", "P03000003"}));
    Mac other = mac;
    other[0] = 0x99;
    // Replies carrying another MAC are dropped, so no reply is accepted and the read ends with -3,
    // as it does against a silent device.
    EXPECT_EQ(ops::ZTSGetSettingsByMAC(other.data(), 0xFFFFFFFF, &s, nullptr, nullptr), -3);
}

TEST_F(Ops, TextsAreAlwaysTerminated) {
    char text[256];
    ASSERT_EQ(ops::ZTSGetLocation(A(), text), 0);
    EXPECT_STREQ(text, "Shop floor");
    ASSERT_EQ(ops::ZTSGetAdmin(A(), text), 0);
    EXPECT_STREQ(text, "Ops");
    Answer(kObjLocation, 0x0009, Bytes(256, 'L')); // result not examined; text fills the field
    ASSERT_EQ(ops::ZTSGetLocation(A(), text), 0);
    // The 256 bytes the device sent fill the text field, but the 256-byte buffer keeps its last
    // byte for the terminator. So 255 characters arrive, one fewer than DecodeText alone yields.
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(ops::ZTSGetAdmin(A(), nullptr), -1);
}

// A reply shorter than its object: a zero-padded text or name is read as far as the device
// sent it, the rest of its field reading as zero; the extended NIC fields likewise, as a reply
// without them reads. A missing flag, count, address or basic NIC field makes the reply
// unusable (-6).
TEST_F(Ops, ShortTextAndNameReplies) {
    struct Case {
        const char* what;
        std::uint32_t object;
        Bytes data;
        int result;
        std::string first, second; // the text, or the two DNS names
    };
    // Two flag bytes, then only "ns1" and its terminator; the rest of the first name and all of
    // the second read as zero.
    const Bytes name1{0x00, 0x01, 'n', 's', '1', 0};
    Bytes cutInName2{0x00, 0x01};
    // Two flag bytes and a 63-byte first-name field put the second name at data offset 65, the
    // offset ObjectLayouts checks. Only three bytes of the second name are appended.
    cutInName2.resize(2 + 63, 0);
    std::memcpy(&cutInName2[2], "printer", 7);
    cutInName2.insert(cutInName2.end(), {'e', 'x', 'a'});
    const Case cases[] = {
        {"text and terminator", kObjLocation, Bytes{'H', 'a', 'l', 'l', ' ', '3', 0}, 0, "Hall 3",
         ""},
        {"text without terminator", kObjAdmin, Bytes(100, 'A'), 0, std::string(100, 'A'), ""},
        {"no text at all", kObjLocation, {}, 0, "", ""},
        {"first name only", kObjDnsNames, name1, 0, "ns1", ""},
        {"cut in the second name", kObjDnsNames, cutInName2, 0, "printer", "exa"},
        {"one flag only", kObjDnsNames, Bytes{0x00}, -6, "", ""},
        {"no names, no flags", kObjDnsNames, {}, -6, "", ""},
        {"fewer addresses than counted", kObjDnsServers, Bytes{0, 1, 4, 1, 2, 3, 4}, -6, "", ""},
        {"no count", kObjDnsServers, Bytes{0, 1}, -6, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the object under test gets this reply; the other object of a DNS read is answered
        // normally.
        Answer(c.object, 0, c.data);
        if (c.object == kObjLocation || c.object == kObjAdmin) {
            char text[256];
            // The 0x55 fill would show up in the string if the read left text bytes unwritten
            // before a terminator. The unterminated 100-byte case still yields exactly 100
            // characters.
            std::memset(text, 0x55, sizeof text);
            const int r = c.object == kObjLocation ? ops::ZTSGetLocation(A(), text)
                                                   : ops::ZTSGetAdmin(A(), text);
            EXPECT_EQ(r, c.result);
            EXPECT_EQ(std::string(text), c.first);
            continue;
        }
        ZTS_DNS d;
        std::memset(&d, 0x55, sizeof d);
        EXPECT_EQ(ops::ZTSGetDNS(A(), &d), c.result);
        // A failed read is not inspected further; only complete reads compare the fields.
        if (c.result != 0) continue;
        EXPECT_EQ(d.flag1, 0x00);
        EXPECT_EQ(d.flag2, 0x01);
        EXPECT_EQ(std::string(d.name1), c.first);
        EXPECT_EQ(std::string(d.name2), c.second);
        EXPECT_EQ(d.count, 2); // the servers' reply is whole
    }
}

TEST_F(Ops, ShortNicReplies) {
    const NicInfo nic = dev->With([](DeviceState& s) { return s.nic; });
    const Bytes plain = EncodeNicData(nic, false); // 54 data bytes: no extended fields
    Bytes noCaps = EncodeNicData(nic, true);
    noCaps.resize(58); // the extended bytes, not the capability bits
    struct Case {
        const char* what;
        std::uint16_t result;
        Bytes data;
        int expected;
        int wireless;
    };
    // With result 0xE000 a reply may lack the extended part, or just its capability bits, and
    // still decode. With the plain result, a reply one byte short of the 54 basic data bytes does
    // not.
    const Case cases[] = {
        {"0xE000 without the extended fields", kResultExtended, plain, 0, 0},
        {"0xE000 without the capability bits", kResultExtended, noCaps, 0, 1},
        {"one byte short of the basic fields", kResultOk, Bytes(plain.begin(), plain.end() - 1), -6,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(kObjNic, c.result, c.data);
        ZTS_NIC_INFO info;
        EXPECT_EQ(ops::ZTSGetNICInfo(A(), &info), c.expected);
        // The second case differs from the first only by the four extended bytes, so wireless
        // comes from them and not from the capability bits.
        EXPECT_EQ(info.wireless, c.wireless);
        if (c.expected == 0) {
            EXPECT_EQ(info.mac[5], 0x03);
        }
    }
    // Without the capability bits the serial number is not asked for; the settings still read.
    Answer(kObjNic, kResultExtended, plain);
    ZTS_SETTINGS s;
    ZTS_WIRELESS w;
    ASSERT_EQ(ops::ZTSGetSettingsByIP(A(), &s, &w), 0);
    // The read stops after the IP settings query and sends neither the serial query nor the
    // wireless ones.
    EXPECT_EQ(dev->Received().back(), "Q00000010");
    EXPECT_EQ(s.address, A());
    EXPECT_STREQ(s.serial, "");
    EXPECT_EQ(w.channel, 0); // not known to be wireless-capable
}

TEST_F(Ops, DnsReadAndItsFaultyReplies) {
    ZTS_DNS d;
    ASSERT_EQ(ops::ZTSGetDNS(A(), &d), 0);
    EXPECT_EQ(d.flag2, 1);
    EXPECT_STREQ(d.name1, "printer");
    EXPECT_STREQ(d.name2, "example.test");
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.servers[1], Ip("127.0.0.54"));
    // Flags 0 and 1, a count of 9, and room for all nine four-byte addresses in the 3 + 36 data
    // bytes.
    Bytes nine{0, 1, 9};
    nine.resize(3 + 36, 0);
    Answer(kObjDnsServers, 0, nine);
    // Nothing is missing here; the count itself is refused. DecodeDnsServers reports this as
    // TooMany, and the read returns it as -255 instead of the -6 of a short reply.
    EXPECT_EQ(ops::ZTSGetDNS(A(), &d), -255);
}

TEST_F(Ops, PrinterObjects) {
    ZTS_WIFI_STATUS ws;
    ASSERT_EQ(ops::ZTSGetWiFiStatus(A(), &ws), 0);
    EXPECT_EQ(ws.byte1, 7);
    EXPECT_EQ(ws.value, 0x1234);
    EXPECT_STREQ(ws.ssid, "kq-net");
    ZTS_ASB asb;
    ASSERT_EQ(ops::ZTSGetASB(A(), &asb), 0);
    const std::uint8_t want[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(std::memcmp(asb.values, want, 12), 0);
    // conn starts at 1 so that the failed read at the end shows it being cleared to zero.
    std::uint32_t rx = 0, tx = 0, conn = 1;
    ASSERT_EQ(ops::ZTSGetBufferSize(A(), &rx, &tx), 0);
    EXPECT_EQ(rx, 4096u);
    EXPECT_EQ(tx, 2048u);
    // Both outputs are needed; a null one gives -1.
    EXPECT_EQ(ops::ZTSGetBufferSize(A(), &rx, nullptr), -1);
    ASSERT_EQ(ops::ZTSGetConnectionIP(A(), &conn), 0);
    EXPECT_EQ(conn, Ip("127.0.0.9"));
    ZTS_INFO02 i2;
    ASSERT_EQ(ops::ZTSGet02_0000(A(), &i2), 0);
    EXPECT_EQ(i2.byte1, 0x42);
    EXPECT_EQ(i2.block1Length, 20);
    EXPECT_EQ(i2.block1[19], 0x11);
    EXPECT_EQ(i2.block2[7], 0x22);
    // Only eight bytes of the second block arrived, and the byte after them reads as zero.
    EXPECT_EQ(i2.block2[8], 0);
    ZTS_INFO03 i3;
    ASSERT_EQ(ops::ZTSGet03_0001(A(), &i3), 0);
    EXPECT_EQ(i3.data[127], 0x33);

    // A status reply with result 0x0001 and 50 data bytes is unusable.
    Answer(kObjWlanStatus, 0x0001, Bytes(50, 0));
    EXPECT_EQ(ops::ZTSGetWiFiStatus(A(), &ws), -6);
    Answer(kObjAsb, 0, Bytes(5, 0));
    EXPECT_EQ(ops::ZTSGetASB(A(), &asb), -6);
    Answer(kObjInfo02, 0, Bytes{1, 2, 3, 0x01, 0x00, 9}); // N = 256, six bytes received
    EXPECT_EQ(ops::ZTSGet02_0000(A(), &i2), -6);
    Answer(kObjInfo03, 0, Bytes(169, 0));
    EXPECT_EQ(ops::ZTSGet03_0001(A(), &i3), -6);
    // Three bytes cannot hold a four-byte address, so the read fails with -6 and still clears
    // conn.
    Answer(kObjConnectionIp, 0, Bytes(3, 0));
    EXPECT_EQ(ops::ZTSGetConnectionIP(A(), &conn), -6);
    EXPECT_EQ(conn, 0u);
}

// Each action sends one datagram with the control letter C and its own object, in call order.
TEST_F(Ops, ControlActions) {
    EXPECT_EQ(ops::ZTSReset(A()), 0);
    EXPECT_EQ(ops::ZTSClearBuffer(A()), 0);
    EXPECT_EQ(ops::ZTSForceSend(A(), 0x7E), 0);
    EXPECT_EQ(ops::ZTSClearTimeout(A()), 0);
    EXPECT_EQ(dev->Received(), (Seq{"C03000012", "C03000013", "C03000015", "C03000016"}));
    auto packets = dev->Packets();
    ASSERT_EQ(packets.size(), 4u);
    // Reset carries the single data byte 1, and ForceSend sends its argument as its only data
    // byte.
    EXPECT_EQ(packets[0], BuildPacket(kControl, kObjReset, Bytes{1}));
    EXPECT_EQ(packets[2], BuildPacket(kControl, kObjForceSend, Bytes{0x7E}));
    // An empty answer with result 0x0004 makes ClearTimeout fail with -6.
    Answer(kObjClearTimeout, 0x0004, {});
    EXPECT_EQ(ops::ZTSClearTimeout(A()), -6);
}

TEST_F(Ops, SelfTestSendsTheSnmpSetAndIgnoresSilence) {
    // The SNMP set goes to a second fake device on its own port, and the net routes SNMP traffic
    // to it.
    FakeDevice snmp("127.0.0.1", FakeDevice::kOwnPort);
    ASSERT_TRUE(snmp.Ok());
    net->RouteSnmp(snmp);
    snmp.Silent(true);
    // The self test returns 0 although nothing answers, after sending exactly one datagram.
    EXPECT_EQ(ops::ZTSSelfTest(snmp.Address(), 0x21), 0);
    auto packets = snmp.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], BuildSnmpSet(0x21));
}

TEST_F(Ops, ListUpAndGetNic) {
    // 20 s in the fixture's scaled time is one real second: the device thread's reply must make
    // it on a loaded machine too (50 ms did not always).
    ASSERT_EQ(ops::ZTSListUp(0xFFFFFFFF, 20), 1);
    ZTS_NIC_INFO info;
    ASSERT_EQ(ops::ZTSGetNIC(0, &info), 0);
    EXPECT_EQ(info.address, A());
    EXPECT_EQ(info.mac[5], 0x03);
    EXPECT_EQ(info.softwareVersion, 0x0105);
    // Index 1 lies past the one listed device and gives -9.
    EXPECT_EQ(ops::ZTSGetNIC(1, &info), -9);
    EXPECT_EQ(ops::ZTSGetNIC(0, nullptr), -1);
    // Nothing answers at this address, so the listing finds no device.
    EXPECT_EQ(ops::ZTSListUp(Ip("127.0.61.77"), 1), 0); // another address only
}

} // namespace
} // namespace kq::netcfg::test
