#pragma once
// The command table of the virtual printer's print data: where every command
// begins and ends, and which operation it is. Pure: bytes in, values out.
//
// One table serves two readers: the splitter that sorts a connection's bytes
// into host requests (status, identity, setting mode: see protocol.h) and
// print data, and the interpreter that prints the print data. Both therefore
// agree on every boundary, so the data of a raster image or a barcode is never
// taken for a command. docs/virtual-printer.md lists the table.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "vprinter/protocol.h"

namespace kq::vprinter {

enum class PrintOp : std::uint8_t {
    Text,           // a run of printable bytes (0x20..0xFF)
    LineFeed,       // LF
    Tab,            // HT
    CarriageReturn, // CR: ignored
    HostRequest,    // the session takes it (protocol.h): 10 04, 10 14 07, 1D 49, 1D 28 45/41, 1D 72
    Initialize,     // ESC @
    RightSpacing,   // ESC SP n
    PrintMode,      // ESC ! n
    AbsolutePosition,
    BitImage, // ESC * m nL nH d..
    Underline,
    DefaultLineSpacing,
    LineSpacing,
    TabPositions, // ESC D n1..nk NUL
    Emphasis,     // ESC E n, ESC G n
    FeedDots,     // ESC J n
    Font,         // ESC M n
    CodeTable,    // ESC t n
    International,
    UpsideDown,
    RelativePosition,
    Justify,
    FeedLines, // ESC d n
    Cut,       // GS V m [n], ESC i, ESC m
    DrawerKick,
    CharSize, // GS ! n
    Reverse,  // GS B n
    HriPosition,
    HriFont,
    BarcodeHeight,
    BarcodeWidth,
    Barcode, // GS k
    LeftMargin,
    AreaWidth,
    Raster,      // GS v 0
    Graphics,    // GS ( L, GS 8 L
    Symbol,      // GS ( k
    Accepted,    // understood, no effect on the picture (sensors, speed, kanji fonts, ...)
    Unsupported, // a known command with a known length that this printer does not carry out
    Unknown,     // not in the table: the lead byte and the next are skipped
};

struct CommandMeasure {
    bool complete = false; // false: a prefix of a command; wait for more bytes
    PrintOp op = PrintOp::Unknown;
    std::size_t header = 0; // bytes up to the command's streamed data (at most kMaxCommandHeader)
    std::uint64_t data = 0; // bytes of data that follow the header
};

// The longest header: a whole length-prefixed command (GS ( k store data).
inline constexpr std::size_t kMaxCommandHeader = 5 + 65535;

// Measures the command at the front of `in` (never reads past it). A complete
// measure always has header >= 1.
CommandMeasure MeasureCommand(std::span<const std::uint8_t> in);

// "ESC a", "GS ( k", "1B 99": how a receipt's notes name a command.
std::string CommandName(std::span<const std::uint8_t> header);

// Splits a connection's byte stream into host requests and print data. Keeps
// at most one command header of bytes between calls.
class CommandSplitter {
public:
    struct Item {
        enum class Kind : std::uint8_t { Request, Print } kind = Kind::Print;
        Request request;                     // Kind::Request
        std::span<const std::uint8_t> bytes; // Kind::Print
        std::uint64_t offset = 0;            // of the first byte in the connection's stream
    };
    using Sink = std::function<void(const Item&)>;

    void Feed(std::span<const std::uint8_t> in, const Sink& sink);
    std::uint64_t Offset() const { return offset_; }
    // Initialize commands (ESC @) found so far where a command begins.
    std::uint64_t Initializes() const { return initializes_; }

private:
    Bytes pending_;                 // an incomplete command header
    std::uint64_t passThrough_ = 0; // data bytes of the current command still to come
    std::uint64_t offset_ = 0;      // bytes of the stream consumed so far
    std::uint64_t initializes_ = 0;
};

} // namespace kq::vprinter
