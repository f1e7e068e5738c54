// The network-settings procedures against the virtual printer's responders on loopback, in
// scaled time. Printers at 127.0.74.x, on a port of their own.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <sstream>

#include "base/bounded.h"
#include "base/clock.h"
#include "netcfg/operations.h"
#include "netcfg/procedures.h"
#include "netcfg/own_port_responders.h"
#include "netcfg/transport.h"
#include "vprinter/net/net_responder.h"

namespace kq::netcfg {
namespace {

// inet_addr gives the address in network byte order, the form the ops calls, BroadcastRoute and
// Location take.
std::uint32_t Ip(const char* text) {
    return inet_addr(text);
}

// Keeps every position and every diagnostic text; a test may act on a position.
class Recorder : public ProcedureSink {
public:
    // Records the position first and only then calls the hook, so a hook that changes a responder
    // already sees its own position in `progress`.
    void Progress(int position) override {
        progress.push_back(position);
        if (onProgress) onProgress(position);
    }
    // Appends without separators: tests compare or search the whole transcript, including the line
    // breaks the procedure prints.
    void Print(std::string_view t) override { text += t; }
    std::vector<int> progress;
    std::string text;
    std::function<void(int)> onProgress;
};

// Builds an arithmetic run of `count` values; for example Range(900, 25, 5) gives 900, 925, 950,
// 975, 1000.
std::vector<int> Range(int first, int step, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(first + step * i);
    return out;
}

// Joins the parts in the given order, so an expected progress sequence can be written as fixed
// positions and runs.
std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string Printer(const char* name, const char* ip, const char* mac, const char* extra) {
    return std::string(R"({"name":")") + name + R"(","network":{"ip":")" + ip +
           R"(","mask":"255.0.0.0","mac":")" + mac + R"(","password":"pw","serial":"SN-)" + name +
           R"(","location":"Hall","admin":"Ops","restart_ms":100)" + extra + "}}";
}

// Nominal seconds of the reply wait: while replies are expected, and once only silence is.
constexpr int kAnswerWait = 20;
// Used once only silence is expected, after a responder was silenced or when nothing listens at
// the address.
constexpr int kSilenceWait = 6;

class Procedures : public ::testing::Test {
protected:
    // ScaledClock(50) runs nominal waits fifty times faster than real time, in the same way that
    // ScaledClock(20) is twenty times faster in the test support. The clock is installed and the
    // module state reset before any procedure runs, so each test starts from default retries and
    // flags.
    Procedures() : clock(50) {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // The process id in the directory name keeps separate test processes from sharing state
        // files.
        state = std::wstring(tmp) + L"kq-proc-" + std::to_wstring(GetCurrentProcessId());
        // Clears any files of these three MACs left in the directory before the responders are
        // started on it.
        RemoveStateFiles();
        ops::ZTSStartup();
        SetClock(&clock);
        State() = ModuleState{};
        // 400 ms of real time for a reply, so that a loaded machine does not lose one. A test
        // that expects silence sends once (ZTSSetMaxRetry(1)), and shortens the wait only where
        // no reply is expected any more: a reply wanted within 120 ms is lost under load.
        ops::ZTSSetMaxTimeout(kAnswerWait);
        // The responders listen on their own ports; UseResponderPorts below points the transport
        // at them.
        responders = std::make_unique<vprinter::net::NetResponders>(test::kOwnPorts);
        // "new": hardware generation 1, hashed passwords. "old": older hardware, plain
        // passwords. "auto": obtains its own address (the same one) when switched to automatic.
        for (const auto& text :
             {Printer("new", "127.0.74.1", "00:26:AB:74:00:01", ""),
              Printer("old", "127.0.74.2", "00:26:AB:74:00:02",
                      R"(,"hardware":[16,3],"software":[1,7],"scheme":0)"),
              Printer("auto", "127.0.74.3", "00:26:AB:74:00:03",
                      R"(,"dhcp":{"ip":"127.0.74.3","mask":"255.0.0.0","gateway":"0.0.0.0"})")}) {
            picojson::value v;
            // picojson::parse returns an empty string on success, so any other value is the parse
            // error.
            EXPECT_EQ(picojson::parse(v, text), "");
            std::string error;
            // Each printer is started with the state directory; on failure `error` holds the
            // reason and is printed.
            EXPECT_TRUE(responders->Start(v, state, &error)) << error;
        }
        test::UseResponderPorts(*responders);
    }
    ~Procedures() override {
        // The responders are stopped first so their state files are closed before RemoveStateFiles
        // deletes them. Ports, route and clock are restored so the next test starts clean, and
        // ZTSCleanup balances the ZTSStartup of the constructor.
        responders.reset();
        SetDevicePorts(std::nullopt);
        SetBroadcastRoute(std::nullopt);
        SetClock(nullptr);
        ops::ZTSCleanup();
        RemoveStateFiles();
    }
    void RemoveStateFiles() {
        // The names follow each MAC in lower case without colons: 00:26:AB:74:00:02 becomes
        // net-0026ab740002.json.
        for (const wchar_t* mac : {L"1", L"2", L"3"})
            DeleteFileW((state + L"\\net-0026ab74000" + mac + L".json").c_str());
        // RemoveDirectoryW only removes an empty directory, so the files go first.
        RemoveDirectoryW(state.c_str());
    }
    std::string Control(const std::string& line) { return responders->HandleControl(line); }
    // How often `request` ("Q00000003") is among what the printer received.
    int Count(const char* printer, const std::string& request) {
        // The "received" control command lists the requests this printer has taken in.
        std::string list = Control(std::string("net ") + printer + " received");
        int n = 0;
        // Searching again from at + 1 counts every occurrence, including overlapping ones; two
        // "Q00000003" in the list give 2.
        for (std::size_t at = list.find(request); at != std::string::npos;
             at = list.find(request, at + 1))
            ++n;
        return n;
    }
    bool AnyWrite(const char* printer) {
        std::string list = Control(std::string("net ") + printer + " received");
        // Any 'S' or 'I' anywhere in the list counts as a write, because read requests in the list
        // appear as "Q…" entries.
        return list.find('S') != std::string::npos || list.find('I') != std::string::npos;
    }
    std::string Location(const char* ip) {
        char text[256] = {};
        // The buffer starts zeroed, so a read that writes nothing returns "".
        EXPECT_EQ(ops::ZTSGetLocation(Ip(ip), text), 0);
        return text;
    }

public:
    // What the printer holds now, with its password kept.
    static SettingsText Present(const char* ip) {
        // These values match the JSON that Printer builds. Because newPassword equals password, no
        // password change is asked for. The method is public and static so that the
        // ProcedureCleanup test can use it without the fixture.
        SettingsText s;
        s.method = kMethodFixed;
        CopyBounded(s.address, ip);
        CopyBounded(s.mask, "255.0.0.0");
        CopyBounded(s.gateway, "0.0.0.0");
        CopyBounded(s.location, "Hall");
        CopyBounded(s.admin, "Ops");
        CopyBounded(s.password, "pw");
        CopyBounded(s.newPassword, "pw");
        return s;
    }

protected:
    ScaledClock clock;
    std::wstring state;
    std::unique_ptr<vprinter::net::NetResponders> responders;
};

TEST_F(Procedures, ReadByAddressFillsTheRecordAndPrintsTheFixedLines) {
    SettingsText r;
    // 0x1234 is a marker that shows whether ReadByAddress touches `method`.
    r.method = 0x1234;
    Recorder sink;
    ASSERT_EQ(ReadByAddress("127.0.74.2", r, sink), kProcDone);
    // The hardware value [16,3] prints as "10.03" and the software value [1,7] as "1.07", which is
    // exactly what this line requires.
    EXPECT_EQ(sink.text, "  MAC           : 00:26:AB:74:00:02\n"
                         "  H/W Version   : 10.03\n"
                         "  S/W Version   : 1.07\n"
                         "\n"
                         "  autoip        : 8000\n"
                         "  IP Address    : 127.0.74.2\n"
                         "  Subnet Mask   : 255.0.0.0\n"
                         "  Gateway       : 0.0.0.0\n"
                         "  Serial No.    : SN-old\n"
                         "  Administrator : Ops\n"
                         "  Location      : Hall\n");
    EXPECT_STREQ(r.address, "127.0.74.2");
    EXPECT_STREQ(r.mask, "255.0.0.0");
    EXPECT_STREQ(r.gateway, "0.0.0.0");
    EXPECT_STREQ(r.location, "Hall");
    EXPECT_STREQ(r.admin, "Ops");
    EXPECT_STREQ(r.serial, "SN-old");
    EXPECT_EQ(r.method, 0x1234); // left as the caller set it
    EXPECT_TRUE(sink.progress.empty());
}

TEST_F(Procedures, ReadByAddressStopsAtAnUnreadableTextAndLeavesTheRecord) {
    // "old" now ignores requests for object 00000004. With a single send, the administrator read
    // fails, the printout stops at that line and the record is left as it was.
    Control("net old ignore 00000004");
    ops::ZTSSetMaxRetry(1);
    SettingsText r;
    Recorder sink;
    EXPECT_EQ(ReadByAddress("127.0.74.2", r, sink), kProcFailed);
    EXPECT_NE(sink.text.find("  Serial No.    : SN-old\n  Administrato  : error\n"),
              std::string::npos)
        << sink.text;
    EXPECT_EQ(sink.text.find("Location"), std::string::npos);
    EXPECT_STREQ(r.address, "");
    // Nothing answers at .99, so the read fails.
    EXPECT_EQ(ReadByAddress("127.0.74.99", r, sink), kProcFailed);
}

TEST_F(Procedures, ReadByMacAndTheFinders) {
    SetBroadcastRoute(BroadcastRoute{Ip("127.0.74.1"), {Ip("127.0.0.1")}});
    SettingsText r;
    CopyBounded(r.location, "stale");
    Recorder sink;
    ASSERT_EQ(ReadByMac("0026AB740001", r, sink), kProcDone);
    EXPECT_STREQ(r.address, "127.0.74.1");
    EXPECT_STREQ(r.serial, "SN-new");
    // The stale location in the record is not kept after the read.
    EXPECT_STREQ(r.location, "");
    EXPECT_NE(sink.text.find("  IP Address    : 127.0.74.1\n"), std::string::npos);
    ops::ZTSSetMaxRetry(1);
    // A single send, so the unanswered broadcast fails quickly.
    EXPECT_EQ(ReadByMac("0026AB740002", r, sink), kProcFailed); // "old" gets no broadcast here
    // On loopback every reply leaves from 127.0.0.1, so that is where the finder points.
    char address[16] = "x";
    EXPECT_EQ(FindAddressOfMac("0026AB740001", address, sink), 0);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_NE(sink.text.find("pIP 127.0.0.1\n"), std::string::npos);
    // As the MacText test shows, a short text parses with FF in the missing bytes. No printer
    // matches, the address is emptied, and the result is still 0.
    EXPECT_EQ(FindAddressOfMac("0026AB7400", address, sink), 0); // short text: MAC ...:FF
    EXPECT_STREQ(address, "");
}

TEST_F(Procedures, NothingToChangeSendsOnlyReads) {
    struct Case {
        const char* printer;
        const char* ip;
        std::vector<int> progress;
    };
    // The older hardware adds the 800 and 900 positions to the progress of a read-only pass.
    for (const Case& c : {Case{"new", "127.0.74.1", {100, 110, 700, 1000}},
                          Case{"old", "127.0.74.2", {100, 110, 700, 800, 900, 1000}}}) {
        // Clears the received list so AnyWrite sees only this procedure's requests.
        Control(std::string("net ") + c.printer + " received clear");
        Recorder sink;
        EXPECT_EQ(ChangeByAddress(c.ip, Present(c.ip), sink), kProcDone) << c.printer;
        EXPECT_EQ(sink.progress, c.progress) << c.printer;
        EXPECT_FALSE(AnyWrite(c.printer)) << Control(std::string("net ") + c.printer + " received");
    }
}

TEST_F(Procedures, LocationOnlyOnOlderHardware) {
    SettingsText wanted = Present("127.0.74.2");
    CopyBounded(wanted.location, "Kitchen");
    Control("net old received clear");
    Recorder sink;
    ASSERT_EQ(ChangeByAddress("127.0.74.2", wanted, sink), kProcDone);
    // Range(900, 25, 5) runs 900 through 1000, then a final 1000 follows. The location is written
    // with a single S00000003, and the settings object 00000010 is never set.
    EXPECT_EQ(sink.progress, Cat({{100, 110, 700, 800, 900}, Range(900, 25, 5), {1000}}));
    EXPECT_EQ(Count("old", "S00000010"), 0);
    EXPECT_EQ(Count("old", "S00000003"), 1);
    EXPECT_EQ(Location("127.0.74.2"), "Kitchen");
    EXPECT_NE(sink.text.find("\n[After]\n  autoip        : 8000\n  IP Address    : 127.0.74.2\n"),
              std::string::npos);
}

TEST_F(Procedures, NewAddressAndTextsOnNewerHardwareAreFollowedAndVerified) {
    SettingsText wanted = Present("127.0.74.11");
    CopyBounded(wanted.location, "Annex");
    Recorder sink;
    ASSERT_EQ(ChangeByAddress("127.0.74.1", wanted, sink), kProcDone) << sink.text;
    // An address change on newer hardware walks through 120, ten settle steps, twenty restart
    // steps, 700, thirty steps after the texts and five verification steps before 1000.
    EXPECT_EQ(sink.progress, Cat({{100, 110, 120},
                                  Range(110, 1, 10),  // the operation's settle wait
                                  Range(150, 25, 20), // the restart wait
                                  {700},
                                  Range(700, 5, 30), // after the texts were written
                                  Range(900, 25, 5),
                                  {1000}}));
    // rfind with position 0 tests that the state text starts with the new address.
    EXPECT_EQ(Control("net new state").rfind("ok ip=127.0.74.11 ", 0), 0u);
    EXPECT_EQ(Location("127.0.74.11"), "Annex");
    EXPECT_NE(sink.text.find("[After]\n  autoip        : 8000\n  IP Address    : 127.0.74.11\n"),
              std::string::npos);
}

TEST_F(Procedures, ByMacOnOlderHardwareWithANewPassword) {
    SetBroadcastRoute(BroadcastRoute{Ip("127.0.74.2"), {Ip("127.0.0.1")}});
    SettingsText wanted = Present("127.0.74.12");
    CopyBounded(wanted.admin, "Desk");
    CopyBounded(wanted.newPassword, "pw2");
    Recorder sink;
    ASSERT_EQ(ChangeByMac("0026AB740002", wanted, sink), kProcDone) << sink.text;
    // The new password adds positions 500, 550 and 600 and forty steps of 7 from 620.
    EXPECT_EQ(sink.progress, Cat({{100, 110},
                                  Range(110, 1, 10),
                                  Range(120, 20, 20),
                                  {500, 550, 600},
                                  Range(620, 7, 40), // after the password change
                                  Range(900, 20, 5),
                                  {1000}}));
    char admin[256] = {};
    ASSERT_EQ(ops::ZTSGetAdmin(Ip("127.0.74.12"), admin), 0);
    EXPECT_STREQ(admin, "Desk");
    // After the change the old password is refused with -8 and the new one is accepted; the
    // location is written back to "Hall".
    EXPECT_EQ(ops::ZTSSetLocation(Ip("127.0.74.12"), "x", "pw"), -8);
    EXPECT_EQ(ops::ZTSSetLocation(Ip("127.0.74.12"), "Hall", "pw2"), 0);
}

TEST_F(Procedures, RefusedPasswordEndsBeforeAnythingIsWritten) {
    struct Case {
        const char* printer;
        const char* ip;
        bool newAddress; // else a new location
        int expected;
    };
    // The plain-password hardware and the hashed one give different refusal codes, whether the
    // change asks for a new address or only a new location.
    for (const Case& c : {Case{"old", "127.0.74.2", false, kProcPasswordPlain},
                          Case{"old", "127.0.74.2", true, kProcPasswordPlain},
                          Case{"new", "127.0.74.1", false, kProcPasswordHashed},
                          Case{"new", "127.0.74.1", true, kProcPasswordHashed}}) {
        SettingsText wanted = Present(c.newAddress ? "127.0.74.13" : c.ip);
        CopyBounded(wanted.location, "Elsewhere");
        CopyBounded(wanted.password, "nope");
        CopyBounded(wanted.newPassword, "nope");
        Recorder sink;
        EXPECT_EQ(ChangeByAddress(c.ip, wanted, sink), c.expected) << c.printer;
        EXPECT_EQ(Location(c.ip), "Hall");
        // Neither a settings set nor a location set reached the printer.
        EXPECT_EQ(Count(c.printer, "S00000010") + Count(c.printer, "S00000003"), 0);
    }
}

TEST_F(Procedures, FollowUpGivesUpAfterElevenAttempts) {
    ops::ZTSSetMaxRetry(1);
    Recorder sink;
    // At position 700 the printer goes silent and the reply wait is shortened. Every follow-up
    // read from then on goes unanswered, and the test requires eleven Q00000003 sends before the
    // failure.
    sink.onProgress = [&](int p) {
        if (p == 700) {
            Control("net new received clear");
            Control("net new silent on");
            ops::ZTSSetMaxTimeout(kSilenceWait); // from here on nothing answers
        }
    };
    EXPECT_EQ(ChangeByAddress("127.0.74.1", Present("127.0.74.1"), sink), kProcFailed);
    EXPECT_EQ(Count("new", "Q00000003"), 11);
}

// An automatic address that is never found by MAC: the follow-up talks to the present address.
TEST_F(Procedures, AutomaticAddressNotFoundKeepsThePresentAddress) {
    // With no local interface the MAC search finds nothing, so no "pIP" line is printed and the
    // [After] block reads the present address.
    SetBroadcastRoute(BroadcastRoute{Ip("127.0.74.3"), {}}); // no interface: nothing is found
    SettingsText wanted = Present("127.0.74.3");
    wanted.method = kMethodAuto;
    Recorder sink;
    EXPECT_EQ(ChangeByAddress("127.0.74.3", wanted, sink), kProcDone) << sink.text;
    EXPECT_EQ(sink.text.find("pIP"), std::string::npos);
    EXPECT_NE(sink.text.find("[After]\n  autoip        : 4\n"), std::string::npos);
}

TEST_F(Procedures, VerificationThatReadsNothingFails) {
    SetBroadcastRoute(BroadcastRoute{Ip("127.0.74.3"), {}});
    // The texts are still read after the settings stop answering: the wait stays long.
    ops::ZTSSetMaxRetry(1);
    SettingsText wanted = Present("127.0.74.3");
    wanted.method = kMethodAuto; // would be accepted whatever address came back
    Recorder sink;
    sink.onProgress = [&](int p) {
        // From 700 on, "auto" ignores object 00000010. The verification reads it eleven times,
        // fails, and prints no [After] block.
        if (p == 700) {
            Control("net auto received clear");
            Control("net auto ignore 00000010");
        }
    };
    EXPECT_EQ(ChangeByAddress("127.0.74.3", wanted, sink), kProcFailed);
    EXPECT_EQ(Count("auto", "Q00000010"), 11);
    EXPECT_EQ(sink.text.find("[After]"), std::string::npos);
}

// Every path starts Windows Sockets once and cleans it up once: after each procedure the
// process's count is what it was (here 1, so the second clean-up finds it not started).
TEST(ProcedureCleanup, EveryExitCleansUp) {
    // This test has no fixture, so it installs its own clock and state and restores them at the
    // end.
    ScaledClock clock(50);
    SetClock(&clock);
    State() = ModuleState{};
    ops::ZTSSetMaxTimeout(kSilenceWait); // nothing answers at 127.0.74.99
    ops::ZTSSetMaxRetry(1);
    SetBroadcastRoute(BroadcastRoute{Ip("127.0.74.99"), {}});
    SettingsText wanted;
    wanted.method = kMethodFixed;
    char mac[13] = {}, address[16] = {};
    NullSink sink;
    struct Case {
        const char* name;
        std::function<int()> run;
        int expected;
    };
    // The four procedures that read or change settings fail with 2 when nothing answers, while the
    // two finders still return 0.
    const Case cases[] = {
        {"read by address", [&] { return ReadByAddress("127.0.74.99", wanted, sink); }, 2},
        {"read by MAC", [&] { return ReadByMac("0026AB7400FF", wanted, sink); }, 2},
        {"find MAC", [&] { return FindMacOfAddress("127.0.74.99", mac, sink); }, 0},
        {"find address", [&] { return FindAddressOfMac("0026AB7400FF", address, sink); }, 0},
        {"change by address", [&] { return ChangeByAddress("127.0.74.99", wanted, sink); }, 2},
        {"change by MAC", [&] { return ChangeByMac("0026AB7400FF", wanted, sink); }, 2},
    };
    for (const Case& c : cases) {
        // One start-up per case. After the procedure, the first WSACleanup must succeed and the
        // second must fail, which shows the procedure left the count where it found it.
        ASSERT_EQ(ops::ZTSStartup(), 0);
        EXPECT_EQ(c.run(), c.expected) << c.name;
        EXPECT_EQ(WSACleanup(), 0) << c.name;
        EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << c.name << ": a start-up was left behind";
    }
    // A refused password and a change with nothing to do, against a printer whose responders
    // (and their own start-up) are gone again before the count is taken.
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    const std::wstring state =
        std::wstring(tmp) + L"kq-proc-cleanup-" + std::to_wstring(GetCurrentProcessId());
    ops::ZTSSetMaxTimeout(kAnswerWait); // the printer below answers
    SettingsText refused = Procedures::Present("127.0.74.2");
    CopyBounded(refused.location, "Elsewhere");
    CopyBounded(refused.password, "nope");
    for (const auto& [record, expected] : {std::pair{refused, kProcPasswordPlain},
                                           std::pair{Procedures::Present("127.0.74.2"), 0}}) {
        ASSERT_EQ(ops::ZTSStartup(), 0);
        {
            vprinter::net::NetResponders responders(test::kOwnPorts);
            picojson::value v;
            picojson::parse(v, Printer("old", "127.0.74.2", "00:26:AB:74:00:02",
                                       R"(,"hardware":[16,3],"scheme":0)"));
            std::string error;
            ASSERT_TRUE(responders.Start(v, state, &error)) << error;
            test::UseResponderPorts(responders);
            EXPECT_EQ(ChangeByAddress("127.0.74.2", record, sink), expected);
        }
        EXPECT_EQ(WSACleanup(), 0);
        EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << expected << ": a start-up was left behind";
    }
    // Only the directory is removed here; RemoveDirectoryW leaves it in place if files remain.
    RemoveDirectoryW(state.c_str());
    SetDevicePorts(std::nullopt);
    SetBroadcastRoute(std::nullopt);
    SetClock(nullptr);
}

} // namespace
} // namespace kq::netcfg
