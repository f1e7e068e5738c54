/*
 * Builds the test page as ESC/POS print data. Page collects raw command bytes and text lines
 * clipped to its column count, with helpers for centred lines, bold headings, label/value fields
 * and grids of cells. TestPageBytes lays out the identity, the paper, the switches, the customize
 * values, the counters, the character set and the optional rolling pattern. It then ends with a
 * feed and a cut.
 */
#include "vprinter/test_page.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kq::vprinter {

namespace {

constexpr std::uint8_t kEsc = 0x1B, kGs = 0x1D;
constexpr std::int32_t kMinColumns = 16;
constexpr std::uint8_t kCutFeedDots = 90; // three lines before the cut
constexpr int kPatternLines = 8;

class Page {
public:
    explicit Page(std::int32_t columns) : columns_(columns) {}

    void Raw(std::initializer_list<std::uint8_t> bytes) { out_.insert(out_.end(), bytes); }
    void Line(std::string text) {
        // Longer text is cut at the column count, not wrapped.
        if (static_cast<std::int32_t>(text.size()) > columns_) text.resize(columns_);
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back('\n');
    }
    void Centered(const std::string& text) {
        // ESC a 1 centres and ESC a 0 goes back to left alignment, so only this one line is
        // centred.
        Raw({kEsc, 'a', 1});
        Line(text);
        Raw({kEsc, 'a', 0});
    }
    void Heading(const std::string& text) {
        // ESC E 1 turns bold on and ESC E 0 turns it off again after the line.
        Raw({kEsc, 'E', 1});
        Line(text);
        Raw({kEsc, 'E', 0});
    }
    // "Label         value": labels padded when the paper is wide enough.
    void Field(const std::string& label, const std::string& value) {
        // On paper of 32 or more columns, labels are padded to 14: "Serial no." (10 characters)
        // gets 4 spaces before its value. Narrower paper, or a label of 14 or more characters,
        // gets a single space.
        const std::size_t pad = columns_ >= 32 ? 14 : label.size() + 1;
        std::string text = label;
        text.resize(std::max(pad, label.size() + 1), ' ');
        Line(text + value);
    }
    // Cells of equal width, as many per line as fit.
    void Cells(const std::vector<std::string>& cells) {
        // Every cell is as wide as the longest plus two spaces. With 48 columns and cells such as
        // "Msw1 00000000" (13 characters), the width is 15, giving 3 cells per line.
        std::size_t width = 0;
        for (const auto& c : cells)
            width = std::max(width, c.size() + 2);
        const std::size_t perLine = std::max<std::size_t>(1, static_cast<std::size_t>(columns_) /
                                                                 std::max<std::size_t>(1, width));
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            // The last cell on each line and the final cell are left unpadded, so no line ends in
            // spaces.
            if ((i + 1) % perLine != 0 && i + 1 != cells.size()) cell.resize(width, ' ');
            line += cell;
            if ((i + 1) % perLine == 0) {
                Line(line);
                line.clear();
            }
        }
        if (!line.empty()) Line(line);
    }
    std::int32_t Columns() const { return columns_; }
    // Moves the bytes out, so it is meant to be called once, at the end.
    Bytes Take() { return std::move(out_); }

private:
    std::int32_t columns_;
    Bytes out_;
};

// 0x05 gives "10100000": bit 1 comes first, on the left.
std::string Bits(std::uint8_t v) {
    std::string s;
    for (int bit = 0; bit < 8; ++bit) // bit 1 (the lowest) first, as the switches are numbered
        s += (v >> bit) & 1 ? '1' : '0';
    return s;
}

} // namespace

TestPrintKind TestPrintOf(std::uint8_t test) {
    // Both the binary test number and its ASCII digit are accepted; any other value, 1 included,
    // gives None.
    if (test == 2 || test == '2') return TestPrintKind::Settings;
    if (test == 3 || test == '3') return TestPrintKind::SettingsAndPattern;
    return TestPrintKind::None;
}

Bytes TestPageBytes(const PrinterConfig& config, const PrinterSettings& settings,
                    const PrintSetup& setup, TestPrintKind kind) {
    // Paper narrower than 16 font A cells still gets 16 columns.
    Page page(std::max(kMinColumns, setup.width / kFontCellWidth[0]));
    // ESC @ resets the printer's modes before the page starts.
    page.Raw({kEsc, '@'});
    // GS ! 0x11 prints the name at double width and height; GS ! 0x00 returns to normal size.
    page.Raw({kGs, '!', 0x11});
    // The model stands in for the heading when there is no product name.
    page.Centered(config.productName.empty() ? config.model : config.productName);
    page.Raw({kGs, '!', 0x00});
    page.Centered("*** TEST PRINT ***");
    page.Line("");
    page.Field("Model", config.model);
    page.Field("Firmware", config.firmware);
    page.Field("Serial no.", config.serial);
    if (!config.interfaceUnit.empty()) page.Field("Interface", config.interfaceUnit);
    page.Field("Paper", setup.paper + ", " + std::to_string(setup.width) + " dots");
    page.Field("Resolution", std::to_string(setup.dpi) + " dpi");
    page.Line("");
    if (!settings.memorySwitches.empty()) {
        page.Heading("Memory switches (bit 1..8)");
        std::vector<std::string> cells;
        for (auto [n, v] : settings.memorySwitches)
            cells.push_back("Msw" + std::to_string(n) + " " + Bits(v));
        page.Cells(cells);
        page.Line("");
    }
    if (!settings.customize.empty()) {
        page.Heading("Customize values (id=value)");
        std::vector<std::string> cells;
        for (auto [id, v] : settings.customize)
            cells.push_back(std::to_string(id) + "=" + std::to_string(v));
        page.Cells(cells);
        page.Line("");
    }
    page.Heading("Counters");
    page.Field("Test prints", std::to_string(settings.counters.testPrints));
    page.Field("Cuts", std::to_string(settings.counters.cuts));
    page.Field("Drawer kicks", std::to_string(settings.counters.drawerKicks));
    page.Line("");
    page.Heading("Characters");
    std::string chars;
    // The 95 printable ASCII characters from space to '~' are printed in lines of the column
    // count.
    for (char c = 0x20; c < 0x7F; ++c)
        chars += c;
    for (std::size_t at = 0; at < chars.size(); at += static_cast<std::size_t>(page.Columns()))
        page.Line(chars.substr(at, static_cast<std::size_t>(page.Columns())));
    if (kind == TestPrintKind::SettingsAndPattern) {
        page.Line("");
        page.Heading("Rolling pattern");
        // Without the space, 94 characters remain. Row r, column c shows visible[(r + c) % 94], so
        // each row starts one character later: row 0 with '!', row 1 with '"'.
        const std::string visible = chars.substr(1); // without the space
        for (int row = 0; row < kPatternLines; ++row) {
            std::string line;
            for (std::int32_t col = 0; col < page.Columns(); ++col)
                line += visible[(static_cast<std::size_t>(row) + col) % visible.size()];
            page.Line(line);
        }
    }
    page.Line("");
    page.Centered("--- End of test print ---");
    // GS V 66 n feeds n dots and then makes the partial cut.
    page.Raw({kGs, 'V', 66, kCutFeedDots});
    return page.Take();
}

} // namespace kq::vprinter
