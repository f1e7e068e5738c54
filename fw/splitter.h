#pragma once
// A static splitter: a fixed grid of panes whose sizes the owner sets. There
// are no bars to drag; the last row and column take what is left. Panes may
// be kept a few pixels apart; the gaps are painted by DrawGap.
//
// Notifications: a pane that is a framework window gets its own WM_NOTIFY and
// WM_COMMAND messages back (kReflectBase + message), because the pane object
// owns them; only what comes from other windows goes on to the splitter's
// parent.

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
    // Pixels between two rows and between two columns (0 by default).
    void SetGap(int rowGap, int colGap);
    void RecalcLayout();

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    // Paints one gap between panes; `dc` may be null (then nothing is drawn).
    virtual void DrawGap(HDC dc, const RECT& gap);

private:
    std::vector<int> Extents(const std::vector<int>& ideal, const std::vector<int>& minimum,
                             int total, int gap) const;
    void OnPaint();
    LRESULT OnPaneMessage(UINT msg, WPARAM wp, LPARAM lp);

    std::vector<int> rowSize_, rowMin_, colSize_, colMin_;
    int rowGap_ = 0, colGap_ = 0;
};

} // namespace fw
