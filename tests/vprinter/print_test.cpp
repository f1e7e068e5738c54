// The command table and the interpreter of print data: where commands end,
// how lines, styles and pictures are laid out, where receipts end, and what
// the printer notes or refuses.
#include <gtest/gtest.h>

#include "vprinter/print_commands.h"
#include "vprinter/print_test.h"

using namespace kq::vprinter;
using kq::test::B;
using kq::test::PrintJob;
using kq::test::T;
using kq::test::TextOf;
using kq::test::operator+;

// Each case gives the bytes of one command, the operation they should be measured as, the length
// of the command itself (header) and how many data bytes follow it. Every non-text command must
// also stay incomplete for each prefix shorter than its header, so a command split across reads is
// never acted on early.
TEST(VprinterCommands, TableGivesEveryCommandItsLengthAndNoPrefixCompletesEarly) {
    // The data counts are derived from the parameters. For example, the raster case has width byte
    // 2 and height 3, so 2 x 3 = 6. The GS 8 L case declares 16 bytes, of which 10 follow the
    // length, which leaves 6. GS ( E with length bytes 0, 2 declares 2 x 256 = 512.
    struct Case {
        Bytes bytes;
        PrintOp op;
        std::size_t header;
        std::uint64_t data;
    } cases[] = {
        {T("abc"), PrintOp::Text, 3, 0},
        {B({0x0A}), PrintOp::LineFeed, 1, 0},
        {B({0x1B, 'a', 1}), PrintOp::Justify, 3, 0},
        {B({0x1B, '*', 33, 2, 0}), PrintOp::BitImage, 5, 6},
        {B({0x1B, 'D', 8, 16, 0}), PrintOp::TabPositions, 5, 0},
        {B({0x1D, 'v', '0', 0, 2, 0, 3, 0}), PrintOp::Raster, 8, 6},
        {B({0x1D, '(', 'k', 4, 0, 49, 65, 50, 0}), PrintOp::Symbol, 9, 0},
        {B({0x1D, '8', 'L', 16, 0, 0, 0, 48, 112, 48, 1, 1, 49, 8, 0, 6, 0}), PrintOp::Graphics, 17,
         6},
        {B({0x1D, '(', 'L', 6, 0, 48, 69, 'A', '1', 1, 1}), PrintOp::Graphics, 11, 0},
        {B({0x1D, 'k', 2, '1', '2', 0}), PrintOp::Barcode, 6, 0},
        {B({0x1D, 'k', 73, 3, '{', 'B', 'A'}), PrintOp::Barcode, 7, 0},
        {B({0x1D, 'V', 66, 3}), PrintOp::Cut, 4, 0},
        {B({0x1D, 'r', 1}), PrintOp::HostRequest, 3, 0},
        {B({0x10, 0x04, 1}), PrintOp::HostRequest, 3, 0},
        {B({0x1D, '(', 'E', 3, 0, 6, 1, 0}), PrintOp::HostRequest, 8, 0},
        {B({0x1D, '(', 'E', 0, 2}), PrintOp::Unsupported, 5, 512}, // longer than setting mode takes
        {B({0x1D, '(', 'A', 2, 0, 0, 2}), PrintOp::HostRequest, 7, 0}, // test print
        {B({0x1D, '(', 'A', 3, 0}), PrintOp::Unsupported, 5, 3},
        {B({0x1D, '(', 'B', 2, 0}), PrintOp::Unsupported, 5, 2},
        {B({0x1B, 'L'}), PrintOp::Unsupported, 2, 0},
        {B({0x1B, 0x99}), PrintOp::Unknown, 2, 0},
        {B({0x07}), PrintOp::Unknown, 1, 0},
    };
    for (const auto& c : cases) {
        const std::string name = HexBytes(c.bytes);
        CommandMeasure m = MeasureCommand(c.bytes);
        ASSERT_TRUE(m.complete) << name;
        EXPECT_EQ(m.op, c.op) << name;
        EXPECT_EQ(m.header, c.header) << name;
        EXPECT_EQ(m.data, c.data) << name;
        // Text is skipped because any prefix of text is still complete text.
        if (c.op == PrintOp::Text) continue;
        for (std::size_t n = 1; n < c.header; ++n)
            EXPECT_FALSE(MeasureCommand(std::span(c.bytes).first(n)).complete)
                << name << " / " << n;
    }
    EXPECT_EQ(CommandName(B({0x1D, '(', 'k'})), "GS ( k");
    // An unknown second byte is named in hex with an h suffix rather than as a character.
    EXPECT_EQ(CommandName(B({0x1B, 0x99})), "ESC 99h");
}

// The raster is 1 byte wide and 3 rows high, so its 3 data bytes at offsets 9 to 11 are 1D 49 41.
// The real query 1D 49 42 follows at offset 12.
TEST(VprinterCommands, SplitterNeverTakesCommandDataForHostRequests) {
    // A raster image whose dots happen to spell an identity query, then a real one.
    const Bytes job = T("x") + B({0x1D, 'v', '0', 0, 1, 0, 3, 0, 0x1D, 0x49, 0x41}) +
                      B({0x1D, 0x49, 0x42}) + T("y\n");
    // The job is fed whole, byte by byte, and in 5-byte pieces, so the result must not depend on
    // where reads split.
    for (std::size_t piece : {job.size(), std::size_t(1), std::size_t(5)}) {
        CommandSplitter s;
        std::vector<Request> requests;
        std::vector<std::uint64_t> at;
        Bytes print;
        for (std::size_t i = 0; i < job.size(); i += piece)
            s.Feed(std::span(job).subspan(i, std::min(piece, job.size() - i)),
                   [&](const CommandSplitter::Item& item) {
                       if (item.kind == CommandSplitter::Item::Kind::Request) {
                           requests.push_back(item.request);
                           at.push_back(item.offset);
                       } else {
                           // Print items keep their job offsets. Once the 3-byte request has been
                           // removed from the print stream, an item's offset is 3 past the print
                           // bytes collected so far.
                           EXPECT_EQ(item.offset, print.size() + (requests.empty() ? 0 : 3));
                           print.insert(print.end(), item.bytes.begin(), item.bytes.end());
                       }
                   });
        ASSERT_EQ(requests.size(), 1u) << piece;
        EXPECT_EQ(requests[0].kind, RequestKind::Identity);
        // Arg 0x42 shows the look-alike 0x41 inside the raster data was passed on as picture data,
        // not taken as a request.
        EXPECT_EQ(requests[0].arg, 0x42);
        EXPECT_EQ(at[0], 12u);
        EXPECT_EQ(print.size(), job.size() - 3);
    }
}

TEST(VprinterPrint, LinesJustifySizeAndFeedAsTheModesSay) {
    const Bytes job = T("AB\n") + B({0x1B, 'a', 1}) + T("AB\n") + B({0x1B, 'a', 2}) + T("AB\n") +
                      B({0x1B, '3', 0}) + T("\n") + B({0x1D, '!', 0x11}) + T("A\n") +
                      B({0x1D, '!', 0, 0x1B, 'J', 10, 0x1D, 'V', 0});
    // The job sets center, then right justification, then line spacing 0, then double size, then
    // size back to normal. It ends with ESC J 10 and a full cut.
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, ReceiptEnd::Cut);
    // 30 dots per line (the default spacing), an empty line of 24 at spacing 0,
    // a line of double size (48), then 10 dots.
    EXPECT_EQ(r[0].height, 30 * 3 + 24 + 48 + 10);
    // The empty line feeds 24 dots but yields no band. Only the three AB lines and the big A have
    // bands.
    ASSERT_EQ(r[0].bands.size(), 4u);
    // Two 12-dot glyphs take 24 dots. Centered gives (576 - 24) / 2 = 276, and right justified
    // gives 552.
    const std::int32_t left[] = {0, (576 - 24) / 2, 576 - 24};
    for (int i = 0; i < 3; ++i) {
        const auto& band = r[0].bands[i];
        EXPECT_EQ(band.y, 30 * i);
        ASSERT_EQ(band.glyphs.size(), 2u);
        EXPECT_EQ(band.glyphs[0].x, left[i]);
        EXPECT_EQ(band.glyphs[1].x, left[i] + 12);
        EXPECT_EQ(band.glyphs[0].y, 0);
        EXPECT_EQ(band.glyphs[0].h, 24);
    }
    const auto& big = r[0].bands[3].glyphs.at(0);
    // The big A's band starts at 3 x 30 + 24 = 114, below the three lines and the empty line.
    EXPECT_EQ(r[0].bands[3].y, 114);
    // GS ! 0x11 doubles both width and height: 12 x 2 = 24 and 24 x 2 = 48.
    EXPECT_EQ(big.w, 24);
    EXPECT_EQ(big.h, 48);
    EXPECT_EQ(big.x, 576 - 24); // justification stays until changed
}

TEST(VprinterPrint, StylesBecomeBoldGlyphsWhiteOnBlackAndUnderlines) {
    // The job sets bold for A, white-on-black for B, then a 2-dot underline and 2 dots of right
    // spacing for C. A tab follows C, then D.
    const Bytes job = B({0x1B, 'E', 1}) + T("A") + B({0x1B, 'E', 0, 0x1D, 'B', 1}) + T("B") +
                      B({0x1D, 'B', 0, 0x1B, '-', 2, 0x1B, ' ', 2}) + T("C\t") + T("D\n");
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 1u);
    const auto& band = r[0].bands.at(0);
    // The tab yields no glyph, so only A, B, C and D appear.
    ASSERT_EQ(band.glyphs.size(), 4u);
    EXPECT_TRUE(band.glyphs[0].bold);
    EXPECT_FALSE(band.glyphs[1].bold);
    EXPECT_TRUE(band.glyphs[1].white);
    // Fills: the black cell of B, C's 2-dot underline under its cell and spacing, D's.
    ASSERT_EQ(band.fills.size(), 3u);
    // B's black cell starts where A's 12-dot cell ends.
    EXPECT_EQ(band.fills[0].x, 12);
    EXPECT_EQ(band.fills[0].h, 24);
    EXPECT_EQ(band.fills[1].x, 24);
    // C's underline covers its 12-dot cell plus its 2 dots of spacing, 14 dots in all. It sits on
    // the bottom 2 rows of the 24-dot cell.
    EXPECT_EQ(band.fills[1].w, 14);
    EXPECT_EQ(band.fills[1].y, 22);
    EXPECT_EQ(band.fills[1].h, 2);
    EXPECT_EQ(band.glyphs[3].x, 96); // the first default tab stop, not underlined between
    // Three fills in all means the gap jumped by the tab, from x 38 to 96, got no underline.
    EXPECT_EQ(band.fills[2].x, 96);
}

TEST(VprinterPrint, ReceiptsEndAtCutsAndJobEndsAndEmptyOnesAreDropped) {
    // GS V 1 comes right after the GS V 66 cut, with nothing printed between them, so the receipt
    // it would end is dropped. That leaves three receipts.
    const Bytes job = T("A\n") + B({0x1D, 'V', 0}) + T("B\n") + B({0x1D, 'V', 66, 5}) +
                      B({0x1D, 'V', 1}) + T("C\n");
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].end, ReceiptEnd::Cut);
    EXPECT_EQ(r[0].height, 30);
    EXPECT_EQ(r[1].end, ReceiptEnd::PartialCut);
    // The line's 30 dots plus the 5-dot feed given by the cut command's parameter.
    EXPECT_EQ(r[1].height, 35); // fed to the cut, plus 5
    EXPECT_EQ(r[2].end, ReceiptEnd::JobEnd);
    EXPECT_EQ(TextOf(r[2]), U"C");
    // A job that printed nothing leaves nothing.
    EXPECT_TRUE(PrintJob(B({0x1B, '@', 0x1D, 'V', 0})).empty());
}

TEST(VprinterPrint, UnknownAndUnsupportedCommandsAreNotedWithTheirOffsets) {
    // Text A, B and C sit at offsets 0, 3 and 6, so the three commands begin at 1, 4 and 7. The GS
    // ( B command declares 2 data bytes, which are consumed with it.
    const Bytes job = T("A") + B({0x1B, 0x99}) + T("B") + B({0x1B, 'L'}) + T("C") +
                      B({0x1D, '(', 'B', 2, 0, 0, 0}) + T("D\n");
    // Piece 0 feeds the whole job at once and piece 1 feeds byte by byte. The notes and their
    // offsets must be the same either way.
    for (std::size_t piece : {std::size_t(0), std::size_t(1)}) {
        auto r = PrintJob(job, {}, piece);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(TextOf(r[0]), U"ABCD"); // nothing of the commands printed as text
        ASSERT_EQ(r[0].notes.size(), 3u);
        EXPECT_EQ(r[0].notes[0].offset, 1u);
        EXPECT_EQ(r[0].notes[0].text, "1B 99: unknown command");
        EXPECT_EQ(r[0].notes[1].offset, 4u);
        EXPECT_EQ(r[0].notes[1].text, "ESC L (1B 4C): not supported");
        EXPECT_EQ(r[0].notes[2].offset, 7u);
    }
}

TEST(VprinterPrint, HugeRastersAreRefusedAndTheirDataSkipped) {
    // 65535 bytes wide: far wider than the paper. Its data is line feeds, which
    // must not feed paper.
    const Bytes wide = B({0x1D, 'v', '0', 0, 0xFF, 0xFF, 1, 0}) + Bytes(65535, 0x0A) + T("Z\n");
    // Feeding 4096 bytes at a time makes the skipped data span many feeds.
    auto r = PrintJob(wide, {}, 4096);
    ASSERT_EQ(r.size(), 1u);
    // Only Z's line adds height. The 65535 data bytes were skipped, not printed as line feeds.
    EXPECT_EQ(r[0].height, 30);
    EXPECT_EQ(TextOf(r[0]), U"Z");
    ASSERT_EQ(r[0].notes.size(), 1u);
    EXPECT_NE(r[0].notes[0].text.find("raster image of 524280x1 dots refused"), std::string::npos)
        << r[0].notes[0].text;
    // Taller than a picture may be: refused as well, whatever its width.
    auto tall = PrintJob(B({0x1D, 'v', '0', 0, 1, 0, 0x01, 0x24}) + Bytes(9217, 0) + T("Z\n"));
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0].height, 30);
    // A picture cut short by the end of the job is noted, not printed.
    auto cut = PrintJob(B({0x1D, 'v', '0', 0, 1, 0, 8, 0, 0xFF}));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].height, 0);
    EXPECT_EQ(cut[0].notes.at(0).text, "command cut short by the end of the job");
}

TEST(VprinterPrint, RasterImagesAreJustifiedButNotTurnedUpsideDown) {
    const Bytes job =
        B({0x1B, '{', 1, 0x1B, 'a', 1}) + T("A\n") + B({0x1D, 'v', '0', 1, 1, 0, 2, 0, 0x80, 0x01});
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].bands.size(), 2u);
    EXPECT_TRUE(r[0].bands[0].flipped); // the text line
    const auto& image = r[0].bands[1];
    EXPECT_FALSE(image.flipped);
    EXPECT_EQ(image.h, 2);
    ASSERT_EQ(image.bits.size(), 1u);
    EXPECT_EQ(image.bits[0].sx, 2); // m = 1: double width
    // The 8-dot width doubled is 16 dots, centered at (576 - 16) / 2 = 280.
    EXPECT_EQ(image.bits[0].x, (576 - 16) / 2);
    // The row bytes are kept as sent, neither reversed nor reordered.
    EXPECT_EQ(*image.bits[0].rows, (std::vector<std::uint8_t>{0x80, 0x01}));
}

TEST(VprinterPrint, LongReceiptsEndAtTheLongestPicture) {
    Bytes job;
    for (int i = 0; i < 130; ++i)
        job = job + B({0x1B, 'J', 255});
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, ReceiptEnd::TooLong);
    EXPECT_EQ(r[0].height, PrintInterpreter::kMaxHeight);
    // The second receipt holds exactly the remainder, so no feed is lost at the split.
    EXPECT_EQ(r[1].height, 130 * 255 - PrintInterpreter::kMaxHeight);
}

TEST(VprinterPrint, CodeTablesMapBytesToCharacters) {
    // The first 0x82 uses the default table. Then table 16 is chosen for 0x80 and table 1 for
    // 0x95. The final 0x82 follows the refused ESC t 99.
    const Bytes job = B({0x82, 0x1B, 't', 16, 0x80, 0x1B, 't', 1, 0x95, 0x1B, 't', 99, 0x82, '\n'});
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(TextOf(r[0]), U"\u00E9\u20AC\u2500\u2583"); // table 99 does not exist: 1 stays
    EXPECT_EQ(r[0].notes.at(0).text, "ESC t 99: no such character code table");
}

TEST(VprinterPrint, FullLinesWrapAndNarrowPaperHoldsFewerCharacters) {
    auto r = PrintJob(Bytes(49, 'x') + T("\n"));
    ASSERT_EQ(r.size(), 1u);
    // 48 glyphs of 12 dots fill the 576-dot line exactly. The 49th wraps, giving two 30-dot lines.
    EXPECT_EQ(r[0].height, 60);
    PrintSetup narrow;
    narrow.width = 384;
    narrow.paper = "58mm";
    r = PrintJob(Bytes(33, 'x') + T("\n"), narrow);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].setup.width, 384);
    ASSERT_EQ(r[0].bands.size(), 2u);
    // 384 / 12 = 32 glyphs fit, so the 33rd character starts a second band.
    EXPECT_EQ(r[0].bands[0].glyphs.size(), 32u);
}
