/*
 * Keeps a scroll position pos_ in document pixels, held between 0 and the total size minus the
 * client size. SetScrollSizes and WM_SIZE go through UpdateBars, which clamps pos_ and writes
 * range, page and position to both bars. Scroll bar and wheel messages go through OnScroll.
 * OnScroll computes a target and passes it to ScrollToPosition, which clamps the target, moves the
 * pixels already drawn and stores it. Painting shifts the viewport origin by -pos_, so OnDraw
 * draws in document coordinates.
 */
#include "fw/scroll_view.h"

#include <algorithm>

#include "fw/gdi.h"

namespace fw {

void ScrollView::SetScrollSizes(SIZE total, SIZE line) {
    // Negative totals become 0, and line steps are at least 1, so a line step always moves.
    total_ = {std::max<LONG>(total.cx, 0), std::max<LONG>(total.cy, 0)};
    line_ = {std::max<LONG>(line.cx, 1), std::max<LONG>(line.cy, 1)};
    UpdateBars();
}

void ScrollView::UpdateBars() {
    // Before the window exists only the sizes are stored; the first WM_SIZE applies them.
    if (!hwnd()) return;
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    // The largest position keeps the last page in view.
    POINT maxPos{std::max<LONG>(total_.cx - rc.right, 0), std::max<LONG>(total_.cy - rc.bottom, 0)};
    // For example, with a total of 1000 and a client of 300 the largest position is 700, so a
    // position of 900 drops to 700.
    pos_.x = std::min(pos_.x, maxPos.x);
    pos_.y = std::min(pos_.y, maxPos.y);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // The range is 0..total-1 and the page is the client size; when the page covers the whole
    // range, the bar is not shown.
    si.nMax = total_.cx > 0 ? total_.cx - 1 : 0;
    si.nPage = static_cast<UINT>(rc.right);
    si.nPos = pos_.x;
    ::SetScrollInfo(hwnd(), SB_HORZ, &si, TRUE);
    si.nMax = total_.cy > 0 ? total_.cy - 1 : 0;
    si.nPage = static_cast<UINT>(rc.bottom);
    si.nPos = pos_.y;
    ::SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
}

void ScrollView::ScrollToPosition(POINT pt) {
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    // The upper bound is kept at 0 or more, so clamp always has lo <= hi.
    POINT next{std::clamp<LONG>(pt.x, 0, std::max<LONG>(total_.cx - rc.right, 0)),
               std::clamp<LONG>(pt.y, 0, std::max<LONG>(total_.cy - rc.bottom, 0))};
    if (next.x == pos_.x && next.y == pos_.y) return;
    ::ScrollWindowEx(hwnd(), pos_.x - next.x, pos_.y - next.y, nullptr, nullptr, nullptr, nullptr,
                     SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
    pos_ = next;
    ::SetScrollPos(hwnd(), SB_HORZ, pos_.x, TRUE);
    ::SetScrollPos(hwnd(), SB_VERT, pos_.y, TRUE);
}

void ScrollView::OnScroll(int bar, UINT code) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(hwnd(), bar, &si);
    LONG step = bar == SB_HORZ ? line_.cx : line_.cy;
    LONG cur = bar == SB_HORZ ? pos_.x : pos_.y;
    LONG next = cur;
    switch (code) {
    case SB_LINEUP:
        next = cur - step;
        break;
    case SB_LINEDOWN:
        next = cur + step;
        break;
    case SB_PAGEUP:
        // One page is nPage, which is the client size that UpdateBars set.
        next = cur - static_cast<LONG>(si.nPage);
        break;
    case SB_PAGEDOWN:
        next = cur + static_cast<LONG>(si.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        next = si.nTrackPos;
        break;
    case SB_TOP:
        next = 0;
        break;
    case SB_BOTTOM:
        // nMax is total-1, more than the largest position; ScrollToPosition clamps it.
        next = si.nMax;
        break;
    default:
        return;
    }
    POINT pt = pos_;
    (bar == SB_HORZ ? pt.x : pt.y) = next;
    ScrollToPosition(pt);
}

LRESULT ScrollView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        UpdateBars();
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wp));
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wp));
        return 0;
    case WM_MOUSEWHEEL:
        // Each wheel message moves one line, whatever the size of the delta.
        OnScroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wp) > 0 ? SB_LINEUP : SB_LINEDOWN);
        return 0;
    case WM_PAINT: {
        PaintDC dc(hwnd());
        ::SetViewportOrgEx(dc.get(), -pos_.x, -pos_.y, nullptr);
        OnDraw(dc.get());
        return 0;
    }
    default:
        return View::WindowProc(msg, wp, lp);
    }
}

} // namespace fw
