// The printer's print side as a host meets it: printing stops while the
// status words report an error, a pause ends a job, and customize values
// change the paper of the next receipt, on a clock the test drives.
#include <gtest/gtest.h>

#include "vprinter/control.h"
#include "vprinter/print_test.h"
#include "vprinter/printer.h"

using namespace kq::vprinter;
using kq::test::B;
using kq::test::T;
using kq::test::TextOf;
using kq::test::operator+;

namespace {

PrinterConfig PrintingConfig() {
    PrinterConfig c;
    c.name = "R80";
    c.model = "KQ-R80";
    c.defaults.customize = {{3, 6}, {5, 0}};
    c.print.paper = "80mm";
    c.print.printable = {{"58mm", 384}, {"80mm", 576}};
    c.print.dpi = 203;
    c.print.pauseMs = 1000;
    return c;
}

struct Fixture {
    std::vector<Receipt> receipts;
    Printer printer{PrintingConfig(), PrintingConfig().defaults, 500, nullptr,
                    PrintHooks{[this](Receipt&& r) { receipts.push_back(std::move(r)); }, {}}};
    std::optional<Session> session;

    Fixture() { session.emplace(printer, 0); }
    std::vector<Reply> Send(const Bytes& bytes, Millis now = 0) {
        session->OnReceive(bytes, now);
        ReplyReader reader;
        reader.Feed(session->TakeOutput(now));
        std::vector<Reply> out;
        while (auto r = reader.Next())
            out.push_back(*r);
        return out;
    }
};

const Bytes kCut = B({0x1D, 'V', 0});

} // namespace

TEST(VprinterPrinting, ErrorsInTheStatusWordStopPrintingUntilTheyAreGone) {
    struct Case {
        std::uint32_t status;
        const char* cause;
    } cases[] = {{0x00000030, "cover open"},
                 {0x00080010, "paper end"},
                 {0x00000818, "cutter error"},
                 {0x00000410, "mechanical error"},
                 {0x00002010, "unrecoverable error"},
                 {0x00004010, "recoverable error"},
                 {0x00000018, "offline"}};
    for (const auto& c : cases) {
        Fixture f;
        f.Send(T("before\n"));
        f.printer.SetStatus(StatusWord::FromValue(c.status));
        // The receipt ends at once and shows what was printed before the error.
        ASSERT_EQ(f.receipts.size(), 1u) << c.cause;
        EXPECT_EQ(f.receipts[0].end, ReceiptEnd::Stopped);
        EXPECT_EQ(f.receipts[0].endDetail, c.cause);
        EXPECT_EQ(TextOf(f.receipts[0]), U"before");
        EXPECT_EQ(f.receipts[0].height, 30);
        // Data sent meanwhile waits; the printer still answers the host.
        auto replies = f.Send(T("after\n") + kCut + EncodeIdentityQuery(IdentityField::ModelId));
        EXPECT_EQ(f.receipts.size(), 1u) << c.cause;
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].text, "KQ-R80");
        f.printer.SetStatus(StatusWord{});
        ASSERT_EQ(f.receipts.size(), 2u) << c.cause;
        EXPECT_EQ(TextOf(f.receipts[1]), U"after");
        EXPECT_EQ(f.receipts[1].end, ReceiptEnd::Cut);
    }
    EXPECT_EQ(StopCause(StatusWord::FromValue(0x00020010)), nullptr); // near end still prints
}

TEST(VprinterPrinting, DataBeyondTheReceiveBufferIsLostAndNoted) {
    Fixture f;
    f.printer.SetStatus(StatusWord::FromValue(0x30));
    for (int i = 0; i < 5; ++i)
        f.Send(Bytes(300 * 1024, 'x'));
    f.printer.SetStatus(StatusWord{});
    f.session.reset(); // the job ends
    ASSERT_FALSE(f.receipts.empty());
    EXPECT_EQ(f.receipts[0].notes.at(0).text.rfind("614400 bytes of print data lost", 0), 0u)
        << f.receipts[0].notes.at(0).text;
}

TEST(VprinterPrinting, APauseOrTheEndOfTheConnectionEndsTheJob) {
    Fixture f;
    f.Send(T("one\n"), 100);
    f.session->TakeOutput(1099);
    EXPECT_TRUE(f.receipts.empty());
    f.session->TakeOutput(1100);
    ASSERT_EQ(f.receipts.size(), 1u);
    EXPECT_EQ(f.receipts[0].end, ReceiptEnd::JobEnd);
    f.Send(T("two\n"), 2000);
    f.session.reset();
    ASSERT_EQ(f.receipts.size(), 2u);
    EXPECT_EQ(TextOf(f.receipts[1]), U"two");
}

TEST(VprinterPrinting, StatusRequestsAfterPrintDataAreAnsweredInOrder) {
    Fixture f;
    f.printer.SetStatus(StatusWord::FromValue(0x00080010)); // paper end
    auto r = f.Send(T("x") + EncodeTransmitStatus(1) + EncodeTransmitStatus(2) +
                    EncodeTransmitStatus(9));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, ReplyKind::RealTimeStatus);
    EXPECT_EQ(r[0].byte, 0x72); // as 10 04 4: paper end
    EXPECT_EQ(r[1].byte, 0x12); // as 10 04 1: the drawer
}

// The paper width customize value (id 3) narrows the receipts that follow,
// whether it arrives through the wire protocol (setting mode, then the restart
// that applies it) or the control channel.
TEST(VprinterPrinting, APaperWidthCustomizeValueNarrowsTheNextReceipt) {
    Fixture f;
    ControlHandler control({&f.printer}, nullptr);
    EXPECT_EQ(control.Execute("print", 0), "ok paper=80mm width=576 dpi=203 code_table=0 ink=0");
    f.Send(T("wide\n") + kCut);
    f.Send(EncodeEnterSettingMode());
    EXPECT_TRUE(f.Send(EncodeWriteCustomize(3, 2)).at(0).ok);
    f.Send(EncodeLeaveSettingMode(), 10);
    ASSERT_TRUE(f.session->ShouldClose()); // the printer restarts
    f.session.emplace(f.printer, 600);
    f.Send(T("narrow\n") + kCut, 600);
    ASSERT_EQ(f.receipts.size(), 2u);
    EXPECT_EQ(f.receipts[0].setup.width, 576);
    EXPECT_EQ(f.receipts[1].setup.width, 384);
    EXPECT_EQ(f.receipts[1].setup.paper, "58mm");

    EXPECT_EQ(control.Execute("cv 3 6", 700), "ok 6");
    EXPECT_EQ(control.Execute("cv 5 65532", 700), "ok 65532"); // four steps lighter
    f.Send(T("wide again\n") + kCut, 700);
    ASSERT_EQ(f.receipts.size(), 3u);
    EXPECT_EQ(f.receipts[2].setup.width, 576);
    EXPECT_EQ(f.receipts[2].setup.ink, 96);
    EXPECT_EQ(control.Execute("cv 4 1", 700).rfind("error", 0), 0u); // not supported
    EXPECT_EQ(control.Execute("receipts", 700), "error no receipt store");
}

// GS ( A prints the printer's own test page at the paper in use, ending in a
// cut; the counters see test prints, cuts and drawer kicks arrive, and are
// stored with the settings.
TEST(VprinterPrinting, TheTestPageAndTheCountersOfTestsCutsAndDrawerKicks) {
    int stores = 0;
    PrinterSettings stored;
    std::vector<Receipt> receipts;
    PrinterConfig config = PrintingConfig();
    config.defaults.memorySwitches = {{1, 0x81}, {2, 0}};
    Printer printer{config, config.defaults, 500,
                    [&](const std::string&, const PrinterSettings& s) {
                        ++stores;
                        stored = s;
                        return true;
                    },
                    PrintHooks{[&](Receipt&& r) { receipts.push_back(std::move(r)); }, {}}};
    ControlHandler control({&printer}, nullptr);
    Session session(printer, 0);
    EXPECT_EQ(control.Execute("counters", 0), "ok test_prints=0 cuts=0 drawer_kicks=0");

    session.OnReceive(EncodeTestPrint(2), 0);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].end, ReceiptEnd::PartialCut);
    EXPECT_EQ(receipts[0].setup.width, 576);
    const std::u32string page = TextOf(receipts[0]);
    const char32_t* expected[] = {U"KQ-R80", U"*** TEST PRINT ***", U"Msw1 10000001",
                                  U"3=6",    U"Test prints   1",    U"End of test print"};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NE(page.find(expected[i]), std::u32string::npos) << "text " << i;
    EXPECT_EQ(control.Execute("counters", 0), "ok test_prints=1 cuts=1 drawer_kicks=0");
    EXPECT_EQ(stored.counters, (PrintCounters{1, 1, 0}));

    session.OnReceive(
        T("x\n") + B({0x1B, 'p', 0, 50, 50}) + B({0x10, 0x14, 1, 0, 1}) + kCut + B({0x1B, 'm'}), 0);
    EXPECT_EQ(control.Execute("counters", 0), "ok test_prints=1 cuts=3 drawer_kicks=2");

    // A test this printer does not carry out (the hexadecimal dump) is noted, not counted.
    session.OnReceive(EncodeTestPrint(1), 0);
    printer.FinishReceipt();
    ASSERT_FALSE(receipts.back().notes.empty());
    EXPECT_NE(receipts.back().notes[0].text.find("not supported"), std::string::npos);

    // The narrower paper lays the page out for its own width.
    EXPECT_EQ(control.Execute("cv 3 2", 0), "ok 2");
    session.OnReceive(EncodeTestPrint('3'), 0);
    EXPECT_EQ(receipts.back().setup.width, 384);
    EXPECT_NE(TextOf(receipts.back()).find(U"Rolling pattern"), std::u32string::npos);
    for (const auto& band : receipts.back().bands)
        for (const auto& g : band.glyphs)
            ASSERT_LE(g.x + g.w, 384);
    EXPECT_EQ(control.Execute("counters", 0), "ok test_prints=2 cuts=4 drawer_kicks=2");

    EXPECT_EQ(control.Execute("counters clear", 0), "ok test_prints=0 cuts=0 drawer_kicks=0");
    EXPECT_EQ(stored.counters, PrintCounters{});
    EXPECT_GT(stores, 3);
    EXPECT_EQ(control.Execute("msw 2 5", 0), "ok 5");
    EXPECT_EQ(control.Execute("msw 2", 0), "ok 5");
    EXPECT_EQ(control.Execute("msw 9 5", 0).rfind("error", 0), 0u);
}

TEST(VprinterPrinting, ARestartDropsWaitingDataAndTheLineInProgress) {
    Fixture f;
    f.Send(T("unfinished"));
    f.printer.SetStatus(StatusWord::FromValue(0x30));
    f.Send(T(" more\n"));
    f.printer.Restart(0, 10);
    f.printer.SetStatus(StatusWord{});
    f.session.emplace(f.printer, 20);
    f.Send(T("fresh\n") + kCut, 20);
    ASSERT_EQ(f.receipts.size(), 1u);
    EXPECT_EQ(TextOf(f.receipts[0]), U"fresh");
}
