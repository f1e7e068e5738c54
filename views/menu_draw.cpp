/*
 * Paints the menu tree with GDI into whatever device context the caller gives. Pictures come from
 * a file named by the menu definition when it loads, else from the module's built-in bitmap.
 * DrawMenuItem builds one row in layers: the bottom-anchored background, the picture for the
 * item's state, the group glyph, then the text in a font derived from the view's font. Each
 * picture is copied from a temporary memory DC compatible with the target. MenuDrawStyle carries
 * everything a call needs, so drawing depends on no window.
 */
#include "views/menu_draw.h"

#include <algorithm>

#include "base/bounded.h"
#include "res/resource.h"

namespace kq {

namespace {

// An empty name skips the file. A file that fails to load leaves the wrapper false, and the
// built-in resource is used instead. LR_CREATEDIBSECTION keeps the file's pixels as a DIB section
// rather than converting them to the screen's format.
fw::Bitmap PictureOr(const std::wstring& file, UINT builtIn, HINSTANCE resources) {
    if (!file.empty()) {
        fw::Bitmap fromFile(static_cast<HBITMAP>(::LoadImageW(
            nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
        if (fromFile) return fromFile;
    }
    return fw::LoadPicture(builtIn, resources);
}

// Reads one pixel through a throwaway memory DC. It gives the transparent key for pictures and the
// fill colour for the background.
COLORREF PixelOf(HDC dc, HBITMAP picture, int x, int y) {
    fw::MemoryDC mem(::CreateCompatibleDC(dc));
    fw::SelectGuard pick(mem.get(), picture);
    return ::GetPixel(mem.get(), x, y);
}

// Copies a picture, stretched to `size` when it differs from its own, and
// leaving out `transparent` when given.
void PutPicture(HDC dc, HBITMAP picture, int x, int y, SIZE size, bool useTransparent,
                COLORREF transparent) {
    const SIZE own = PictureSize(picture);
    // A picture with no size, from a null handle or a failed query, is not drawn at all.
    if (own.cx <= 0 || own.cy <= 0) return;
    fw::MemoryDC mem(::CreateCompatibleDC(dc));
    fw::SelectGuard pick(mem.get(), picture);
    // TransparentBlt also stretches, so one call covers keyed copies at any size. Without a key, a
    // same-size copy uses BitBlt, and only a real size change pays for HALFTONE stretching.
    if (useTransparent) {
        ::TransparentBlt(dc, x, y, size.cx, size.cy, mem.get(), 0, 0, own.cx, own.cy, transparent);
    } else if (size.cx == own.cx && size.cy == own.cy) {
        ::BitBlt(dc, x, y, own.cx, own.cy, mem.get(), 0, 0, SRCCOPY);
    } else {
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, x, y, size.cx, size.cy, mem.get(), 0, 0, own.cx, own.cy, SRCCOPY);
    }
}

// Any face found sets the flag, and returning 0 ends the enumeration after that first match.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

} // namespace

// Only the background, selected and selecting pictures can come from files. The hot picture and
// both group glyphs are loaded from resources unconditionally.
MenuPictures LoadMenuPictures(const MenuSettings& settings, HINSTANCE resources) {
    MenuPictures p;
    p.background = PictureOr(settings.backgroundBitmap, IDB_MENU_BACKGROUND, resources);
    p.selected = PictureOr(settings.selectedBitmap, IDB_MENU_SELECTED, resources);
    p.selecting = PictureOr(settings.selectingBitmap, IDB_MENU_SELECTING, resources);
    p.hot = fw::LoadPicture(IDB_MENU_HOT, resources);
    p.collapsed = fw::LoadPicture(IDB_GROUP_COLLAPSED, resources);
    p.expanded = fw::LoadPicture(IDB_GROUP_EXPANDED, resources);
    return p;
}

SIZE PictureSize(HBITMAP picture) {
    BITMAP bm{};
    // A null handle or a failed GetObjectW gives {0, 0}, which the callers treat as no picture. A
    // negative height is made positive, so a height of -40 gives 40.
    if (!picture || !::GetObjectW(picture, sizeof bm, &bm)) return {0, 0};
    return {bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

std::wstring MenuFaceName() {
    HDC screen = ::GetDC(nullptr);
    LOGFONTW want{};
    want.lfCharSet = DEFAULT_CHARSET;
    CopyBounded(want.lfFaceName, kMenuFaceName);
    bool found = false;
    ::EnumFontFamiliesExW(screen, &want, &FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    std::wstring face = found ? kMenuFaceName : L"";
    if (!found) {
        // The dialog font's face may be a substitute name ("MS Shell Dlg"):
        // take the face the platform really gives for it, if it scales.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        // The first candidate that creates a TrueType font and whose face name can be read back
        // wins. GetTextFaceW reports the face actually selected, which may differ from the
        // requested name.
        for (const wchar_t* candidate :
             {static_cast<const wchar_t*>(metrics.lfMessageFont.lfFaceName), L"Segoe UI", L"Tahoma",
              L"Microsoft Sans Serif", L"Arial"}) {
            // The message font's face may be empty; such a candidate is skipped.
            if (!candidate[0]) continue;
            LOGFONTW lf{};
            // -12 asks for a 12-pixel character height; the size matters only for the TrueType
            // test.
            lf.lfHeight = -12;
            lf.lfCharSet = DEFAULT_CHARSET;
            CopyBounded(lf.lfFaceName, candidate);
            fw::Font font(::CreateFontIndirectW(&lf));
            fw::SelectGuard pick(screen, font.get());
            TEXTMETRICW tm{};
            wchar_t real[LF_FACESIZE] = {};
            if (::GetTextMetricsW(screen, &tm) && (tm.tmPitchAndFamily & TMPF_TRUETYPE) &&
                ::GetTextFaceW(screen, LF_FACESIZE, real) > 0) {
                face = real;
                break;
            }
        }
    }
    ::ReleaseDC(nullptr, screen);
    // When no candidate qualifies, face stays empty and Tahoma is returned.
    return face.empty() ? L"Tahoma" : face;
}

void DrawMenuBackground(HDC dc, const RECT& area, const MenuDrawStyle& style) {
    HBITMAP picture = style.pictures ? style.pictures->background.get() : nullptr;
    const SIZE size = PictureSize(picture);
    // The whole area is filled first with the picture's top-left pixel, or the window colour
    // without a picture, so that the space above the picture matches its edge.
    const COLORREF fill = size.cx > 0 ? PixelOf(dc, picture, 0, 0) : ::GetSysColor(COLOR_WINDOW);
    fw::Brush brush(::CreateSolidBrush(fill));
    ::FillRect(dc, &area, brush.get());
    if (size.cx <= 0) return;
    // Example: a view 400 high and a picture 150 high give top 250, so the picture covers view
    // rows 250 to 399.
    const int top = style.viewHeight - size.cy; // anchored to the bottom
    RECT pictureRect{0, top, size.cx, top + size.cy};
    RECT visible{};
    // Only the part of the picture inside area is copied. Source rows are view rows minus top, so
    // view row 260 takes picture row 10 when top is 250.
    if (!::IntersectRect(&visible, &pictureRect, &area)) return;
    fw::MemoryDC mem(::CreateCompatibleDC(dc));
    fw::SelectGuard pick(mem.get(), picture);
    ::BitBlt(dc, visible.left, visible.top, visible.right - visible.left,
             visible.bottom - visible.top, mem.get(), visible.left, visible.top - top, SRCCOPY);
}

// Starts from the view's font. A bold value of exactly 1 and a positive point size override it;
// points become a logical height through MulDiv, so 12 points at 96 dpi give -16. A group ignores
// both and uses bold at kMenuGroupPoints.
LOGFONTW MenuItemFont(const MenuItemState& state, const MenuItemLook& look,
                      const MenuDrawStyle& style, int dpiY) {
    LOGFONTW lf = style.font;
    if (look.bold == 1) lf.lfWeight = FW_BOLD;
    if (look.fontSize > 0) lf.lfHeight = -::MulDiv(look.fontSize, dpiY, 72);
    if (state.group) {
        lf.lfWeight = FW_BOLD;
        lf.lfHeight = -::MulDiv(kMenuGroupPoints, dpiY, 72);
    }
    return lf;
}

void DrawMenuItem(HDC dc, const RECT& item, const MenuItemState& state, const MenuItemLook& look,
                  const MenuDrawStyle& style) {
    // Each layer is drawn over the last: background, then state picture at x 0, then the glyph at
    // the level's indent, then the text.
    DrawMenuBackground(dc, item, style);
    const int left = style.settings.IndentOf(look.level);
    const MenuPictures* pictures = style.pictures;

    HBITMAP itemPicture = nullptr;
    if (pictures) {
        // Current wins over pressed, and pressed over hot, so the current entry keeps its picture
        // while hovered or pressed.
        if (state.current)
            itemPicture = pictures->selected.get();
        else if (state.pressed)
            itemPicture = pictures->selecting.get();
        else if (state.hot)
            itemPicture = pictures->hot.get();
    }
    if (itemPicture) {
        SIZE size = PictureSize(itemPicture);
        // Stretching only enlarges: the picture grows to at least the item width and height, and
        // is never made smaller than its own size.
        if (style.settings.stretch) {
            size.cx = std::max<LONG>(size.cx, style.itemWidth);
            size.cy = std::max<LONG>(size.cy, style.itemHeight);
        }
        const bool transparent = style.settings.transparent;
        // The transparent key is the picture's own pixel at (1, 1).
        PutPicture(dc, itemPicture, 0, item.top, size, transparent,
                   transparent ? PixelOf(dc, itemPicture, 1, 1) : 0);
    }

    const int height = item.bottom - item.top;
    // The glyph is centred in the row, so a 16-high glyph in a 24-high row starts 4 below the
    // row's top. Its key is its top-left pixel whatever the transparent setting says.
    if (state.group && pictures) {
        HBITMAP glyph = state.expanded ? pictures->expanded.get() : pictures->collapsed.get();
        const SIZE g = PictureSize(glyph);
        if (g.cx > 0)
            PutPicture(dc, glyph, left, item.top + (height - g.cy) / 2, g, true,
                       PixelOf(dc, glyph, 0, 0));
    }

    const LOGFONTW lf = MenuItemFont(state, look, style, ::GetDeviceCaps(dc, LOGPIXELSY));
    fw::Font font(::CreateFontIndirectW(&lf));
    fw::SelectGuard pickFont(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    // A group always takes the fixed group colour. Other entries use their select colour only
    // while current.
    COLORREF colour = state.current ? look.selectColour : look.textColour;
    if (state.group) colour = kMenuGroupTextColour;
    ::SetTextColor(dc, colour);
    // Text starts kMenuTextOffset right of the indent, leaving room for the glyph. DT_NOPREFIX
    // draws an '&' in a name as itself.
    RECT text{left + kMenuTextOffset, item.top, item.right, item.bottom};
    ::DrawTextW(dc, look.text.c_str(), static_cast<int>(look.text.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_LEFT);
}

} // namespace kq
