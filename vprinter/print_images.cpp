// Pictures and symbols of the print interpreter: raster and bit images,
// graphics in the print buffer and stored in the printer, barcodes and
// QR Codes.
#include "vprinter/print_interp.h"

#include <algorithm>

#include "vprinter/barcode.h"
#include "vprinter/qr_symbol.h"

namespace kq::vprinter {

namespace {

// Reads a 16-bit value stored low byte first. It returns 0 when either byte lies past the header,
// so an argument missing from a short header acts as a zero size. Example: bytes 40 01 give 0x0140
// = 320.
std::int32_t Le16(std::span<const std::uint8_t> h, std::size_t at) {
    return at + 1 < h.size() ? h[at] | (h[at + 1] << 8) : 0;
}

// Returns 0 for an index past the header, so every handler below can read optional or missing
// arguments without a size check.
std::uint8_t At(std::span<const std::uint8_t> h, std::size_t at) {
    return at < h.size() ? h[at] : 0;
}

// Bytes per row of a one-bit-per-dot picture, rounded up: 9 dots take 2 bytes and 384 dots take
// 48.
std::int32_t Stride(std::int32_t w) {
    return (w + 7) / 8;
}

// Sets dot (x, y) in a row-major bitmap whose rows are Stride(w) bytes, with the leftmost dot in
// the high bit. It does no bounds check, so callers keep x below w and y below the row count.
// Example: x = 10 touches byte 1 of the row with mask 0x80 >> 2 = 0x20.
void SetDot(std::vector<std::uint8_t>& rows, std::int32_t w, std::int32_t x, std::int32_t y) {
    rows[static_cast<std::size_t>(y) * Stride(w) + x / 8] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
}

std::string Size(std::int64_t w, std::int64_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace

// Returns false only when the scaled size is positive in both directions, no wider than the print
// area and no longer than kMaxImageHeight. Otherwise it notes the refusal at the command's offset
// and returns true, and the caller drops the picture. A zero or negative size is refused too.
bool PrintInterpreter::Refuse(std::int64_t w, std::int64_t h, const char* what, std::uint64_t at) {
    if (w > 0 && h > 0 && w <= AreaWidth() && h <= kMaxImageHeight) return false;
    Note(at, std::string(what) + " of " + Size(w, h) + " dots refused: the print area is " +
                 std::to_string(AreaWidth()) + " dots wide and a picture at most " +
                 std::to_string(kMaxImageHeight) + " dots long");
    return true;
}

// GS v 0 m xL xH yL yH d...
void PrintInterpreter::BeginRaster(std::span<const std::uint8_t> h, std::uint64_t data,
                                   std::uint64_t at) {
    const std::uint8_t m = At(h, 3);
    // Bit 0 of m doubles the width and bit 1 doubles the height, and the refusal check uses the
    // doubled size.
    const std::int32_t sx = (m & 1) ? 2 : 1, sy = (m & 2) ? 2 : 1;
    // xL xH count bytes per row, so the width in dots is 8 times that. yL yH count rows. Example:
    // xL = 0x30, xH = 0 gives 48 bytes, which is 384 dots.
    const std::int32_t w = Le16(h, 4) * 8, rows = Le16(h, 6);
    if (Refuse(std::int64_t(w) * sx, std::int64_t(rows) * sy, "raster image", at)) return;
    // The image bytes arrive later through Feed and StreamData. keep = data keeps every declared
    // byte, and FinishStream then pads or trims them to Stride(w) * h.
    stream_.emplace();
    stream_->kind = Stream::Kind::Raster;
    stream_->remaining = data;
    stream_->keep = data;
    stream_->w = w;
    stream_->h = rows;
    stream_->sx = sx;
    stream_->sy = sy;
    stream_->offset = at;
}

// ESC * m nL nH d...: a column-format image placed in the line.
void PrintInterpreter::BeginBitImage(std::span<const std::uint8_t> h, std::uint64_t data,
                                     std::uint64_t at) {
    const std::uint8_t m = At(h, 2);
    // Only modes 0, 1, 32 and 33 open a stream. For any other mode Feed finds no stream open and
    // skips the command's data.
    if (m != 0 && m != 1 && m != 32 && m != 33) {
        Note(at, "ESC * " + std::to_string(m) + ": no such bit-image mode");
        return;
    }
    const std::int32_t columns = Le16(h, 3);
    // Bit 0 set means single-width columns; clear, each column prints two dots wide. Bit 5 selects
    // 24-dot columns; without it, 8-dot columns are stretched three times in height. Example: mode
    // 0 with 100 columns is 200 x 24 dots, and mode 33 is 100 x 24.
    const std::int32_t sx = (m & 1) ? 1 : 2, sy = (m & 32) ? 1 : 3;
    const std::int32_t dotsHigh = (m & 32) ? 24 : 8;
    // A zero column count is dropped without a note, and its data is skipped.
    if (columns == 0 || Refuse(std::int64_t(columns) * sx, dotsHigh * sy, "bit image", at)) return;
    stream_.emplace();
    stream_->kind = Stream::Kind::BitImage;
    stream_->remaining = data;
    stream_->keep = data;
    stream_->w = columns;
    stream_->h = dotsHigh;
    stream_->sx = sx;
    stream_->sy = sy;
    stream_->offset = at;
}

void PrintInterpreter::FinishStream() {
    // The stream is moved out and stream_ cleared before it is handled, so the handlers called
    // below run with no stream open.
    Stream s = std::move(*stream_);
    stream_.reset();
    switch (s.kind) {
    case Stream::Kind::Skip:
        break;
    case Stream::Kind::Raster: {
        // Resizing pads a short image with blank rows or drops surplus bytes, so the bitmap is
        // exactly Stride(w) * h bytes.
        s.data.resize(static_cast<std::size_t>(Stride(s.w)) * s.h);
        StoredGraphic g{s.w, s.h,
                        std::make_shared<const std::vector<std::uint8_t>>(std::move(s.data))};
        PrintPicture(g, s.sx, s.sy, s.offset);
        break;
    }
    case Stream::Kind::BitImage: {
        // Column-format data gives perColumn bytes per column from top to bottom, with the high
        // bit as the top dot. The loops transpose them into the row-major bitmap. Example: in
        // 24-dot mode, byte k = 1 of column 2 with its high bit set lights dot (2, 8). Bytes that
        // never arrived read as 0.
        const std::int32_t perColumn = s.h / 8;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(Stride(s.w)) * s.h);
        for (std::int32_t c = 0; c < s.w; ++c)
            for (std::int32_t k = 0; k < perColumn; ++k) {
                const std::size_t at = static_cast<std::size_t>(c) * perColumn + k;
                const std::uint8_t b = at < s.data.size() ? s.data[at] : 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (b & (0x80 >> bit)) SetDot(rows, s.w, c, k * 8 + bit);
            }
        const std::int32_t width = s.w * s.sx, height = s.h * s.sy;
        // Unlike a raster image, a bit image sits in the current line. If it does not fit after
        // x_, the line is printed first, which returns x_ to 0.
        if (x_ + width > AreaWidth()) PrintLine(modes_.lineSpacing, true);
        ReceiptBits b;
        b.x = x_;
        // A negative y places the image above the line's baseline. PrintLine later adds the line's
        // height, so the bottoms of images and text line up.
        b.y = -height;
        b.w = s.w;
        b.h = s.h;
        b.sx = s.sx;
        b.sy = s.sy;
        b.rows = std::make_shared<const std::vector<std::uint8_t>>(std::move(rows));
        lineBits_.push_back(std::move(b));
        x_ = std::min(x_ + width, AreaWidth());
        right_ = std::max(right_, x_);
        lineHeight_ = std::max(lineHeight_, height);
        break;
    }
    // GS ( L function 112 replaces the print-buffer picture and its scales. It waits there until
    // function 50 or 2 prints it.
    case Stream::Kind::StoreGraphic:
        s.data.resize(static_cast<std::size_t>(Stride(s.w)) * s.h);
        modes_.buffered = {s.w, s.h,
                           std::make_shared<const std::vector<std::uint8_t>>(std::move(s.data))};
        modes_.bufferedSx = s.sx;
        modes_.bufferedSy = s.sy;
        break;
    case Stream::Kind::DefineGraphic: {
        // The memory check counts this graphic plus every other key, but not the graphic it
        // replaces. Example: with a capacity of 1000, 600 bytes under other keys and a new graphic
        // of 500 bytes, 1100 > 1000, so the new one is refused and any old graphic under its key
        // stays.
        s.data.resize(static_cast<std::size_t>(Stride(s.w)) * s.h);
        std::size_t used = s.data.size();
        for (const auto& [key, g] : graphics_)
            if (key != s.key && g.rows) used += g.rows->size();
        if (used > graphicsCapacity_) {
            Note(s.offset, "stored graphics of " + Size(s.w, s.h) +
                               " dots refused: the graphics memory holds " +
                               std::to_string(graphicsCapacity_) + " bytes");
            break;
        }
        graphics_[s.key] = {s.w, s.h,
                            std::make_shared<const std::vector<std::uint8_t>>(std::move(s.data))};
        // TakeGraphicsChanged reports this flag, so the owner learns that the stored set differs.
        graphicsChanged_ = true;
        break;
    }
    }
}

// A picture printed on a band of its own, aligned by the justification.
void PrintInterpreter::PrintPicture(const StoredGraphic& g, std::int32_t sx, std::int32_t sy,
                                    std::uint64_t at) {
    // This check runs again here because stored graphics may be wider than the current print area.
    if (Refuse(std::int64_t(g.w) * sx, std::int64_t(g.h) * sy, "picture", at)) return;
    // A picture takes a band of its own: any half-collected line is printed first, then the band
    // is the scaled height and placed by the justification.
    if (!LineEmpty()) PrintLine(modes_.lineSpacing, true);
    ReceiptBand band;
    band.h = g.h * sy;
    ReceiptBits b;
    b.x = Justified(g.w * sx);
    b.w = g.w;
    b.h = g.h;
    b.sx = sx;
    b.sy = sy;
    b.rows = g.rows;
    band.bits.push_back(std::move(b));
    AddBand(std::move(band));
}

// GS ( L pL pH m fn ... / GS 8 L p1 p2 p3 p4 m fn ...
void PrintInterpreter::GraphicsCommand(std::span<const std::uint8_t> h, std::uint64_t data,
                                       std::uint64_t at) {
    // GS 8 L carries a four-byte length p1..p4, so its m byte sits at index 7. After GS ( L's
    // two-byte pL pH it sits at index 5.
    const std::size_t lead = h[1] == '8' ? 7 : 5;
    const std::uint8_t m = At(h, lead), fn = At(h, lead + 1);
    const std::string name =
        std::string(h[1] == '8' ? "GS 8 L" : "GS ( L") + " function " + std::to_string(fn);
    // m must be 48, and the header must hold both m and fn before any function is read.
    if (m != 48 || h.size() < lead + 2) {
        Note(at, name + ": not supported");
        return;
    }
    switch (fn) {
    case 2:
    case 50: // print the graphics in the print buffer
        if (!modes_.buffered.rows) {
            Note(at, name + ": no graphics in the print buffer");
            break;
        }
        PrintPicture(modes_.buffered, modes_.bufferedSx, modes_.bufferedSy, at);
        // The buffer is emptied once printed, so a second print request gets a note instead.
        modes_.buffered = {};
        break;
    case 112:  // a bx by c xL xH yL yH d...: graphics into the print buffer
    case 67: { // a kc1 kc2 b xL xH yL yH c d...: graphics stored in the printer
        const bool store = fn == 67;
        // Both forms share their layout from p: for function 112, p+1 and p+2 are the scales bx
        // and by, clamped to 1..2. For function 67 they are the key bytes, and the graphic is
        // stored at scale 1 because the scale is given when it is printed.
        const std::size_t p = lead + 2;
        const std::uint8_t a = At(h, p);
        const std::int32_t w = Le16(h, p + 4), rows = Le16(h, p + 6);
        const std::int32_t sx = store ? 1 : std::clamp<std::int32_t>(At(h, p + 1), 1, 2);
        const std::int32_t sy = store ? 1 : std::clamp<std::int32_t>(At(h, p + 2), 1, 2);
        if (a != 48) {
            Note(at, name + ": only monochrome graphics are supported");
            break;
        }
        // Stored graphics may be wider than today's paper; they are refused when printed.
        const std::int64_t maxW = store ? kMaxWidth : AreaWidth();
        if (w <= 0 || rows <= 0 || std::int64_t(w) * sx > maxW ||
            std::int64_t(rows) * sy > kMaxImageHeight) {
            Note(at, name + ": graphics of " + Size(std::int64_t(w) * sx, std::int64_t(rows) * sy) +
                         " dots refused: at most " + std::to_string(maxW) + " dots wide and " +
                         std::to_string(kMaxImageHeight) + " dots long");
            break;
        }
        // A command that declares fewer data bytes than its picture needs is malformed.
        if (data < std::uint64_t(Stride(w)) * rows) {
            Note(at, name + ": fewer data bytes than " + Size(w, rows) + " dots need");
            break;
        }
        stream_.emplace();
        stream_->kind = store ? Stream::Kind::DefineGraphic : Stream::Kind::StoreGraphic;
        stream_->remaining = data;
        stream_->keep = std::min<std::uint64_t>(data, std::uint64_t(Stride(w)) * rows);
        stream_->w = w;
        stream_->h = rows;
        stream_->sx = sx;
        stream_->sy = sy;
        // Only DefineGraphic streams use the key; for function 112 these bytes are the scales.
        stream_->key = static_cast<std::uint16_t>((At(h, p + 1) << 8) | At(h, p + 2));
        stream_->offset = at;
        break;
    }
    case 69: { // kc1 kc2 x y: print stored graphics
        // kc1 is the high byte and kc2 the low byte, matching the key built for function 67. A
        // missing key is named in the note as those two characters.
        const std::uint16_t key =
            static_cast<std::uint16_t>((At(h, lead + 2) << 8) | At(h, lead + 3));
        auto it = graphics_.find(key);
        if (it == graphics_.end()) {
            Note(at, name + ": no stored graphics with key " + std::string(1, char(key >> 8)) +
                         std::string(1, char(key & 0xFF)));
            break;
        }
        PrintPicture(it->second, std::clamp<std::int32_t>(At(h, lead + 4), 1, 2),
                     std::clamp<std::int32_t>(At(h, lead + 5), 1, 2), at);
        break;
    }
    case 65: // "CLR": delete all stored graphics
        // The change flag is set only when something was actually removed.
        if (!graphics_.empty()) graphicsChanged_ = true;
        graphics_.clear();
        break;
    case 66: { // kc1 kc2: delete one
        const std::uint16_t key =
            static_cast<std::uint16_t>((At(h, lead + 2) << 8) | At(h, lead + 3));
        if (graphics_.erase(key)) graphicsChanged_ = true;
        break;
    }
    default:
        Note(at, name + ": not supported");
        break;
    }
}

// GS ( k pL pH cn fn ...: two-dimensional codes; this printer carries QR Code (cn 49).
void PrintInterpreter::SymbolCommand(std::span<const std::uint8_t> h, std::uint64_t at) {
    // cn and fn follow GS ( k pL pH at indexes 5 and 6.
    const std::uint8_t cn = At(h, 5), fn = At(h, 6);
    const std::string name = "GS ( k " + std::to_string(cn) + " " + std::to_string(fn);
    if (cn != 49) {
        Note(at, name + ": only QR Code (49) of the two-dimensional codes is supported");
        return;
    }
    switch (fn) {
    case 65:
        // The model byte is stored as given. Function 81 prints only when it equals 50, which is
        // model 2.
        modes_.qrModel = At(h, 7);
        break;
    case 67:
        // A module size outside 1..16 is ignored and the previous size stays.
        if (At(h, 7) >= 1 && At(h, 7) <= 16) modes_.qrModule = At(h, 7);
        break;
    case 69:
        // Error-correction levels arrive as the characters '0'..'3' (48..51) and are stored as
        // 0..3. Other values are ignored.
        if (At(h, 7) >= 48 && At(h, 7) <= 51) modes_.qrLevel = At(h, 7) - 48;
        break;
    case 80:
        // The symbol data follows the 8 bytes GS ( k pL pH cn fn m. A header shorter than 8 bytes
        // stores empty data.
        modes_.qrData.assign(h.begin() + std::min<std::size_t>(8, h.size()), h.end());
        break;
    case 81: {
        if (modes_.qrModel != 50) {
            Note(at, name + ": only QR Code model 2 is supported");
            break;
        }
        const QrSymbol q = EncodeQr(modes_.qrData, modes_.qrLevel);
        // EncodeQr signals failure with a size of 0 and puts its reason in error.
        if (q.size == 0) {
            Note(at, name + ": " + q.error);
            break;
        }
        // Example: a 25-module symbol at module size 4 is 100 dots square.
        const std::int32_t side = q.size * modes_.qrModule;
        if (Refuse(side, side, "QR Code", at)) break;
        // The bitmap holds one dot per module. The band's bits scale it by the module size in both
        // directions.
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(Stride(q.size)) * q.size);
        for (std::int32_t y = 0; y < q.size; ++y)
            for (std::int32_t x = 0; x < q.size; ++x)
                if (q.dark[static_cast<std::size_t>(y) * q.size + x]) SetDot(rows, q.size, x, y);
        if (!LineEmpty()) PrintLine(modes_.lineSpacing, true);
        ReceiptBand band;
        band.h = side;
        band.flipped = modes_.upsideDown;
        ReceiptBits b;
        b.x = Justified(side);
        b.w = b.h = q.size;
        b.sx = b.sy = modes_.qrModule;
        b.rows = std::make_shared<const std::vector<std::uint8_t>>(std::move(rows));
        band.bits.push_back(std::move(b));
        AddBand(std::move(band));
        break;
    }
    default:
        Note(at, name + ": not supported");
        break;
    }
}

// GS k m d1..dk NUL / GS k m n d1..dn
void PrintInterpreter::BarcodeCommand(std::span<const std::uint8_t> h, std::uint64_t at) {
    const std::uint8_t m = At(h, 2);
    std::span<const std::uint8_t> data;
    // For m 0..6 the data runs up to a terminating NUL, which is dropped when it is the last byte.
    // For higher m the byte at index 3 is the length n, and the data starts at index 4.
    if (m <= 6)
        data = h.subspan(3, h.size() - 3 - (h.back() == 0 && h.size() > 3 ? 1 : 0));
    else
        data = h.subspan(4);
    const BarcodeSymbol s = EncodeBarcode(m, data);
    if (!s.error.empty()) {
        Note(at, "GS k " + std::to_string(m) + ": " + s.error);
        return;
    }
    // Element widths in dots alternate bar and space, starting with a bar, so only even indexes
    // are drawn. The barcode's width is their sum.
    const std::vector<std::uint32_t> dots = BarcodeElementDots(s, modes_.barModule);
    std::int64_t width = 0;
    for (auto d : dots)
        width += d;
    if (width > AreaWidth()) {
        Note(at, "GS k " + std::to_string(m) + ": a barcode of " + std::to_string(width) +
                     " dots refused: the print area is " + std::to_string(AreaWidth()) +
                     " dots wide");
        return;
    }
    const auto w = static_cast<std::int32_t>(width);
    // The bars need only one row; the band stretches it to the bar height through sy.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(Stride(w)));
    std::int32_t x = 0;
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (i % 2 == 0)
            for (std::uint32_t k = 0; k < dots[i]; ++k)
                SetDot(row, w, x + static_cast<std::int32_t>(k), 0);
        x += static_cast<std::int32_t>(dots[i]);
    }
    if (!LineEmpty()) PrintLine(modes_.lineSpacing, true);
    const std::uint8_t font = modes_.hriFont;
    const std::int32_t cw = kFontCellWidth[font], ch = kFontCellHeight[font];
    // Bit 0 puts the human-readable text above the bars and bit 1 below them. Each text line takes
    // the HRI font's cell height plus a 2-dot gap. Example: with both set and a bar height of 162,
    // the band is ch + 2 + 162 + 2 + ch dots high.
    const bool above = modes_.hriPosition & 1, below = modes_.hriPosition & 2;
    const std::int32_t barsTop = above ? ch + 2 : 0;
    ReceiptBand band;
    band.h = barsTop + modes_.barHeight + (below ? 2 + ch : 0);
    band.flipped = modes_.upsideDown;
    const std::int32_t left = Justified(w);
    ReceiptBits b;
    b.x = left;
    b.y = barsTop;
    b.w = w;
    b.h = 1;
    b.sy = modes_.barHeight;
    b.rows = std::make_shared<const std::vector<std::uint8_t>>(std::move(row));
    band.bits.push_back(std::move(b));
    const std::int32_t textW = static_cast<std::int32_t>(s.text.size()) * cw;
    // The text is centred on the bars and may start left of them when it is wider.
    const std::int32_t tx = left + (w - textW) / 2;
    for (std::int32_t line : {above ? 0 : -1, below ? barsTop + modes_.barHeight + 2 : -1}) {
        if (line < 0) continue;
        for (std::size_t i = 0; i < s.text.size(); ++i) {
            ReceiptGlyph g;
            g.x = tx + static_cast<std::int32_t>(i) * cw;
            g.y = line;
            g.w = cw;
            g.h = ch;
            g.cp = static_cast<unsigned char>(s.text[i]);
            g.font = font;
            // Characters that would fall outside the paper width are dropped whole, not clipped.
            if (g.x >= 0 && g.x + cw <= setup_.width) band.glyphs.push_back(g);
        }
    }
    AddBand(std::move(band));
}

// "KQG1", then per graphic: key (2 bytes), width, height (2 bytes each, low
// byte first), then its rows.
std::string SerializeGraphics(const StoredGraphics& g) {
    // Graphics without rows are skipped. Each record's rows are exactly Stride(w) * h bytes, which
    // is how ParseGraphics finds where the next record begins. Records follow the container's
    // iteration order.
    std::string out = "KQG1";
    auto put16 = [&](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    for (const auto& [key, graphic] : g) {
        if (!graphic.rows) continue;
        put16(key);
        put16(static_cast<std::uint32_t>(graphic.w));
        put16(static_cast<std::uint32_t>(graphic.h));
        out.append(graphic.rows->begin(), graphic.rows->end());
    }
    return out;
}

StoredGraphics ParseGraphics(std::string_view bytes) {
    StoredGraphics g;
    // Bytes that do not start with the tag give an empty set.
    if (bytes.substr(0, 4) != "KQG1") return g;
    std::size_t at = 4;
    auto get16 = [&](std::size_t k) {
        return static_cast<std::uint8_t>(bytes[k]) | (static_cast<std::uint8_t>(bytes[k + 1]) << 8);
    };
    // Records are read while a 6-byte record header fits. A later record with the same key
    // replaces an earlier one.
    while (at + 6 <= bytes.size()) {
        const auto key = static_cast<std::uint16_t>(get16(at));
        const std::int32_t w = get16(at + 2), h = get16(at + 4);
        const std::size_t size = static_cast<std::size_t>(Stride(w)) * h;
        at += 6;
        // Reading stops at the first zero-size or truncated record, keeping the records already
        // read. The size is compared with what remains, after the loop has kept `at` within the
        // bytes.
        if (w == 0 || h == 0 || size > bytes.size() - at) break;
        auto rows = std::make_shared<std::vector<std::uint8_t>>(bytes.begin() + at,
                                                                bytes.begin() + at + size);
        g[key] = {w, h, std::move(rows)};
        at += size;
    }
    return g;
}

} // namespace kq::vprinter
