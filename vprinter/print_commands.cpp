/*
 * Measures printer commands (led by ESC, GS, FS or DLE, or plain text) and splits a byte stream
 * into print runs and host requests. MeasureCommand reports either that more bytes are needed, or
 * the command's header length, its PrintOp and a count of trailing data bytes that need no
 * parsing. CommandSplitter::Feed calls it repeatedly, keeps an incomplete header across calls in
 * pending_, and skips streamed data through passThrough_. It hands ordinary bytes to the sink as
 * contiguous runs tagged with stream offsets, and parsed host requests as separate items.
 * CommandName renders a header as text such as "GS ( L".
 */
#include "vprinter/print_commands.h"

#include <algorithm>

namespace kq::vprinter {

namespace {

// Control bytes; any byte at 0x20 or above counts as text.
constexpr std::uint8_t kHT = 0x09, kLF = 0x0A, kCR = 0x0D, kDLE = 0x10, kEOT = 0x04, kENQ = 0x05,
                       kDC4 = 0x14, kESC = 0x1B, kFS = 0x1C, kGS = 0x1D;

using Span = std::span<const std::uint8_t>;

// Incomplete: more bytes must arrive before the command can be measured.
CommandMeasure Need() {
    return {};
}
CommandMeasure Whole(PrintOp op, std::size_t n) {
    return {true, op, n, 0};
}
// The header is buffered and parsed, while the data bytes (a 64-bit count) only pass through.
CommandMeasure Streamed(PrintOp op, std::size_t header, std::uint64_t data) {
    return {true, op, header, data};
}

// A command of fixed length n, known once n bytes are there.
CommandMeasure Fixed(Span in, PrintOp op, std::size_t n) {
    return in.size() < n ? Need() : Whole(op, n);
}

// Little-endian 16-bit value, e.g. bytes 0x40 0x02 give 576; the caller ensures at + 1 is in
// range.
std::uint32_t Le16(Span in, std::size_t at) {
    return in[at] | (std::uint32_t(in[at + 1]) << 8);
}

// Ends at the first NUL after `from`, with at most `max` bytes before it; a
// longer run ends after `max` bytes (the rest is ordinary data).
CommandMeasure NulTerminated(Span in, PrintOp op, std::size_t from, std::size_t max) {
    // i may reach from + max, so a NUL after exactly max bytes still ends the command: for ESC D
    // (from 2, max 32) a NUL at index 34 gives length 35.
    for (std::size_t i = from; i < in.size() && i <= from + max; ++i)
        if (in[i] == 0) return Whole(op, i + 1);
    // With no NUL in range and more than from + max bytes at hand, the command stops after from +
    // max bytes, e.g. 34 for ESC D.
    return in.size() > from + max ? Whole(op, from + max) : Need();
}

// Header bytes of the graphics functions whose image data is streamed.
std::size_t GraphicsHeader(std::uint8_t fn) {
    switch (fn) {
    case 112:
        return 10; // m fn a bx by c xL xH yL yH
    case 67:
        return 11; // m fn a kc1 kc2 b xL xH yL yH c
    default:
        return 0; // the whole command
    }
}

// GS ( L / GS 8 L: `lead` bytes, then `len` bytes starting with m fn.
CommandMeasure Graphics(Span in, std::size_t lead, std::uint64_t len) {
    // A length below 2 cannot hold m fn, so the command is just lead + len bytes.
    if (len < 2) return Whole(PrintOp::Graphics, lead + static_cast<std::size_t>(len));
    if (in.size() < lead + 2) return Need();
    std::uint64_t head = GraphicsHeader(in[lead + 1]);
    // Functions without a fixed header are buffered whole unless that would exceed
    // kMaxCommandHeader; then their bytes stream past as Unsupported.
    if (head == 0) {
        if (len > kMaxCommandHeader - lead) return Streamed(PrintOp::Unsupported, lead, len);
        head = len;
    }
    // A declared length shorter than the function's header wins, e.g. GS ( L with len 4 and fn 112
    // gives header 9 and no data.
    head = std::min(head, len);
    const std::size_t header = lead + static_cast<std::size_t>(head);
    if (in.size() < header) return Need();
    return Streamed(PrintOp::Graphics, header, len - head);
}

// ESC & y c1 c2 [x d1..d(y*x)]...: user-defined characters, walked to their end.
CommandMeasure UserCharacters(Span in) {
    if (in.size() < 5) return Need();
    const std::size_t y = in[2], c1 = in[3], c2 = in[4];
    // Parameters out of range make only the five fixed bytes a command; what follows is read as
    // ordinary data.
    if (y < 1 || y > 3 || c1 < 32 || c2 > 126 || c1 > c2) return Whole(PrintOp::Unsupported, 5);
    std::size_t at = 5;
    for (std::size_t c = c1; c <= c2; ++c) {
        if (in.size() <= at) return Need();
        // Each character is a width byte x followed by y·x bytes, e.g. y 3 and x 12 advance 37.
        at += 1 + y * in[at];
    }
    // The last width byte may point past the bytes at hand, so the end is checked once more.
    return in.size() < at ? Need() : Whole(PrintOp::Unsupported, at);
}

CommandMeasure MeasureDle(Span in) {
    if (in.size() < 2) return Need();
    // Any other byte after DLE leaves DLE a one-byte command and is measured on its own.
    if (in[1] != kEOT && in[1] != kENQ && in[1] != kDC4) return Whole(PrintOp::Unknown, 1);
    if (in.size() < 3) return Need();
    switch (in[1]) {
    case kEOT:
        // Marked as host requests, so Feed hands them to ParseRequest instead of the print run.
        if (in[2] >= 1 && in[2] <= 4) return Whole(PrintOp::HostRequest, 3);
        if (in[2] == 7 || in[2] == 8) return Fixed(in, PrintOp::Unsupported, 4);
        return Whole(PrintOp::Unknown, 3);
    case kENQ:
        return Whole(PrintOp::Accepted, 3); // recover from an error: nothing to do here
    case kDC4:
        switch (in[2]) {
        case 7:
            return Fixed(in, PrintOp::HostRequest, 4);
        case 1:
            return Fixed(in, PrintOp::DrawerKick, 5);
        case 2:
            return Fixed(in, PrintOp::Unsupported, 5);
        case 8:
            return Fixed(in, PrintOp::Unsupported, 10);
        default:
            return Whole(PrintOp::Unknown, 3);
        }
    default:
        return Whole(PrintOp::Unknown, 1);
    }
}

CommandMeasure MeasureEsc(Span in) {
    if (in.size() < 2) return Need();
    switch (in[1]) {
    case ' ':
        return Fixed(in, PrintOp::RightSpacing, 3);
    case '!':
        return Fixed(in, PrintOp::PrintMode, 3);
    case '$':
        return Fixed(in, PrintOp::AbsolutePosition, 4);
    case '%':
        return Fixed(in, PrintOp::Unsupported, 3);
    case '&':
        return UserCharacters(in);
    case '*': {
        if (in.size() < 5) return Need();
        const std::uint64_t columns = Le16(in, 3);
        // Data is nL nH columns, three bytes per column when bit 5 of m is set, e.g. m 33 with 200
        // columns streams 600 bytes.
        return Streamed(PrintOp::BitImage, 5, columns * ((in[2] & 0x20) ? 3 : 1));
    }
    case '-':
        return Fixed(in, PrintOp::Underline, 3);
    case '2':
        return Whole(PrintOp::DefaultLineSpacing, 2);
    case '3':
        return Fixed(in, PrintOp::LineSpacing, 3);
    case '<':
        return Whole(PrintOp::Unsupported, 2);
    case '=':
        if (in.size() < 3) return Need();
        // Only an odd n is accepted; other values are marked unsupported.
        return Whole(in[2] & 1 ? PrintOp::Accepted : PrintOp::Unsupported, 3);
    case '?':
        return Fixed(in, PrintOp::Unsupported, 3);
    case '@':
        return Whole(PrintOp::Initialize, 2);
    case 'D':
        return NulTerminated(in, PrintOp::TabPositions, 2, 32);
    case 'E':
    case 'G':
        return Fixed(in, PrintOp::Emphasis, 3);
    case 'J':
        return Fixed(in, PrintOp::FeedDots, 3);
    case 'K':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'L':
        return Whole(PrintOp::Unsupported, 2);
    case 'M':
        return Fixed(in, PrintOp::Font, 3);
    case 'R':
        return Fixed(in, PrintOp::International, 3);
    case 'S':
        return Whole(PrintOp::Accepted, 2);
    case 'T':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'U':
        return Fixed(in, PrintOp::Accepted, 3);
    case 'V':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'W':
        return Fixed(in, PrintOp::Unsupported, 10);
    case '\\':
        return Fixed(in, PrintOp::RelativePosition, 4);
    case 'a':
        return Fixed(in, PrintOp::Justify, 3);
    case 'c':
        if (in.size() < 4) return Need();
        return Whole(in[2] >= '3' && in[2] <= '5' ? PrintOp::Accepted : PrintOp::Unsupported, 4);
    case 'd':
        return Fixed(in, PrintOp::FeedLines, 3);
    case 'e':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'i':
    case 'm':
        return Whole(PrintOp::Cut, 2);
    case 'p':
        return Fixed(in, PrintOp::DrawerKick, 5);
    case 'r':
        if (in.size() < 3) return Need();
        return Whole(in[2] == 0 || in[2] == '0' ? PrintOp::Accepted : PrintOp::Unsupported, 3);
    case 't':
        return Fixed(in, PrintOp::CodeTable, 3);
    case 'u':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'v':
        return Whole(PrintOp::Unsupported, 2);
    case '{':
        return Fixed(in, PrintOp::UpsideDown, 3);
    default:
        // An unknown ESC sequence consumes ESC and the byte after it.
        return Whole(PrintOp::Unknown, 2);
    }
}

CommandMeasure MeasureGsParen(Span in) {
    // Every GS ( form is GS ( fn pL pH followed by pL + 256·pH bytes.
    if (in.size() < 5) return Need();
    const std::uint8_t fn = in[2];
    const std::size_t n = Le16(in, 3);
    switch (fn) {
    case 'A': // test print: the session prints the test page
        // Only the form with two parameter bytes is a request; any other length streams past.
        if (n == 2) return Fixed(in, PrintOp::HostRequest, 7);
        return Streamed(PrintOp::Unsupported, 5, n);
    case 'E':
        // Settings up to kMaxSettingData bytes are buffered whole so that ParseRequest sees every
        // byte.
        if (n >= 1 && n <= kMaxSettingData) return Fixed(in, PrintOp::HostRequest, 5 + n);
        return Streamed(PrintOp::Unsupported, 5, n);
    case 'k':
        return Fixed(in, PrintOp::Symbol, 5 + n);
    case 'L':
        return Graphics(in, 5, n);
    default:
        return Streamed(PrintOp::Unsupported, 5, n);
    }
}

CommandMeasure MeasureGs(Span in) {
    if (in.size() < 2) return Need();
    switch (in[1]) {
    case '!':
        return Fixed(in, PrintOp::CharSize, 3);
    case '$':
        return Fixed(in, PrintOp::Unsupported, 4);
    case '(':
        return MeasureGsParen(in);
    case '*':
        if (in.size() < 4) return Need();
        // GS * x y carries x·y·8 data bytes, e.g. 4 and 2 give 64.
        return Streamed(PrintOp::Unsupported, 4, std::uint64_t(in[2]) * in[3] * 8);
    case '/':
        return Fixed(in, PrintOp::Unsupported, 3);
    case '8':
        if (in.size() < 3) return Need();
        if (in[2] != 'L') return Whole(PrintOp::Unknown, 3);
        if (in.size() < 7) return Need();
        // GS 8 L has seven lead bytes, with a 32-bit length built from p1 to p4.
        return Graphics(in, 7, Le16(in, 3) | (std::uint64_t(Le16(in, 5)) << 16));
    case ':':
        return Whole(PrintOp::Unsupported, 2);
    case 'B':
        return Fixed(in, PrintOp::Reverse, 3);
    case 'H':
        return Fixed(in, PrintOp::HriPosition, 3);
    case 'I':
        return Fixed(in, PrintOp::HostRequest, 3);
    case 'L':
        return Fixed(in, PrintOp::LeftMargin, 4);
    case 'P':
        return Fixed(in, PrintOp::Unsupported, 4);
    case 'T':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'V':
        if (in.size() < 3) return Need();
        // Modes 0, 1, '0' and '1' take no parameter; 65 and 66 take one more byte, as do other
        // modes from 97 up.
        if (in[2] <= 1 || in[2] == '0' || in[2] == '1') return Whole(PrintOp::Cut, 3);
        if (in[2] == 65 || in[2] == 66) return Fixed(in, PrintOp::Cut, 4);
        return Fixed(in, PrintOp::Unsupported, in[2] >= 97 ? 4 : 3);
    case 'W':
        return Fixed(in, PrintOp::AreaWidth, 4);
    case '\\':
        return Fixed(in, PrintOp::Unsupported, 4);
    case '^':
        return Fixed(in, PrintOp::Unsupported, 5);
    case 'a':
        if (in.size() < 3) return Need();
        return Whole(in[2] == 0 ? PrintOp::Accepted : PrintOp::Unsupported, 3);
    case 'b':
        return Fixed(in, PrintOp::Accepted, 3);
    case 'f':
        return Fixed(in, PrintOp::HriFont, 3);
    case 'g':
        return Fixed(in, PrintOp::Unsupported, 5);
    case 'h':
        return Fixed(in, PrintOp::BarcodeHeight, 3);
    case 'j':
        return Fixed(in, PrintOp::Unsupported, 3);
    case 'k':
        if (in.size() < 3) return Need();
        // Forms 0–6 end at a NUL after GS k m; forms 65–79 carry a length byte n and n data bytes.
        if (in[2] <= 6) return NulTerminated(in, PrintOp::Barcode, 3, 255);
        if (in[2] >= 65 && in[2] <= 79) {
            if (in.size() < 4) return Need();
            return Fixed(in, PrintOp::Barcode, 4 + std::size_t(in[3]));
        }
        return Whole(PrintOp::Unknown, 3);
    case 'r':
        return Fixed(in, PrintOp::HostRequest, 3);
    case 'v':
        if (in.size() < 3) return Need();
        if (in[2] != '0') return Whole(PrintOp::Unknown, 3);
        if (in.size() < 8) return Need();
        // GS v 0 m xL xH yL yH streams width bytes times height dots, e.g. 72 × 100 = 7,200 bytes.
        return Streamed(PrintOp::Raster, 8, std::uint64_t(Le16(in, 4)) * Le16(in, 6));
    case 'w':
        return Fixed(in, PrintOp::BarcodeWidth, 3);
    case 'z':
        return Fixed(in, PrintOp::Unsupported, 3);
    default:
        return Whole(PrintOp::Unknown, 2);
    }
}

CommandMeasure MeasureFs(Span in) {
    if (in.size() < 2) return Need();
    switch (in[1]) {
    case '!':
    case '-':
    case 'C':
    case 'W':
        return Fixed(in, PrintOp::Accepted, 3); // two-byte character modes
    case '.':
        return Whole(PrintOp::Accepted, 2);
    case 'S':
        return Fixed(in, PrintOp::Accepted, 4);
    case '&':
        return Whole(PrintOp::Unsupported, 2); // two-byte characters: no such font here
    case '(':
        if (in.size() < 5) return Need();
        // FS ( streams its pL pH bytes; only function A is accepted.
        return Streamed(in[2] == 'A' ? PrintOp::Accepted : PrintOp::Unsupported, 5, Le16(in, 3));
    case '2':
        // FS 2 c1 c2 with 72 data bytes, 76 in all.
        return Fixed(in, PrintOp::Unsupported, 4 + 72);
    case 'p':
        return Fixed(in, PrintOp::Unsupported, 4);
    default:
        return Whole(PrintOp::Unknown, 2);
    }
}

std::string Hex2(std::uint8_t b) {
    static const char* d = "0123456789ABCDEF";
    return std::string{d[b >> 4], d[b & 15]};
}

// Bytes 0x21–0x7E appear as themselves, others as hex with an h, e.g. space gives "20h".
std::string Part(std::uint8_t b) {
    return b > 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : Hex2(b) + "h";
}

} // namespace

CommandMeasure MeasureCommand(Span in) {
    if (in.empty()) return Need();
    const std::uint8_t b = in[0];
    // Text runs up to the next control byte, so a whole stretch of text is one command.
    if (b >= 0x20) {
        std::size_t n = 1;
        while (n < in.size() && in[n] >= 0x20)
            ++n;
        return Whole(PrintOp::Text, n);
    }
    switch (b) {
    case kLF:
        return Whole(PrintOp::LineFeed, 1);
    case kHT:
        return Whole(PrintOp::Tab, 1);
    case kCR:
        return Whole(PrintOp::CarriageReturn, 1);
    case kDLE:
        return MeasureDle(in);
    case kESC:
        return MeasureEsc(in);
    case kGS:
        return MeasureGs(in);
    case kFS:
        return MeasureFs(in);
    default:
        return Whole(PrintOp::Unknown, 1);
    }
}

// Names a header by its prefix and one or two following bytes, e.g. 1D 28 4C gives "GS ( L"; a
// byte that is no prefix gives its hex.
std::string CommandName(Span h) {
    if (h.empty()) return {};
    std::string lead;
    switch (h[0]) {
    case kESC:
        lead = "ESC";
        break;
    case kGS:
        lead = "GS";
        break;
    case kFS:
        lead = "FS";
        break;
    case kDLE:
        lead = "DLE";
        break;
    default:
        return Hex2(h[0]) + "h";
    }
    if (h.size() < 2) return lead;
    std::string name = lead + " " + Part(h[1]);
    // Commands named by a third byte as well.
    const bool third =
        (h[0] == kGS && (h[1] == '(' || h[1] == '8' || h[1] == 'v' || h[1] == 'k')) ||
        (h[0] == kFS && h[1] == '(') || h[0] == kDLE;
    if (third && h.size() >= 3) name += " " + Part(h[2]);
    return name;
}

// Consecutive ordinary commands and their streamed data form one Print item. A run is cut at a
// request, at a header completed from pending_, at an incomplete tail and at the end of in.
// offset_ counts every byte ever fed. Print bytes may point into pending_, which is cleared right
// after the sink returns, so a sink must copy what it keeps.
void CommandSplitter::Feed(Span in, const Sink& sink) {
    std::size_t i = 0;
    // Print bytes of `in` not yet handed out, from runStart to i.
    std::size_t runStart = 0;
    std::uint64_t runOffset = offset_;
    auto flushRun = [&](std::size_t end) {
        if (end > runStart) {
            Item item;
            item.kind = Item::Kind::Print;
            item.bytes = in.subspan(runStart, end - runStart);
            item.offset = runOffset;
            sink(item);
        }
    };
    while (i < in.size()) {
        // Streamed data is skipped unmeasured and stays in the current run, since runStart does
        // not move.
        if (passThrough_ > 0) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(passThrough_, in.size() - i));
            i += n;
            offset_ += n;
            passThrough_ -= n;
            continue;
        }
        const std::size_t fromPending = pending_.size();
        Span view;
        if (fromPending > 0) {
            // Only enough bytes to fill pending_ up to kMaxCommandHeader are appended; once the
            // header length is known, i advances only by the part taken from in.
            const std::size_t take = std::min(in.size() - i, kMaxCommandHeader - fromPending);
            pending_.insert(pending_.end(), in.begin() + i, in.begin() + i + take);
            view = pending_;
        } else {
            view = in.subspan(i);
        }
        CommandMeasure m = MeasureCommand(view);
        // A header still unmeasurable at kMaxCommandHeader bytes is abandoned: its first byte
        // becomes an Unknown command, so the splitter cannot stall.
        if (!m.complete && view.size() >= kMaxCommandHeader) m = {true, PrintOp::Unknown, 1, 0};
        if (!m.complete) {
            // The run so far is handed out first; a tail from in is copied into pending_, while an
            // existing pending_ already holds its new bytes.
            flushRun(i);
            if (fromPending == 0) pending_.assign(view.begin(), view.end());
            i = in.size();
            runStart = i;
            break;
        }
        const Span header = view.first(m.header);
        const bool request = m.op == PrintOp::HostRequest;
        if (m.op == PrintOp::Initialize) ++initializes_;
        // A request, or a header partly from an earlier call, is not contiguous with the run in
        // in, so the run ends before it.
        if (request || fromPending > 0) flushRun(i);
        if (request) {
            // A request ParseRequest cannot complete is dropped without an item; its bytes still
            // count in offset_.
            RequestParse p = ParseRequest(header);
            if (p.state == ParseState::Complete) {
                Item item;
                item.kind = Item::Kind::Request;
                item.request = std::move(p.request);
                item.offset = offset_;
                sink(item);
            }
        } else if (fromPending > 0) {
            Item item;
            item.kind = Item::Kind::Print;
            item.bytes = header;
            item.offset = offset_;
            sink(item);
        }
        // offset_ takes the whole header, including the pending_ bytes, which were not counted
        // when they arrived.
        offset_ += m.header;
        passThrough_ = m.data;
        // E.g. pending_ held 2 bytes of a 3-byte ESC a n and this call brought 1: header 3 minus 2
        // moves i by 1.
        i += m.header - fromPending;
        pending_.clear();
        if (request || fromPending > 0) {
            runStart = i;
            runOffset = offset_;
        }
    }
    // Streamed data that passed through belongs to the current run.
    flushRun(i);
}

} // namespace kq::vprinter
