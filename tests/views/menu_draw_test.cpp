// Drawing of the menu tree into memory bitmaps: the background anchored to
// the bottom, the picture behind each item state, stretching and the
// transparent colour, the group glyphs, the text colours and fonts, and the
// face the items are drawn in.
#include <gtest/gtest.h>

#include <windows.h>

#include "fw/gdi.h"
#include "views/menu_draw.h"

namespace {

using namespace kq;

// A picture of one colour, with `corner` at its pixel (1, 1) and (0, 0).
fw::Bitmap Solid(int w, int h, COLORREF colour, COLORREF corner) {
    // The bitmap is made compatible with the screen DC, not with the memory DC, whose default
    // bitmap is monochrome, so the colours below are kept.
    HDC screen = ::GetDC(nullptr);
    fw::Bitmap bmp(::CreateCompatibleBitmap(screen, w, h));
    fw::MemoryDC dc(::CreateCompatibleDC(screen));
    ::ReleaseDC(nullptr, screen);
    {
        // Scoped so the bitmap is deselected before it is returned, since a bitmap can be selected
        // into only one DC at a time.
        fw::SelectGuard pick(dc.get(), bmp.get());
        fw::Brush brush(::CreateSolidBrush(colour));
        RECT r{0, 0, w, h};
        ::FillRect(dc.get(), &r, brush.get());
        ::SetPixel(dc.get(), 0, 0, corner);
        ::SetPixel(dc.get(), 1, 1, corner);
    }
    return bmp;
}

// Background: 20 wide, 30 high, red top half and blue bottom half.
fw::Bitmap TwoTone() {
    // Blue with red corners, then the top 15 of 30 rows painted red: rows 0..14 red, 15..29 blue,
    // and pixel (1, 1) red.
    fw::Bitmap bmp = Solid(20, 30, RGB(0, 0, 255), RGB(255, 0, 0));
    HDC screen = ::GetDC(nullptr);
    fw::MemoryDC dc(::CreateCompatibleDC(screen));
    ::ReleaseDC(nullptr, screen);
    fw::SelectGuard pick(dc.get(), bmp.get());
    fw::Brush red(::CreateSolidBrush(RGB(255, 0, 0)));
    RECT top{0, 0, 20, 15};
    ::FillRect(dc.get(), &top, red.get());
    return bmp;
}

// A 32-bit-or-screen-format drawing surface kept selected for the canvas's life; the destructor
// puts back the DC's previous object so the bitmap is not left selected when it is destroyed.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h) {
        HDC screen = ::GetDC(nullptr);
        bmp_.reset(::CreateCompatibleBitmap(screen, w, h));
        dc_.reset(::CreateCompatibleDC(screen));
        ::ReleaseDC(nullptr, screen);
        old_ = ::SelectObject(dc_.get(), bmp_.get());
    }
    ~Canvas() { ::SelectObject(dc_.get(), old_); }
    HDC dc() const { return dc_.get(); }
    COLORREF At(int x, int y) const { return ::GetPixel(dc_.get(), x, y); }
    // Counts pixels exactly equal to c; the rectangle's right and bottom edges are excluded.
    int Count(COLORREF c, const RECT& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += At(x, y) == c;
        return n;
    }

private:
    int w_, h_;
    fw::Bitmap bmp_;
    fw::MemoryDC dc_;
    HGDIOBJ old_ = nullptr;
};

class MenuDraw : public testing::Test {
protected:
    // The state pictures are 40 by 10, smaller than the 60-by-20 item, so the tests can see where
    // a picture ends; the 6-by-6 glyphs carry corner colour RGB(1, 2, 3), which is used as their
    // transparent colour.
    MenuDraw() {
        pictures_.background = TwoTone();
        pictures_.selected = Solid(40, 10, RGB(0, 200, 0), RGB(0, 200, 0));
        pictures_.selecting = Solid(40, 10, RGB(200, 200, 0), RGB(200, 200, 0));
        pictures_.hot = Solid(40, 10, RGB(0, 200, 200), RGB(0, 200, 200));
        pictures_.collapsed = Solid(6, 6, RGB(90, 0, 0), RGB(1, 2, 3));
        pictures_.expanded = Solid(6, 6, RGB(0, 90, 0), RGB(1, 2, 3));
        style_.pictures = &pictures_;
        style_.itemWidth = 60;
        style_.itemHeight = 20;
        style_.viewHeight = 100;
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof style_.font, &style_.font);
        style_.font.lfQuality = NONANTIALIASED_QUALITY; // text pixels in exactly their colour
        // Wide letters, so the drawn text surely leaves pixels in its colour.
        look_.text = L"WWWW";
        look_.textColour = RGB(1, 1, 1);
        look_.selectColour = RGB(255, 255, 254);
    }

    MenuPictures pictures_;
    MenuDrawStyle style_;
    MenuItemLook look_;
};

TEST_F(MenuDraw, TheBackgroundIsAnchoredToTheBottomOfTheView) {
    Canvas tall(60, 100);
    // The 30-high picture sits at the bottom of the 100-high view, on rows 70..99: red on 70..84
    // and blue on 85..99.
    DrawMenuBackground(tall.dc(), {0, 0, 60, 100}, style_);
    EXPECT_EQ(RGB(255, 0, 0), tall.At(5, 10));  // above the picture: its top-left colour
    EXPECT_EQ(RGB(255, 0, 0), tall.At(5, 75));  // the picture's red half (rows 70..84)
    EXPECT_EQ(RGB(0, 0, 255), tall.At(5, 95));  // its blue half at the bottom
    EXPECT_EQ(RGB(255, 0, 0), tall.At(40, 95)); // right of the picture: the fill

    // A view shorter than the picture shows its lower part.
    style_.viewHeight = 10;
    Canvas shortView(60, 10);
    DrawMenuBackground(shortView.dc(), {0, 0, 60, 10}, style_);
    EXPECT_EQ(RGB(0, 0, 255), shortView.At(5, 0));
    // An item drawn alone paints its own slice of the same background.
    style_.viewHeight = 100;
    Canvas slice(60, 100);
    // Rows 80..99 of the view: row 82 is picture row 12 (red) and row 98 is picture row 28 (blue).
    DrawMenuItem(slice.dc(), {0, 80, 60, 100}, {}, {}, style_);
    EXPECT_EQ(RGB(255, 0, 0), slice.At(5, 82));
    EXPECT_EQ(RGB(0, 0, 255), slice.At(5, 98));
}

TEST_F(MenuDraw, EachStateHasItsPictureAtTheLeftEdge) {
    struct Case {
        MenuItemState state;
        COLORREF picture;
    };
    const Case cases[] = {
        {{true, true, true, false, false}, RGB(0, 200, 0)},    // current wins
        {{false, true, true, false, false}, RGB(200, 200, 0)}, // then pressed
        {{false, false, true, false, false}, RGB(0, 200, 200)},
        {{false, false, false, false, false}, RGB(255, 0, 0)}, // the background
    };
    for (const Case& c : cases) {
        Canvas canvas(60, 100);
        // Point (2, 5) lies inside the 40-by-10 picture; with no state, it is above the background
        // picture, so the red fill shows.
        DrawMenuItem(canvas.dc(), {0, 0, 60, 20}, c.state, look_, style_);
        EXPECT_EQ(c.picture, canvas.At(2, 5));
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(50, 5)); // the picture keeps its own width
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(2, 15)); // and its own height
    }
}

TEST_F(MenuDraw, StretchingAndTheTransparentColour) {
    pictures_.selected = Solid(40, 10, RGB(0, 200, 0), RGB(9, 9, 9));
    style_.settings.stretch = true;
    Canvas stretched(60, 100);
    // Stretched to the 60-by-20 item, the green covers (55, 5) and (30, 17), which lie outside its
    // 40-by-10 size.
    DrawMenuItem(stretched.dc(), {0, 0, 60, 20}, {true}, look_, style_);
    EXPECT_EQ(RGB(0, 200, 0), stretched.At(55, 5));  // as wide as the item
    EXPECT_EQ(RGB(0, 200, 0), stretched.At(30, 17)); // as high as the item

    style_.settings.stretch = false;
    style_.settings.transparent = true; // the colour of pixel (1, 1) is left out
    Canvas transparent(60, 100);
    DrawMenuItem(transparent.dc(), {0, 0, 60, 20}, {true}, look_, style_);
    // Pixel (1, 1) holds RGB(9, 9, 9), the transparent colour, so the red background shows
    // through; the rest of the picture stays green.
    EXPECT_EQ(RGB(255, 0, 0), transparent.At(1, 1));
    EXPECT_EQ(RGB(0, 200, 0), transparent.At(20, 5));
}

TEST_F(MenuDraw, GroupsShowTheirGlyphAtTheIndentAndDarkBlueText) {
    // Level 1 uses the second default indent, 12, so the glyph starts at x = 12.
    look_.level = 1; // indent 12
    MenuItemState group{};
    group.group = true;
    Canvas collapsed(60, 100);
    DrawMenuItem(collapsed.dc(), {0, 0, 60, 20}, group, look_, style_);
    // Centred in a 20-high item, the 6-high glyph takes rows (20 - 6) / 2 = 7 to 12; x = 15 is its
    // middle column.
    EXPECT_EQ(RGB(90, 0, 0), collapsed.At(12 + 3, 10)); // centred: rows 7..12
    // (12, 7) is the glyph's pixel (0, 0), RGB(1, 2, 3), which is left out, so the background
    // shows.
    EXPECT_EQ(RGB(255, 0, 0), collapsed.At(12, 7));     // its corner colour is transparent
    EXPECT_GT(collapsed.Count(kMenuGroupTextColour, {24, 0, 60, 20}), 0);
    // Group text uses only kMenuGroupTextColour, never the entry's own colour.
    EXPECT_EQ(0, collapsed.Count(look_.textColour, {0, 0, 60, 20}));

    group.expanded = true;
    Canvas expanded(60, 100);
    DrawMenuItem(expanded.dc(), {0, 0, 60, 20}, group, look_, style_);
    EXPECT_EQ(RGB(0, 90, 0), expanded.At(12 + 3, 10));
}

TEST_F(MenuDraw, TextStartsRightOfTheIndentInTheColourOfItsState) {
    Canvas plain(80, 100);
    DrawMenuItem(plain.dc(), {0, 0, 80, 20}, {}, look_, style_);
    // At level 0 the indent is 6, so no text pixel lies left of 6 + kMenuTextOffset.
    EXPECT_EQ(0, plain.Count(look_.textColour, {0, 0, 6 + kMenuTextOffset, 20}));
    EXPECT_GT(plain.Count(look_.textColour, {6 + kMenuTextOffset, 0, 80, 20}), 0);

    Canvas current(80, 100);
    DrawMenuItem(current.dc(), {0, 0, 80, 20}, {true}, look_, style_);
    EXPECT_GT(current.Count(look_.selectColour, {18, 0, 80, 20}), 0);
    // The current item's text is drawn wholly in the select colour.
    EXPECT_EQ(0, current.Count(look_.textColour, {0, 0, 80, 20}));
}

TEST_F(MenuDraw, FontsFollowTheEntryAndGroupsAreBoldAtTenPoints) {
    style_.font.lfHeight = -16;
    style_.font.lfWeight = FW_NORMAL;
    // With bold 0 and font size 0, the style's own height and weight are kept.
    EXPECT_EQ(-16, MenuItemFont({}, look_, style_, 96).lfHeight);
    EXPECT_EQ(FW_NORMAL, MenuItemFont({}, look_, style_, 96).lfWeight);
    look_.bold = 1;
    look_.fontSize = 14;
    EXPECT_EQ(FW_BOLD, MenuItemFont({}, look_, style_, 96).lfWeight);
    // Points become pixels as -MulDiv(points, dpi, 72): 14 points are -19 at 96 dpi (18.67
    // rounded) and -28 at 144 dpi.
    EXPECT_EQ(-::MulDiv(14, 96, 72), MenuItemFont({}, look_, style_, 96).lfHeight);
    EXPECT_EQ(-::MulDiv(14, 144, 72), MenuItemFont({}, look_, style_, 144).lfHeight);
    look_.bold = 0;
    look_.fontSize = 0;
    MenuItemState group{};
    group.group = true;
    // A group with no size of its own is drawn bold at kMenuGroupPoints.
    EXPECT_EQ(FW_BOLD, MenuItemFont(group, look_, style_, 96).lfWeight);
    EXPECT_EQ(-::MulDiv(kMenuGroupPoints, 96, 72), MenuItemFont(group, look_, style_, 96).lfHeight);
}

// Setting the high bit makes the result nonzero even for font type 0, so 0 means only that no font
// was enumerated; returning 0 stops after the first font.
int CALLBACK NoteType(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM out) {
    *reinterpret_cast<DWORD*>(out) = type | 0x80000000u;
    return 0;
}

TEST(MenuFace, MeiryoUiOrElseTheDialogFontButNeverABitmapFont) {
    auto typeOf = [](const std::wstring& face) {
        HDC screen = ::GetDC(nullptr);
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        // Copies at most LF_FACESIZE - 1 characters, so the zeroed last element ends the name.
        wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        DWORD type = 0;
        ::EnumFontFamiliesExW(screen, &lf, &NoteType, reinterpret_cast<LPARAM>(&type), 0);
        ::ReleaseDC(nullptr, screen);
        return type;
    };
    const std::wstring face = MenuFaceName();
    // The chosen face must equal kMenuFaceName exactly when that face is installed.
    const bool meiryo = typeOf(kMenuFaceName) != 0;
    EXPECT_EQ(meiryo, face == kMenuFaceName);
    const DWORD type = typeOf(face);
    ASSERT_NE(0u, type) << "the chosen face is installed: " << testing::PrintToString(face);
    // The chosen face must be TrueType; a raster font lacks this bit.
    EXPECT_TRUE(type & TRUETYPE_FONTTYPE) << "a scalable font";
}

} // namespace
