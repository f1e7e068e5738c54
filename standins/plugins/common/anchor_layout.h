#pragma once
// Keeps a screen's controls in place as its pane is resized: each control is
// anchored to edges of the client area, and its rectangle follows the edges
// it is anchored to. Pure: rectangles in, rectangles out.

#include <cstdint>

namespace kq::screens {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

// Which edges of the control follow which edges of the client area: a
// control anchored right and left stretches, one anchored right only moves.
enum Anchor : uint8_t {
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
    kAnchorTopLeft = kAnchorLeft | kAnchorTop,
    kAnchorTopWide = kAnchorLeft | kAnchorTop | kAnchorRight,
    kAnchorAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom,
    kAnchorBottomLeft = kAnchorLeft | kAnchorBottom,
    kAnchorBottomRight = kAnchorRight | kAnchorBottom,
    kAnchorBottomWide = kAnchorLeft | kAnchorRight | kAnchorBottom,
};

// The control's rectangle for a client area of cx by cy, given its
// rectangle in the template's client area of cx0 by cy0. A client area
// smaller than the template's moves and narrows the anchored controls the
// same way (down to no size at all), so that nothing lies past its edges.
Box Anchored(const Box& initial, int cx0, int cy0, int cx, int cy, uint8_t anchor);

} // namespace kq::screens
