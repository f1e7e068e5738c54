// The configuration file and the state file of the virtual printer.
#include <gtest/gtest.h>

#include "vprinter/config.h"

using namespace kq::vprinter;

TEST(VprinterConfig, PipeDevicePathsMapToPipeNames) {
    EXPECT_EQ(PipePathFromDevice("pipe://kq/ZSDPRT001"), "\\\\.\\pipe\\kq\\ZSDPRT001");
    for (const char* bad :
         {"pipe://", "pipe://kq//x", "pipe://kq/", "tcp://kq/x", "pipe://a\\b", "pipe://c:x"})
        EXPECT_FALSE(PipePathFromDevice(bad)) << bad;
}

TEST(VprinterConfig, ParsesPrintersPortsAndSettings) {
    std::string error;
    // One printer using every optional section. The control address is split at its colon into
    // address and port.
    auto c = ParseConfig(R"({"control": "127.0.0.5:9200", "restart_ms": 100,
        "printers": [{"name": "A", "model": "KQ-R80", "product_id": 32, "serial": "S1",
                      "has_battery": true, "battery": "0x3230",
                      "ports": ["tcp://127.1.2.3", "tcp://127.1.2.4:9300", "pipe://kq/P1"],
                      "memory_switches": {"1": 5}, "customize": {"300": 70000},
                      "network": {"ip": "127.1.2.3"}}]})",
                         error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->controlAddress, "127.0.0.5");
    EXPECT_EQ(c->controlPort, 9200);
    EXPECT_EQ(c->restartMs, 100u);
    const auto& p = c->printers.at(0);
    EXPECT_EQ(p.productName, "KQ-R80"); // defaults to the model id
    EXPECT_EQ(p.productId, 32u);
    EXPECT_EQ(p.battery, 0x3230);
    ASSERT_EQ(p.ports.size(), 3u);
    EXPECT_EQ(p.ports[0].tcpPort, kDataTcpPort);
    EXPECT_EQ(p.ports[1].tcpPort, 9300);
    EXPECT_EQ(p.ports[2].pipePath, "\\\\.\\pipe\\kq\\P1");
    EXPECT_EQ(p.defaults.memorySwitches, (std::map<std::uint8_t, std::uint8_t>{{1, 5}}));
    EXPECT_EQ(p.defaults.customize.at(300), 70000u);
    // Sections the parser does not model, such as network, remain reachable through the raw json.
    EXPECT_TRUE(p.json.count("network"));
}

TEST(VprinterConfig, RejectsWhatCouldNotBeServed) {
    // Each entry breaks exactly one rule. In order: not JSON, no printers, a printer without
    // ports, a name with path characters, an octet of 300, a duplicate name, a shared pipe, a
    // memory switch above 255, customize key 0, and control port 0.
    const char* bad[] = {
        "not json",
        R"({"printers": []})",
        R"({"printers": [{"name": "A"}]})",
        R"({"printers": [{"name": "../x", "ports": ["pipe://kq/a"]}]})",
        R"({"printers": [{"name": "A", "ports": ["tcp://300.0.0.1"]}]})",
        R"({"printers": [{"name": "A", "ports": ["pipe://kq/a"]}, {"name": "A", "ports": ["pipe://kq/b"]}]})",
        R"({"printers": [{"name": "A", "ports": ["pipe://kq/a"]}, {"name": "B", "ports": ["pipe://kq/a"]}]})",
        R"({"printers": [{"name": "A", "ports": ["pipe://kq/a"], "memory_switches": {"1": 256}}]})",
        R"({"printers": [{"name": "A", "ports": ["pipe://kq/a"], "customize": {"0": 1}}]})",
        R"({"control": "127.0.0.1:0", "printers": [{"name": "A", "ports": ["pipe://kq/a"]}]})",
    };
    for (const char* json : bad) {
        std::string error;
        EXPECT_FALSE(ParseConfig(json, error)) << json;
        // Every rejection must come with a message.
        EXPECT_FALSE(error.empty()) << json;
    }
}

TEST(VprinterConfig, StateFileKeepsOnlyWhatTheConfigurationSupports) {
    PrinterSettings defaults;
    defaults.memorySwitches = {{1, 0}, {2, 0}};
    defaults.customize = {{1, 546}};
    PrinterSettings changed = defaults;
    changed.memorySwitches[2] = 0x81;
    changed.customize[1] = 384;
    // Changed values survive a serialize-then-merge round trip onto the same defaults.
    EXPECT_EQ(MergeSettings(defaults, SerializeSettings(changed)), changed);

    PrinterSettings foreign;
    foreign.memorySwitches = {{9, 1}};
    foreign.customize = {{1, 7}, {77, 1}};
    // Merging keeps only keys present in the defaults. Memory switch 9 and customize key 77 are
    // dropped, while customize key 1 takes the stored 7.
    PrinterSettings merged = MergeSettings(defaults, SerializeSettings(foreign));
    EXPECT_EQ(merged.memorySwitches, defaults.memorySwitches);
    EXPECT_EQ(merged.customize, (std::map<std::uint16_t, std::uint32_t>{{1, 7}}));
    // A damaged state file falls back to the defaults instead of failing the start.
    EXPECT_EQ(MergeSettings(defaults, "{\"memory_swit"), defaults);
    // A negative value for an unsigned setting is not applied, so customize key 1 keeps its
    // default of 546.
    EXPECT_EQ(MergeSettings(defaults, R"({"customize": {"1": -4}})"), defaults);
}

TEST(VprinterConfig, StateFileKeepsTheCountersAndReadsBadOnesAsZero) {
    PrinterSettings counted;
    counted.counters = {3, 7, 2};
    // Counters do not depend on the defaults. Merging onto empty settings still restores all
    // three.
    EXPECT_EQ(MergeSettings({}, SerializeSettings(counted)).counters, counted.counters);
    const PrinterSettings bad =
        MergeSettings({}, R"({"counters": {"test_prints": -1, "cuts": "x", "drawer_kicks": 4}})");
    EXPECT_EQ(bad.counters, (PrintCounters{0, 0, 4}));
    // A string holding a value wider than 32 bits also reads as 0.
    EXPECT_EQ(MergeSettings({}, R"({"counters": {"cuts": "0x1FFFFFFFF"}})").counters.cuts, 0u);
}
