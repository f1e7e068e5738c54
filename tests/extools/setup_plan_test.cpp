// The emulator set-up's decisions over values: port keys, section names,
// the decision table of journal/coupon × path × connection, availability by
// driver version, and the assignment tool's command line.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "extools/setup_plan.h"

namespace {

using namespace kq::extools;

// Answers every question from its fields and records which were asked.
struct FakeQueries : ISetupQueries {
    // Answer IsVirtualPort gives for every name; true by default, so a COM or LPT port counts as
    // virtual unless a case turns it off.
    bool virtualPort = true;
    // Returned for every port name; an empty optional means the port has no emulator id, and the
    // naming cases expect an empty text to be handled the same way.
    std::optional<std::wstring> zymId;
    // Returned unchanged by PortConfig; the default-constructed answer is the no-library case,
    // whose section falls back to the id.
    PortConfigAnswer portConfig;
    std::map<std::wstring, std::wstring> model; // section -> Model
    // Flag values per section; SettingInt reads a missing section as 0, which is how a feature
    // reads as off.
    std::map<std::wstring, int> journal, coupon;
    // Both checks answer false (not connected) by default; std::nullopt makes the check fail,
    // which the decision table expects to end in CheckFailed.
    std::optional<bool> connector = false;
    std::optional<bool> device = false;
    // Every question as a tag word plus its arguments, so Asked can test by prefix whether a
    // question was put, and with which name.
    std::vector<std::wstring> asked;

    bool IsVirtualPort(const std::wstring& name) override {
        asked.push_back(L"virtual " + name);
        return virtualPort;
    }
    std::optional<std::wstring> EmulatorId(const std::wstring& name) override {
        asked.push_back(L"id " + name);
        return zymId;
    }
    PortConfigAnswer PortConfig(const std::wstring& name) override {
        asked.push_back(L"config " + name);
        return portConfig;
    }
    std::wstring SettingText(const std::wstring& section, const wchar_t* key,
                             const std::wstring& fallback) override {
        asked.push_back(L"text " + section + L" " + key);
        // The key is ignored, so this map answers any text setting; a section with no entry yields
        // the caller's fallback.
        auto it = model.find(section);
        return it == model.end() ? fallback : it->second;
    }
    int32_t SettingInt(const std::wstring& section, const wchar_t* key) override {
        asked.push_back(L"int " + section + L" " + key);
        // Any key other than kKeyJournal reads the coupon table, so the fake tells only the two
        // flags apart.
        auto& table = std::wstring(key) == kKeyJournal ? journal : coupon;
        auto it = table.find(section);
        return it == table.end() ? 0 : it->second;
    }
    std::optional<bool> ConnectorEnabled() override {
        asked.push_back(L"connector");
        return connector;
    }
    std::optional<bool> DeviceConnected(const std::wstring& name) override {
        asked.push_back(L"device " + name);
        return device;
    }
    // Prefix match: "virtual" matches a lookup of any name, while "config ZSDPRT001" matches only
    // the query for that id.
    bool Asked(const std::wstring& prefix) const {
        for (const auto& a : asked)
            if (a.starts_with(prefix)) return true;
        return false;
    }
};

// Builds a port with only its names and a pipe path set; that path has no tcp scheme, so the
// direct-network refusal never triggers, and the other fields keep defaults, which the decision
// table shows select the tool path.
PortFacts Port(std::wstring ifName, std::wstring portName) {
    PortFacts p;
    p.interfaceName = std::move(ifName);
    p.portName = std::move(portName);
    p.devicePath = L"pipe://kq/X";
    return p;
}

// An answer from a loaded library; the values follow the aggregate order loaded, numberResult,
// number, textResult, text, and a nonzero result marks that query as failed.
PortConfigAnswer Config(int32_t numberResult, int32_t number, int32_t textResult,
                        std::wstring text) {
    return {true, numberResult, number, textResult, std::move(text)};
}

// Printer model that the plan compares with each section's Model text.
const std::wstring kPrinter = L"KQ-R80";

TEST(PortKey, TakesTheTextBetweenTheSecondAndThirdHash) {
    EXPECT_EQ(PortKey(L"A#B#C#D", L"USB", L"USB001"), L"C");
    // An empty segment stays empty; the interface-and-port fallback is used only when there are
    // fewer than three hashes, not when the segment is blank.
    EXPECT_EQ(PortKey(L"A#B##D", L"USB", L"USB001"), L"");
    EXPECT_EQ(PortKey(L"##C#", L"USB", L"USB001"), L"C");
    // Fewer than three: the interface name and the port name.
    EXPECT_EQ(PortKey(L"A#B#C", L"USB", L"USB001"), L"USBUSB001");
    EXPECT_EQ(PortKey(L"", L"COM", L"COM42"), L"COMCOM42");
    // Three hundred hashes leave an empty segment between the second and third.
    EXPECT_EQ(PortKey(std::wstring(300, L'#'), L"USB", L"X"), L"");
    std::wstring longKey = L"a#b#" + std::wstring(400, L'k') + L"#d";
    // A segment of 400 characters is cut to 259.
    EXPECT_EQ(PortKey(longKey, L"USB", L"X").size(), 259u);
}

// One naming case: portName is the plan's port, systemPort the name the device check needs, and
// configAsked whether the id was sent to the port configuration.
struct NameCase {
    const char* what;
    PortFacts port;
    bool virtualPort;
    std::optional<std::wstring> zymId;
    PortConfigAnswer config;
    std::wstring section, portName, systemPort;
    bool configAsked;
};

TEST(PlanSetup, NamesThePortByItsInterface) {
    PortFacts usb = Port(L"USB", L"USB001");
    usb.instancePath = L"USB#VID_1#KQEMU05#x";
    PortFacts usbOverride = usb;
    usbOverride.sectionOverride = L"EMU-OVERRIDE";
    PortFacts usbTwoHashes = usb;
    usbTwoHashes.instancePath = L"A#B#C";
    const std::wstring longText(400, L'L');
    // USB ports take the section from the instance path's key unless an override is set; network
    // ports use their name, as do real and id-less virtual ports; a virtual port with an id is
    // renamed to the id and keeps its old name as systemPort; ids like ZSDPRT001 go to the port
    // configuration, where kind 3 text passes through PortKey, other kinds are cut to 259, and any
    // failure or empty text falls back to the id.
    const std::vector<NameCase> cases = {
        {"usb instance key", usb, true, {}, {}, L"KQEMU05", usb.instancePath, L"", false},
        {"usb override", usbOverride, true, {}, {}, L"EMU-OVERRIDE", usb.instancePath, L"", false},
        {"usb two hashes", usbTwoHashes, true, {}, {}, L"USBUSB001", L"A#B#C", L"", false},
        {"net",
         Port(L"NET", L"192.0.2.7"),
         true,
         L"IGNORED",
         {},
         L"192.0.2.7",
         L"192.0.2.7",
         L"",
         false},
        {"real com port", Port(L"COM", L"COM1"), false, L"EMU", {}, L"COM1", L"COM1", L"", false},
        {"virtual, no id", Port(L"COM", L"COM42"), true, {}, {}, L"COM42", L"COM42", L"", false},
        {"virtual, empty id",
         Port(L"COM", L"COM42"),
         true,
         L"",
         {},
         L"COM42",
         L"COM42",
         L"",
         false},
        {"virtual id",
         Port(L"LPT", L"LPT7"),
         true,
         L"KQEMU9",
         {},
         L"KQEMU9",
         L"KQEMU9",
         L"LPT7",
         false},
        {"configured, kind 3", Port(L"COM", L"COM42"), true, L"ZSDPRT001",
         Config(0, 3, 0, L"A#B#C#D"), L"C", L"ZSDPRT001", L"COM42", true},
        {"configured, kind 3 short", Port(L"COM", L"COM42"), true, L"ZSDPRT001",
         Config(0, 3, 0, L"A#B"), L"COMCOM42", L"ZSDPRT001", L"COM42", true},
        {"configured, other kind", Port(L"COM", L"COM42"), true, L"ZSDPRT001",
         Config(0, 1, 0, L"A#B#C#D"), L"A#B#C#D", L"ZSDPRT001", L"COM42", true},
        {"configured, long name", Port(L"COM", L"COM42"), true, L"ZSDPRT001",
         Config(0, 1, 0, longText), longText.substr(0, 259), L"ZSDPRT001", L"COM42", true},
        {"configured, number fails", Port(L"COM", L"COM42"), true, L"ZSDPRT001",
         Config(5, 3, 0, L"A#B#C#D"), L"ZSDPRT001", L"ZSDPRT001", L"COM42", true},
        {"configured, text fails", Port(L"COM", L"COM42"), true, L"ZSDPRT001",
         Config(0, 3, 7, L"A#B#C#D"), L"ZSDPRT001", L"ZSDPRT001", L"COM42", true},
        {"configured, empty name", Port(L"COM", L"COM42"), true, L"ZSDPRT001", Config(0, 1, 0, L""),
         L"ZSDPRT001", L"ZSDPRT001", L"COM42", true},
        {"configured, no library", Port(L"COM", L"COM42"), true, L"ZSDPRT001", PortConfigAnswer{},
         L"ZSDPRT001", L"ZSDPRT001", L"COM42", true},
        {"prefix is case-sensitive", Port(L"COM", L"COM42"), true, L"zsdprt001",
         Config(0, 1, 0, L"X"), L"zsdprt001", L"zsdprt001", L"COM42", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake for each case, so the question log holds only this plan's questions.
        FakeQueries q;
        q.virtualPort = c.virtualPort;
        q.zymId = c.zymId;
        q.portConfig = c.config;
        SetupPlan plan = PlanSetup(c.port, kPrinter, q);
        // Naming alone never makes the plan fail.
        EXPECT_EQ(plan.result, 1);
        EXPECT_EQ(plan.section, c.section);
        EXPECT_EQ(plan.port, c.portName);
        EXPECT_EQ(plan.systemPort, c.systemPort);
        EXPECT_EQ(q.Asked(L"config ZSDPRT001"), c.configAsked);
        // USB and network ports are never looked up as devices.
        if (c.port.interfaceName == L"USB" || c.port.interfaceName == L"NET") {
            EXPECT_FALSE(q.Asked(L"virtual"));
        }
    }
}

// connected is fed to both checks; the path decides which one is actually asked.
struct DecisionCase {
    const char* what;
    int journal, coupon;
    bool spoolerPath;
    std::optional<bool> connected; // the check's answer
    Connection connection;
    HandOver handOver;
};

TEST(PlanSetup, HandsOverOnlyWhenAFeatureIsOnAndThePortIsNotConnected) {
    // Both flags off skip the check (NotAsked); any nonzero flag, even 2, asks it, and only a
    // definite not-connected answer hands over, to the tool or to spooler and service depending on
    // the path; connected, or a failed check, hands over nothing.
    const std::vector<DecisionCase> cases = {
        {"both off", 0, 0, false, false, Connection::NotAsked, HandOver::None},
        {"both off, spooler", 0, 0, true, false, Connection::NotAsked, HandOver::None},
        {"journal, tool", 1, 0, false, false, Connection::NotConnected, HandOver::AssignmentTool},
        {"coupon, tool", 0, 1, false, false, Connection::NotConnected, HandOver::AssignmentTool},
        {"coupon 2 counts", 0, 2, false, false, Connection::NotConnected, HandOver::AssignmentTool},
        {"journal, spooler", 1, 0, true, false, Connection::NotConnected,
         HandOver::SpoolerAndService},
        {"both, spooler", 1, 1, true, false, Connection::NotConnected, HandOver::SpoolerAndService},
        {"connected, tool", 1, 0, false, true, Connection::Connected, HandOver::None},
        {"connected, spooler", 1, 1, true, true, Connection::Connected, HandOver::None},
        {"check failed, tool", 1, 0, false, std::nullopt, Connection::CheckFailed, HandOver::None},
        {"check failed, spooler", 0, 1, true, std::nullopt, Connection::CheckFailed,
         HandOver::None},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.what);
        PortFacts port = Port(L"COM", L"COM42");
        // fromPortText 1 with origin 3 selects the spooler path and 0 with 0 the tool path,
        // matching rows of the direct-network test.
        port.fromPortText = c.spoolerPath ? 1 : 0;
        port.origin = c.spoolerPath ? 3 : 0;
        FakeQueries q;
        // A virtual port with this id is named EMU42, so the flags are stored under that section.
        q.zymId = L"EMU42";
        q.journal[L"EMU42"] = c.journal;
        q.coupon[L"EMU42"] = c.coupon;
        // One answer for both checks, so whichever path asks gets it.
        q.connector = q.device = c.connected;
        SetupPlan plan = PlanSetup(port, kPrinter, q);
        EXPECT_EQ(plan.result, 1);
        EXPECT_EQ(plan.spoolerPath, c.spoolerPath);
        EXPECT_EQ(plan.journal, c.journal != 0);
        EXPECT_EQ(plan.coupon, c.coupon != 0);
        EXPECT_EQ(plan.connection, c.connection);
        // The spooler path asks ConnectorEnabled and the tool path DeviceConnected, as the next
        // check shows by which question is never put.
        EXPECT_EQ(plan.handOver, c.handOver);
        // Each path asks only its own check.
        EXPECT_FALSE(q.Asked(c.spoolerPath ? L"device" : L"connector"));
    }
}

TEST(PlanSetup, ModelOfAnotherPrinterDisablesBothFeatures) {
    FakeQueries q;
    q.zymId = L"EMU42";
    q.journal[L"EMU42"] = q.coupon[L"EMU42"] = 1;
    // A Model that differs from kPrinter turns both features off before either flag is read.
    q.model[L"EMU42"] = L"KQ-R58";
    SetupPlan plan = PlanSetup(Port(L"COM", L"COM42"), kPrinter, q);
    EXPECT_EQ(plan.result, 1);
    EXPECT_FALSE(plan.journal);
    EXPECT_FALSE(plan.coupon);
    EXPECT_EQ(plan.handOver, HandOver::None);
    EXPECT_FALSE(q.Asked(L"int"));

    // The same model, or an empty entry, lets the flags count.
    for (const std::wstring& model : {kPrinter, std::wstring()}) {
        // The same fake is reused: the flags stay 1 and the defaults answer not connected, so the
        // tool hand-over follows.
        q.model[L"EMU42"] = model;
        plan = PlanSetup(Port(L"COM", L"COM42"), kPrinter, q);
        EXPECT_TRUE(plan.journal);
        EXPECT_EQ(plan.handOver, HandOver::AssignmentTool);
    }
}

TEST(PlanSetup, DirectNetworkPathFailsAndOriginChoosesTheSpoolerPath) {
    struct Case {
        int32_t fromPortText, origin;
        std::wstring path;
        uint8_t result;
        bool spoolerPath;
    };
    // fromPortText 1 with a tcp scheme in the path fails the plan; with 0 the path is not
    // examined; the spooler path is taken for (1,3) and (-1,4) but not for (1,2) or (0,3).
    const std::vector<Case> cases = {
        {1, 3, L"tcp://192.0.2.1:9100", 0, false},
        {1, 0, L"X-TCP://192.0.2.1", 0, false}, // found in any letter case
        {0, 3, L"tcp://192.0.2.1:9100", 1, false},
        {1, 3, L"pipe://kq/ZSDPRT001", 1, true},
        {1, 2, L"pipe://kq/ZSDPRT001", 1, false},
        {-1, 4, L"", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromPortText << " " << c.origin);
        PortFacts port = Port(L"USB", L"USB001");
        port.fromPortText = c.fromPortText;
        port.origin = c.origin;
        port.devicePath = c.path;
        FakeQueries q;
        SetupPlan plan = PlanSetup(port, kPrinter, q);
        EXPECT_EQ(plan.result, c.result);
        EXPECT_EQ(plan.spoolerPath, c.spoolerPath);
        if (c.result == 0) {
            // A refused plan asks no questions at all.
            EXPECT_TRUE(q.asked.empty());
            EXPECT_EQ(plan.handOver, HandOver::None);
        }
    }
}

TEST(PlanSetup, SystemPortCheckFailsWithoutASystemPortName) {
    FakeQueries q; // a network port has no system port name
    q.journal[L"192.0.2.7"] = 1;
    SetupPlan plan = PlanSetup(Port(L"NET", L"192.0.2.7"), kPrinter, q);
    // With journal on and the default tool path, the check needs a system port name, so it fails
    // without any device lookup.
    EXPECT_EQ(plan.connection, Connection::CheckFailed);
    EXPECT_EQ(plan.handOver, HandOver::None);
    EXPECT_FALSE(q.Asked(L"device"));
}

TEST(LeadingVersionNumber, ReadsTheNumberBeforeTheFirstDot) {
    EXPECT_EQ(LeadingVersionNumber(L"8.0.1"), 8u);
    EXPECT_EQ(LeadingVersionNumber(L"10.2"), 10u);
    // Leading whitespace is skipped and leading zeros still read as the number.
    EXPECT_EQ(LeadingVersionNumber(L" 7"), 7u);
    EXPECT_EQ(LeadingVersionNumber(L"007.9"), 7u);
    // Values beyond 32 bits saturate at the maximum.
    EXPECT_EQ(LeadingVersionNumber(L"99999999999.1"), 0xFFFFFFFFu);
    // No text, or no digit before the first dot, yields no number.
    EXPECT_EQ(LeadingVersionNumber(L""), std::nullopt);
    EXPECT_EQ(LeadingVersionNumber(L"v8.0"), std::nullopt);
    EXPECT_EQ(LeadingVersionNumber(L".8"), std::nullopt);
}

// The whole decision for one configured virtual port: journal/coupon ×
// driver version × port configuration answer, down to the view's flag.
TEST(ConnectorFlag, DecisionTable) {
    // One row: the flags, the driver version, the configuration answer, the section it must yield,
    // the hand-over and the expected availability flag.
    struct Row {
        int journal, coupon;
        std::optional<std::wstring> version;
        PortConfigAnswer config;
        std::wstring section;
        HandOver handOver;
        bool flag;
    };
    const PortConfigAnswer kind3 = Config(0, 3, 0, L"USB#V#KQEMU01#1");
    const PortConfigAnswer named = Config(0, 1, 0, L"KQEMU-NAMED");
    const PortConfigAnswer failed = Config(4, 0, 0, L"");
    // kind3 yields KQEMU01 through PortKey, named yields its text, and failed falls back to the id
    // ZSDPRT001; the flag is set for versions 8, 8.0 and 10.0 and cleared for 6.3, 7.9 or no
    // version, whatever the hand-over.
    const std::vector<Row> rows = {
        {0, 0, L"8.0", kind3, L"KQEMU01", HandOver::None, true},
        {1, 0, L"8.0", kind3, L"KQEMU01", HandOver::AssignmentTool, true},
        {0, 1, L"8.0", kind3, L"KQEMU01", HandOver::AssignmentTool, true},
        {1, 1, L"6.3", kind3, L"KQEMU01", HandOver::AssignmentTool, false},
        {1, 0, L"10.0", named, L"KQEMU-NAMED", HandOver::AssignmentTool, true},
        {1, 0, L"7.9", named, L"KQEMU-NAMED", HandOver::AssignmentTool, false},
        {0, 1, std::nullopt, failed, L"ZSDPRT001", HandOver::AssignmentTool, false},
        {0, 0, L"8", failed, L"ZSDPRT001", HandOver::None, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.journal << r.coupon << " " << (r.version ? r.version->size() : 0) << " "
                     << static_cast<int>(r.handOver));
        FakeQueries q;
        q.zymId = L"ZSDPRT001";
        q.portConfig = r.config;
        // The flags are stored under the expected section only, so a wrong section would read 0
        // and show up as HandOver::None.
        q.journal[r.section] = r.journal;
        q.coupon[r.section] = r.coupon;
        SetupPlan plan = PlanSetup(Port(L"COM", L"COM42"), kPrinter, q);
        EXPECT_EQ(plan.section, r.section);
        EXPECT_EQ(plan.handOver, r.handOver);
        // The port check always answers virtual, so on this tool path only the version decides.
        const bool available = EmulatorAvailable(plan.spoolerPath, r.version, [] { return true; });
        EXPECT_EQ(plan.result == 1 && available, r.flag);
    }
}

TEST(EmulatorAvailable, SpoolerPathOrNewDriverWithAVirtualPort) {
    int asked = 0;
    auto virtualPort = [&asked] {
        ++asked;
        return true;
    };
    auto realPort = [] { return false; };
    // The spooler path needs neither a version nor the port check.
    EXPECT_TRUE(EmulatorAvailable(true, std::nullopt, realPort));
    EXPECT_TRUE(EmulatorAvailable(false, L"8.0", virtualPort));
    EXPECT_FALSE(EmulatorAvailable(false, L"8.0", realPort));
    // Only calls to virtualPort are counted; it ran once, for the 8.0 version.
    EXPECT_EQ(asked, 1);
    // Below 8 the port is not even looked at.
    EXPECT_FALSE(EmulatorAvailable(false, L"7.10", virtualPort));
    EXPECT_FALSE(EmulatorAvailable(false, L"", virtualPort));
    EXPECT_FALSE(EmulatorAvailable(false, std::nullopt, virtualPort));
    EXPECT_EQ(asked, 1);
    // "10" is above 7, though it sorts before "7" as text.
    EXPECT_TRUE(EmulatorAvailable(false, L"10.0.0", virtualPort));
}

TEST(AssignmentToolCommandLine, QuotesThePathAndRefusesNamesThatSplit) {
    // The tool path is quoted and the port follows -RE1: unquoted, so a port name must not contain
    // any character that would split or quote the argument.
    EXPECT_EQ(
        AssignmentToolCommandLine(L"C:\\Program Files\\ZYMET\\KQCOMUSB\\ZymetPA.exe", L"COM42"),
        L"\"C:\\Program Files\\ZYMET\\KQCOMUSB\\ZymetPA.exe\" -RE1:COM42");
    EXPECT_EQ(AssignmentToolCommandLine(L"C:\\T\\ZymetPA.exe", L"ZSD-PORT_7.1"),
              L"\"C:\\T\\ZymetPA.exe\" -RE1:ZSD-PORT_7.1");
    // Rejected: an empty name, ASCII spaces, tabs, newlines, quotes, and the wide spaces U+3000
    // and U+00A0.
    for (const std::wstring& bad :
         {std::wstring(L""), std::wstring(L"COM4 2"), std::wstring(L"COM4\""),
          std::wstring(L"\"COM4"), std::wstring(L"COM4\t"), std::wstring(L"COM4\n"),
          std::wstring(L"COM4\x3000"), std::wstring(L"COM4\xA0"), std::wstring(L"A\" -X:\"B")}) {
        SCOPED_TRACE(testing::Message() << bad.size());
        EXPECT_EQ(AssignmentToolCommandLine(L"C:\\T\\ZymetPA.exe", bad), std::nullopt);
    }
    // A quote inside the tool path is refused as well, and so is an empty path.
    EXPECT_EQ(AssignmentToolCommandLine(L"C:\\T\\Zym\"etPA.exe", L"COM4"), std::nullopt);
    EXPECT_EQ(AssignmentToolCommandLine(L"", L"COM4"), std::nullopt);
}

} // namespace
