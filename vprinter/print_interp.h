#pragma once
// The printer's interpreter of print data: bytes in, receipts out. Pure and
// deterministic; not thread-safe (its printer guards it).
//
// Print data arrives in pieces of any size; a command may span pieces. A
// receipt runs from one cut to the next, or ends when the job ends, printing
// stops, the printer restarts or the receipt reaches the longest picture.
// Whatever the interpreter does not carry out is noted in the receipt with
// the command's offset in its connection's stream.
//
// Memory stays bounded for any input: a receipt holds at most kMaxHeight dots
// of paper and kMaxItems drawn items; images and symbols larger than the
// print area or kMaxImageHeight are refused (their data is skipped), and so
// are barcodes wider than the print area.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vprinter/print_commands.h"
#include "vprinter/receipt.h"

namespace kq::vprinter {

// A picture stored in the printer (GS ( L function 67), printed by its key.
struct StoredGraphic {
    std::int32_t w = 0, h = 0;                             // dots
    std::shared_ptr<const std::vector<std::uint8_t>> rows; // (w + 7) / 8 bytes per row
};
using StoredGraphics = std::map<std::uint16_t, StoredGraphic>; // key: kc1 * 256 + kc2

// The stored graphics as a file's bytes and back; a damaged file reads as
// far as it is whole.
std::string SerializeGraphics(const StoredGraphics& g);
StoredGraphics ParseGraphics(std::string_view bytes);

namespace detail {
// The command whose data is still arriving.
struct PrintStream {
    enum class Kind : std::uint8_t { Skip, Raster, BitImage, StoreGraphic, DefineGraphic };
    Kind kind = Kind::Skip;
    std::uint64_t remaining = 0;
    std::uint64_t keep = 0; // bytes of data kept in `data`; the rest is skipped
    std::vector<std::uint8_t> data;
    std::int32_t w = 0, h = 0, sx = 1, sy = 1; // picture in dots, scale
    std::uint16_t key = 0;
    std::uint64_t offset = 0;
};
} // namespace detail

class PrintInterpreter {
public:
    static constexpr std::int32_t kMaxHeight = 32000;     // dots of paper per receipt
    static constexpr std::int32_t kMaxImageHeight = 8192; // dots of one image
    static constexpr std::int32_t kMaxWidth = 4096;       // widest printable area
    static constexpr std::size_t kMaxItems = 200000;      // drawn items per receipt
    static constexpr std::size_t kMaxNotes = 200;         // notes per receipt

    explicit PrintInterpreter(PrintSetup setup = {}, std::size_t graphicsCapacity = 384 * 1024);

    // Prints `in`; `offset` is where in[0] lies in its connection's stream.
    void Feed(std::span<const std::uint8_t> in, std::uint64_t offset);
    // Ends the receipt in progress; a receipt without paper and notes is dropped.
    void EndReceipt(ReceiptEnd why, std::string detail = {});
    // The connection ended: a command cut short is dropped, the receipt ends.
    void EndJob();
    // A restart: the receipt ends, modes and buffers return to their power-on state.
    void PowerOn();
    // Paper, dot density, code table and ink from the next receipt on.
    void SetSetup(const PrintSetup& setup);
    const PrintSetup& Setup() const { return setup_; }
    PrintSetup NextSetup() const { return pendingSetup_ ? *pendingSetup_ : setup_; }
    // A note in the receipt in progress (one is started when there is none).
    void AddNote(std::uint64_t at, std::string text) { Note(at, std::move(text)); }

    bool ReceiptInProgress() const { return started_; }
    std::vector<Receipt> TakeReceipts();

    // Cuts (full and partial) and drawer kicks carried out since the last call.
    struct Counts {
        std::uint32_t cuts = 0;
        std::uint32_t drawerKicks = 0;
    };
    Counts TakeCounts() { return std::exchange(counts_, Counts{}); }

    const StoredGraphics& Graphics() const { return graphics_; }
    void SetGraphics(StoredGraphics g);
    // True once after the stored graphics changed (to be persisted).
    bool TakeGraphicsChanged();

private:
    struct Modes {
        std::uint8_t font = 0;
        bool bold = false;
        std::uint8_t underline = 0;
        std::uint8_t sx = 1, sy = 1;
        bool reverse = false;
        bool upsideDown = false;
        std::uint8_t justify = 0;
        std::int32_t rightSpacing = 0;
        std::int32_t lineSpacing = 30;
        std::uint8_t codeTable = 0;
        std::int32_t leftMargin = 0;
        std::optional<std::int32_t> areaWidth; // none: the rest of the paper
        std::vector<std::int32_t> tabs;        // dots from the area's start
        std::uint8_t hriPosition = 0, hriFont = 0;
        std::int32_t barHeight = 162, barModule = 3;
        std::int32_t qrModule = 3, qrLevel = 0;
        std::uint8_t qrModel = 50;
        std::vector<std::uint8_t> qrData;
        StoredGraphic buffered; // graphics in the print buffer (GS ( L function 112)
        std::int32_t bufferedSx = 1, bufferedSy = 1;
    };

    void Command(const CommandMeasure& m, std::span<const std::uint8_t> h, std::uint64_t at);
    void Text(std::span<const std::uint8_t> bytes, std::uint64_t at);
    void Glyph(char32_t cp, std::uint64_t at);
    void Tab();
    void StreamData(std::span<const std::uint8_t> data);
    void FinishStream();

    // Lines and paper.
    bool LineEmpty() const;
    std::int32_t AreaWidth() const;
    std::int32_t CharHeight() const;
    void PrintLine(std::int32_t minFeed, bool lineFeed);
    void Advance(std::int32_t dots);
    void AddBand(ReceiptBand band);
    void Start();
    void Note(std::uint64_t at, std::string text);
    void ResetModes();
    std::int32_t Justified(std::int32_t width) const;

    // Pictures and symbols (print_images.cpp).
    void BeginRaster(std::span<const std::uint8_t> h, std::uint64_t data, std::uint64_t at);
    void BeginBitImage(std::span<const std::uint8_t> h, std::uint64_t data, std::uint64_t at);
    void GraphicsCommand(std::span<const std::uint8_t> h, std::uint64_t data, std::uint64_t at);
    void SymbolCommand(std::span<const std::uint8_t> h, std::uint64_t at);
    void BarcodeCommand(std::span<const std::uint8_t> h, std::uint64_t at);
    void PrintPicture(const StoredGraphic& g, std::int32_t sx, std::int32_t sy, std::uint64_t at);
    bool Refuse(std::int64_t w, std::int64_t h, const char* what, std::uint64_t at);

    void ApplyPendingSetup();

    PrintSetup setup_;
    std::optional<PrintSetup> pendingSetup_;
    Modes modes_;
    std::size_t graphicsCapacity_;
    StoredGraphics graphics_;
    bool graphicsChanged_ = false;
    Counts counts_;

    // Parsing.
    Bytes pending_;
    std::uint64_t pendingOffset_ = 0;
    using Stream = detail::PrintStream;
    std::optional<Stream> stream_;

    // The line being collected, positions relative to the print area's start;
    // y of items relative to the line's bottom (negative upwards).
    std::vector<ReceiptGlyph> lineGlyphs_;
    std::vector<ReceiptFill> lineFills_;
    std::vector<ReceiptBits> lineBits_;
    std::int32_t x_ = 0, right_ = 0, lineHeight_ = 0;

    // The receipt being printed.
    Receipt receipt_;
    bool started_ = false;
    std::size_t items_ = 0;
    std::size_t droppedNotes_ = 0;
    std::vector<Receipt> done_;
};

} // namespace kq::vprinter
