#pragma once
// A view whose drawing is larger than its window: scroll bars appear when the
// window is smaller than the total size, and OnDraw paints in document
// coordinates.

#include "fw/frame.h"

namespace fw {

class ScrollView : public View {
public:
    void SetScrollSizes(SIZE total, SIZE line = {16, 16});
    POINT GetScrollPosition() const noexcept { return pos_; }
    void ScrollToPosition(POINT pt);

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void UpdateBars();
    void OnScroll(int bar, UINT code);

    SIZE total_{0, 0};
    SIZE line_{16, 16};
    POINT pos_{0, 0};
};

} // namespace fw
