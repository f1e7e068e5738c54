#pragma once
// The main window's layout as a pure function: from the client size, the
// screen's scale and what the menu view reported, the sizes the two
// splitters get. The frame applies the result in one place.
//
//   +------------------------------+  row 0: status strip, 65 logical pixels
//   | menu |  content pane         |  row 1: inner splitter (menu | content)
//   +------------------------------+  row 2: batch save strip, 65 logical pixels
//
// The middle row takes what the two strips and the two 1-pixel gaps leave
// (the classic figure |H - 65s - 65s - 2s| is the same at 96 dpi, but at 144
// dpi it leaves two pixels over, which the last row, the batch save strip,
// would take: 99 instead of 97 pixels). The inner row gets the middle row's
// height (taken literally, the classic figure |H - 65| would make it taller
// than the pane that holds it and hide the bottom of every setting screen
// under the batch save strip).

namespace kq {

// The frame: 925 by 640 logical pixels, at least 925 by 640 pixels when sized.
inline constexpr int kFrameWidth = 925;
inline constexpr int kFrameHeight = 640;
inline constexpr int kStripHeight = 65; // status and batch save strips, logical pixels
inline constexpr int kSplitterGap = 1;  // pixels between two panes

struct Scale {
    double x = 1.0; // screen pixels per logical inch / 96
    double y = 1.0;
};

struct FrameSize {
    int width;
    int height;
};

// The frame's creation size: 925 and 640 times the scale, truncated.
FrameSize MainFrameSize(Scale scale) noexcept;

struct MainLayout {
    bool apply = false; // false until the menu view has reported its size
    int outerColumn = 0;
    int outerRows[3] = {};
    int innerColumns[2] = {};
    int innerRow = 0;
};

// Every size is at least 1. Nothing is applied before the menu view reported
// (menuReported); an empty menu (width or height 0) still gives a layout.
MainLayout ComputeMainLayout(int clientWidth, int clientHeight, Scale scale, int menuWidth,
                             int menuHeight, bool menuReported) noexcept;

} // namespace kq
