#include "app/util_panes.h"

#include "fw/dialog.h"
#include "fw/gdi.h"

namespace kq {

LRESULT CUtilDummyView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_SIZE) return fw::ScrollView::WindowProc(msg, wp, lp);
    LRESULT r = fw::ScrollView::WindowProc(msg, wp, lp);
    // The screens placed here, not the controls inside them: an edit control
    // takes WM_SIZE's figures as its own text area.
    for (HWND child = ::GetWindow(hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_SIZE, wp, lp);
    return r;
}

bool CUtilDummyView::PreTranslateMessage(MSG* msg) {
    return fw::PreTranslateForChildDialog(hwnd(), msg);
}

bool CUtilSplitterWnd::CreateStatic(HWND parent, int rows, int cols, UINT id) {
    if (!fw::SplitterWnd::CreateStatic(parent, rows, cols, id, WS_CHILD | WS_VISIBLE)) return false;
    SetGap(1, 1);
    return true;
}

LRESULT CUtilSplitterWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
        return 0; // no pane can be resized by the operator
    default:
        return fw::SplitterWnd::WindowProc(msg, wp, lp);
    }
}

void CUtilSplitterWnd::DrawGap(HDC dc, const RECT& gap) {
    if (!dc) return;
    fw::Brush brush(::CreateSolidBrush(kGapColour));
    ::FrameRect(dc, &gap, brush.get());
}

} // namespace kq
