#include "app/main_layout.h"

#include <algorithm>
#include <cmath>

namespace kq {

namespace {
int AtLeastOne(double v) noexcept {
    return std::max(1, static_cast<int>(v)); // truncated, as the frame always did
}
} // namespace

FrameSize MainFrameSize(Scale scale) noexcept {
    return {static_cast<int>(kFrameWidth * scale.x), static_cast<int>(kFrameHeight * scale.y)};
}

MainLayout ComputeMainLayout(int clientWidth, int clientHeight, Scale scale, int menuWidth,
                             int menuHeight, bool menuReported) noexcept {
    MainLayout out;
    (void)menuHeight; // reported with the width; an empty tree reports 0
    if (!menuReported) return out;
    const double s = scale.y;
    const double w = clientWidth, h = clientHeight;
    out.apply = true;
    out.outerColumn = AtLeastOne(w);
    out.outerRows[0] = AtLeastOne(kStripHeight * s);
    out.outerRows[2] = AtLeastOne(kStripHeight * s);
    // The middle takes what the strips and the two 1-pixel gaps leave, so the
    // batch save strip keeps its own height at every scale.
    out.outerRows[1] = AtLeastOne(h - out.outerRows[0] - out.outerRows[2] - 2 * kSplitterGap);
    out.innerColumns[0] = AtLeastOne(menuWidth);
    out.innerColumns[1] = AtLeastOne(std::fabs(w - menuWidth));
    out.innerRow = out.outerRows[1];
    return out;
}

} // namespace kq
