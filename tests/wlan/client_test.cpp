// The wireless layer against the wlanapi.dll stand-in: lists, scans and their
// bound, profiles written, connection answers, saving and restoring, and no
// handle or list left behind on any path.

#include <gtest/gtest.h>

#include <objbase.h>

#include "standin_world.h"
#include "tests/poll_until.h"
#include "wlan/wlan_client.h"

using namespace kq;
using namespace kq::wlan;
using kq::test::Count;
using kq::test::StandinWorld;

namespace {

// JSON fragment with the single interface; tests append their networks and world options to it
// after a comma.
const std::string kOneInterface = std::string("\"interfaces\": [\"") + kq::test::kIface0 + "\"]";
// The text form that rows and records hold for that interface; EachAnswerOfWlanConnect also parses
// it back into a GUID.
const std::wstring kIface0Text = L"{11111111-2222-3333-4444-555555555555}";

class WlanClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kq::test::StandinLoaded()) << "wlanapi.dll is not the stand-in";
        SetPrintSink([this](std::wstring_view line) { lines_ += line; });
    }
    // Runs after every test, so each path, failing ones included, must close its client handle and
    // free every list it got.
    void TearDown() override {
        SetPrintSink(nullptr);
        int handles = 0, memory = 0;
        StandinWorld::Outstanding(handles, memory);
        EXPECT_EQ(handles, 0) << "client handles left open";
        EXPECT_EQ(memory, 0) << "lists not freed";
    }

    // Runs a scan to its end; the notification thread ends each wait, the clock stays at 0.
    static NetworkScan& RunScan(NetworkScan& scan, bool printersOnly) {
        // Because the clock passed is always 0, the bound is never reached, and only a scan
        // notification can finish the scan. If none comes, PollUntil gives up and the caller's
        // Finished check fails.
        scan.Start(printersOnly, 0);
        kq::test::PollUntil([&] { return scan.Poll(0); }, 20000);
        return scan;
    }

    std::wstring lines_;
};

// Qualities 100, 74 and 10 appear in the tests below as levels 3, 2 and 0.
const std::string kThreeNetworks = kOneInterface + R"(, "networks": [
        {"ssid": "DIRECT-KQ-R80abcdefgh", "quality": 100},
        {"ssid": "HomeNet", "quality": 74, "profile": "HomeProfile", "connected": true},
        {"ssid": "ZYMET_Printer", "quality": 10}])";

// With printersOnly, HomeNet is dropped and the other two keep the world's order. The second scan
// lists all three, and HomeNet's trace line shows its index, level, SSID, connection and profile.
TEST_F(WlanClientTest, PrintersOnlyListsTheAccessPointsOfPrinters) {
    StandinWorld world(kThreeNetworks);
    NetworkScan scan;
    ASSERT_TRUE(RunScan(scan, true).Finished());
    EXPECT_EQ(scan.Result(), kScanOk);
    ASSERT_EQ(scan.Rows().size(), 2u);
    EXPECT_EQ(scan.Rows()[0].ssid, L"DIRECT-KQ-R80abcdefgh");
    EXPECT_EQ(scan.Rows()[0].level, 3);
    EXPECT_EQ(scan.Rows()[0].iface, kIface0Text);
    EXPECT_EQ(scan.Rows()[1].ssid, L"ZYMET_Printer");
    EXPECT_EQ(scan.Rows()[1].level, 0);

    NetworkScan all;
    RunScan(all, false);
    ASSERT_EQ(all.Rows().size(), 3u);
    EXPECT_EQ(all.Rows()[1].ssid, L"HomeNet");
    EXPECT_EQ(all.Rows()[1].level, 2);
    EXPECT_TRUE(all.Rows()[1].connected);
    EXPECT_EQ(all.Rows()[1].profile, L"HomeProfile");
    EXPECT_NE(lines_.find(L" [1]: 2 [HomeNet] - Connected - Has profile\n"), std::wstring::npos)
        << lines_;
    // Each of the two scans logs this once, so the count is 2.
    EXPECT_EQ(Count(world.Log(), "WlanRegisterNotification none"), 2);
}

// The row comes from interface 0, with quality 30 giving level 1, even though interface 1 heard
// the network at 90. There is one WlanScan for each interface.
TEST_F(WlanClientTest, TwoInterfacesSeeingOneAccessPointGiveOneItem) {
    StandinWorld world(std::string("\"interfaces\": [\"") + kq::test::kIface0 + "\", \"" +
                       kq::test::kIface1 + R"("], "networks": [
        {"interface": 0, "ssid": "ZYMET_Printer", "quality": 30},
        {"interface": 1, "ssid": "ZYMET_Printer", "quality": 90}])");
    NetworkScan scan;
    RunScan(scan, true);
    ASSERT_EQ(scan.Rows().size(), 1u);
    EXPECT_EQ(scan.Rows()[0].iface, kIface0Text);
    EXPECT_EQ(scan.Rows()[0].level, 1);
    EXPECT_EQ(Count(world.Log(), "WlanScan "), 2);
}

// Each way a scan reports ends the wait; a failure with reason 0 too.
TEST_F(WlanClientTest, ScanCompletionAndFailuresEndTheWait) {
    // Whether the world reports the scan as complete, as failed with reason 0 or as failed
    // otherwise, the wait ends and both printer rows are listed.
    for (const char* mode : {"complete", "fail0", "fail"}) {
        StandinWorld world(kThreeNetworks + ", \"scan\": \"" + mode + "\", \"scan_delay_ms\": 50");
        NetworkScan scan;
        EXPECT_TRUE(RunScan(scan, true).Finished()) << mode;
        EXPECT_EQ(scan.Rows().size(), 2u) << mode;
    }
}

TEST_F(WlanClientTest, AScanThatNeverReportsEndsAtTheBound) {
    StandinWorld world(kThreeNetworks + R"(, "scan": "none")");
    NetworkScan scan;
    // Started at 1000 ms, the scan ends exactly when the clock reaches 1000 + kScanBoundMs and not
    // one millisecond before. Reaching the bound is not a failure.
    ASSERT_TRUE(scan.Start(true, 1000));
    EXPECT_FALSE(scan.Poll(1000));
    EXPECT_FALSE(scan.Poll(1000 + NetworkScan::kScanBoundMs - 1));
    EXPECT_TRUE(scan.Poll(1000 + NetworkScan::kScanBoundMs));
    EXPECT_EQ(scan.Rows().size(), 2u); // what the interface knows is still listed
    EXPECT_EQ(scan.Result(), kScanOk);

    // The blocking form on a clock that only moves by sleeping: exactly the bound.
    VirtualClock clock;
    std::vector<NetworkRow> rows;
    EXPECT_EQ(ScanAndList(true, rows, clock), kScanOk);
    EXPECT_EQ(clock.NowMs(), NetworkScan::kScanBoundMs);
}

TEST_F(WlanClientTest, FailuresGiveMinusOneAndReleaseEverything) {
    // Each case makes a different step fail: opening the client, listing interfaces, scanning, or
    // listing networks. Leaks are checked inside the loop because TearDown only sees the last
    // case.
    const char* cases[] = {R"("open_result": 5)", R"("enum_result": 87)", R"("scan_result": 5)",
                           R"("list_result": 87)"};
    for (const char* c : cases) {
        StandinWorld world(kThreeNetworks + ", " + c);
        NetworkScan scan;
        RunScan(scan, true);
        EXPECT_TRUE(scan.Finished()) << c;
        EXPECT_EQ(scan.Result(), kScanFailed) << c;
        int handles = 0, memory = 0;
        StandinWorld::Outstanding(handles, memory);
        EXPECT_EQ(handles + memory, 0) << c;
    }
}

// The world gives this network no passphrase, so the key in the written profile comes from
// ConnectNetwork. The connect uses the new profile with flags=0, and the connected network then
// reports the SSID as its profile name.
TEST_F(WlanClientTest, JoiningThePrintersAccessPointWritesTheFixedPassphrase) {
    StandinWorld world(kThreeNetworks + R"(, "connect_after_reads": 0)");
    EXPECT_EQ(ConnectNetwork(L"ZYMET_Printer", L"", kIface0Text), kConnectDone);
    const std::string profile = world.Profile(1);
    EXPECT_NE(profile.find("<keyMaterial>90618273</keyMaterial>"), std::string::npos) << profile;
    EXPECT_NE(world.Log().find("WlanConnect profile=ZYMET_Printer ssid=5A594D45545F5072696E746572 "
                               "flags=0"),
              std::string::npos)
        << world.Log();
    ConnectedNetwork now;
    ASSERT_TRUE(FindConnectedNetwork(now));
    EXPECT_EQ(now.ssid, L"ZYMET_Printer");
    EXPECT_EQ(now.profile, L"ZYMET_Printer");
    EXPECT_EQ(now.iface, kIface0Text);
}

TEST_F(WlanClientTest, DefaultPassphrasesOfWifiDirectGroups) {
    const struct {
        const char* ssid;
        const char* key;
    } cases[] = {{"DIRECT-KQ-", "<keyMaterial></keyMaterial>"},
                 {"DIRECT-KQ-R80abcdefgh", "<keyMaterial>80abcdefgh</keyMaterial>"}};
    // An SSID with nothing after the prefix gives an empty key, while DIRECT-KQ-R80abcdefgh gives
    // 80abcdefgh. The interface text is empty here, and the return value is not checked.
    for (const auto& c : cases) {
        StandinWorld world(kOneInterface + ", \"networks\": [{\"ssid\": \"" + c.ssid + "\"}]");
        ConnectNetwork(kq::Utf8ToWide(c.ssid), L"", L"");
        EXPECT_NE(world.Profile(1).find(c.key), std::string::npos) << c.ssid;
    }
}

// All five markup characters are written as entities in the profile; the world reads the profile
// back, and the connected SSID matches the original text.
TEST_F(WlanClientTest, MarkupInAnSsidSurvivesTheProfile) {
    StandinWorld world(
        kOneInterface +
        R"(, "connect_after_reads": 0, "networks": [{"ssid": "Shop <&> \"Q's\"", "passphrase": "k&<y>"}])");
    const std::wstring ssid = L"Shop <&> \"Q's\"";
    const std::wstring key = L"k&<y>";
    EXPECT_EQ(ConnectNetwork(ssid, L"", kIface0Text, &key), kConnectDone);
    EXPECT_NE(world.Profile(1).find("<name>Shop &lt;&amp;&gt; &quot;Q&apos;s&quot;</name>"),
              std::string::npos);
    ConnectedNetwork now;
    ASSERT_TRUE(FindConnectedNetwork(now)) << world.Log(); // the stand-in read the key back
    EXPECT_EQ(now.ssid, ssid);
}

// The bytes come to 2 + 29 + 1 = 32. Since the row's SSID is 32 characters long, each byte became
// one character, and the profile and the connect log carry the same bytes back as hex.
TEST_F(WlanClientTest, ThirtyTwoByteNonAsciiSsidIsJoinedByItsBytes) {
    std::string hex = "C3A9";
    for (int i = 0; i < 29; ++i)
        hex += "41";
    hex += "FF";
    StandinWorld world(kOneInterface +
                       R"(, "connect_after_reads": 0, "networks": [{"ssid_hex": ")" + hex +
                       R"(", "passphrase": "secret99"}])");
    NetworkScan scan;
    RunScan(scan, false);
    ASSERT_EQ(scan.Rows().size(), 1u);
    const std::wstring ssid = scan.Rows()[0].ssid;
    ASSERT_EQ(ssid.size(), 32u);
    const std::wstring key = L"secret99";
    ConnectNetwork(ssid, L"", kIface0Text, &key);
    const std::string profile = world.Profile(1);
    EXPECT_NE(profile.find("<hex>" + hex + "</hex>"), std::string::npos) << profile;
    EXPECT_NE(world.Log().find("ssid=" + hex + " "), std::string::npos) << world.Log();
    ConnectedNetwork now;
    ASSERT_TRUE(FindConnectedNetwork(now));
    EXPECT_EQ(now.ssid, ssid);
}

// Only answer 0 counts as success. Answers 5, 6 and 87 each trace a line, while 1168 fails without
// tracing anything.
TEST_F(WlanClientTest, EachAnswerOfWlanConnect) {
    const struct {
        int answer;
        const wchar_t* line;
    } cases[] = {{0, L""},
                 {5, L"NO PERMISSION TO CONNECT\n"},
                 {6, L"INVALID HANDLE\n"},
                 {87, L"INVALID PARAMETERS\n"},
                 {1168, L""}};
    for (const auto& c : cases) {
        StandinWorld world(kThreeNetworks + ", \"connect_result\": " + std::to_string(c.answer));
        lines_.clear();
        Client client;
        DWORD version = 0;
        // Opens the client directly so that ConnectWithProfile can be called on its own; Client
        // releases the handle when each iteration ends.
        ASSERT_EQ(::WlanOpenHandle(2, nullptr, &version, client.put()), 0u);
        GUID iface{};
        ::CLSIDFromString(kIface0Text.c_str(), &iface);
        EXPECT_EQ(ConnectWithProfile(client.get(), iface, "ZYMET_Printer", L"90618273"),
                  c.answer == 0)
            << c.answer;
        EXPECT_EQ(lines_, c.line) << c.answer;
    }
}

// A failing WlanSetProfile traces its line and stops before any connect. A 1000-character key is
// refused before any profile is stored.
TEST_F(WlanClientTest, ProfileFailuresAndAnOversizedDocument) {
    for (int answer : {6, 87}) {
        StandinWorld world(kThreeNetworks + ", \"set_profile_result\": " + std::to_string(answer));
        lines_.clear();
        ConnectNetwork(L"ZYMET_Printer", L"", kIface0Text);
        EXPECT_EQ(lines_, answer == 6 ? L"INVALID HANDLE\n" : L"INVALID PARAMETERS\n");
        EXPECT_EQ(Count(world.Log(), "WlanConnect"), 0);
    }
    StandinWorld world(kThreeNetworks);
    const std::wstring huge(1000, L'x');
    ConnectNetwork(L"ZYMET_Printer", L"", kIface0Text, &huge);
    EXPECT_EQ(Count(world.Log(), "WlanSetProfile"), 0) << "refused before it is stored";
    EXPECT_EQ(Count(world.Log(), "WlanConnect"), 0);
}

// A stored profile with no key goes through disconnect, then connect with ssid=- and flags=1, and
// writes no profile.
TEST_F(WlanClientTest, StoredProfileReconnectsAfterADisconnect) {
    StandinWorld world(kThreeNetworks);
    EXPECT_EQ(ConnectNetwork(L"HomeNet", L"HomeProfile", kIface0Text), kConnectDone);
    const std::string log = world.Log();
    const auto disconnect = log.find("WlanDisconnect");
    const auto connect = log.find("WlanConnect profile=HomeProfile ssid=- flags=1");
    ASSERT_NE(disconnect, std::string::npos) << log;
    ASSERT_NE(connect, std::string::npos) << log;
    EXPECT_LT(disconnect, connect);
    EXPECT_EQ(Count(log, "WlanSetProfile"), 0);

    // A passphrase typed for it writes a new profile instead.
    const std::wstring key = L"typed123";
    ConnectNetwork(L"HomeNet", L"HomeProfile", kIface0Text, &key);
    EXPECT_NE(world.Profile(1).find("<keyMaterial>typed123</keyMaterial>"), std::string::npos);
}

TEST_F(WlanClientTest, NoClientAndAFailingDisconnect) {
    {
        StandinWorld world(kThreeNetworks + R"(, "open_result": 5)");
        // Opening the client fails, so this returns kConnectNoClient; a failing disconnect returns
        // kConnectNoDisconnect, traces the error and never connects.
        EXPECT_EQ(ConnectNetwork(L"HomeNet", L"HomeProfile", L""), kConnectNoClient);
    }
    StandinWorld world(kThreeNetworks + R"(, "disconnect_result": 5)");
    EXPECT_EQ(ConnectNetwork(L"HomeNet", L"HomeProfile", L""), kConnectNoDisconnect);
    EXPECT_EQ(lines_, L"WlanDisconnect failed error: 5\n");
    EXPECT_EQ(Count(world.Log(), "WlanConnect"), 0);
    // TearDown: the client handle and the interface list were released on this exit too.
}

TEST_F(WlanClientTest, SavedConnectionIsRestoredOnlyWhenSwitched) {
    StandinWorld world(kThreeNetworks);
    WlanRestoreRecord record;
    ASSERT_TRUE(SaveConnection(record));
    EXPECT_TRUE(record.saved);
    EXPECT_EQ(record.texts[kSavedSsid], L"HomeNet");
    EXPECT_EQ(record.texts[kSavedProfile], L"HomeProfile");
    EXPECT_EQ(record.texts[kSavedInterface], kIface0Text);

    // With switched still false, restoring returns kConnectDone without connecting; once it is
    // set, one connect to the saved profile follows.
    EXPECT_EQ(RestoreConnection(record), kConnectDone);
    EXPECT_EQ(Count(world.Log(), "WlanConnect"), 0);
    record.switched = true;
    EXPECT_EQ(RestoreConnection(record), kConnectDone);
    EXPECT_EQ(Count(world.Log(), "WlanConnect profile=HomeProfile"), 1);

    StandinWorld none(kOneInterface + R"(, "networks": [{"ssid": "HomeNet"}])");
    WlanRestoreRecord empty;
    // SaveConnection fails when nothing is connected, and restoring that empty record does nothing
    // even with switched set.
    EXPECT_FALSE(SaveConnection(empty)); // connected to nothing: nothing saved
    empty.switched = true;
    EXPECT_EQ(RestoreConnection(empty), kConnectDone);
    EXPECT_EQ(Count(none.Log(), "WlanDisconnect"), 0);
}

} // namespace
