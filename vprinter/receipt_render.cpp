/*
 * Turns a Receipt into a grey image. Each band is drawn onto a white 32-bit GDI DIB section, and
 * each pixel is then mapped to a grey level set by the receipt's ink. Canvas owns the memory DC,
 * the bitmap and a cache of fonts. Fills, bit pictures and box characters are written straight
 * into the pixel array, while other glyphs go through GDI text output with a GdiFlush on each side
 * of it. A flipped band is drawn upright on its own strip canvas and copied into the page turned
 * by 180 degrees. ChooseFontFace picks an installed monospace face for the caller to pass to
 * RenderReceipt.
 */
#include "vprinter/receipt_render.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace kq::vprinter {

namespace {

// Em heights of the two fonts in dots, for cells of 24 and 17 dots.
constexpr int kEm[2] = {22, 16};

// A 32-bit top-down DIB with a memory DC and the fonts drawn into it. It owns
// every GDI object it creates and frees them when it goes.
class Canvas {
public:
    // If the DC or DIB cannot be created, px_ stays null and ok() returns false, so callers must
    // check ok() before drawing.
    Canvas(std::int32_t w, std::int32_t h, std::wstring face)
        : w_(w), h_(h), face_(std::move(face)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the DIB top-down, so pixel (x, y) is px_[y * w + x] with row 0
        // at the top.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc_ = ::CreateCompatibleDC(nullptr);
        if (!dc_) return;
        bmp_ = ::CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&px_), nullptr,
                                  0);
        if (!bmp_) return;
        oldBmp_ = ::SelectObject(dc_, bmp_);
        // The product is taken in size_t so a large page cannot overflow int; 0x00FFFFFF is white
        // paper.
        std::fill(px_, px_ + std::size_t(w) * h, 0x00FFFFFFu);
        ::SetBkMode(dc_, TRANSPARENT);
        ::SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    }
    // The original bitmap and font are selected back before the DC is deleted, because GDI will
    // not delete an object still selected into a DC.
    ~Canvas() {
        if (dc_) {
            if (oldFont_) ::SelectObject(dc_, oldFont_);
            if (oldBmp_) ::SelectObject(dc_, oldBmp_);
            ::DeleteDC(dc_);
        }
        for (auto& [key, f] : fonts_)
            ::DeleteObject(f.font);
        if (bmp_) ::DeleteObject(bmp_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return px_ != nullptr; }
    std::int32_t width() const { return w_; }
    std::int32_t height() const { return h_; }
    std::uint32_t* pixels() { return px_; }

    // Writes the DIB directly; every GDI call here is flushed right after it.
    void Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, bool white) {
        const std::int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
        // Clips to the canvas; for example x = -3, w = 10 on a 5-wide canvas gives columns 0 to 5.
        // The max(x0, x1) below keeps the end from falling before the start when the rectangle
        // lies wholly off the right edge.
        const std::int32_t x1 = std::min(x + w, w_), y1 = std::min(y + h, h_);
        for (std::int32_t yy = y0; yy < y1; ++yy)
            std::fill(px_ + std::size_t(yy) * w_ + x0,
                      px_ + std::size_t(yy) * w_ + std::max(x0, x1), white ? 0x00FFFFFFu : 0u);
    }

    // Each set bit becomes an sx by sy black block; only y is shifted by the band offset dy.
    void Bits(const ReceiptBits& b, std::int32_t dy) {
        if (!b.rows) return;
        const std::int32_t stride = (b.w + 7) / 8;
        for (std::int32_t y = 0; y < b.h; ++y) {
            for (std::int32_t x = 0; x < b.w; ++x) {
                const std::size_t at = std::size_t(y) * stride + x / 8;
                // A rows buffer shorter than h times stride ends the whole picture at the first
                // byte it lacks.
                if (at >= b.rows->size()) return;
                if ((*b.rows)[at] & (0x80 >> (x % 8)))
                    Fill(b.x + x * b.sx, dy + b.y + y * b.sy, b.sx, b.sy, false);
            }
        }
    }

    void Glyph(const ReceiptGlyph& g, std::int32_t dy) {
        // Controls, space, no-break space and ideographic space leave no ink, so nothing is drawn.
        if (g.cp <= 0x20 || g.cp == 0xA0 || g.cp == 0x3000) return;
        if (BoxCharacter(g, dy)) return;
        // Unequal multipliers cannot come from one font height, so the dots are enlarged by hand
        // instead.
        if (g.sx != g.sy) return Stretched(g, dy);
        const Face& f = FontFor(g);
        if (!f.font) return;
        ::GdiFlush();
        // Only the first selection keeps the DC's original font for the destructor; later ones
        // just switch fonts.
        if (oldFont_)
            ::SelectObject(dc_, f.font);
        else
            oldFont_ = ::SelectObject(dc_, f.font);
        ::SetTextColor(dc_, g.white ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // One wchar_t cannot hold a character beyond the BMP, so such a character is drawn as '?'.
        const wchar_t ch = g.cp > 0xFFFF ? L'?' : static_cast<wchar_t>(g.cp);
        SIZE size{};
        ::GetTextExtentPoint32W(dc_, &ch, 1, &size);
        // Centred by the measured width. With TA_BASELINE, a baseline of cell bottom minus descent
        // stands the glyph on the cell bottom: a 24-dot cell at y 0 with descent 5 gives baseline
        // 19.
        const int x = g.x + (g.w - size.cx) / 2;
        const int y = dy + g.y + g.h - f.descent;
        ::ExtTextOutW(dc_, x, y, 0, nullptr, &ch, 1, nullptr);
        ::GdiFlush();
    }

private:
    // A character taller than wide or wider than tall is drawn at its plain
    // size and each dot multiplied, as a printer enlarges its characters.
    void Stretched(const ReceiptGlyph& g, std::int32_t dy) {
        // For example, font A with sx 1 and sy 2 has a 12 by 48 cell, so the plain glyph is drawn
        // in 12 by 24 and each of its dots is stretched to 1 by 2.
        const std::int32_t w = g.w / g.sx, h = g.h / g.sy;
        Canvas cell(w, h, face_);
        if (!cell.ok()) return;
        ReceiptGlyph plain = g;
        plain.x = plain.y = 0;
        plain.w = w;
        plain.h = h;
        plain.sx = plain.sy = 1;
        // The glyph is drawn black in the temporary cell so it can be sampled for dark pixels; the
        // wanted colour is applied by the Fill below.
        plain.white = false;
        cell.Glyph(plain, 0);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                if ((cell.px_[std::size_t(y) * w + x] & 0xFF) < 128)
                    Fill(g.x + x * g.sx, dy + g.y + y * g.sy, g.sx, g.sy, g.white);
    }

    struct Face {
        HFONT font = nullptr;
        int descent = 0;
    };

    const Face& FontFor(const ReceiptGlyph& g) {
        // Glyphs sharing font, multipliers and boldness reuse one HFONT and its descent.
        const auto key = std::make_tuple(g.font & 1, int(g.sx), int(g.sy), g.bold);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        const int em = kEm[g.font & 1];
        Face f;
        // The font height scales by sy only; this is called only for equal multipliers, since
        // Stretched passes 1 and 1.
        f.font = Make(em * g.sy, g.bold);
        if (f.font) {
            // The font is selected only long enough to read its metrics, then the previous one is
            // put back.
            HGDIOBJ old = ::SelectObject(dc_, f.font);
            TEXTMETRICW tm{};
            ::GetTextMetricsW(dc_, &tm);
            ::SelectObject(dc_, old);
            f.descent = tm.tmDescent;
        }
        // std::map nodes do not move on later insertions, so the returned reference stays valid.
        return fonts_.emplace(key, f).first->second;
    }

    HFONT Make(int em, bool bold) const {
        LOGFONTW lf{};
        // A negative lfHeight asks for that character (em) height rather than a cell height.
        lf.lfHeight = -em;
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_TT_PRECIS;
        lf.lfQuality = NONANTIALIASED_QUALITY; // a thermal head prints whole dots
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lstrcpynW(lf.lfFaceName, face_.c_str(), LF_FACESIZE);
        return ::CreateFontIndirectW(&lf);
    }

    // Box drawing and block characters, drawn as rules so that they join
    // from cell to cell as a printer's do.
    bool BoxCharacter(const ReceiptGlyph& g, std::int32_t dy) {
        const char32_t c = g.cp;
        // Characters in this range that the switch and checks below do not handle return false and
        // are drawn with the font.
        if (c < 0x2500 || c > 0x259F) return false;
        const std::int32_t x = g.x, y = dy + g.y, w = g.w, h = g.h;
        // Rules are 2 dots thick, times the size multiplier in each direction.
        const std::int32_t tx = 2 * g.sx, ty = 2 * g.sy; // line thickness
        const std::int32_t cx = x + w / 2, cy = y + h / 2;
        const bool white = g.white;
        auto hline = [&](std::int32_t x0, std::int32_t x1) {
            Fill(x0, cy - ty / 2, x1 - x0, ty, white);
        };
        auto vline = [&](std::int32_t y0, std::int32_t y1) {
            Fill(cx - tx / 2, y0, tx, y1 - y0, white);
        };
        // Arms: left, right, up, down.
        auto arms = [&](bool l, bool r, bool u, bool d) {
            // Each arm runs half a thickness past the centre so that crossing arms meet without a
            // notch.
            if (l) hline(x, cx + tx / 2);
            if (r) hline(cx - tx / 2, x + w);
            if (u) vline(y, cy + ty / 2);
            if (d) vline(cy - ty / 2, y + h);
        };
        switch (c) {
        case 0x2500:
            arms(true, true, false, false);
            return true;
        case 0x2502:
            arms(false, false, true, true);
            return true;
        case 0x250C:
            arms(false, true, false, true);
            return true;
        case 0x2510:
            arms(true, false, false, true);
            return true;
        case 0x2514:
            arms(false, true, true, false);
            return true;
        case 0x2518:
            arms(true, false, true, false);
            return true;
        case 0x251C:
            arms(false, true, true, true);
            return true;
        case 0x2524:
            arms(true, false, true, true);
            return true;
        case 0x252C:
            arms(true, true, false, true);
            return true;
        case 0x2534:
            arms(true, true, true, false);
            return true;
        case 0x253C:
            arms(true, true, true, true);
            return true;
        case 0x2550:
            // Two rules of thickness ty with a gap of ty between them, centred on cy.
            Fill(x, cy - ty / 2 - ty, w, ty, white);
            Fill(x, cy + ty / 2, w, ty, white);
            return true;
        case 0x256D:
        case 0x256E:
        case 0x256F:
        case 0x2570: {
            // Rounded corners: a quarter circle of half a cell between the arms.
            const bool right = c == 0x256D || c == 0x2570, down = c == 0x256D || c == 0x256E;
            // For a 12 by 24 cell r is 6, and the arc's centre (ox, oy) sits r from the cell
            // centre toward both arms. The arc then runs from (cx, oy) to (ox, cy), meeting the
            // arms where they start.
            const std::int32_t r = std::min(w, h) / 2;
            const std::int32_t ox = right ? cx + r : cx - r, oy = down ? cy + r : cy - r;
            if (right)
                hline(cx + r, x + w);
            else
                hline(x, cx - r + 1);
            if (down)
                vline(cy + r, y + h);
            else
                vline(y, cy - r + 1);
            // Thirty-three points along the quarter circle, each stamped as a tx by ty square so
            // the curve has the rules' thickness.
            for (int step = 0; step <= 32; ++step) {
                const double a = 1.5707963 * step / 32;
                const double dxr = r * std::cos(a), dyr = r * std::sin(a);
                const std::int32_t px =
                    right ? ox - std::int32_t(dxr + 0.5) : ox + std::int32_t(dxr + 0.5);
                const std::int32_t py =
                    down ? oy - std::int32_t(dyr + 0.5) : oy + std::int32_t(dyr + 0.5);
                Fill(px - tx / 2, py - ty / 2, tx, ty, white);
            }
            return true;
        }
        default:
            break;
        }
        if (c >= 0x2581 && c <= 0x2588) { // lower eighths
            // c - 0x2580 eighths of the height from the bottom, for example 0x2584 in a 24-dot
            // cell fills the lower 12 dots.
            const std::int32_t part = h * std::int32_t(c - 0x2580) / 8;
            Fill(x, y + h - part, w, part, white);
            return true;
        }
        if (c >= 0x2589 && c <= 0x258F) { // left eighths
            // 0x2589 is seven eighths down to 0x258F at one eighth; 0x258C in a 12-dot cell fills
            // 6 columns.
            const std::int32_t part = w * std::int32_t(0x2590 - c) / 8;
            Fill(x, y, part, h, white);
            return true;
        }
        if (c == 0x2594) return Fill(x, y, w, h / 8, white), true;
        if (c == 0x2595) return Fill(x + w - w / 8, y, w / 8, h, white), true;
        return false;
    }

    std::int32_t w_, h_;
    std::wstring face_;
    HDC dc_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HGDIOBJ oldBmp_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    std::uint32_t* px_ = nullptr;
    std::map<std::tuple<int, int, int, bool>, Face> fonts_;
};

int CALLBACK OnFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 stops the enumeration at the first match.
    return 0;
}

bool FaceExists(const std::wstring& face) {
    // A name of LF_FACESIZE characters or more would be cut short in LOGFONT and could match
    // another face.
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return false;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    ::EnumFontFamiliesExW(dc, &lf, OnFace, reinterpret_cast<LPARAM>(&found), 0);
    ::DeleteDC(dc);
    return found;
}

// Fills go first, then pictures, then glyphs, so white reverse-printed glyphs land on their black
// ground.
void DrawBand(Canvas& c, const ReceiptBand& band, std::int32_t dy) {
    for (const auto& f : band.fills)
        c.Fill(f.x, dy + f.y, f.w, f.h, false);
    for (const auto& b : band.bits)
        c.Bits(b, dy);
    for (const auto& g : band.glyphs)
        c.Glyph(g, dy);
}

} // namespace

// Returns the wanted face if installed, else the first installed fallback, else an empty string.
std::wstring ChooseFontFace(const std::wstring& wanted) {
    if (FaceExists(wanted)) return wanted;
    for (const wchar_t* face :
         {L"DejaVu Sans Mono", L"Liberation Mono", L"Courier New", L"Consolas", L"Lucida Console"})
        if (FaceExists(face)) return face;
    return L"";
}

bool RenderReceipt(const Receipt& r, const std::wstring& face, GrayImage& out) {
    // Both sides are at least 1 so the DIB always has a positive size.
    const std::int32_t w = std::max(r.setup.width, 1), h = std::max(r.height, 1);
    Canvas page(w, h, face);
    if (!page.ok()) return false;
    // Bands are drawn in order, so a later band overwrites an earlier one where they overlap.
    for (const auto& band : r.bands) {
        if (!band.flipped) {
            DrawBand(page, band, band.y);
            continue;
        }
        // Upside down: the strip is drawn upright, then turned by 180 degrees.
        Canvas strip(w, std::max(band.h, 1), face);
        if (!strip.ok()) return false;
        DrawBand(strip, band, 0);
        // Strip row band.h - 1 - y, read right to left, becomes page row band.y + y; rows past the
        // page bottom are dropped.
        for (std::int32_t y = 0; y < band.h && band.y + y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                page.pixels()[std::size_t(band.y + y) * w + x] =
                    strip.pixels()[std::size_t(band.h - 1 - y) * w + (w - 1 - x)];
    }
    ::GdiFlush();
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * h);
    const std::uint32_t* px = page.pixels();
    const int ink = r.setup.ink;
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const std::uint32_t p = px[i];
        const int lum = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
        // A printed dot takes the ink's grey; paper stays white.
        out.pixels[i] = static_cast<std::uint8_t>(ink + lum * (255 - ink) / 255);
    }
    return true;
}

} // namespace kq::vprinter
