// The main window's layout as a pure function, at 96 and 144 logical dpi.
#include <gtest/gtest.h>

#include "app/main_layout.h"

namespace {

using kq::ComputeMainLayout;
using kq::MainLayout;
using kq::Scale;

struct LayoutCase {
    const char* name;
    int width, height;
    Scale scale;
    int menuWidth, menuHeight;
    int rows[3];
    int columns[2];
};

TEST(MainLayout, StripsScaleAndTheMiddleTakesTheRest) {
    const LayoutCase cases[] = {
        // 96 dpi: the frame's client area of 909 by 601.
        {"96 dpi", 909, 601, {1.0, 1.0}, 200, 24, {65, 601 - 132, 65}, {200, 709}},
        // 144 dpi: 65 * 1.5 truncated is 97; the middle takes the rest but the gaps.
        {"144 dpi", 1371, 921, {1.5, 1.5}, 200, 24, {97, 921 - 196, 97}, {200, 1171}},
        // Only the vertical scale counts for the rows.
        {"120 dpi high", 909, 700, {1.0, 1.25}, 150, 10, {81, 700 - 164, 81}, {150, 759}},
    };
    for (const LayoutCase& c : cases) {
        MainLayout l =
            ComputeMainLayout(c.width, c.height, c.scale, c.menuWidth, c.menuHeight, true);
        ASSERT_TRUE(l.apply) << c.name;
        EXPECT_EQ(c.width, l.outerColumn) << c.name;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(c.rows[r], l.outerRows[r]) << c.name << " row " << r;
        EXPECT_EQ(c.columns[0], l.innerColumns[0]) << c.name;
        EXPECT_EQ(c.columns[1], l.innerColumns[1]) << c.name;
        // The inner row is the middle pane's height, so no setting screen
        // reaches under the batch save strip.
        EXPECT_EQ(l.outerRows[1], l.innerRow) << c.name;
    }
}

TEST(MainLayout, NothingBeforeTheMenuReportsAndAnEmptyMenuStillLaysOut) {
    EXPECT_FALSE(ComputeMainLayout(909, 601, {1.0, 1.0}, 200, 24, false).apply);
    MainLayout empty = ComputeMainLayout(909, 601, {1.0, 1.0}, 0, 0, true);
    ASSERT_TRUE(empty.apply);
    EXPECT_EQ(1, empty.innerColumns[0]); // each size at least 1
    EXPECT_EQ(909, empty.innerColumns[1]);
    MainLayout tiny = ComputeMainLayout(0, 0, {1.0, 1.0}, 0, 0, true);
    EXPECT_EQ(1, tiny.outerColumn);
    EXPECT_EQ(1, tiny.outerRows[1]);
    EXPECT_EQ(1, tiny.innerColumns[0]);
}

TEST(MainLayout, FrameSizeFollowsTheScaleTruncated) {
    EXPECT_EQ(925, kq::MainFrameSize({1.0, 1.0}).width);
    EXPECT_EQ(640, kq::MainFrameSize({1.0, 1.0}).height);
    EXPECT_EQ(1387, kq::MainFrameSize({1.5, 1.5}).width); // 1387.5
    EXPECT_EQ(960, kq::MainFrameSize({1.5, 1.5}).height);
}

} // namespace
