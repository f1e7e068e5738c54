// kqvprinter.exe prints: what a host sends over TCP or a pipe becomes PNG
// pictures in the printer's state folder, listed on the control channel.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/text.h"
#include "vprinter/print_test.h"
#include "vprinter/state_file.h"
#include "vprinter/vprinter_fixture.h"

using namespace kq::vprinter;
using kq::test::B;
using kq::test::PrinterClient;
using kq::test::T;
using kq::test::VirtualPrinter;
using kq::test::VirtualPrinterOptions;
using kq::test::operator+;

namespace {

enum class Via { Tcp, Pipe };

VirtualPrinterOptions Options(std::string extra = {}) {
    VirtualPrinterOptions o;
    o.customizeJson = R"({"1": 546, "3": 6, "5": 0})";
    o.extraJson = std::move(extra);
    return o;
}

const Bytes kCut = B({0x1D, 'V', 0});

std::uint32_t Be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint8_t(s[at + 1]) << 16) |
           (std::uint8_t(s[at + 2]) << 8) | std::uint8_t(s[at + 3]);
}

class VprinterReceipts : public ::testing::TestWithParam<Via> {
protected:
    bool Open(VirtualPrinter& vp, PrinterClient& c) {
        return GetParam() == Via::Tcp ? c.OpenTcp(vp.address()) : c.OpenPipe(vp.pipePath());
    }
    // Sends a job and waits for the answer to a status request after it: the
    // printer answers once it has printed, and saved, everything before it.
    static bool PrintAndWait(PrinterClient& c, const Bytes& job) {
        return c.Send(job + EncodeTransmitStatus(1)) &&
               c.ReadKind(ReplyKind::RealTimeStatus).has_value();
    }
};

} // namespace

TEST_P(VprinterReceipts, AJobLeavesAPngInTheStateFolder) {
    VirtualPrinter vp(Options());
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient c;
    ASSERT_TRUE(Open(vp, c));
    ASSERT_TRUE(PrintAndWait(c, T("Hello\n") + kCut));
    EXPECT_EQ(vp.Control("receipts"), "ok 1");
    EXPECT_EQ(vp.Control("receipt last info"), "ok size=576x30 dpi=203 paper=80mm end=cut notes=0");
    const std::wstring path = vp.ReceiptPath();
    ASSERT_EQ(path.rfind(vp.stateDir(), 0), 0u) << kq::WideToUtf8(path);
    auto png = ReadWholeFile(path);
    ASSERT_TRUE(png);
    ASSERT_GT(png->size(), 33u);
    EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(Be32(*png, 16), 576u); // IHDR width and height
    EXPECT_EQ(Be32(*png, 20), 30u);
    // The dot density as the picture's resolution: 203 dpi = 7992 dots per metre.
    const auto phys = png->find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_NEAR(double(Be32(*png, phys + 4)), 7992.0, 1.0);
    // A text file beside it says the same for people.
    auto text = ReadWholeFile(path.substr(0, path.size() - 3) + L"txt");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("info size=576x30"), std::string::npos);
}

TEST_P(VprinterReceipts, UnknownCommandsAreListedPerReceiptWithTheirOffsets) {
    VirtualPrinter vp(Options());
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient c;
    ASSERT_TRUE(Open(vp, c));
    ASSERT_TRUE(PrintAndWait(c, T("A") + B({0x1B, 0x99}) + T("B\n") + kCut + T("C\n") + kCut));
    EXPECT_EQ(vp.Control("receipts"), "ok 1 2");
    EXPECT_EQ(vp.Control("receipt 1 notes"), "ok @1 1B 99: unknown command");
    EXPECT_EQ(vp.Control("receipt 2 notes"), "ok");
    EXPECT_EQ(vp.Control("receipt 3").rfind("error", 0), 0u);
    EXPECT_EQ(vp.Control("receipts clear"), "ok");
    EXPECT_EQ(vp.Control("receipts"), "ok");
}

// The paper width customize value narrows the next receipt, changed through
// the wire protocol (applied by the restart that leaving setting mode makes)
// and through the control channel.
TEST_P(VprinterReceipts, APaperWidthCustomizeValueNarrowsTheNextReceipt) {
    VirtualPrinter vp(Options());
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient c;
    ASSERT_TRUE(Open(vp, c));
    ASSERT_TRUE(c.Send(EncodeEnterSettingMode()));
    ASSERT_TRUE(c.ReadKind(ReplyKind::Ack));
    ASSERT_TRUE(c.Send(EncodeWriteCustomize(3, 2)));
    auto ack = c.ReadKind(ReplyKind::Ack);
    ASSERT_TRUE(ack && ack->ok);
    ASSERT_TRUE(c.Send(EncodeLeaveSettingMode()));
    ASSERT_TRUE(c.WaitClosed()); // the restart
    ASSERT_TRUE(kq::test::PollUntil([&] { return Open(vp, c); }));
    ASSERT_TRUE(PrintAndWait(c, T("narrow\n") + kCut));
    EXPECT_EQ(vp.Control("receipt last info"), "ok size=384x30 dpi=203 paper=58mm end=cut notes=0");

    EXPECT_EQ(vp.Control("cv 3 6"), "ok 6");
    ASSERT_TRUE(PrintAndWait(c, T("wide\n") + kCut));
    EXPECT_EQ(vp.Control("receipt last info"), "ok size=576x30 dpi=203 paper=80mm end=cut notes=0");
    auto png = ReadWholeFile(vp.ReceiptPath());
    ASSERT_TRUE(png && png->size() > 24);
    EXPECT_EQ(Be32(*png, 16), 576u);
}

TEST_P(VprinterReceipts, ACoverOpenedWhilePrintingEndsTheReceiptWithWhatWasPrinted) {
    VirtualPrinter vp(Options());
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient c;
    ASSERT_TRUE(Open(vp, c));
    ASSERT_TRUE(PrintAndWait(c, T("one\ntwo\n")));
    EXPECT_EQ(vp.Control("status 30 00 00 00"), "ok 30 00 00 00");
    EXPECT_EQ(vp.Control("receipt last info"),
              "ok size=576x60 dpi=203 paper=80mm end=stopped:cover open notes=0");
    ASSERT_TRUE(PrintAndWait(c, T("three\n") + kCut)); // answered, not printed
    EXPECT_EQ(vp.Control("receipts"), "ok 1");
    EXPECT_EQ(vp.Control("status 10 00 00 00"), "ok 10 00 00 00");
    EXPECT_EQ(vp.Control("receipts"), "ok 1 2");
    EXPECT_EQ(vp.Control("receipt last info"), "ok size=576x30 dpi=203 paper=80mm end=cut notes=0");
}

TEST_P(VprinterReceipts, APauseInTheJobEndsTheReceipt) {
    VirtualPrinter vp(Options(R"("print": {"pause_ms": 100})"));
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient c;
    ASSERT_TRUE(Open(vp, c));
    ASSERT_TRUE(PrintAndWait(c, T("paused\n")));
    // The pause is measured in real time by the printer; its end is awaited here.
    EXPECT_TRUE(kq::test::PollUntil([&] { return vp.Control("receipts") == "ok 1"; }))
        << vp.Control("receipts");
    EXPECT_EQ(vp.Control("receipt 1 info"),
              "ok size=576x30 dpi=203 paper=80mm end=job-end notes=0");
    EXPECT_FALSE(c.closed()); // the connection stays
}

INSTANTIATE_TEST_SUITE_P(Ports, VprinterReceipts, ::testing::Values(Via::Tcp, Via::Pipe),
                         [](const auto& info) { return info.param == Via::Tcp ? "Tcp" : "Pipe"; });
