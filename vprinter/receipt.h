#pragma once
// A printed receipt as the interpreter lays it out: what the renderer draws
// into its picture. Pure values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kq::vprinter {

// How the printer is set up for one receipt.
struct PrintSetup {
    std::string paper = "80mm"; // paper width name (as the model files name them)
    std::int32_t width = 576;   // printable width in dots
    std::uint32_t dpi = 203;    // dot density
    std::uint8_t codeTable = 0; // character code table at power-on (ESC t n)
    std::uint8_t ink = 0;       // grey level of a printed dot: 0 black; lighter with less density
    bool operator==(const PrintSetup&) const = default;
};

// Character cells of the two printer fonts, in dots.
inline constexpr std::int32_t kFontCellWidth[2] = {12, 9};
inline constexpr std::int32_t kFontCellHeight[2] = {24, 17};

// One character in its cell. The glyph is drawn centred in the cell and
// standing on the cell's bottom.
struct ReceiptGlyph {
    std::int32_t x = 0, y = 0; // top left of the cell within the band
    std::int32_t w = 0, h = 0; // the cell (font cell times the size multipliers)
    char32_t cp = 0;
    std::uint8_t font = 0; // 0 font A, 1 font B
    std::uint8_t sx = 1, sy = 1;
    bool bold = false;
    bool white = false; // reverse printing: a white glyph on a black fill
};

// A filled rectangle: underline, the black ground of reverse printing.
struct ReceiptFill {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// A 1-bit picture (raster image, bit image, barcode, two-dimensional code,
// stored graphics), each source dot drawn as sx by sy dots.
struct ReceiptBits {
    std::int32_t x = 0, y = 0;
    std::int32_t w = 0, h = 0; // source dots
    std::int32_t sx = 1, sy = 1;
    // Rows of (w + 7) / 8 bytes, most significant bit first; 1 = printed.
    std::shared_ptr<const std::vector<std::uint8_t>> rows;
};

// One printed line or picture: a strip across the paper.
struct ReceiptBand {
    std::int32_t y = 0; // from the top of the receipt
    std::int32_t h = 0;
    bool flipped = false; // upside-down printing: the strip is turned by 180 degrees
    std::vector<ReceiptFill> fills;
    std::vector<ReceiptBits> bits;
    std::vector<ReceiptGlyph> glyphs;
};

// Something the printer did not carry out as asked, or did that paper does not show.
struct ReceiptNote {
    std::uint64_t offset = 0; // of the command in its connection's byte stream
    std::string text;         // "ESC L (1B 4C): not supported"
};

enum class ReceiptEnd : std::uint8_t {
    Cut,        // full cut
    PartialCut, // partial cut
    JobEnd,     // the host closed the connection or paused
    Stopped,    // a printer error stopped printing (cover open, paper end, ...)
    Restart,    // the printer restarted
    TooLong,    // the receipt reached the longest picture the printer makes
};
const char* ReceiptEndName(ReceiptEnd e);

struct Receipt {
    PrintSetup setup;
    std::int32_t height = 0; // dots of paper fed
    std::vector<ReceiptBand> bands;
    std::vector<ReceiptNote> notes;
    ReceiptEnd end = ReceiptEnd::JobEnd;
    std::string endDetail; // for Stopped: "cover open", ...
};

} // namespace kq::vprinter
