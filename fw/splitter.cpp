#include "fw/splitter.h"

#include <algorithm>

namespace fw {

namespace {
constexpr wchar_t kSplitterClass[] = L"fw.Splitter";
}

bool SplitterWnd::CreateStatic(HWND parent, int rows, int cols, UINT id, DWORD style) {
    if (rows < 1 || cols < 1 || rows > 16 || cols > 16) return false;
    rowSize_.assign(static_cast<size_t>(rows), 0);
    rowMin_.assign(static_cast<size_t>(rows), 0);
    colSize_.assign(static_cast<size_t>(cols), 0);
    colMin_.assign(static_cast<size_t>(cols), 0);
    RegisterClass(kSplitterClass, 0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    RECT rc{};
    ::GetClientRect(parent, &rc);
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

std::vector<int> SplitterWnd::Extents(const std::vector<int>& ideal,
                                      const std::vector<int>& minimum, int total) const {
    std::vector<int> out(ideal.size(), 0);
    int left = std::max(total, 0);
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
    auto h = Extents(rowSize_, rowMin_, rc.bottom);
    auto w = Extents(colSize_, colMin_, rc.right);
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return out;
    for (int r = 0; r < row; ++r)
        out.top += h[static_cast<size_t>(r)];
    for (int c = 0; c < col; ++c)
        out.left += w[static_cast<size_t>(c)];
    out.bottom = out.top + h[static_cast<size_t>(row)];
    out.right = out.left + w[static_cast<size_t>(col)];
    return out;
}

void SplitterWnd::RecalcLayout() {
    if (!hwnd()) return;
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Cols(); ++c) {
            HWND pane = GetPane(r, c);
            if (!pane) continue;
            RECT p = PaneRect(r, c);
            ::MoveWindow(pane, p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);
        }
    }
}

LRESULT SplitterWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        // Panes talk to the frame, not to the splitter between them.
        return ::SendMessageW(::GetParent(hwnd()), msg, wp, lp);
    default:
        return Default(msg, wp, lp);
    }
}

} // namespace fw
