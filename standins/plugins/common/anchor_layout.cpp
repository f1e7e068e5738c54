#include "standins/plugins/common/anchor_layout.h"

#include <algorithm>

namespace kq::screens {

Box Anchored(const Box& b, int cx0, int cy0, int cx, int cy, uint8_t anchor) {
    // Both ways: the design's size in pixels follows the dialog font and the screen's scale, so
    // a pane may be narrower than the design, and a control kept at the design's position would
    // then lie past the pane's edge, cut off.
    const int dx = cx - cx0;
    const int dy = cy - cy0;
    Box r = b;
    if (anchor & kAnchorRight) {
        r.right += dx;
        if (!(anchor & kAnchorLeft)) r.left += dx;
    }
    if (anchor & kAnchorBottom) {
        r.bottom += dy;
        if (!(anchor & kAnchorTop)) r.top += dy;
    }
    r.right = std::max(r.right, r.left); // a stretched control never gets a negative size
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

} // namespace kq::screens
