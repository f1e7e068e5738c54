/*
 * Subclassed static controls: the label restyles itself through the colour messages its parent
 * reflects back and owns the bold font it sets, while the picture paints its own bitmap with the
 * top-left pixel's colour left transparent. The label's font and brush live as long as the object;
 * WM_NCDESTROY detaches the font first.
 */
#include "views/static_item.h"

namespace kq {

void CStaticItem::MakeBold() {
    HWND parent = ::GetParent(hwnd());
    auto parentFont = reinterpret_cast<HFONT>(::SendMessageW(parent, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    // Falls back to the stock GUI font when the parent has no font or it cannot be read.
    if (!parentFont || !::GetObjectW(parentFont, sizeof lf, &lf))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    fw::Font bold(::CreateFontIndirectW(&lf));
    if (!bold) return;
    // The control lets go of the old font before it is deleted.
    ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(bold.get()), TRUE);
    font_ = std::move(bold);
}

LRESULT CStaticItem::OnCtlColor(UINT msg, HDC dc) {
    // The brush is made lazily on the first colour request of any of the four kinds, so a later
    // SetBackgroundColor has no effect.
    if (!brush_) brush_.reset(::CreateSolidBrush(background_));
    if (msg != WM_CTLCOLORSTATIC) return 0;
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(brush_.get());
}

LRESULT CStaticItem::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case fw::kReflectBase + WM_CTLCOLORSTATIC:
    case fw::kReflectBase + WM_CTLCOLORBTN:
    case fw::kReflectBase + WM_CTLCOLOREDIT:
    case fw::kReflectBase + WM_CTLCOLORLISTBOX:
        // Removing kReflectBase recovers the original WM_CTLCOLOR code, which OnCtlColor checks.
        return OnCtlColor(msg - fw::kReflectBase, reinterpret_cast<HDC>(wp));
    case WM_NCDESTROY:
        // Put the parent's font back before ours is deleted with this object.
        ::SendMessageW(hwnd(), WM_SETFONT, 0, FALSE);
        break;
    default:
        break;
    }
    return Default(msg, wp, lp);
}

LRESULT CStaticPictureItem::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        OnPaint();
        return 0;
    }
    return Default(msg, wp, lp);
}

void CStaticPictureItem::OnPaint() {
    fw::PaintDC dc(hwnd());
    auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(hwnd(), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP bm{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof bm, &bm)) return; // nothing to draw
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    fw::MemoryDC mem(::CreateCompatibleDC(dc.get()));
    if (!mem) return;
    fw::SelectGuard select(mem.get(), bitmap);
    // The bitmap's top-left pixel sets the transparent colour, and the bitmap is stretched over
    // the whole client rectangle.
    COLORREF transparent = ::GetPixel(mem.get(), 0, 0);
    ::TransparentBlt(dc.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, bm.bmWidth, bm.bmHeight,
                     transparent);
}

} // namespace kq
