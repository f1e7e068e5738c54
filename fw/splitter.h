#pragma once
// A static splitter: a fixed grid of panes whose sizes the owner sets. There
// are no bars to drag; the last row and column take what is left.

#include <vector>

#include "fw/window.h"

namespace fw {

class SplitterWnd : public Window {
public:
    bool CreateStatic(HWND parent, int rows, int cols, UINT id = 0xE900,
                      DWORD style = WS_CHILD | WS_VISIBLE);

    // The child-window id a pane must have: create the pane's window as a
    // child of this splitter with this id.
    static UINT PaneId(int row, int col) noexcept {
        return 0xE900 + static_cast<UINT>(row) * 16 + static_cast<UINT>(col);
    }
    HWND GetPane(int row, int col) const noexcept;
    // The rectangle (client coordinates of the splitter) a pane occupies.
    RECT PaneRect(int row, int col) const;

    int Rows() const noexcept { return static_cast<int>(rowSize_.size()); }
    int Cols() const noexcept { return static_cast<int>(colSize_.size()); }

    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int col, int ideal, int minimum);
    void RecalcLayout();

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    std::vector<int> Extents(const std::vector<int>& ideal, const std::vector<int>& minimum,
                             int total) const;

    std::vector<int> rowSize_, rowMin_, colSize_, colMin_;
};

} // namespace fw
