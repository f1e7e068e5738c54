// Owner-styled controls in a real dialog: bold label and its colour, the
// transparent picture, the combo box's tooltip relay.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "res/resource.h"
#include "fw/dialog.h"
#include "fw/gui_util.h"
#include "views/ex_combo_box.h"
#include "views/static_item.h"

namespace {

// Each test gets a new dialog made from the IDD_PRINTER_SELECT template with no owner, so its
// controls exist and can be subclassed by their IDs.
struct Host : ::testing::Test {
    fw::Dialog dlg{IDD_PRINTER_SELECT};
    void SetUp() override { ASSERT_TRUE(dlg.Create(nullptr)); }
};

TEST_F(Host, BoldLabelReleasesItsEarlierFont) {
    kq::CStaticItem item;
    ASSERT_TRUE(item.SubclassDlgItem(IDC_SELECT_MESSAGE, dlg.hwnd()));
    item.MakeBold();
    // The handle is kept so the test can check, after the second MakeBold, that this font object
    // no longer exists.
    HFONT first = item.BoldFont();
    LOGFONTW lf{};
    // The control's current font is read back through WM_GETFONT, so the check sees the font the
    // control really draws with, not only the stored handle.
    ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(item.hwnd(), WM_GETFONT, 0, 0)),
                             sizeof lf, &lf));
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
    item.MakeBold();
    EXPECT_NE(first, item.BoldFont());
    EXPECT_EQ(0u, ::GetObjectType(first)); // the first bold font was released
}

TEST_F(Host, BackgroundBrushIsMadeOnceForStaticsOnly) {
    kq::CStaticItem item;
    ASSERT_TRUE(item.SubclassDlgItem(IDC_SELECT_MESSAGE, dlg.hwnd()));
    item.SetBackgroundColor(RGB(10, 20, 30));
    // A real device context for the control is needed, because the colour handler sets its
    // background mode.
    fw::WindowDC dc = fw::ClientDC(item.hwnd());
    // Asked the way Windows asks: the dialog gets the request and reflects it.
    auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(dlg.hwnd(), WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc.get().dc),
                                                         reinterpret_cast<LPARAM>(item.hwnd())));
    // The dialog's answer to the reflected request must be the item's own brush, not a new one.
    ASSERT_EQ(item.BackgroundBrush(), brush);
    LOGBRUSH lb{};
    ::GetObjectW(brush, sizeof lb, &lb);
    EXPECT_EQ(RGB(10, 20, 30), lb.lbColor);
    // The handler also switches the DC to transparent mode, so text drawn on the control does not
    // paint its own background over the brush.
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc.get().dc));
    item.SetBackgroundColor(RGB(200, 0, 0)); // too late: the brush exists
    ::SendMessageW(dlg.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get().dc),
                   reinterpret_cast<LPARAM>(item.hwnd()));
    ::GetObjectW(item.BackgroundBrush(), sizeof lb, &lb);
    // The second colour has no effect, because the brush made at the first request is reused.
    EXPECT_EQ(RGB(10, 20, 30), lb.lbColor);
    // Only the static colour request is answered: a reflected edit colour request returns 0, which
    // means no brush.
    EXPECT_EQ(0, ::SendMessageW(item.hwnd(), fw::kReflectBase + WM_CTLCOLOREDIT,
                                reinterpret_cast<WPARAM>(dc.get().dc), 0));
}

// Forces an invalidate, erase and immediate repaint before reading, so the pixel shows what the
// control paints now.
COLORREF PixelOf(HWND w, int x, int y) {
    ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    fw::WindowDC dc = fw::ClientDC(w);
    return ::GetPixel(dc.get().dc, x, y);
}

TEST_F(Host, PictureIsStretchedWithItsTopLeftColourTransparent) {
    HWND pic = dlg.Item(IDC_SELECT_PICTURE);
    ::SetWindowPos(pic, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);
    // 4x4: a magenta frame around a blue centre.
    DWORD bits[16];
    for (int i = 0; i < 16; ++i) {
        int x = i % 4, y = i / 4;
        bits[i] = (x == 0 || y == 0 || x == 3 || y == 3) ? 0x00FF00FF : 0x000000FF;
    }
    HBITMAP bmp = ::CreateBitmap(4, 4, 1, 32, bits);
    kq::CStaticPictureItem item;
    ASSERT_TRUE(item.SubclassWindow(pic));
    ::SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
    ::ShowWindow(dlg.hwnd(), SW_SHOWNA);
    // The 4x4 bitmap in a 40x40 control is stretched tenfold: pixel (20,20) maps to source (2,2),
    // in the blue centre.
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(pic, 20, 20));
    // Pixel (2,2) maps to source (0,0), the magenta frame, which takes the top-left colour and is
    // drawn transparent.
    EXPECT_NE(RGB(255, 0, 255), PixelOf(pic, 2, 2));
    // Setting a null image returns the bitmap the control held before.
    HBITMAP old = reinterpret_cast<HBITMAP>(::SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (old) ::DeleteObject(old);
    ::DeleteObject(bmp);
    PixelOf(pic, 1, 1); // no bitmap: paints nothing and does not fail
    EXPECT_TRUE(::IsWindow(pic));
}

int gRelayed = 0;
// Counts relay requests that reach the tooltip, then passes every message on unchanged.
LRESULT CALLBACK CountRelays(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    if (m == TTM_RELAYEVENT) ++gRelayed;
    return ::DefSubclassProc(h, m, w, l);
}

TEST_F(Host, ComboRelaysMouseMovesToItsOwnTooltip) {
    kq::CExComboBox combo;
    ASSERT_TRUE(combo.SubclassDlgItem(IDC_SELECT_HIDDEN_COMBO, dlg.hwnd()));
    ::SendMessageW(combo.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3)); // no tooltip: nothing
    ASSERT_TRUE(combo.CreateToolTip(L"tip"));
    HWND tip = combo.ToolTip();
    ::SetWindowSubclass(tip, CountRelays, 1, 0);
    gRelayed = 0;
    ::SendMessageW(combo.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    ::SendMessageW(combo.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(4, 3));
    // Two mouse moves produce exactly two relays, one for each.
    EXPECT_EQ(2, gRelayed);
    ::RemoveWindowSubclass(tip, CountRelays, 1);
    ::DestroyWindow(combo.hwnd());
    EXPECT_FALSE(::IsWindow(tip)); // owned: gone with the combo box
}

} // namespace
