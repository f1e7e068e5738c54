/*
 * Turns print data into receipts. Feed measures each command with MeasureCommand, holds a header
 * split across calls in pending_, dispatches it in Command, and passes any streamed data through
 * StreamData until FinishStream builds the picture. Text and in-line images collect in a line
 * buffer (lineGlyphs_, lineFills_, lineBits_, with x_, right_ and lineHeight_) that PrintLine
 * turns into a justified band. AddBand and Advance put bands and paper height on the current
 * receipt, which Start opens on demand and EndReceipt closes with a reason into done_, for
 * TakeReceipts. A new setup waits in pendingSetup_ until no receipt is open and the line is empty.
 */
#include "vprinter/print_interp.h"

#include <algorithm>
#include <utility>

#include "vprinter/code_pages.h"

namespace kq::vprinter {

namespace {

std::int32_t Le16(std::span<const std::uint8_t> h, std::size_t at) {
    return h[at] | (h[at + 1] << 8);
}

// "ESC L (1B 4C)": the command's name and its first bytes.
std::string Named(std::span<const std::uint8_t> h) {
    // Builds the command's name followed by at most its first three bytes in hex.
    return CommandName(h) + " (" + HexBytes(h.first(std::min<std::size_t>(h.size(), 3))) + ")";
}

} // namespace

const char* ReceiptEndName(ReceiptEnd e) {
    switch (e) {
    case ReceiptEnd::Cut:
        return "cut";
    case ReceiptEnd::PartialCut:
        return "partial-cut";
    case ReceiptEnd::JobEnd:
        return "job-end";
    case ReceiptEnd::Stopped:
        return "stopped";
    case ReceiptEnd::Restart:
        return "restart";
    case ReceiptEnd::TooLong:
        return "too-long";
    }
    // Any value outside the listed reasons gets "?".
    return "?";
}

PrintInterpreter::PrintInterpreter(PrintSetup setup, std::size_t graphicsCapacity)
    : setup_(std::move(setup)), graphicsCapacity_(graphicsCapacity) {
    // The paper width is clamped to 8..kMaxWidth before ResetModes, which takes the code table
    // from the setup.
    setup_.width = std::clamp(setup_.width, 8, kMaxWidth);
    ResetModes();
}

void PrintInterpreter::SetSetup(const PrintSetup& setup) {
    // A new setup waits and is applied at once only when no receipt is open and the line is empty.
    // Otherwise EndReceipt or the next Feed applies it, so a receipt keeps one setup from start to
    // end.
    pendingSetup_ = setup;
    pendingSetup_->width = std::clamp(pendingSetup_->width, 8, kMaxWidth);
    if (!started_ && LineEmpty()) ApplyPendingSetup();
}

// A new setup never changes a receipt or a line half printed.
void PrintInterpreter::ApplyPendingSetup() {
    if (!pendingSetup_) return;
    // modes_.codeTable is overwritten only when the setup's table changes, so a table chosen with
    // ESC t survives a setup change that keeps the table.
    const bool newTable = pendingSetup_->codeTable != setup_.codeTable;
    setup_ = std::move(*pendingSetup_);
    pendingSetup_.reset();
    if (newTable) modes_.codeTable = setup_.codeTable;
}

void PrintInterpreter::ResetModes() {
    modes_ = Modes{};
    modes_.codeTable = setup_.codeTable;
    for (std::int32_t x = 96; x < kMaxWidth; x += 96) // every 8 characters of font A
        modes_.tabs.push_back(x);
}

void PrintInterpreter::SetGraphics(StoredGraphics g) {
    graphics_ = std::move(g);
}

bool PrintInterpreter::TakeGraphicsChanged() {
    // Returns the flag and clears it, so each change is reported once.
    return std::exchange(graphicsChanged_, false);
}

std::vector<Receipt> PrintInterpreter::TakeReceipts() {
    // Hands over the finished receipts and leaves done_ empty.
    return std::exchange(done_, {});
}

// ---- parsing ------------------------------------------------------------------

void PrintInterpreter::Feed(std::span<const std::uint8_t> in, std::uint64_t offset) {
    // Each pass of the loop either feeds bytes to an open stream or measures and handles one
    // command.
    if (!started_ && LineEmpty()) ApplyPendingSetup();
    std::size_t i = 0;
    while (i < in.size()) {
        if (stream_) {
            // A stream takes at most its remaining count, so its data may span several Feed calls.
            // It finishes as soon as remaining reaches 0.
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(stream_->remaining, in.size() - i));
            StreamData(in.subspan(i, n));
            i += n;
            if (stream_->remaining == 0) FinishStream();
            continue;
        }
        const std::size_t fromPending = pending_.size();
        std::span<const std::uint8_t> view;
        std::uint64_t at = offset + i;
        // When a header prefix waits in pending_, bytes are appended up to kMaxCommandHeader in
        // total. The command is measured on the joined bytes and reported at the offset where it
        // began.
        if (fromPending > 0) {
            const std::size_t take = std::min(in.size() - i, kMaxCommandHeader - fromPending);
            pending_.insert(pending_.end(), in.begin() + i, in.begin() + i + take);
            view = pending_;
            at = pendingOffset_;
        } else {
            view = in.subspan(i);
        }
        CommandMeasure m = MeasureCommand(view);
        // A prefix that fills kMaxCommandHeader without completing becomes an unknown one-byte
        // command, so Feed never waits for a header that cannot fit.
        if (!m.complete && view.size() >= kMaxCommandHeader) m = {true, PrintOp::Unknown, 1, 0};
        if (!m.complete) {
            // On a first incomplete measure the rest of the input is kept. When bytes were already
            // pending they have been appended above, so the rest is already in pending_.
            if (fromPending == 0) {
                pending_.assign(view.begin(), view.end());
                pendingOffset_ = at;
            }
            return;
        }
        // The header already counts the pending bytes. Taking the maximum keeps i from going
        // backwards when a forced one-byte command is shorter than the pending bytes. Example: 2
        // bytes pending and a 4-byte header advance i by 2.
        const std::size_t header = std::max(m.header, fromPending);
        // The header is copied: handling it may not keep a view into pending_.
        const Bytes h(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(header));
        i += header - fromPending;
        pending_.clear();
        Command(m, h, at);
        // Data the command's handler does not take is skipped.
        if (m.data > 0 && !stream_) {
            // With no kind set, this stream only consumes and drops the declared data bytes.
            stream_.emplace();
            stream_->remaining = m.data;
            stream_->offset = at;
        }
        // A command that declares zero data bytes finishes its stream at once.
        if (stream_ && stream_->remaining == 0) FinishStream();
    }
}

void PrintInterpreter::StreamData(std::span<const std::uint8_t> data) {
    Stream& s = *stream_;
    // Only the first keep bytes are stored, but every byte counts against remaining. Feed never
    // passes more than remaining, so the count does not wrap.
    if (s.data.size() < s.keep) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(s.keep - s.data.size(), data.size()));
        s.data.insert(s.data.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    }
    s.remaining -= data.size();
}

void PrintInterpreter::EndJob() {
    // An unfinished command is noted at the offset where it began, then dropped.
    if (stream_ || !pending_.empty())
        Note(stream_ ? stream_->offset : pendingOffset_, "command cut short by the end of the job");
    stream_.reset();
    pending_.clear();
    if (!LineEmpty())
        Note(0, std::to_string(lineGlyphs_.size()) +
                    " characters wait in the line buffer for a line feed");
    EndReceipt(ReceiptEnd::JobEnd);
}

void PrintInterpreter::PowerOn() {
    // The receipt ends as Restart before the pending setup is applied, so the new setup reaches
    // only the next receipt. Stored graphics are not touched.
    EndReceipt(ReceiptEnd::Restart);
    ApplyPendingSetup();
    stream_.reset();
    pending_.clear();
    lineGlyphs_.clear();
    lineFills_.clear();
    lineBits_.clear();
    x_ = right_ = lineHeight_ = 0;
    ResetModes();
}

void PrintInterpreter::Command(const CommandMeasure& m, std::span<const std::uint8_t> h,
                               std::uint64_t at) {
    // arg reads argument bytes as 0 when the header is shorter, and flag tests bit 0 of one.
    auto arg = [&](std::size_t k) -> std::uint8_t { return h.size() > k ? h[k] : 0; };
    auto flag = [&](std::size_t k) { return (arg(k) & 1) != 0; };
    switch (m.op) {
    case PrintOp::Text:
        Text(h, at);
        break;
    case PrintOp::LineFeed:
        PrintLine(modes_.lineSpacing, true);
        break;
    case PrintOp::Tab:
        Tab();
        break;
    case PrintOp::CarriageReturn:
    case PrintOp::Accepted:
    case PrintOp::HostRequest:
        break;
    case PrintOp::Initialize: {
        // ESC @ drops the unprinted line without printing it and resets the modes. The open
        // receipt and the stored graphics stay.
        lineGlyphs_.clear();
        lineFills_.clear();
        lineBits_.clear();
        x_ = right_ = lineHeight_ = 0;
        ResetModes();
        break;
    }
    case PrintOp::RightSpacing:
        modes_.rightSpacing = arg(2);
        break;
    case PrintOp::PrintMode: {
        // Bit 0 selects font B, bit 3 bold, bit 4 double height, bit 5 double width and bit 7 a
        // one-dot underline. Example: n = 0x38 gives bold text at double width and double height.
        const std::uint8_t n = arg(2);
        modes_.font = n & 1;
        modes_.bold = (n & 0x08) != 0;
        modes_.sy = (n & 0x10) ? 2 : 1;
        modes_.sx = (n & 0x20) ? 2 : 1;
        modes_.underline = (n & 0x80) ? 1 : 0;
        break;
    }
    case PrintOp::AbsolutePosition: {
        const std::int32_t p = Le16(h, 2);
        // Positions at or beyond the print area's width are ignored.
        if (p < AreaWidth()) x_ = p;
        break;
    }
    case PrintOp::RelativePosition: {
        // The offset is signed: 0xFFF0 moves 16 dots left. A result outside the area is ignored.
        const std::int32_t p = x_ + static_cast<std::int16_t>(Le16(h, 2));
        if (p >= 0 && p < AreaWidth()) x_ = p;
        break;
    }
    case PrintOp::Underline: {
        // Both 0..2 and '0'..'2' are accepted; larger values become 2.
        const std::uint8_t n = arg(2) >= '0' ? arg(2) - '0' : arg(2);
        modes_.underline = std::min<std::uint8_t>(n, 2);
        break;
    }
    case PrintOp::DefaultLineSpacing:
        modes_.lineSpacing = 30;
        break;
    case PrintOp::LineSpacing:
        modes_.lineSpacing = arg(2);
        break;
    case PrintOp::TabPositions: {
        modes_.tabs.clear();
        // Tab stops are given in character columns and turned into dots with the current font,
        // right spacing and width. Example: a 12-dot cell, spacing 0 and sx 1 put column 8 at 96
        // dots. The list ends at NUL.
        const std::int32_t cell = (kFontCellWidth[modes_.font] + modes_.rightSpacing) * modes_.sx;
        std::int32_t last = 0;
        for (std::size_t k = 2; k < h.size() && h[k] != 0; ++k) {
            if (h[k] <= last) break; // positions rise; the rest is ignored
            last = h[k];
            modes_.tabs.push_back(last * cell);
        }
        break;
    }
    case PrintOp::Emphasis:
        modes_.bold = flag(2);
        break;
    case PrintOp::FeedDots:
        PrintLine(arg(2), false);
        break;
    case PrintOp::FeedLines:
        // ESC d 0 prints the line with no minimum feed. For n > 0 it prints the line, then feeds n
        // - 1 more line spacings.
        if (arg(2) == 0) {
            PrintLine(0, false);
        } else {
            PrintLine(modes_.lineSpacing, true);
            Advance(modes_.lineSpacing * (arg(2) - 1));
        }
        break;
    case PrintOp::Font:
        modes_.font = flag(2) ? 1 : 0;
        break;
    case PrintOp::CodeTable:
        // CodeTableName returns null for a table that does not exist, leaving the current one.
        if (CodeTableName(arg(2)))
            modes_.codeTable = arg(2);
        else
            Note(at, "ESC t " + std::to_string(arg(2)) + ": no such character code table");
        break;
    case PrintOp::International:
        if (arg(2) != 0) Note(at, Named(h) + ": only the USA character set (0) is supported");
        break;
    case PrintOp::UpsideDown:
        modes_.upsideDown = flag(2);
        break;
    case PrintOp::Justify: {
        const std::uint8_t n = arg(2) >= '0' ? arg(2) - '0' : arg(2);
        if (n <= 2) modes_.justify = n;
        break;
    }
    case PrintOp::Cut: {
        if (!LineEmpty()) PrintLine(modes_.lineSpacing, true);
        // ESC i is a full cut (mode 0) and ESC m a partial cut. GS V takes its mode from argument
        // 2, and modes 65 and 66 first feed n dots. Example: GS V 66 20 feeds 20 dots, then cuts
        // partially.
        const std::uint8_t mode = h[0] == 0x1B ? (h[1] == 'i' ? 0 : 1) : arg(2);
        if (mode == 65 || mode == 66) Advance(arg(3));
        const bool partial =
            mode == 1 || mode == '1' || mode == 66 || (h[0] == 0x1B && h[1] == 'm');
        EndReceipt(partial ? ReceiptEnd::PartialCut : ReceiptEnd::Cut);
        ++counts_.cuts;
        break;
    }
    case PrintOp::DrawerKick:
        ++counts_.drawerKicks;
        // The lead byte 0x10 form gives the pin and a time in 100 ms units. The other form gives
        // on and off times in 2 ms units.
        if (h[0] == 0x10)
            Note(at, "drawer kick: pin " + std::to_string(arg(3) ? 5 : 2) + ", " +
                         std::to_string(arg(4) * 100) + " ms");
        else
            Note(at, "drawer kick: pin " + std::to_string(arg(2) & 1 ? 5 : 2) + ", " +
                         std::to_string(arg(3) * 2) + " ms on, " + std::to_string(arg(4) * 2) +
                         " ms off");
        break;
    case PrintOp::CharSize:
        // The high nibble sets the width and the low nibble the height, each from 1 to 8.
        modes_.sx = static_cast<std::uint8_t>(((arg(2) >> 4) & 7) + 1);
        modes_.sy = static_cast<std::uint8_t>((arg(2) & 7) + 1);
        break;
    case PrintOp::Reverse:
        modes_.reverse = flag(2);
        break;
    case PrintOp::HriPosition:
        modes_.hriPosition = (arg(2) >= '0' ? arg(2) - '0' : arg(2)) & 3;
        break;
    case PrintOp::HriFont:
        modes_.hriFont = (arg(2) & 1);
        break;
    case PrintOp::BarcodeHeight:
        if (arg(2) >= 1) modes_.barHeight = arg(2);
        break;
    case PrintOp::BarcodeWidth:
        if (arg(2) >= 1 && arg(2) <= 6) modes_.barModule = arg(2);
        break;
    case PrintOp::Barcode:
        BarcodeCommand(h, at);
        break;
    case PrintOp::LeftMargin:
        // The margin stays below the paper width.
        modes_.leftMargin = std::min<std::int32_t>(Le16(h, 2), setup_.width - 1);
        break;
    case PrintOp::AreaWidth:
        // The area width is stored as given; AreaWidth narrows it to the paper when read.
        modes_.areaWidth = Le16(h, 2);
        break;
    case PrintOp::Raster:
        BeginRaster(h, m.data, at);
        break;
    case PrintOp::BitImage:
        BeginBitImage(h, m.data, at);
        break;
    case PrintOp::Graphics:
        GraphicsCommand(h, m.data, at);
        break;
    case PrintOp::Symbol:
        SymbolCommand(h, at);
        break;
    case PrintOp::Unsupported:
        Note(at, Named(h) + ": not supported");
        break;
    case PrintOp::Unknown:
        Note(at, HexBytes(h) + ": unknown command");
        break;
    }
}

// ---- text and lines --------------------------------------------------------------------

void PrintInterpreter::Text(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    for (std::size_t k = 0; k < bytes.size(); ++k)
        Glyph(ToUnicode(modes_.codeTable, bytes[k]), at + k);
}

void PrintInterpreter::Glyph(char32_t cp, std::uint64_t at) {
    const Modes& m = modes_;
    // The cell is scaled by the character size, and the advance adds the right spacing, scaled by
    // width. Example: a 12 x 24 cell at sx 2 with rightSpacing 1 is 24 dots wide and advances 26.
    const std::int32_t cw = kFontCellWidth[m.font] * m.sx;
    const std::int32_t ch = kFontCellHeight[m.font] * m.sy;
    const std::int32_t advance = cw + m.rightSpacing * m.sx;
    if (cw > AreaWidth()) {
        Note(at, "a character wider than the print area is not printed");
        return;
    }
    // A character that does not fit prints the line and starts the next one.
    if (x_ + cw > AreaWidth()) PrintLine(m.lineSpacing, true);
    // Beyond 4096 items a line takes no more characters, and they are dropped without a note.
    if (lineGlyphs_.size() + lineFills_.size() >= 4096) return; // one line holds no more
    ReceiptGlyph g;
    g.x = x_;
    g.y = -ch;
    g.w = cw;
    g.h = ch;
    g.cp = cp;
    g.font = m.font;
    g.sx = m.sx;
    g.sy = m.sy;
    g.bold = m.bold;
    g.white = m.reverse;
    // Fills stop at the print area's right edge.
    const std::int32_t span = std::min(advance, AreaWidth() - x_);
    if (m.reverse) lineFills_.push_back({x_, -ch, span, ch});
    lineGlyphs_.push_back(g);
    // The underline is a fill along the bottom of the cell, 1 or 2 dots thick, and is left out for
    // reversed text.
    if (m.underline && !m.reverse) lineFills_.push_back({x_, -m.underline, span, m.underline});
    x_ = std::min(x_ + advance, AreaWidth());
    right_ = std::max(right_, x_);
    lineHeight_ = std::max(lineHeight_, ch);
}

void PrintInterpreter::Tab() {
    // Moves to the first stop right of x_. When that stop lies beyond the area, x_ stays and no
    // later stop is tried.
    for (std::int32_t t : modes_.tabs) {
        if (t > x_) {
            if (t < AreaWidth()) {
                x_ = t;
                right_ = std::max(right_, x_);
            }
            return;
        }
    }
}

bool PrintInterpreter::LineEmpty() const {
    return lineGlyphs_.empty() && lineBits_.empty() && lineFills_.empty();
}

std::int32_t PrintInterpreter::AreaWidth() const {
    // The paper width minus the left margin (kept below the width), narrowed by any set area
    // width, never below 1. Example: paper 576, margin 40 and area 600 give min(600, 536) = 536.
    const std::int32_t rest = setup_.width - std::min(modes_.leftMargin, setup_.width - 1);
    const std::int32_t w = modes_.areaWidth ? std::min(*modes_.areaWidth, rest) : rest;
    return std::max(w, 1);
}

std::int32_t PrintInterpreter::CharHeight() const {
    return kFontCellHeight[modes_.font] * modes_.sy;
}

std::int32_t PrintInterpreter::Justified(std::int32_t width) const {
    // Gives the left edge for content of the given width. Example: area 536, content 200, centred:
    // 168 plus a margin of 40 puts it at 208.
    const std::int32_t room = AreaWidth() - width;
    const std::int32_t shift = room <= 0             ? 0
                               : modes_.justify == 1 ? room / 2
                               : modes_.justify == 2 ? room
                                                     : 0;
    return std::min(modes_.leftMargin, setup_.width - 1) + shift;
}

// Prints the collected line. A line feed moves the paper by the line spacing,
// and never by less than what the line holds (or, for an empty line, than the
// current character height); other feeds move it by `minFeed` at least.
void PrintInterpreter::PrintLine(std::int32_t minFeed, bool lineFeed) {
    // An empty line still moves the paper: a line feed by at least the current character height,
    // other feeds by exactly minFeed.
    if (LineEmpty()) {
        x_ = right_ = lineHeight_ = 0;
        Advance(lineFeed ? std::max(minFeed, CharHeight()) : minFeed);
        return;
    }
    const std::int32_t contentH = lineHeight_;
    ReceiptBand band;
    band.h = std::max(minFeed, contentH);
    band.flipped = modes_.upsideDown;
    // Justification uses right_, the furthest position reached, so space added by a tab counts as
    // content.
    const std::int32_t dx = Justified(right_);
    for (auto& g : lineGlyphs_) {
        g.x += dx;
        // Adding the line height turns the negative baseline offsets into positions from the
        // band's top, bottom-aligning everything in the line.
        g.y += contentH;
    }
    for (auto& f : lineFills_) {
        f.x += dx;
        f.y += contentH;
    }
    for (auto& b : lineBits_) {
        b.x += dx;
        b.y += contentH;
    }
    band.glyphs = std::move(lineGlyphs_);
    band.fills = std::move(lineFills_);
    band.bits = std::move(lineBits_);
    // The vectors are cleared after the move so they are certainly empty for the next line.
    lineGlyphs_.clear();
    lineFills_.clear();
    lineBits_.clear();
    x_ = right_ = lineHeight_ = 0;
    AddBand(std::move(band));
}

void PrintInterpreter::Start() {
    // A receipt opens only on its first output, note or feed, and keeps the setup in force at that
    // moment.
    if (started_) return;
    started_ = true;
    receipt_ = Receipt{};
    receipt_.setup = setup_;
    items_ = 0;
    droppedNotes_ = 0;
}

// Paper beyond the longest picture goes on in the next receipt.
void PrintInterpreter::Advance(std::int32_t dots) {
    // A feed is split at kMaxHeight: the receipt ends as TooLong and the remainder goes on in a
    // new one. Example: 10 dots before the limit, a 30-dot feed puts 10 here and 20 in the next
    // receipt.
    while (dots > 0) {
        Start();
        const std::int32_t step = std::min(dots, kMaxHeight - receipt_.height);
        receipt_.height += step;
        dots -= step;
        if (receipt_.height >= kMaxHeight) EndReceipt(ReceiptEnd::TooLong);
    }
}

void PrintInterpreter::AddBand(ReceiptBand band) {
    Start();
    const std::size_t items = band.glyphs.size() + band.fills.size() + band.bits.size();
    // Once the item limit is passed the note is written once, since items_ stays past kMaxItems.
    // Later bands keep their height but lose their content.
    if (items_ + items > kMaxItems) {
        if (items_ <= kMaxItems) Note(0, "the receipt holds too many items; the rest is blank");
        items_ = kMaxItems + 1;
        band.glyphs.clear();
        band.fills.clear();
        band.bits.clear();
    } else {
        items_ += items;
    }
    band.y = receipt_.height;
    const std::int32_t h = band.h;
    // The stored band is cut at the limit, but Advance gets the full height, so the paper beyond
    // continues in the next receipt. A band with no items is not stored, yet still feeds paper.
    if (h > kMaxHeight - receipt_.height) {
        band.h = kMaxHeight - receipt_.height;
        Note(0, "a line crosses the end of the longest picture and is cut there");
    }
    if (!band.glyphs.empty() || !band.fills.empty() || !band.bits.empty())
        receipt_.bands.push_back(std::move(band));
    Advance(h);
}

void PrintInterpreter::Note(std::uint64_t at, std::string text) {
    Start();
    // Notes past kMaxNotes are only counted; EndReceipt adds one note with the count.
    if (receipt_.notes.size() < kMaxNotes) {
        receipt_.notes.push_back({at, std::move(text)});
        return;
    }
    ++droppedNotes_;
}

void PrintInterpreter::EndReceipt(ReceiptEnd why, std::string detail) {
    if (!started_) return;
    started_ = false;
    if (droppedNotes_ > 0)
        receipt_.notes.push_back({0, std::to_string(droppedNotes_) + " more notes left out"});
    // A receipt with no height and no notes is discarded rather than handed over. The pending
    // setup is applied only when the line buffer is empty.
    if (receipt_.height == 0 && receipt_.notes.empty()) {
        if (LineEmpty()) ApplyPendingSetup();
        return;
    }
    receipt_.end = why;
    receipt_.endDetail = std::move(detail);
    done_.push_back(std::move(receipt_));
    receipt_ = Receipt{};
    if (LineEmpty()) ApplyPendingSetup();
}

} // namespace kq::vprinter
