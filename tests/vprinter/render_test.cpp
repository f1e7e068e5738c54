// Receipts drawn with GDI and written as PNG through WIC, read back through WIC.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <filesystem>

#include "vprinter/png_file.h"
#include "vprinter/receipt_render.h"

using namespace kq::vprinter;
using Microsoft::WRL::ComPtr;

namespace {

// Pixels are stored row by row, one byte each, so (x, y) sits at y * width + x; the tests read 0
// as full ink and 255 as bare paper.
std::uint8_t At(const GrayImage& g, int x, int y) {
    return g.pixels[std::size_t(y) * g.width + x];
}

// True when any pixel of the w by h rectangle whose top left is (x0, y0) is darker than mid grey
// (below 128).
bool Dark(const GrayImage& g, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (At(g, x, y) < 128) return true;
    return false;
}

// A 64 by 80 receipt of three stacked bands: rows 0 to 19 hold a dot picture, rows 20 to 49 two
// glyph cells, rows 50 to 79 an upside-down band with one fill.
Receipt Sample() {
    Receipt r;
    r.setup.width = 64;
    r.height = 80;
    ReceiptBand pictures;
    pictures.y = 0;
    pictures.h = 20;
    ReceiptBits b;
    b.x = 0;
    b.y = 0;
    b.w = 8;
    b.h = 1;
    b.sx = 2;
    b.sy = 3;
    // One source row of 8 dots, each drawn sx 2 wide and sy 3 high.
    b.rows = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xF0});
    pictures.bits.push_back(b);
    r.bands.push_back(pictures);
    ReceiptBand text;
    text.y = 20;
    text.h = 30;
    ReceiptGlyph g;
    g.w = 12;
    g.h = 24;
    g.cp = U'H';
    text.glyphs.push_back(g);
    // The second glyph takes the next 12-wide cell, x 12 to 23, with the same 24-high cell in band
    // rows 20 to 43.
    g.x = 12;
    g.cp = 0x2500; // a rule through the middle of its cell
    text.glyphs.push_back(g);
    r.bands.push_back(text);
    ReceiptBand flipped;
    flipped.y = 50;
    flipped.h = 30;
    flipped.flipped = true;
    flipped.fills.push_back({0, 0, 4, 4});
    r.bands.push_back(flipped);
    return r;
}

} // namespace

TEST(VprinterRender, DrawsDotsGlyphsRulesAndUpsideDownBands) {
    // A face name that does not exist must still give some face to draw with.
    const std::wstring face = ChooseFontFace(L"no such face");
    EXPECT_FALSE(face.empty()); // the system has a monospaced face to draw with
    GrayImage g;
    ASSERT_TRUE(RenderReceipt(Sample(), face, g));
    ASSERT_EQ(g.width, 64);
    ASSERT_EQ(g.height, 80);
    // Four source dots, each 2 x 3.
    EXPECT_EQ(At(g, 0, 0), 0);
    // Four dots at 2 pixels each cover x 0 to 7 and sy 3 covers rows 0 to 2, so (8, 0) and (0, 3)
    // are the first pixels outside.
    EXPECT_EQ(At(g, 7, 2), 0);
    EXPECT_EQ(At(g, 8, 0), 255);
    EXPECT_EQ(At(g, 0, 3), 255);
    // The glyph stays in its cell.
    EXPECT_TRUE(Dark(g, 0, 20, 12, 24));
    // Rows 44 to 49 are still inside the text band but below the 24-high cell that starts at row
    // 20.
    EXPECT_FALSE(Dark(g, 0, 44, 12, 6));
    // The rule: two dots thick through the cell's middle, across the whole cell.
    EXPECT_EQ(At(g, 12, 31), 0);
    EXPECT_EQ(At(g, 23, 32), 0);
    EXPECT_EQ(At(g, 18, 29), 255);
    // Upside down: the fill at the band's top left lands at its bottom right.
    EXPECT_EQ(At(g, 63, 79), 0);
    EXPECT_EQ(At(g, 0, 50), 255);

    Receipt light = Sample();
    // With ink 96 the dark dots come out as 96 instead of 0, while paper stays 255.
    light.setup.ink = 96;
    ASSERT_TRUE(RenderReceipt(light, face, g));
    EXPECT_EQ(At(g, 0, 0), 96);
    EXPECT_EQ(At(g, 8, 0), 255);
}

TEST(VprinterRender, PngFilesReadBackThroughTheImagingComponent) {
    GrayImage g;
    g.width = 5;
    g.height = 3;
    // Fifteen distinct greys 0, 17, ... 238, so a pixel read back in the wrong place shows in the
    // comparison.
    for (int i = 0; i < 15; ++i)
        g.pixels.push_back(static_cast<std::uint8_t>(i * 17));
    wchar_t tmp[MAX_PATH];
    const DWORD n = ::GetTempPathW(MAX_PATH, tmp);
    // The process id in the name keeps test processes that run at the same time from writing the
    // same file.
    const std::wstring path =
        std::wstring(tmp, n) + L"kqvp-render-" + std::to_wstring(::GetCurrentProcessId()) + L".png";
    std::string error;
    ASSERT_TRUE(WritePng(path, g, 180, error)) << error;

    ComPtr<IWICImagingFactory> factory;
    ASSERT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                                CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)));
    ComPtr<IWICBitmapDecoder> decoder;
    ASSERT_HRESULT_SUCCEEDED(factory->CreateDecoderFromFilename(
        path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder));
    ComPtr<IWICBitmapFrameDecode> frame;
    ASSERT_HRESULT_SUCCEEDED(decoder->GetFrame(0, &frame));
    UINT w = 0, h = 0;
    frame->GetSize(&w, &h);
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    double dx = 0, dy = 0;
    frame->GetResolution(&dx, &dy);
    EXPECT_NEAR(dx, 180.0, 0.5);
    std::vector<BYTE> pixels(15);
    // A stride of 5 and 15 bytes fit the 5 by 3 frame only at one byte per pixel, which is what
    // the test expects of the written file.
    ASSERT_HRESULT_SUCCEEDED(frame->CopyPixels(nullptr, 5, 15, pixels.data()));
    EXPECT_EQ(pixels, g.pixels);
    // The frame and decoder are released first so the file is no longer held open when it is
    // removed.
    frame.Reset();
    decoder.Reset();
    std::filesystem::remove(path);
}
