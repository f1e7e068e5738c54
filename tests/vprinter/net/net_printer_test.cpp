// The protocol side of one simulated network printer, datagram in, datagrams out.

#include <gtest/gtest.h>

#include "base/md5.h"
#include "vprinter/net/net_printer.h"

namespace kq::vprinter::net {
namespace {

namespace nc = kq::netcfg;

// The configured printer's MAC as given in Config, and another MAC it must not act for.
const Mac kMac{0x00, 0x26, 0xAB, 0x00, 0x00, 0x01};
const Mac kOther{0x00, 0x26, 0xAB, 0x00, 0x00, 0x02};

// A parse failure is reported through EXPECT, but the value is returned anyway.
picojson::value Json(const std::string& text) {
    picojson::value v;
    EXPECT_EQ(picojson::parse(v, text), "");
    return v;
}

// extra is pasted inside the network object just before it closes and must begin with a comma. A
// config that fails to read becomes a test failure plus an empty NetConfig.
NetConfig Config(const std::string& extra = "") {
    std::string text = R"({"name":"p1","network":{"ip":"10.77.1.10","mask":"255.255.0.0",
        "gateway":"10.77.0.254","mac":"00:26:AB:00:00:01","password":"secret","serial":"SN-42",
        "location":"shop","dns":{"name1":"kq1","servers":["10.77.0.53"]},
        "wireless":{"channel":6,"ssid":"kq-ap","mode":1,"encryption":1,"keys":["0102030405"]},
        "ext_bytes":[0,2,0,0]
        )" + extra + "}}";
    std::string error;
    auto cfg = ReadNetConfig(Json(text), error);
    EXPECT_TRUE(cfg) << error;
    return cfg ? *cfg : NetConfig{};
}

class Printer : public ::testing::Test {
protected:
    // printer is built from config, which the member order below initializes first.
    explicit Printer(const std::string& extra = "")
        : config(Config(extra)), printer(config, config.defaults, &CryptoMd5) {}

    // The last reply to one request (empty when there is none).
    Bytes Ask(char type, std::uint32_t object, const Bytes& data = {}) {
        // The whole outcome stays in last, so tests can also check every reply and the store and
        // restart flags.
        last = printer.Handle(nc::BuildPacket(type, object, data));
        return last.replies.empty() ? Bytes{} : last.replies.back();
    }
    Bytes Seq(std::uint32_t sub, const std::string& password, bool hashed = true,
              const Mac& mac = kMac, char type = nc::kSet) {
        // Builds a sequence request for the sub-command, with the password field formed from the
        // password and MAC, hashed by default. The MAC and request type can be changed for the
        // broadcast cases.
        nc::Sequence s{mac, sub, nc::PasswordField(password, mac, hashed, &CryptoMd5)};
        return Ask(type, nc::kObjSequence, nc::EncodeSequence(s));
    }
    // Reads the 16-bit big-endian result code at its fixed offset.
    static std::uint16_t Result(const Bytes& reply) { return nc::GetBe16(reply, nc::kOffResult); }
    Bytes SetIp(const char* address) {
        // Fixed method for the configured MAC, using the /16 mask and gateway of the
        // configuration.
        nc::IpSettings s{kMac, nc::kMethodFixed, *ParseIpv4(address), *ParseIpv4("255.255.0.0"),
                         *ParseIpv4("10.77.0.254")};
        return Ask(nc::kSet, nc::kObjIpSettings, nc::EncodeIpSettings(s));
    }

    NetConfig config;
    NetPrinter printer;
    NetOutcome last;
};

struct QueryCase {
    std::uint32_t object;
    std::size_t minLength; // what the client needs
    std::size_t macPos;    // where a reply by MAC carries the MAC, 0 for none
};

// Each object is asked both as a plain query and by MAC. The reply must reach the length the
// client needs and pass its check.
TEST_F(Printer, EveryQueryGetsAReplyTheClientAccepts) {
    const QueryCase cases[] = {
        {nc::kObjNic, nc::kMinNicReplyExtended, nc::kMacPosNic},
        {nc::kObjSequence, nc::kMinMacReply, nc::kMacPosSequence},
        {nc::kObjIpSettings, nc::kMinIpQueryReply, nc::kMacPosIp},
        {nc::kObjLocation, 270, 0},
        {nc::kObjAdmin, 270, 0},
        {nc::kObjDnsNames, 331, 0},
        {nc::kObjDnsServers, 21, 0},
        {nc::kObjWlanChannel, nc::kMinWlanChannelReply, nc::kMacPosSequence},
        {nc::kObjWlanMode, nc::kMinWlanModeReply, nc::kMacPosSequence},
        {nc::kObjWlanStatus, 64, 0},
        {nc::kObjInfo02, nc::kMinInfo02Reply, 0},
        {nc::kObjInfo03, nc::kMinInfo03Reply, 0},
        {nc::kObjSerial, 20, nc::kMacPosSequence},
        {nc::kObjAsb, 27, 0},
        {nc::kObjBufferSize, nc::kMinBufferSizeReply, 0},
        {nc::kObjConnectionIp, 18, 0},
    };
    for (const auto& c : cases) {
        for (char letter : {nc::kQuery, nc::kQueryByMac}) {
            SCOPED_TRACE(::testing::Message() << letter << std::hex << c.object);
            Bytes request = nc::BuildPacket(letter, c.object);
            Bytes reply = Ask(letter, c.object);
            ASSERT_GE(reply.size(), c.minLength);
            // The MAC is checked only for by-MAC queries of objects that carry one; macPos 0 means
            // none.
            const Mac* mac = letter == nc::kQueryByMac && c.macPos ? &kMac : nullptr;
            EXPECT_EQ(nc::CheckReply(request, reply, mac, c.macPos), nc::Verdict::Accept);
        }
    }
    EXPECT_EQ(Result(Ask(nc::kQuery, 0x00000077)), 0x3000); // unknown object: a failure code
}

TEST_F(Printer, RepliesCarryTheConfiguredValues) {
    auto nic = nc::DecodeNic(Ask(nc::kQuery, nc::kObjNic));
    ASSERT_TRUE(nic);
    EXPECT_EQ(nic->mac, kMac);
    // The default extended form counts as wireless and keeps the interface in a listing.
    EXPECT_TRUE(nc::DeriveFlags(nc::kResultExtended, *nic).wireless);
    EXPECT_TRUE(nc::ListingRetains(nc::kResultExtended, *nic));
    auto ip = nc::DecodeIpSettings(Ask(nc::kQuery, nc::kObjIpSettings));
    ASSERT_TRUE(ip);
    EXPECT_EQ(FormatIpv4(ip->address), "10.77.1.10");
    EXPECT_EQ(FormatIpv4(ip->mask), "255.255.0.0");
    EXPECT_EQ(ip->method, nc::kMethodFixed);
    auto serial = nc::DecodeSerial(Ask(nc::kQuery, nc::kObjSerial));
    ASSERT_TRUE(serial);
    EXPECT_STREQ(serial->data(), "SN-42");
    auto text = nc::DecodeText(Ask(nc::kQuery, nc::kObjLocation));
    ASSERT_TRUE(text);
    EXPECT_STREQ(text->data(), "shop");
    nc::DnsServers dns;
    ASSERT_EQ(nc::DecodeDnsServers(Ask(nc::kQuery, nc::kObjDnsServers), dns), nc::DnsStatus::Ok);
    ASSERT_EQ(dns.count, 1);
    EXPECT_EQ(FormatIpv4(dns.servers[0]), "10.77.0.53");
    auto ch = nc::DecodeWlanChannel(Ask(nc::kQuery, nc::kObjWlanChannel));
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->channel, 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ch->ssid.data())), "kq-ap");
}

class PlainNic : public Printer {
protected:
    // Turns off the extended form and sets model ZX-9, so the NIC reply has the short plain form.
    PlainNic() : Printer(R"(,"extended":false,"model":"ZX-9")") {}
};

TEST_F(PlainNic, PlainFormIsShortAndNotListedUnlessTheModelSaysWX) {
    Bytes reply = Ask(nc::kQueryByMac, nc::kObjNic);
    EXPECT_EQ(Result(reply), nc::kResultOk);
    EXPECT_EQ(reply.size(), nc::kMinNicReply);
    auto nic = nc::DecodeNic(reply);
    ASSERT_TRUE(nic);
    // With this model a plain result is dropped from a listing.
    EXPECT_FALSE(nc::ListingRetains(nc::kResultOk, *nic));
}

TEST_F(Printer, LogInChecksTheHashedPassword) {
    // The default scheme is announced as 2 in the probe reply.
    EXPECT_EQ(nc::ProbeScheme(Seq(nc::kSubProbe, "")), 2);
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "wrong")), nc::kResultRefused);
    // A log-in needs the hashed field, so the right password sent plain is refused.
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret", false)), nc::kResultRefused); // plain refused
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    // A sequence for another MAC gets the generic failure 0x3000.
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret", true, kOther)), 0x3000); // not our MAC
}

class PlainScheme : public Printer {
protected:
    // scheme 0 turns hashing off: the probe announces no scheme and passwords travel plain.
    PlainScheme() : Printer(R"(,"scheme":0)") {}
};

TEST_F(PlainScheme, ProbeAnnouncesNothingAndPasswordsTravelPlain) {
    Bytes probe = Seq(nc::kSubProbe, "");
    EXPECT_EQ(Result(probe), nc::kResultOk);
    EXPECT_FALSE(nc::ProbeScheme(probe));
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultRefused);
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret", false)), nc::kResultOk);
    // A closing store carries a new password. After it the old one is refused and n3w is accepted.
    EXPECT_EQ(Result(Seq(nc::kSubCloseStore, "n3w", false)), nc::kResultOk);
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret", false)), nc::kResultRefused);
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "n3w", false)), nc::kResultOk);
}

TEST_F(Printer, SetsNeedALogIn) {
    // Without a log-in both the set and the closing store are refused, and the address stays the
    // configured one.
    EXPECT_EQ(Result(SetIp("10.77.1.20")), nc::kResultRefused);
    EXPECT_EQ(Result(Seq(nc::kSubCloseStore, "secret")), nc::kResultRefused);
    EXPECT_EQ(FormatIpv4(printer.Address()), "10.77.1.10");
}

TEST_F(Printer, NewAddressTakesEffectWithTheClosingStore) {
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    Bytes reply = SetIp("10.77.1.20");
    EXPECT_GE(reply.size(), nc::kMinIpSetReply);
    // The set only stages the new address. No store or restart is flagged, and Address keeps the
    // old value until the closing store.
    EXPECT_FALSE(last.store || last.restart);
    EXPECT_EQ(FormatIpv4(printer.Address()), "10.77.1.10"); // staged only
    EXPECT_EQ(Result(Seq(nc::kSubCloseStore, "secret")), nc::kResultOk);
    EXPECT_TRUE(last.store && last.restart);
    EXPECT_EQ(FormatIpv4(printer.Address()), "10.77.1.20");
    // Storing without new address settings does not restart the interface.
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    EXPECT_EQ(Result(Seq(nc::kSubCloseStore, "secret")), nc::kResultOk);
    EXPECT_TRUE(last.store);
    EXPECT_FALSE(last.restart);
}

TEST_F(Printer, AutomaticMethodAnswersAtTheObtainedAddress) {
    // config is replaced and a separate printer p is built from it. Its dhcp section supplies the
    // address used under the automatic method, while the fixture's printer is left alone.
    config = Config(R"(,"dhcp":{"ip":"10.77.5.5","mask":"255.255.255.0"})");
    NetPrinter p(config, config.defaults, &CryptoMd5);
    auto send = [&](char type, std::uint32_t object, const Bytes& data) {
        auto out = p.Handle(nc::BuildPacket(type, object, data));
        return out.replies.empty() ? Bytes{} : out.replies.back();
    };
    nc::Sequence login{kMac, nc::kSubLogin, nc::PasswordField("secret", kMac, true, &CryptoMd5)};
    ASSERT_EQ(Result(send(nc::kSet, nc::kObjSequence, nc::EncodeSequence(login))), 0);
    // Address fields are zero under the automatic method; after the store, p answers at the dhcp
    // address and reports its mask.
    nc::IpSettings s{kMac, nc::kMethodAuto, 0, 0, 0};
    send(nc::kSet, nc::kObjIpSettings, nc::EncodeIpSettings(s));
    nc::Sequence store = login;
    store.sub = nc::kSubCloseStore;
    ASSERT_EQ(Result(send(nc::kSet, nc::kObjSequence, nc::EncodeSequence(store))), 0);
    EXPECT_EQ(FormatIpv4(p.Address()), "10.77.5.5");
    auto ip = nc::DecodeIpSettings(send(nc::kQuery, nc::kObjIpSettings, {}));
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->method, nc::kMethodAuto);
    EXPECT_EQ(FormatIpv4(ip->address), "10.77.5.5");
    EXPECT_EQ(FormatIpv4(ip->mask), "255.255.255.0");
}

TEST_F(Printer, UnusableAddressesAreRefusedAndNotStaged) {
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    // Zero, loopback, multicast and broadcast addresses are refused at the set, so the later store
    // has nothing to apply.
    for (const char* bad : {"0.0.0.0", "127.0.0.5", "224.0.0.1", "255.255.255.255"})
        EXPECT_EQ(Result(SetIp(bad)), nc::kResultRefused) << bad;
    Seq(nc::kSubCloseStore, "secret");
    EXPECT_EQ(FormatIpv4(printer.Address()), "10.77.1.10");
}

TEST_F(Printer, PasswordChangedThroughTheHashedField) {
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    // The password field of the closing store becomes the new password, here "other".
    ASSERT_EQ(Result(Seq(nc::kSubCloseStore, "other")), nc::kResultOk);
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultRefused);
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "other")), nc::kResultOk);
    // What persists is the digest; read back, it still admits the new password.
    NetSettings again = config.defaults;
    // A restart is modelled by serializing the settings to JSON and applying them over a copy of
    // the configured defaults.
    ApplySettingsJson(SettingsToJson(printer.Settings()), again);
    NetPrinter restarted(config, again, &CryptoMd5);
    nc::Sequence s{kMac, nc::kSubLogin, nc::PasswordField("other", kMac, true, &CryptoMd5)};
    auto out = restarted.Handle(nc::BuildPacket(nc::kSet, nc::kObjSequence, nc::EncodeSequence(s)));
    // The restarted printer sends exactly one reply to the log-in.
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_EQ(Result(out.replies[0]), nc::kResultOk);
}

TEST_F(Printer, PlainClosingCommitsTextsWithoutRestart) {
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    // A plain close commits the staged text with the store flag set and no restart.
    EXPECT_EQ(Result(Ask(nc::kSet, nc::kObjAdmin, nc::EncodeText("Ann"))), nc::kResultOk);
    EXPECT_EQ(Result(Seq(nc::kSubClose, "secret")), nc::kResultOk);
    EXPECT_TRUE(last.store);
    EXPECT_FALSE(last.restart);
    EXPECT_EQ(printer.Settings().admin, "Ann");
}

TEST_F(Printer, BroadcastSetsAreForTheAddressedMacOnly) {
    // A by-MAC set for another MAC gets no reply at all. A plain sequence for another MAC gets
    // 0x3000 instead.
    EXPECT_TRUE(Seq(nc::kSubProbe, "", true, kOther, nc::kSetByMac).empty());
    EXPECT_TRUE(last.replies.empty());
    Bytes reply = Seq(nc::kSubProbe, "", true, kMac, nc::kSetByMac);
    // The reply to a by-MAC probe carries the type letter 'i'.
    EXPECT_EQ(reply[nc::kOffType], 'i');
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret", true, kMac, nc::kSetByMac)), nc::kResultOk);
    nc::IpSettings s{kOther, nc::kMethodFixed, *ParseIpv4("10.77.1.30"), *ParseIpv4("255.255.0.0"),
                     0};
    // Inside a by-MAC set the MAC in the payload also counts, so settings naming kOther get no
    // reply even after the log-in.
    EXPECT_TRUE(Ask(nc::kSetByMac, nc::kObjIpSettings, nc::EncodeIpSettings(s)).empty());
    s.mac = kMac;
    EXPECT_EQ(Result(Ask(nc::kSetByMac, nc::kObjIpSettings, nc::EncodeIpSettings(s))), 0);
}

TEST_F(Printer, WirelessValuesAreChecked) {
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    // Mode 2 is refused, while mode 4 with the next two fields set to 3 and 1 is accepted.
    EXPECT_EQ(Result(Ask(nc::kSet, nc::kObjWlanMode, nc::EncodeWlanMode({kMac, 2, 0, 0}))),
              nc::kResultRefused);
    EXPECT_EQ(Result(Ask(nc::kSet, nc::kObjWlanMode, nc::EncodeWlanMode({kMac, 4, 3, 1}))), 0);
    // Key length 8 is refused. Length 5 with mask 0x0A (binary 1010) fills key slots 1 and 3 and
    // leaves slot 0 empty.
    nc::WepKeys bad{kMac, 0x01, 8, {Bytes(8, 1)}};
    EXPECT_EQ(Result(Ask(nc::kSet, nc::kObjWepKeys, nc::EncodeWepKeys(bad))), nc::kResultRefused);
    nc::WepKeys good{kMac, 0x0A, 5, {Bytes(5, 2), Bytes(5, 4)}};
    EXPECT_EQ(Result(Ask(nc::kSet, nc::kObjWepKeys, nc::EncodeWepKeys(good))), 0);
    Seq(nc::kSubCloseStore, "secret");
    EXPECT_EQ(printer.Settings().mode, 4);
    EXPECT_EQ(printer.Settings().keys[1], Bytes(5, 2));
    EXPECT_EQ(printer.Settings().keys[3], Bytes(5, 4));
    EXPECT_TRUE(printer.Settings().keys[0].empty());
}

// After a new address and password are stored, a factory reset flags itself and a restart. It
// returns to the configured address and the configured password "secret".
TEST_F(Printer, FactoryResetReturnsToTheConfiguration) {
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
    SetIp("10.77.1.20");
    Seq(nc::kSubCloseStore, "other");
    ASSERT_EQ(Result(Seq(nc::kSubLogin, "other")), nc::kResultOk);
    EXPECT_EQ(Result(Seq(nc::kSubFactoryReset, "other")), nc::kResultOk);
    EXPECT_TRUE(last.factoryReset && last.restart);
    EXPECT_EQ(FormatIpv4(printer.Address()), "10.77.1.10");
    EXPECT_EQ(Result(Seq(nc::kSubLogin, "secret")), nc::kResultOk);
}

TEST_F(Printer, FaultsShapeTheReplies) {
    // notFinal 2 yields two not-final replies ahead of the real one, and all three appear in the
    // outcome.
    printer.faults.notFinal = 2;
    Ask(nc::kQuery, nc::kObjNic);
    ASSERT_EQ(last.replies.size(), 3u);
    EXPECT_EQ(Result(last.replies[0]), nc::kResultNotFinal);
    EXPECT_EQ(Result(last.replies[1]), nc::kResultNotFinal);
    EXPECT_EQ(Result(last.replies[2]), nc::kResultExtended);
    printer.faults = {};
    // Each fault is tried alone after the others are cleared: a wrong object, a wrong MAC, a cut
    // length, and silence.
    printer.faults.object = 0x00000099;
    EXPECT_EQ(nc::GetBe32(Ask(nc::kQuery, nc::kObjNic), nc::kOffObject), 0x99u);
    printer.faults = {};
    printer.faults.mac = kOther;
    EXPECT_EQ(nc::DecodeNic(Ask(nc::kQuery, nc::kObjNic))->mac, kOther);
    printer.faults = {};
    printer.faults.truncateTo = 20;
    EXPECT_EQ(Ask(nc::kQuery, nc::kObjNic).size(), 20u);
    printer.faults = {};
    printer.faults.silent = true;
    EXPECT_TRUE(Ask(nc::kQuery, nc::kObjNic).empty());
    EXPECT_EQ(printer.received.back(), "Q00000000"); // still recorded
    printer.faults = {};
    // silentAfter 2 answers two requests and then turns silent on by itself.
    printer.faults.silentAfter = 2;
    EXPECT_FALSE(Ask(nc::kQuery, nc::kObjNic).empty());
    EXPECT_FALSE(Ask(nc::kQuery, nc::kObjIpSettings).empty());
    EXPECT_TRUE(Ask(nc::kQuery, nc::kObjNic).empty());
    EXPECT_TRUE(printer.faults.silent);
    printer.faults = {};
    // ignore drops only the named object, which is still recorded as Q00000010; other objects keep
    // being answered.
    printer.faults.ignore = nc::kObjIpSettings;
    EXPECT_TRUE(Ask(nc::kQuery, nc::kObjIpSettings).empty());
    EXPECT_EQ(printer.received.back(), "Q00000010");
    EXPECT_FALSE(Ask(nc::kQuery, nc::kObjNic).empty());
}

TEST_F(Printer, ReceivedRequestsAreRecordedWithSubCommands) {
    printer.received.clear();
    // Requests are recorded as the type letter plus the object in hex, and a sequence adds its
    // sub-command after a colon.
    Ask(nc::kControl, nc::kObjForceSend, {0x05});
    Seq(nc::kSubLogin, "secret");
    Ask('X', nc::kObjNic); // never answered, not recorded
    EXPECT_EQ(std::vector<std::string>(printer.received.begin(), printer.received.end()),
              (std::vector<std::string>{"C03000015", "S00000100:f0000a"}));
}

TEST(NetConfigRead, RejectsWhatCannotBeSimulated) {
    std::string error;
    // Without a network section the entry is simply not a network printer: no config and no error.
    EXPECT_FALSE(ReadNetConfig(Json(R"({"name":"usb"})"), error));
    EXPECT_EQ(error, ""); // not a network printer
    // Each entry breaks one rule. In order: no ip, a five-byte MAC, an octet above 255, scheme 3,
    // a method given as text, a reply_to entry it refuses, and a network value that is not an
    // object.
    const char* bad[] = {
        R"({"network":{"mac":"00:26:AB:00:00:01"}})",
        R"({"network":{"ip":"10.77.1.1","mac":"00:26:AB:00:00"}})",
        R"({"network":{"ip":"10.77.1.300","mac":"00:26:AB:00:00:01"}})",
        R"({"network":{"ip":"10.77.1.1","mac":"00:26:AB:00:00:01","scheme":3}})",
        R"({"network":{"ip":"10.77.1.1","mac":"00:26:AB:00:00:01","method":"dhcp"}})",
        R"({"network":{"ip":"10.77.1.1","mac":"00:26:AB:00:00:01","reply_to":["10.0.0.0/4"]}})",
        R"({"network":[]})",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(ReadNetConfig(Json(text), error)) << text;
        EXPECT_NE(error, "") << text;
    }
}

TEST(NetConfigRead, RepliesStayOnLoopbackForALoopbackPrinter) {
    std::string error;
    auto lo =
        ReadNetConfig(Json(R"({"network":{"ip":"127.0.0.5","mac":"00:26:AB:00:00:01"}})"), error);
    ASSERT_TRUE(lo);
    EXPECT_TRUE(ReplyAllowed(lo->identity, lo->defaults, 0x7F000001));
    EXPECT_FALSE(ReplyAllowed(lo->identity, lo->defaults, 0x0A4D0002)); // 10.77.0.2
    auto ns =
        ReadNetConfig(Json(R"({"network":{"ip":"10.77.1.5","mac":"00:26:AB:00:00:01"}})"), error);
    ASSERT_TRUE(ns);
    EXPECT_TRUE(ReplyAllowed(ns->identity, ns->defaults, 0x0A4D0002));
    EXPECT_FALSE(ReplyAllowed(ns->identity, ns->defaults, 0xC0A80001)); // 192.168.0.1
}

} // namespace
} // namespace kq::vprinter::net
