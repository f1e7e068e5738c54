/*
 * Lays out a fixed grid of up to 16 by 16 panes inside a child window that starts at its parent's
 * client size. A pane is found by its child id, PaneId(row, col). The ideal and minimum sizes of
 * each row and column, together with the gaps, go into Extents, and PaneRect uses Extents to
 * compute a pane's rectangle from the current client size. WM_SIZE runs RecalcLayout to move each
 * pane that exists, and WM_PAINT fills the gaps. WM_COMMAND and WM_NOTIFY from framework panes go
 * back to the pane; those from other windows go on to the parent.
 */
#include "fw/splitter.h"

#include <algorithm>

#include "fw/gdi.h"

namespace fw {

namespace {
constexpr wchar_t kSplitterClass[] = L"fw.Splitter";
}

bool SplitterWnd::CreateStatic(HWND parent, int rows, int cols, UINT id, DWORD style) {
    // The 16 limit matches PaneId's row * 16 + col, which keeps every pane id distinct.
    if (rows < 1 || cols < 1 || rows > 16 || cols > 16) return false;
    // All ideals and minimums start at 0, so until they are set the last row and the last column
    // take the whole area.
    rowSize_.assign(static_cast<size_t>(rows), 0);
    rowMin_.assign(static_cast<size_t>(rows), 0);
    colSize_.assign(static_cast<size_t>(cols), 0);
    colMin_.assign(static_cast<size_t>(cols), 0);
    RegisterClass(kSplitterClass, 0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    RECT rc{};
    ::GetClientRect(parent, &rc);
    // WS_CLIPCHILDREN keeps the gap painting off the panes.
    return CreateEx(0, kSplitterClass, L"", style | WS_CLIPCHILDREN, 0, 0, rc.right, rc.bottom,
                    parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

HWND SplitterWnd::GetPane(int row, int col) const noexcept {
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return nullptr;
    return Item(static_cast<int>(PaneId(row, col)));
}

void SplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
    if (row < 0 || row >= Rows()) return;
    rowSize_[static_cast<size_t>(row)] = std::max(ideal, 0);
    rowMin_[static_cast<size_t>(row)] = std::max(minimum, 0);
}

void SplitterWnd::SetColumnInfo(int col, int ideal, int minimum) {
    if (col < 0 || col >= Cols()) return;
    colSize_[static_cast<size_t>(col)] = std::max(ideal, 0);
    colMin_[static_cast<size_t>(col)] = std::max(minimum, 0);
}

void SplitterWnd::SetGap(int rowGap, int colGap) {
    rowGap_ = std::max(rowGap, 0);
    colGap_ = std::max(colGap, 0);
}

std::vector<int> SplitterWnd::Extents(const std::vector<int>& ideal,
                                      const std::vector<int>& minimum, int total, int gap) const {
    // Each entry gets max(ideal, minimum), cut to what is left, and the last entry gets the rest.
    // For example, ideal {100,50,0}, minimum {0,80,0}, total 300 and gap 5 leave 290 to share,
    // giving {100,80,110}.
    std::vector<int> out(ideal.size(), 0);
    // When the gaps alone exceed the total, every extent is 0.
    int left = std::max(total - gap * static_cast<int>(ideal.size() - 1), 0);
    for (size_t i = 0; i < ideal.size(); ++i) {
        int want = i + 1 == ideal.size() ? left : std::min(std::max(ideal[i], minimum[i]), left);
        out[i] = want;
        left -= want;
    }
    return out;
}

RECT SplitterWnd::PaneRect(int row, int col) const {
    RECT rc{}, out{};
    ::GetClientRect(hwnd(), &rc);
    // Extents is computed again on each call from the current client size; an out-of-range cell
    // still returns an empty rectangle.
    auto h = Extents(rowSize_, rowMin_, rc.bottom, rowGap_);
    auto w = Extents(colSize_, colMin_, rc.right, colGap_);
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return out;
    // A pane's offset is the sum of the earlier extents plus one gap after each of them.
    for (int r = 0; r < row; ++r)
        out.top += h[static_cast<size_t>(r)] + rowGap_;
    for (int c = 0; c < col; ++c)
        out.left += w[static_cast<size_t>(c)] + colGap_;
    out.bottom = out.top + h[static_cast<size_t>(row)];
    out.right = out.left + w[static_cast<size_t>(col)];
    return out;
}

void SplitterWnd::RecalcLayout() {
    if (!hwnd()) return;
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Cols(); ++c) {
            HWND pane = GetPane(r, c);
            // A cell whose pane window was never created is left empty.
            if (!pane) continue;
            RECT p = PaneRect(r, c);
            ::MoveWindow(pane, p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);
        }
    }
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void SplitterWnd::DrawGap(HDC dc, const RECT& gap) {
    if (dc) ::FillRect(dc, &gap, ::GetSysColorBrush(COLOR_BTNFACE));
}

void SplitterWnd::OnPaint() {
    PaintDC dc(hwnd());
    RECT rc{};
    ::GetClientRect(hwnd(), &rc);
    // The gaps are what lies between the panes: below every row but the
    // last, right of every column but the last.
    for (int r = 0; r + 1 < Rows() && rowGap_ > 0; ++r) {
        // All columns share the same row heights, so column 0 gives the bottom edge of the row.
        RECT p = PaneRect(r, 0);
        DrawGap(dc.get(), RECT{rc.left, p.bottom, rc.right, p.bottom + rowGap_});
    }
    for (int c = 0; c + 1 < Cols() && colGap_ > 0; ++c) {
        RECT p = PaneRect(0, c);
        DrawGap(dc.get(), RECT{p.right, rc.top, p.right + colGap_, rc.bottom});
    }
}

LRESULT SplitterWnd::OnPaneMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // A pane of ours owns its notifications; everything else goes on to the
    // parent, which the panes of a plain splitter talk to.
    HWND from = msg == WM_NOTIFY ? (lp ? reinterpret_cast<const NMHDR*>(lp)->hwndFrom : nullptr)
                                 : reinterpret_cast<HWND>(lp);
    // A direct child that has a framework object gets the message as kReflectBase + msg; its
    // answer is final, even zero, and nothing goes to the parent.
    if (from && from != hwnd() && ::GetParent(from) == hwnd() && FromHandle(from))
        return ::SendMessageW(from, kReflectBase + msg, wp, lp);
    return ::SendMessageW(::GetParent(hwnd()), msg, wp, lp);
}

LRESULT SplitterWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        return OnPaneMessage(msg, wp, lp);
    default: {
        LRESULT reflected = 0;
        // Other reflectable messages, such as colour, owner-draw and scroll messages, use the
        // common reflection.
        if (ReflectToChild(msg, wp, lp, reflected)) return reflected;
        return Default(msg, wp, lp);
    }
    }
}

} // namespace fw
