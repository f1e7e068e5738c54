// The printer's behaviour towards one client and its control commands, on a
// clock the test drives.
#include <gtest/gtest.h>

#include "vprinter/control.h"
#include "vprinter/printer.h"

using namespace kq::vprinter;

namespace {

// Test printer defaults: memory switch 2 starts at 0x0F and customize value 1 at 546. Later tests
// read these back, through cv 1 and through the masked switch write.
PrinterConfig TestConfig() {
    PrinterConfig c;
    c.name = "R80";
    c.model = "KQ-R80";
    c.serial = "S-1";
    c.productId = 32;
    c.hasBattery = true;
    c.battery = 0x3630;
    c.defaults.memorySwitches = {{1, 0}, {2, 0x0F}};
    c.defaults.customize = {{1, 546}};
    return c;
}

// The store callback either fails on demand or counts each store and keeps the stored settings.
// Tests use that to see whether a change was persisted.
struct Fixture {
    int stores = 0;
    bool storeFails = false;
    PrinterSettings stored;
    // 500 is the restart time that LeavingAfterChangesRestartsOnceTheAckIsOut checks.
    Printer printer{TestConfig(), TestConfig().defaults, 500,
                    [this](const std::string&, const PrinterSettings& s) {
                        if (storeFails) return false;
                        ++stores;
                        stored = s;
                        return true;
                    }};
    Session session{printer, 0};

    std::vector<Reply> Exchange(const Bytes& request, Millis now = 0) {
        session.OnReceive(request, now);
        return Drain(now);
    }
    // Every reply due at now is parsed from the session output. No bytes may be left buffered, so
    // the output must always consist of whole replies.
    std::vector<Reply> Drain(Millis now) {
        ReplyReader reader;
        reader.Feed(session.TakeOutput(now));
        std::vector<Reply> out;
        while (auto r = reader.Next())
            out.push_back(*r);
        EXPECT_EQ(reader.Buffered(), 0u);
        return out;
    }
};

} // namespace

TEST(VprinterSession, AutomaticStatusReportsOnceAtOnAndThenEveryChange) {
    Fixture f;
    // The first Drain runs before any AutoStatus request, so no automatic report may be queued
    // yet.
    EXPECT_TRUE(f.Drain(0).empty()); // nothing unasked before the switch
    auto r = f.Exchange(EncodeAutoStatus(AutoStatusMode::On));
    // Turning automatic status on sends the current state at once: the status word, a second
    // status and the battery value.
    ASSERT_EQ(r.size(), 3u); // status word, second status, battery
    EXPECT_EQ(r[0].kind, ReplyKind::AutoStatus);
    // 0x10 is the default StatusWord value, which StatusWordFramingBitsAreForced also produces for
    // an empty word.
    EXPECT_EQ(r[0].status.Value(), 0x10u);
    EXPECT_EQ(r[2].value, 0x3630u);

    f.printer.SetStatus(StatusWord::FromValue(0x00000818));
    // Setting the same word twice yields only one report, because a report is sent on change only.
    f.printer.SetStatus(StatusWord::FromValue(0x00000818)); // no change: nothing more
    r = f.Drain(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status.Value(), 0x00000818u);
    f.printer.SetBattery(0x3230);
    r = f.Drain(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, ReplyKind::Battery);

    f.Exchange(EncodeAutoStatus(AutoStatusMode::Off));
    // After Off, even a status change produces nothing.
    f.printer.SetStatus(StatusWord{});
    EXPECT_TRUE(f.Drain(3).empty());
}

TEST(VprinterSession, RealTimeStatusFollowsTheStatusWord) {
    Fixture f;
    f.printer.SetStatus(StatusWord::FromValue(0x00082018)); // offline, unrecoverable, paper end
    struct Case {
        std::uint8_t n, expected;
    } cases[] = {{1, 0x1A}, {2, 0x72}, {3, 0x32}, {4, 0x72}};
    for (auto c : cases) {
        auto r = f.Exchange(EncodeRealTimeStatusRequest(c.n));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].byte, c.expected) << int(c.n);
    }
}

TEST(VprinterSession, SettingsNeedSettingModeAndPersistBeforeTheyApply) {
    Fixture f;
    auto r = f.Exchange(EncodeWriteCustomize(1, 384));
    ASSERT_EQ(r.size(), 1u);
    // Writes outside setting mode are refused before reaching the store.
    EXPECT_FALSE(r[0].ok); // not in setting mode
    EXPECT_EQ(f.stores, 0);

    EXPECT_TRUE(f.Exchange(EncodeEnterSettingMode()).at(0).ok);
    EXPECT_TRUE(f.Exchange(EncodeWriteCustomize(1, 384)).at(0).ok);
    // The failed write of id 2 did not store, so the count stays at 1 from the write of id 1.
    EXPECT_FALSE(f.Exchange(EncodeWriteCustomize(2, 1)).at(0).ok); // unsupported id
    EXPECT_EQ(f.stores, 1);
    EXPECT_EQ(f.stored.customize.at(1), 384u);
    // '2' keeps a bit as it is.
    Bytes w = EncodeSetting(SettingFn::WriteMemorySwitch,
                            Bytes{2, '1', '0', '2', '2', '1', '2', '2', '2'});
    EXPECT_TRUE(f.Exchange(w).at(0).ok);
    EXPECT_EQ(f.Exchange(EncodeReadMemorySwitch(2)).at(0).value, 0x1Du);

    f.storeFails = true;
    EXPECT_FALSE(f.Exchange(EncodeWriteCustomize(1, 999)).at(0).ok);
    // When the store fails the write is refused and the value in use stays the previously stored
    // 384.
    EXPECT_EQ(f.Exchange(EncodeReadCustomize(1)).at(0).value, 384u); // unchanged
}

TEST(VprinterSession, LeavingAfterChangesRestartsOnceTheAckIsOut) {
    Fixture f;
    f.Exchange(EncodeEnterSettingMode());
    f.Exchange(EncodeWriteMemorySwitch(1, 0x80));
    f.printer.SetDelay(100);
    // With a 100 ms delay the leave ack is due at 1100, but the link is down from the moment the
    // command arrives at 1000.
    f.session.OnReceive(EncodeLeaveSettingMode(), 1000);
    EXPECT_FALSE(f.printer.LinkUp(1000));
    EXPECT_FALSE(f.session.ShouldClose()); // the delayed ack is still to go
    EXPECT_TRUE(f.Drain(1050).empty());
    auto r = f.Drain(1100);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].ok);
    EXPECT_TRUE(f.session.ShouldClose());
    // The link is up by 1500, which is 500 ms after the leave arrived at 1000.
    EXPECT_TRUE(f.printer.LinkUp(1500)); // restart time of 500 ms
    EXPECT_EQ(f.printer.Restarts(), 1u);
}

TEST(VprinterSession, LeavingWithoutChangesDoesNotRestart) {
    Fixture f;
    f.Exchange(EncodeEnterSettingMode());
    EXPECT_TRUE(f.Exchange(EncodeLeaveSettingMode()).at(0).ok);
    // Without pending changes the session stays open and no restart is counted.
    EXPECT_FALSE(f.session.ShouldClose());
    EXPECT_EQ(f.printer.Restarts(), 0u);
}

TEST(VprinterSession, BusyHoldsAllButRealTimeRequestsInOrder) {
    Fixture f;
    f.printer.SetBusy(true);
    Bytes in = EncodeIdentityQuery(IdentityField::SerialNumber);
    Bytes rt = EncodeRealTimeStatusRequest(1);
    Bytes model = EncodeIdentityQuery(IdentityField::ModelId);
    in.insert(in.end(), rt.begin(), rt.end());
    in.insert(in.end(), model.begin(), model.end());
    // Two identity queries surround a real-time request. Only the real-time reply comes back while
    // busy.
    auto r = f.Exchange(in);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, ReplyKind::RealTimeStatus);
    f.printer.SetBusy(false);
    r = f.Drain(1);
    // Once busy clears, the held queries are answered in the order they arrived.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].text, "S-1");
    EXPECT_EQ(r[1].text, "KQ-R80");
}

TEST(VprinterSession, RefuseSendsNothingAndDropClosesAtOnce) {
    Fixture f;
    f.printer.SetRefuse(true);
    // A refusing printer sends no reply at all.
    EXPECT_TRUE(f.Exchange(EncodeIdentityQuery(IdentityField::ProductId)).empty());
    f.printer.SetRefuse(false);
    EXPECT_EQ(f.Exchange(EncodeIdentityQuery(IdentityField::ProductId)).at(0).text, "32");
    f.printer.Drop();
    EXPECT_TRUE(f.session.ShouldClose());
    // A dropped printer's link stays down at any time until Restore.
    EXPECT_FALSE(f.printer.LinkUp(1'000'000));
    f.printer.Restore();
    EXPECT_TRUE(f.printer.LinkUp(0));
}

TEST(VprinterControl, CommandsReachTheChosenPrinter) {
    PrinterConfig a = TestConfig(), b = TestConfig();
    b.name = "R58";
    Printer pa(a, a.defaults, 300, nullptr), pb(b, b.defaults, 300, nullptr);
    std::string netLine;
    ControlHandler h({&pa, &pb}, [&](const std::string& l) {
        netLine = l;
        return std::string("ok net");
    });
    EXPECT_EQ(h.Execute("ping\r\n", 0), "ok");
    EXPECT_EQ(h.Execute("printers", 0), "ok R80 R58");
    // The @name prefix routes a command to that printer. Commands without a prefix go to the first
    // printer.
    EXPECT_EQ(h.Execute("@R58 status 18 08 00 00", 0), "ok 18 08 00 00");
    EXPECT_EQ(pb.Get().status.Value(), 0x0818u);
    EXPECT_EQ(pa.Get().status.Value(), 0x10u);
    // The status framing is applied to the control command as well: the first byte FF reads back
    // as 7C.
    EXPECT_EQ(h.Execute("status FF 00 00 00", 0), "ok 7C 00 00 00");
    EXPECT_EQ(h.Execute("ext 01 00 00 00 3F 00", 0), "ok");
    // The six ext bytes land at extended offsets 2 to 7, so the fifth byte, 3F, is at offset 6.
    EXPECT_EQ(pa.Get().extended.At(6), 0x3F);
    // The restart takes the link down from 1000 until 1050.
    EXPECT_EQ(h.Execute("restart 50", 1000), "ok");
    EXPECT_FALSE(pa.LinkUp(1049));
    EXPECT_TRUE(pa.LinkUp(1050));
    EXPECT_EQ(h.Execute("cv 1", 0), "ok 546");
    EXPECT_EQ(h.Execute("net R80 state", 0), "ok net");
    // The net command's whole line goes to the callback, and the callback's answer is returned
    // unchanged.
    EXPECT_EQ(netLine, "net R80 state");
    for (const char* bad : {"status 1 2 3", "status 100 0 0 0", "ext 40 0 0 0 0 0", "@X ping",
                            "busy maybe", "delay -1", "cv 70000", "msw 9", "frobnicate", ""})
        EXPECT_EQ(h.Execute(bad, 0).rfind("error", 0), 0u) << bad;
    EXPECT_FALSE(h.QuitRequested());
    EXPECT_EQ(h.Execute("quit", 0), "ok");
    EXPECT_TRUE(h.QuitRequested());
}

// What a benchmark reads to learn when a program opened the printer: the counter
// when the first initialize arrived, found only where a command begins.
TEST(VprinterControl, InitializedIsTheCounterAtTheFirstInitializeSinceTheLastClear) {
    Fixture f;
    std::uint64_t ticks = 100;
    f.printer.SetCounter([&] { return CounterReading{ticks, 1000}; });
    ControlHandler h({&f.printer}, nullptr);
    EXPECT_EQ(h.Execute("initialized", 0), "ok none");
    // ESC ! 1B, then the character '@': the bytes 1B 40, but no initialize.
    f.session.OnReceive(Bytes{0x1B, 0x21, 0x1B, 0x40}, 0);
    EXPECT_EQ(h.Execute("initialized", 0), "ok none");
    // An initialize split over two receives arrived with its second byte.
    ticks = 200;
    f.session.OnReceive(Bytes{0x10, 0x04, 0x01, 0x1B}, 0);
    ticks = 300;
    // The initialize completes with this receive's first byte, while the counter reads 300. The
    // later ones at 300 and 400 do not replace it, because only the first counts.
    f.session.OnReceive(Bytes{0x40, 0x1B, 0x40}, 0);
    ticks = 400;
    f.session.OnReceive(Bytes{0x1B, 0x40}, 0);
    EXPECT_EQ(h.Execute("initialized", 0), "ok 300 1000");
    EXPECT_EQ(h.Execute("received", 0), "ok 1B 21 1B 40 10 04 01 1B 40 1B 40 1B 40");
    EXPECT_EQ(h.Execute("initialized", 0), "ok 300 1000"); // reading the log keeps it

    EXPECT_EQ(h.Execute("received clear", 0).rfind("ok", 0), 0u);
    // Clearing the log also forgets the recorded initialize.
    EXPECT_EQ(h.Execute("initialized", 0), "ok none");
    ticks = 500;
    f.session.OnReceive(Bytes{0x1B, 0x40}, 0);
    EXPECT_EQ(h.Execute("initialized", 0), "ok 500 1000");
    // An extra argument is refused.
    EXPECT_EQ(h.Execute("initialized now", 0).rfind("error", 0), 0u);
}
