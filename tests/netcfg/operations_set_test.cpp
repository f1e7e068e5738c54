// The setting operations: argument checks, the setting sequence, result codes, settle waits.

#include "netcfg/ops_fixture.h"

namespace kq::netcfg::test {
namespace {

// A record the checks accept. Its address, mask and gateway on 127.0.61.x differ from the device's
// defaults, so a write is visible in the state.
ZTS_SETTINGS Wanted() {
    ZTS_SETTINGS s{};
    s.method = 0x8000;
    s.address = Ip("127.0.61.40");
    s.mask = Ip("255.255.0.0");
    s.gateway = Ip("127.0.61.254");
    return s;
}

// Key slot 2 gets 14 bytes while keyLength is 5, so only the first five should be sent. With key
// false, slot 2 stays empty.
ZTS_WIRELESS Wireless(std::uint8_t encryption, bool key) {
    ZTS_WIRELESS w{};
    w.channel = 11;
    w.mode = 4;
    w.encryption = encryption;
    w.keyIndex = 2;
    w.keyLength = 5;
    if (key) {
        w.keys[2].present = 1;
        std::memcpy(w.keys[2].key, "ABCDEFGHIJKLMN", 14);
    }
    return w;
}

// Progress callback that appends each reported position to the vector passed as context.
void RecordProgress(void* context, int32_t position) {
    static_cast<std::vector<int>*>(context)->push_back(position);
}

TEST_F(Ops, SetSettingsRunsTheWholeSequenceAndSettles) {
    std::vector<int> progress;
    SetProgress(&RecordProgress, &progress);
    ZTS_SETTINGS s = Wanted();
    ZTS_WIRELESS w = Wireless(1, true);
    ASSERT_EQ(ops::ZTSSetSettingsByIP(A(), &s, &w, "secret"), 0);
    // After kLogin's entries come four sets; the last is the closing sequence packet with sub-code
    // 010012.
    EXPECT_EQ(dev->Received(),
              Join(kLogin, {"S00000010", "S00000064", "S00000052", "S00000100:010012"}));
    Dev([&](DeviceState& d) {
        EXPECT_EQ(d.ip.address, s.address);
        EXPECT_EQ(d.ip.mask, s.mask);
        EXPECT_EQ(d.ip.mac, d.nic.mac);
        EXPECT_EQ(d.mode.mode, 4);
        EXPECT_EQ(d.mode.keyIndex, 2);
        // Presence bit 2 marks key slot 2; a single key of keyLength (5) bytes is stored.
        EXPECT_EQ(d.keys.presence, 0b100);
        ASSERT_EQ(d.keys.keys.size(), 1u);
        EXPECT_EQ(d.keys.keys[0], (Bytes{'A', 'B', 'C', 'D', 'E'}));
        // The device's default scheme is 2, so the stored password field is the hashed one for
        // "secret".
        EXPECT_EQ(d.lastPasswordField, PasswordField("secret", d.nic.mac, true, &CryptoMd5));
    });
    // One progress position per settle wait, 110 through 119; the ten 500 ms sleeps go to the
    // fixture's clock, so nothing really waits.
    EXPECT_EQ(progress, (std::vector<int>{110, 111, 112, 113, 114, 115, 116, 117, 118, 119}));
    EXPECT_EQ(net->clock.sleeps, std::vector<std::uint32_t>(10, 500));
}

// Each case changes one field of a valid record, so that field alone causes the refusal. Both the
// by-IP and the by-MAC form return -1, and no packet leaves.
TEST_F(Ops, SetSettingsRefusesBadRecordsBeforeAnyPacket) {
    struct Case {
        const char* name;
        ZTS_SETTINGS s;
        ZTS_WIRELESS w;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        Case c{name, Wanted(), Wireless(1, true)};
        change(c);
        cases.push_back(c);
    };
    add("loopback address", [](Case& c) { c.s.address = Ip("127.0.0.1"); });
    add("broadcast address", [](Case& c) { c.s.address = 0xFFFFFFFF; });
    add("mask 0.255.255.255", [](Case& c) { c.s.mask = Ip("0.255.255.255"); });
    add("channel 12", [](Case& c) { c.w.channel = 12; });
    add("channel 0", [](Case& c) { c.w.channel = 0; });
    add("mode 2", [](Case& c) { c.w.mode = 2; });
    add("encryption 4", [](Case& c) { c.w.encryption = 4; });
    add("key index 4", [](Case& c) { c.w.keyIndex = 4; });
    add("key length 8", [](Case& c) { c.w.keyLength = 8; });
    // Encryption 1 and key index 2 stay, but slot 2 is marked empty.
    add("encryption without key", [](Case& c) { c.w.keys[2].present = 0; });
    for (Case& c : cases) {
        EXPECT_EQ(ops::ZTSSetSettingsByIP(A(), &c.s, &c.w, "secret"), -1) << c.name;
        EXPECT_EQ(ops::ZTSSetSettingsByMAC(Mac{}.data(), A(), &c.s, &c.w, "secret"), -1) << c.name;
    }
    EXPECT_TRUE(dev->Received().empty());
}

// p17 is 17 characters long. The result depends only on State().hashed: -8 when false, -12 when
// true. ChangePasswd is checked with the long value as both the old and the new password.
TEST_F(Ops, LongPasswordsAreRefusedBeforeAnyPacketInEveryOperation) {
    const char* p17 = "0123456789abcdefg";
    ZTS_SETTINGS s = Wanted();
    ZTS_DNS dns{};
    auto all = [&] {
        return std::vector<int>{ops::ZTSSetSettingsByIP(A(), &s, nullptr, p17),
                                ops::ZTSSetSettingsByMAC(Mac{}.data(), A(), &s, nullptr, p17),
                                ops::ZTSInitByIP(A(), p17),
                                ops::ZTSInitByMAC(Mac{}.data(), A(), p17),
                                ops::ZTSSetLocation(A(), "x", p17),
                                ops::ZTSSetAdmin(A(), "x", p17),
                                ops::ZTSSetAdminLocation(A(), "x", "y", p17),
                                ops::ZTSChangePasswd(A(), p17, "new"),
                                ops::ZTSChangePasswd(A(), "secret", p17),
                                ops::ZTSSetDNS(A(), &dns, p17)};
    };
    State().hashed = false;
    EXPECT_EQ(all(), std::vector<int>(10, -8));
    State().hashed = true; // a device answered the probe with 2
    EXPECT_EQ(all(), std::vector<int>(10, -12));
    EXPECT_TRUE(dev->Received().empty());
}

TEST_F(Ops, WrongPasswordStopsAfterTheLogIn) {
    ZTS_SETTINGS s = Wanted();
    // With the hashed scheme a refused log-in gives -12, and nothing follows kLogin's packets.
    EXPECT_EQ(ops::ZTSSetSettingsByIP(A(), &s, nullptr, "wrong"), -12);
    EXPECT_EQ(dev->Received(), kLogin);
    // Scheme 0 with hashed false sends the plain field, which the device turns away with -8 and
    // accepts when correct.
    Dev([](DeviceState& d) { d.scheme = 0; });
    State().hashed = false;
    EXPECT_EQ(ops::ZTSSetLocation(A(), "x", "wrong"), -8);
    EXPECT_EQ(ops::ZTSSetLocation(A(), "Bay 7", "secret"), 0); // plain field accepted
    Dev([](DeviceState& d) { EXPECT_EQ(d.location, "Bay 7"); });
}

TEST_F(Ops, RefusedAddressIsNotReportedAsWritten) {
    Dev([](DeviceState& d) { d.ipSetResult = 0x0005; });
    ZTS_SETTINGS s = Wanted();
    // A device result of 0x0005 on the address gives -6, and no settle wait follows.
    EXPECT_EQ(ops::ZTSSetSettingsByIP(A(), &s, nullptr, "secret"), -6);
    EXPECT_TRUE(net->clock.sleeps.empty());
}

TEST_F(Ops, WirelessResults) {
    ZTS_WIRELESS off = Wireless(0, false);
    ASSERT_EQ(ops::ZTSSetSettingsByIP(A(), nullptr, &off, "secret"), 0);
    // No key to send: the session still ends with its closing packet.
    EXPECT_EQ(dev->Received(), Join(kLogin, {"S00000064", "S00000100:010012"}));
    ZTS_WIRELESS w = Wireless(2, true);
    // kResultRefused on the wireless step maps to -1, while result 0x0003 maps to -255.
    Dev([](DeviceState& d) { d.wlanSetResult = kResultRefused; });
    EXPECT_EQ(ops::ZTSSetSettingsByIP(A(), nullptr, &w, "secret"), -1);
    Dev([](DeviceState& d) { d.wlanSetResult = 0x0003; });
    EXPECT_EQ(ops::ZTSSetSettingsByIP(A(), nullptr, &w, "secret"), -255);
}

TEST_F(Ops, SetSettingsByMacBroadcastsTheSequence) {
    const Mac mac = dev->With([](DeviceState& d) { return d.nic.mac; });
    ZTS_SETTINGS s = Wanted();
    ASSERT_EQ(ops::ZTSSetSettingsByMAC(mac.data(), 0xFFFFFFFF, &s, nullptr, "secret"), 0);
    // Every packet goes by MAC to the broadcast address; the sequence entries carry the by-MAC set
    // letter 'I' instead of 'S'.
    EXPECT_EQ(dev->Received(), (Seq{"P00000100", "I00000100:500000", "I00000100:f0000a",
                                    "I00000010", "I00000100:010012"}));
}

TEST_F(Ops, FactoryReset) {
    const Mac mac = dev->With([](DeviceState& d) { return d.nic.mac; });
    ASSERT_EQ(ops::ZTSInitByIP(A(), "secret"), 0);
    EXPECT_EQ(dev->Received(), Join(kLogin, {"S00000100:fe0101"}));
    // A factory reset settles with ten waits, like a settings write.
    EXPECT_EQ(net->clock.sleeps.size(), 10u);
    ASSERT_EQ(ops::ZTSInitByMAC(mac.data(), 0xFFFFFFFF, "secret"), 0);
    auto r = dev->Received();
    // Skips the four entries of the by-IP reset above (kLogin's plus its reset).
    EXPECT_EQ(Seq(r.begin() + 4, r.end()), (Seq{"P00000100", "I00000100:500000", "I00000100:f0000a",
                                                "I00000100:fe0101", "I00000100:010012"}));
    dev->Silent(true);
    EXPECT_EQ(ops::ZTSInitByIP(A(), "secret"), -3);
}

TEST_F(Ops, TextsPasswordAndDns) {
    ASSERT_EQ(ops::ZTSSetAdmin(A(), "Anna", "secret"), 0);
    // Setting a text closes with sub-code 000000 instead of 010012.
    EXPECT_EQ(dev->Received(), Join(kLogin, {"S00000004", "S00000100:000000"}));
    ASSERT_EQ(ops::ZTSSetAdminLocation(A(), "Ben", "Dock", "secret"), 0);
    Dev([](DeviceState& d) {
        EXPECT_EQ(d.admin, "Ben");
        EXPECT_EQ(d.location, "Dock");
    });
    // A 256-character location is refused with -1.
    EXPECT_EQ(ops::ZTSSetLocation(A(), std::string(256, 'x').c_str(), "secret"), -1);
    EXPECT_TRUE(net->clock.sleeps.empty()); // none of these waits

    ASSERT_EQ(ops::ZTSChangePasswd(A(), "secret", "fresh"), 0);
    Dev([](DeviceState& d) {
        // ChangePasswd stores the hashed field of the new password.
        EXPECT_EQ(d.lastPasswordField, PasswordField("fresh", d.nic.mac, true, &CryptoMd5));
    });

    ZTS_DNS dns{};
    dns.flag2 = 1;
    std::strcpy(dns.name1, "kq1");
    std::strcpy(dns.name2, "lab.test");
    dns.count = 3;
    dns.servers[2] = Ip("127.0.0.3");
    // The DNS part runs against a new device on a free, exclusively bound port, with the transport
    // routed to it; its log starts empty.
    dev.reset();
    dev = std::make_unique<FakeDevice>("127.0.0.1", FakeDevice::kOwnPort);
    net->Route(*dev);
    ASSERT_EQ(ops::ZTSSetDNS(A(), &dns, "secret"), 0);
    // Names are sent, then servers, then the closing packet; the ten settle waits follow.
    EXPECT_EQ(dev->Received(), Join(kLogin, {"S00000011", "S00000012", "S00000100:010012"}));
    EXPECT_EQ(net->clock.sleeps.size(), 10u);
    Dev([](DeviceState& d) {
        EXPECT_STREQ(d.dnsNames.name2.data(), "lab.test");
        EXPECT_EQ(d.dnsServers.count, 3);
        EXPECT_EQ(d.dnsServers.servers[2], Ip("127.0.0.3"));
    });
    // A server count of 9 and a null record are both refused with -1.
    dns.count = 9;
    EXPECT_EQ(ops::ZTSSetDNS(A(), &dns, "secret"), -1);
    EXPECT_EQ(ops::ZTSSetDNS(A(), nullptr, "secret"), -1);
}

} // namespace
} // namespace kq::netcfg::test
