#include "standins/plugins/common/anchor_layout.h"

#include <algorithm>

namespace kq::screens {

Box Anchored(const Box& b, int cx0, int cy0, int cx, int cy, uint8_t anchor) {
    const int dx = std::max(0, cx - cx0);
    const int dy = std::max(0, cy - cy0);
    Box r = b;
    if (anchor & kAnchorRight) {
        r.right += dx;
        if (!(anchor & kAnchorLeft)) r.left += dx;
    }
    if (anchor & kAnchorBottom) {
        r.bottom += dy;
        if (!(anchor & kAnchorTop)) r.top += dy;
    }
    return r;
}

} // namespace kq::screens
