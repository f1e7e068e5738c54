// Barcodes, QR Codes, stored graphics and the print setup.
#include <gtest/gtest.h>

#include "base/json.h"
#include "vprinter/barcode.h"
#include "vprinter/config.h"
#include "vprinter/print_setup.h"
#include "vprinter/print_test.h"
#include "vprinter/qr_symbol.h"

using namespace kq::vprinter;
using kq::test::B;
using kq::test::PrintJob;
using kq::test::T;
using kq::test::TextOf;
using kq::test::operator+;

namespace {

std::uint32_t Modules(const BarcodeSymbol& s) {
    std::uint32_t n = 0;
    for (auto w : s.widths)
        n += w;
    return n;
}

} // namespace

TEST(VprinterBarcode, SymbologiesEncodeWithTheirCheckDigitsAndWidths) {
    struct Case {
        std::uint8_t system;
        const char* data;
        const char* text;
        std::uint32_t modules; // half modules for the two-width symbologies
    } cases[] = {
        {67, "490123456789", "4901234567894", 95}, // EAN-13, check digit added
        {2, "4901234567899", "4901234567894", 95}, // a wrong check digit is replaced
        {65, "01234567890", "012345678905", 95},   // UPC-A
        {68, "9638507", "96385074", 67},           // EAN-8
        {66, "0123456", "01234565", 51},           // UPC-E
        {69, "AB", "*AB*", 4 * 27 + 3 * 2},        // CODE39: start and stop added
        {70, "1234", "1234", 4 * 2 + 4 * (3 * 2 + 2 * 5) + 5 + 2 + 2},
        {71, "A123B", "A123B", 5 * 27 - 2 * 3 + 4 * 2 + 0}, // CODABAR
        {72, "TEST93", "TEST93", (1 + 6 + 2) * 9 + 10},     // CODE93 with its checks "+6"
        {73, "{BABC", "ABC", 5 * 11 + 13},                  // CODE128
    };
    for (const auto& c : cases) {
        const std::string data = c.data;
        BarcodeSymbol s = EncodeBarcode(
            c.system, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
        ASSERT_TRUE(s.error.empty()) << c.data << ": " << s.error;
        EXPECT_EQ(s.text, c.text) << c.data;
        if (c.system != 71) {
            EXPECT_EQ(Modules(s), c.modules) << c.data;
        }
        EXPECT_EQ(s.widths.size() % 2, 1u) << c.data; // starts and ends with a bar
    }
    // CODE128 code set C takes values, two digits each; the check value is (105 + 12 + 2*34) % 103.
    BarcodeSymbol c = EncodeBarcode(73, B({'{', 'C', 12, 34}));
    EXPECT_EQ(c.text, "1234");
    EXPECT_FALSE(EncodeBarcode(67, T("12A")).error.empty()); // EAN-13: digits only
    EXPECT_FALSE(EncodeBarcode(70, T("123")).error.empty()); // ITF: an odd number of digits
    EXPECT_FALSE(EncodeBarcode(71, T("123")).error.empty()); // CODABAR: no start and stop
    EXPECT_FALSE(EncodeBarcode(73, T("ABC")).error.empty()); // CODE128: no code set
}

TEST(VprinterBarcode, PrintedWithTextBelowAndRefusedWhenWiderThanThePaper) {
    const Bytes job = B({0x1D, 'H', 2, 0x1D, 'h', 50, 0x1D, 'w', 2, 0x1B, 'a', 1}) +
                      B({0x1D, 'k', 67, 12}) + T("490123456789") +
                      B({0x1D, 'w', 6, 0x1D, 'k', 73, 42, '{', 'B'}) + Bytes(40, 'W');
    auto r = PrintJob(job);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].bands.size(), 1u);
    const auto& band = r[0].bands[0];
    EXPECT_EQ(band.h, 50 + 2 + 24);
    ASSERT_EQ(band.bits.size(), 1u);
    EXPECT_EQ(band.bits[0].w, 190); // 95 modules of 2 dots
    EXPECT_EQ(band.bits[0].sy, 50);
    EXPECT_EQ(band.bits[0].x, (576 - 190) / 2);
    EXPECT_EQ(TextOf(r[0]), U"4901234567894");
    EXPECT_EQ(band.glyphs[0].y, 52);
    ASSERT_EQ(r[0].notes.size(), 1u); // 43 values of 11 modules of 6 dots: too wide
    EXPECT_NE(r[0].notes[0].text.find("refused"), std::string::npos) << r[0].notes[0].text;
}

TEST(VprinterQrCode, StoredDataPrintsAsASymbolAndWhatCannotPrintIsNoted) {
    auto store = [](const std::string& data) {
        const std::size_t n = data.size() + 3;
        return B({0x1D, '(', 'k', int(n & 0xFF), int(n >> 8), 49, 80, 48}) + T(data);
    };
    const Bytes print = B({0x1D, '(', 'k', 3, 0, 49, 81, 48});
    const Bytes size4 = B({0x1D, '(', 'k', 3, 0, 49, 67, 4});
    auto r = PrintJob(size4 + store("hello") + print);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].bands.size(), 1u);
    const auto& bits = r[0].bands[0].bits.at(0);
    EXPECT_EQ(bits.w, 21); // version 1
    EXPECT_EQ(bits.sx, 4);
    EXPECT_EQ(r[0].height, 84);
    const QrSymbol q = EncodeQr(T("hello"), 0);
    EXPECT_EQ(q.size, 21);
    // Finder pattern corner: dark.
    EXPECT_EQ((*bits.rows)[0] & 0x80, 0x80);

    const Bytes model1 = B({0x1D, '(', 'k', 4, 0, 49, 65, 49, 0});
    auto m1 = PrintJob(model1 + store("x") + print);
    ASSERT_EQ(m1.size(), 1u);
    EXPECT_EQ(m1[0].height, 0);
    EXPECT_NE(m1[0].notes.at(0).text.find("model 2"), std::string::npos);
    // Module size 16 makes even a small symbol wider than the paper.
    auto wide =
        PrintJob(B({0x1D, '(', 'k', 3, 0, 49, 67, 16}) + store(std::string(200, 'a')) + print);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NE(wide[0].notes.at(0).text.find("QR Code of"), std::string::npos);
    EXPECT_EQ(EncodeQr(Bytes(8000, 'a'), 0).size, 0);
}

TEST(VprinterGraphics, StoredGraphicsPrintByKeyUntilDeletedAndStayWithinTheMemory) {
    // GS ( L function 67: key "A1", 16 x 2 dots, monochrome.
    const Bytes define = B({0x1D, '(', 'L', 15, 0, 48, 67, 48, 'A', '1', 1, 16, 0, 2, 0, 49}) +
                         B({0xFF, 0x00, 0x00, 0xFF});
    const Bytes print = B({0x1D, '(', 'L', 6, 0, 48, 69, 'A', '1', 1, 1});
    const Bytes erase = B({0x1D, '(', 'L', 4, 0, 48, 66, 'A', '1'});
    PrintInterpreter p;
    p.Feed(define + print, 0);
    EXPECT_TRUE(p.TakeGraphicsChanged());
    ASSERT_EQ(p.Graphics().count(0x4131), 1u);
    p.Feed(erase + print, 100);
    EXPECT_TRUE(p.TakeGraphicsChanged());
    EXPECT_TRUE(p.Graphics().empty());
    p.EndJob();
    auto r = p.TakeReceipts();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].bands.size(), 1u);
    EXPECT_EQ(r[0].bands[0].bits.at(0).w, 16);
    EXPECT_EQ(r[0].notes.at(0).text, "GS ( L function 69: no stored graphics with key A1");

    // A memory of 2 bytes cannot hold them.
    PrintInterpreter small({}, 2);
    small.Feed(define, 0);
    EXPECT_TRUE(small.Graphics().empty());
    EXPECT_FALSE(small.TakeGraphicsChanged());

    // The file form reads back, and a damaged file as far as it is whole.
    PrintInterpreter q;
    q.Feed(define, 0);
    const std::string file = SerializeGraphics(q.Graphics());
    StoredGraphics back = ParseGraphics(file);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(*back.at(0x4131).rows, (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_TRUE(ParseGraphics(file.substr(0, file.size() - 1)).empty());
    EXPECT_TRUE(ParseGraphics("nonsense").empty());
}

TEST(VprinterPrintSetup, ModelFilesAndCustomizeValuesGivePaperDensityAndInk) {
    auto load = [](const std::string& id) -> std::optional<std::string> {
        if (id == "M")
            return R"({"ModelName": {"val": "M", "opt": "BASE"}, "DPI": {"val": "180"},
                       "PaperWidth": {"Default": {"val": "58mm"},
                                      "58mm": {"Standard": {"PrintableArea": {"val": "360"}}}}})";
        if (id == "BASE")
            return R"({"ModelName": {"val": "BASE", "opt": "M"}, "NVSize": {"Graphics": {"val": "64"}},
                       "PaperWidth": {"80mm": {"Standard": {"PrintableArea": {"val": "576"}}}}})";
        return std::nullopt;
    };
    PrintConfig c;
    ApplyModelFile(c, "M", load); // the chain back to M ends
    EXPECT_EQ(c.dpi, 180u);
    EXPECT_EQ(c.paper, "58mm");
    EXPECT_EQ(c.printable.at("58mm"), 360);
    EXPECT_EQ(c.printable.at("80mm"), 576);
    EXPECT_EQ(c.graphicsBytes, 64u * 1024);

    PrinterSettings s;
    EXPECT_EQ(ResolveSetup(c, s).width, 360);
    s.customize = {{3, 6}, {5, 65530}};
    PrintSetup setup = ResolveSetup(c, s);
    EXPECT_EQ(setup.paper, "80mm");
    EXPECT_EQ(setup.width, 576);
    EXPECT_EQ(setup.ink, 144); // six steps lighter
    s.customize = {{3, 99}, {5, 3}};
    setup = ResolveSetup(c, s);
    EXPECT_EQ(setup.paper, "58mm"); // not a paper width code: the configured paper
    EXPECT_EQ(setup.ink, 0);

    // A configured density scales the model's areas; the configuration wins over the model.
    PrintConfig dense;
    picojson::value printer;
    ASSERT_EQ(kq::ParseJson(printer, R"({"print": {"dpi": 360, "paper": "80mm"}})"), "");
    std::string error;
    ASSERT_TRUE(ParsePrintConfig(printer.get<picojson::object>(), dense, error)) << error;
    ApplyModelFile(dense, "M", load);
    EXPECT_EQ(dense.printable.at("80mm"), 1152);
    EXPECT_EQ(dense.paper, "80mm");
    // Without any model file: 80 mm at 203 dpi.
    PrintConfig none;
    ApplyModelFile(none, "X", load);
    EXPECT_EQ(ResolveSetup(none, {}).width, 576);
    EXPECT_EQ(none.dpi, 203u);
}

TEST(VprinterPrintSetup, BadPrintMembersAreRefused) {
    for (const char* member :
         {R"("print": 3)", R"("print": {"dpi": 0})", R"("print": {"code_page": 7})",
          R"("print": {"printable": {"80mm": 3}})", R"("print": {"pause_ms": "soon"})"}) {
        std::string error;
        auto c =
            ParseConfig(std::string(R"({"printers": [{"name": "A", "ports": ["pipe://kq/a"], )") +
                            member + "}]}",
                        error);
        EXPECT_FALSE(c) << member;
        EXPECT_NE(error.find("print"), std::string::npos) << member << ": " << error;
    }
}
