// The responders on loopback, driven by the real network-settings client in scaled time.
// Printers at 127.0.71.x, on a port of their own.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "base/clock.h"
#include "netcfg/operations.h"
#include "netcfg/own_port_responders.h"
#include "netcfg/transport.h"
#include "vprinter/net/net_responder.h"

namespace kq::vprinter::net {
namespace {

namespace ops = kq::netcfg::ops;

// MACs of printers one and two, matching the mac strings passed to Config below.
const std::uint8_t kMac1[6] = {0x00, 0x26, 0xAB, 0x71, 0x00, 0x01};
const std::uint8_t kMac2[6] = {0x00, 0x26, 0xAB, 0x71, 0x00, 0x02};

std::uint32_t Ip(const char* text) {
    return inet_addr(text);
}

// One responder configuration with password "pw" and serial "SN-" plus the name. The status,
// buffers, connection and wireless values are the ones ReadsWhatTheConfigurationSays expects back.
std::string Config(const char* ip, const char* mac, const char* name) {
    return std::string(R"({"name":")") + name + R"(","network":{"ip":")" + ip +
           R"(","mask":"255.0.0.0","mac":")" + mac + R"(","password":"pw","serial":"SN-)" + name +
           R"(","restart_ms":100,"status":[1,2,3],"buffers":[8192,1024],
           "connection":"127.0.0.9","ext_bytes":[0,2,0,0],
           "wireless":{"channel":3,"ssid":"kq-lab","mode":0,"encryption":0}}})";
}

class Loopback : public ::testing::Test {
protected:
    // A scaled clock with factor 20 drives the client. Six seconds of maximum timeout therefore
    // last 300 ms, the figure the delay fault below relies on. With a single retry, a lost reply
    // fails quickly.
    Loopback() : clock(20) {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // The state directory is named after the process id, so concurrent runs do not share
        // stored settings.
        state = std::wstring(tmp) + L"kq-vpnet-" + std::to_wstring(GetCurrentProcessId());
        ops::ZTSStartup();
        netcfg::SetClock(&clock);
        ops::ZTSSetMaxTimeout(6);
        ops::ZTSSetMaxRetry(1);
        StartAll();
    }
    ~Loopback() override {
        // Responders are stopped first, before the ports, broadcast route and clock are put back.
        // The two state files, named after the MACs, and their directory are then removed.
        responders.reset();
        netcfg::SetDevicePorts(std::nullopt);
        netcfg::SetBroadcastRoute(std::nullopt);
        netcfg::SetClock(nullptr);
        ops::ZTSCleanup();
        for (const wchar_t* mac : {L"\\net-0026ab710001.json", L"\\net-0026ab710002.json"})
            DeleteFileW((state + mac).c_str());
        RemoveDirectoryW(state.c_str());
    }
    void StartAll() {
        // Each call builds a new responder set on ports of their own. It reads stored settings
        // from the same state directory, so calling it again behaves like a new run of the
        // program.
        responders = std::make_unique<NetResponders>(netcfg::test::kOwnPorts);
        for (auto text : {Config("127.0.71.1", "00:26:AB:71:00:01", "one"),
                          Config("127.0.71.2", "00:26:AB:71:00:02", "two")}) {
            picojson::value v;
            ASSERT_EQ(picojson::parse(v, text), "");
            std::string error;
            ASSERT_TRUE(responders->Start(v, state, &error)) << error;
        }
        // Without this the client would send to its default ports and miss these responders.
        netcfg::test::UseResponderPorts(*responders);
    }
    std::string Control(const std::string& line) { return responders->HandleControl(line); }
    int Nic(const char* ip, ZTS_NIC_INFO* info = nullptr) {
        ZTS_NIC_INFO local{};
        // A caller that passes no structure gets a scratch one, so only the return code matters.
        return ops::ZTSGetNICInfo(Ip(ip), info ? info : &local);
    }

    ScaledClock clock;
    std::wstring state;
    std::unique_ptr<NetResponders> responders;
};

TEST_F(Loopback, ReadsWhatTheConfigurationSays) {
    ZTS_NIC_INFO nic{};
    ASSERT_EQ(Nic("127.0.71.2", &nic), 0);
    EXPECT_EQ(std::memcmp(nic.mac, kMac2, 6), 0);
    EXPECT_EQ(nic.wireless, 1);
    ZTS_SETTINGS s{};
    ZTS_WIRELESS w{};
    ASSERT_EQ(ops::ZTSGetSettingsByIP(Ip("127.0.71.1"), &s, &w), 0);
    EXPECT_EQ(s.method, 0x8000);
    EXPECT_EQ(s.address, Ip("127.0.71.1"));
    EXPECT_EQ(s.mask, Ip("255.0.0.0"));
    EXPECT_STREQ(s.serial, "SN-one");
    EXPECT_EQ(s.generation, 1);
    EXPECT_EQ(w.channel, 3);
    EXPECT_STREQ(w.ssid, "kq-lab");
    ZTS_ASB asb{};
    ASSERT_EQ(ops::ZTSGetASB(Ip("127.0.71.1"), &asb), 0);
    // ASB values are kept in network byte order, so entry 1 of the configured status [1,2,3]
    // compares against htonl(2).
    EXPECT_EQ(asb.values[1], htonl(2));
    std::uint32_t rx = 0, tx = 0, conn = 0;
    ASSERT_EQ(ops::ZTSGetBufferSize(Ip("127.0.71.1"), &rx, &tx), 0);
    EXPECT_EQ(rx, 8192u);
    EXPECT_EQ(tx, 1024u);
    ASSERT_EQ(ops::ZTSGetConnectionIP(Ip("127.0.71.1"), &conn), 0);
    EXPECT_EQ(conn, Ip("127.0.0.9"));
    ZTS_INFO02 i2{};
    ZTS_INFO03 i3{};
    EXPECT_EQ(ops::ZTSGet02_0000(Ip("127.0.71.1"), &i2), 0);
    EXPECT_GT(i2.block1Length, 0);
    ASSERT_EQ(ops::ZTSGet03_0001(Ip("127.0.71.1"), &i3), 0);
    // Info block 03 carries the printer's MAC in field1.
    EXPECT_EQ(std::memcmp(i3.field1, kMac1, 6), 0);
}

TEST_F(Loopback, ControlActionsAndSelfTestAreReceived) {
    // Clearing the record first leaves only the four control requests sent below, one entry each.
    Control("net one received clear");
    EXPECT_EQ(ops::ZTSReset(Ip("127.0.71.1")), 0);
    EXPECT_EQ(ops::ZTSClearBuffer(Ip("127.0.71.1")), 0);
    EXPECT_EQ(ops::ZTSForceSend(Ip("127.0.71.1"), 7), 0);
    EXPECT_EQ(ops::ZTSClearTimeout(Ip("127.0.71.1")), 0);
    EXPECT_EQ(Control("net one received"), "ok C03000012,C03000013,C03000015,C03000016");
    // Printer two received none of them, so its record is empty after "ok ".
    EXPECT_EQ(Control("net two received"), "ok ");
    // The self test with argument 5 is checked through printer two's record of SNMP traffic rather
    // than through the reply.
    EXPECT_EQ(ops::ZTSSelfTest(Ip("127.0.71.2"), 5), 0);
    std::string snmp = Control("net two snmp");
    EXPECT_NE(snmp.find("0405766f72706ca322"), std::string::npos) << snmp; // "vorpl", SetRequest
    EXPECT_EQ(snmp.substr(snmp.size() - 6), "020105");                     // the value
}

TEST_F(Loopback, NewAddressAnswersAfterTheRestartAndPersists) {
    ZTS_SETTINGS s{};
    // Reading first gives a complete settings block, so the set changes only the address.
    ASSERT_EQ(ops::ZTSGetSettingsByIP(Ip("127.0.71.1"), &s, nullptr), 0);
    s.address = Ip("127.0.71.9");
    ASSERT_EQ(ops::ZTSSetSettingsByIP(Ip("127.0.71.1"), &s, nullptr, "pw"), 0);
    ZTS_NIC_INFO nic{};
    // Printer one answering at .9 with its own MAC and giving -3 (no answer) at .1 shows it moved
    // to the new address.
    ASSERT_EQ(Nic("127.0.71.9", &nic), 0);
    EXPECT_EQ(std::memcmp(nic.mac, kMac1, 6), 0);
    EXPECT_EQ(Nic("127.0.71.1"), -3);
    EXPECT_EQ(Nic("127.0.71.2"), 0); // the other printer is untouched
    EXPECT_EQ(Control("net one state").rfind("ok ip=127.0.71.9 ", 0), 0u);

    StartAll(); // a new run of the program reads the stored settings
    EXPECT_EQ(Nic("127.0.71.9"), 0);
    EXPECT_EQ(Nic("127.0.71.1"), -3);
}

TEST_F(Loopback, WrongPasswordChangesNothing) {
    ZTS_SETTINGS s{};
    ASSERT_EQ(ops::ZTSGetSettingsByIP(Ip("127.0.71.1"), &s, nullptr), 0);
    s.address = Ip("127.0.71.8");
    Control("net one received clear");
    // -12 is the refusal of the password. The record holds the query and two sequence sets, the
    // last with the log-in sub-command seen in the printer tests. No address write was received.
    EXPECT_EQ(ops::ZTSSetSettingsByIP(Ip("127.0.71.1"), &s, nullptr, "nope"), -12);
    EXPECT_EQ(Control("net one received"), "ok Q00000100,S00000100:500000,S00000100:f0000a");
    EXPECT_EQ(Nic("127.0.71.1"), 0);
}

TEST_F(Loopback, TextsDnsAndPasswordRoundTrip) {
    // Admin and location are set in one call and read back separately.
    ASSERT_EQ(ops::ZTSSetAdminLocation(Ip("127.0.71.2"), "Ann", "Back office", "pw"), 0);
    char text[256];
    ASSERT_EQ(ops::ZTSGetLocation(Ip("127.0.71.2"), text), 0);
    EXPECT_STREQ(text, "Back office");
    ASSERT_EQ(ops::ZTSGetAdmin(Ip("127.0.71.2"), text), 0);
    EXPECT_STREQ(text, "Ann");
    ZTS_DNS dns{};
    dns.flag2 = 1;
    std::strcpy(dns.name1, "kq-two");
    std::strcpy(dns.name2, "lab.example");
    dns.count = 2;
    dns.servers[0] = Ip("127.0.0.53");
    dns.servers[1] = Ip("127.0.0.54");
    ASSERT_EQ(ops::ZTSSetDNS(Ip("127.0.71.2"), &dns, "pw"), 0);
    ZTS_DNS back{};
    ASSERT_EQ(ops::ZTSGetDNS(Ip("127.0.71.2"), &back), 0);
    EXPECT_STREQ(back.name1, "kq-two");
    EXPECT_STREQ(back.name2, "lab.example");
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.servers[1], Ip("127.0.0.54"));
    // After the change the old password gets -12 and the new one is accepted.
    ASSERT_EQ(ops::ZTSChangePasswd(Ip("127.0.71.2"), "pw", "pw2"), 0);
    EXPECT_EQ(ops::ZTSSetLocation(Ip("127.0.71.2"), "x", "pw"), -12);
    EXPECT_EQ(ops::ZTSSetLocation(Ip("127.0.71.2"), "Front", "pw2"), 0);
    ASSERT_EQ(ops::ZTSGetLocation(Ip("127.0.71.2"), text), 0);
    EXPECT_STREQ(text, "Front");
}

TEST_F(Loopback, WirelessSettingsAreWritten) {
    ZTS_WIRELESS w{};
    w.channel = 11;
    w.mode = 1;
    w.encryption = 1;
    w.keyIndex = 0;
    w.keyLength = 5;
    w.keys[0].present = 1;
    std::memcpy(w.keys[0].key, "abcde", 5);
    // Null settings write only the wireless part; the values read back must match what was set.
    ASSERT_EQ(ops::ZTSSetSettingsByIP(Ip("127.0.71.1"), nullptr, &w, "pw"), 0);
    ZTS_WIRELESS back{};
    ASSERT_EQ(ops::ZTSGetSettingsByIP(Ip("127.0.71.1"), nullptr, &back), 0);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.encryption, 1);
    EXPECT_EQ(back.keyLength, 5);
}

TEST_F(Loopback, ByMacOnlyTheAddressedPrinterIsTaken) {
    // The client's broadcast goes to printer two's address: nothing leaves loopback.
    netcfg::SetBroadcastRoute(netcfg::BroadcastRoute{Ip("127.0.71.2"), {Ip("127.0.0.1")}});
    ZTS_SETTINGS s{};
    std::uint32_t responder = 0;
    ASSERT_EQ(ops::ZTSGetSettingsByMAC(kMac2, 0, &s, nullptr, &responder), 0);
    EXPECT_EQ(s.address, Ip("127.0.71.2"));
    EXPECT_STREQ(s.serial, "SN-two");
    EXPECT_EQ(ops::ZTSGetSettingsByMAC(kMac1, 0, &s, nullptr, &responder), -3); // two is not one
    // Changing printer two's MAC by a control line lets it answer requests addressed to printer
    // one's MAC.
    Control("net two mac 00:26:AB:71:00:01");
    EXPECT_EQ(ops::ZTSGetSettingsByMAC(kMac1, 0, &s, nullptr, &responder), 0); // posing as one
}

// Responders on ports of their own: the printers of one object share its port, and a second
// object (another test run on the machine) with a printer at the same address neither takes
// this one's datagrams nor answers them.
TEST_F(Loopback, RespondersOnPortsOfTheirOwnKeepTheirDatagrams) {
    const NetPorts mine = responders->Ports();
    EXPECT_NE(mine.settings, 0);
    // The own port differs from the library's standard port netcfg::kPort.
    EXPECT_NE(mine.settings, netcfg::kPort);
    NetResponders other(netcfg::test::kOwnPorts);
    picojson::value v;
    ASSERT_EQ(picojson::parse(v, Config("127.0.71.1", "00:26:AB:71:00:03", "other")), "");
    std::string error;
    ASSERT_TRUE(other.Start(v, state + L"-other", &error)) << error;
    // A second object gets different ports even though one of its printers shares 127.0.71.1.
    EXPECT_NE(other.Ports().settings, mine.settings);
    ZTS_NIC_INFO nic{};
    // The client still uses the first object's ports, so printer one answers (MAC ending 01) and
    // the other object records nothing.
    ASSERT_EQ(Nic("127.0.71.1", &nic), 0);
    EXPECT_EQ(std::memcmp(nic.mac, kMac1, 6), 0);
    EXPECT_EQ(other.HandleControl("net other received"), "ok ");
    // On the other object's ports its printer answers instead (MAC ending 03). Printer one's
    // record keeps only the earlier NIC query.
    netcfg::test::UseResponderPorts(other);
    ASSERT_EQ(Nic("127.0.71.1", &nic), 0);
    EXPECT_EQ(nic.mac[5], 0x03);
    EXPECT_EQ(Control("net one received"), "ok Q00000000");
    // The fixture's destructor does not know this object, so it is stopped and its directory
    // removed here.
    other.StopAll();
    RemoveDirectoryW((state + L"-other").c_str());
}

TEST_F(Loopback, FaultsSwitchedByControlLines) {
    EXPECT_EQ(Control("net one silent on"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), -3);
    // reset turns the silence off again, so the next fault starts from a printer that answers.
    EXPECT_EQ(Control("net one reset"), "ok");
    // "silent after 1" lets one request through and then goes quiet: the first Nic succeeds, the
    // second gets -3.
    EXPECT_EQ(Control("net one silent after 1"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), 0);
    EXPECT_EQ(Nic("127.0.71.1"), -3);
    // A count that is not a number rejects the whole line, and the error names the command word.
    EXPECT_EQ(Control("net one silent after soon"), "error unknown command: silent");
    // Ignoring object 0 drops the NIC query, so Nic fails even with silence off. It succeeds again
    // once ignore is off.
    EXPECT_EQ(Control("net one ignore 00000000"), "ok");
    EXPECT_EQ(Control("net one silent off"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), -3);
    EXPECT_EQ(Control("net one ignore off"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), 0);
    EXPECT_EQ(Control("net one reset"), "ok");
    // Two not-final replies ahead of the final one still end in success for the client.
    EXPECT_EQ(Control("net one notfinal 2"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), 0);
    EXPECT_EQ(Control("net one reset"), "ok");
    // Replies naming object 0x99 instead of the object asked for are not taken, so the call ends
    // with -3.
    EXPECT_EQ(Control("net one object 00000099"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), -3);
    // A printer can be named by its IP here, and by its MAC further down.
    EXPECT_EQ(Control("net 127.0.71.1 reset"), "ok");
    // Replies cut to 40 bytes give -6, a different code from the -3 of a missing reply.
    EXPECT_EQ(Control("net one truncate 40"), "ok");
    EXPECT_EQ(Nic("127.0.71.1"), -6);
    EXPECT_EQ(Control("net one truncate off"), "ok");
    EXPECT_EQ(Control("net one delay 100"), "ok"); // within the 300 ms a scaled wait lasts
    EXPECT_EQ(Nic("127.0.71.1"), 0);
    EXPECT_EQ(Control("net 00:26:AB:71:00:01 delay 0"), "ok");
    EXPECT_EQ(Control("net list"),
              "ok one=127.0.71.1/00:26:AB:71:00:01 two=127.0.71.2/00:26:AB:71:00:02");
    // An unknown printer, an unknown command and a delay that is not a number each produce an
    // error line.
    EXPECT_EQ(Control("net three state"), "error no network printer three");
    EXPECT_EQ(Control("net one fly"), "error unknown command: fly");
    EXPECT_EQ(Control("net one delay soon"), "error unknown command: delay");
}

} // namespace
} // namespace kq::vprinter::net
