#include "display/view_geometry.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(Sampling, StepIsTheCeilingOfCellsPerPixel) {
    // 4,000 columns in a 10-inch window at 96 pixels per inch: 960 pixels.
    EXPECT_EQ(samplingStep(4000, 10.0, 96), 5);
    // Exactly as many cells per inch as the resolution: no sampling.
    EXPECT_EQ(samplingStep(960, 10.0, 96), 1);
    EXPECT_EQ(samplingStep(961, 10.0, 96), 2);
    // Twice the resolution exactly: step 2.
    EXPECT_EQ(samplingStep(1920, 10.0, 96), 2);
}

TEST(Sampling, TrailingCellsOfTheViewAreNotDrawn) {
    ViewArea area{15000, 12000, 600, 400, 3000};
    SamplingPlan plan = planSampling(1001, 1001, 0.0f, area, 80.0f, 8);
    ASSERT_GT(plan.step, 1);
    EXPECT_EQ(plan.sampledCols, 1001 / plan.step);
    EXPECT_EQ(plan.sampledRows, 1001 / plan.step);
}

TEST(Sampling, ABadResolutionOrAHugeViewCannotBreakTheStep) {
    for (int res : {0, -5, 1}) {
        int s = samplingStep(30000, 0.01, res);
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 30000);
    }
    // A main window with no room: the plan still draws at least one cell.
    ViewArea none{0, 0, 0, 0, 0};
    SamplingPlan plan = planSampling(30000, 3, 0.0f, none, 40.0f, 96);
    EXPECT_GE(plan.step, 1);
    EXPECT_GE(plan.sampledCols, 1);
    EXPECT_GE(plan.sampledRows, 1);
    // Resolution 0 counts as 96.
    EXPECT_EQ(samplingStep(4000, 10.0, 0), 5);
}

TEST(Sampling, ScaleUsesTheLargerRatio) {
    // 15,000 × 9,600 twips, toolbar 600, panel 3,000: 12,000 × 9,000 free.
    ViewArea area{15000, 9600, 600, 300, 3000};
    // 100 × 100 cells: ratioH = 1500 / 9000 is larger; scale = 0.9 / ratioH.
    EXPECT_NEAR(viewScale(100, 100, area, 90.0f, false), 0.9 / (1500.0 / 9000.0), 1e-12);
    EXPECT_NEAR(viewScale(100, 100, area, 90.0f, true), 0.9 / (1500.0 / 8700.0), 1e-12);
    // 400 × 100 cells: the width decides.
    EXPECT_NEAR(viewScale(400, 100, area, 90.0f, true), 0.9 / (6000.0 / 12000.0), 1e-12);
}

TEST(Centring, RightOfThePanelRaisedByTheStatusBar) {
    ViewArea area{15000, 9600, 600, 300, 3000};
    double left = 0, top = 0;
    centredPosition(area, 4000, 3000, left, top);
    EXPECT_DOUBLE_EQ(left, (15000 - 4000 - 3000) / 2.0 + 3000);
    EXPECT_DOUBLE_EQ(top, 9600 / 2.0 - 1500 - 580 - 300);
}

TEST(Navigation, StepIsATenthRoundedToEven) {
    struct Case {
        int cells, step;
    } cases[] = {{1, 0}, {4, 0}, {5, 0}, {15, 2}, {25, 2}, {35, 4}, {100, 10}};
    for (const Case& c : cases) EXPECT_EQ(navigationStep(c.cells), c.step) << c.cells;
}

TEST(Navigation, ShiftsKeepTheWidthAtTheEdges) {
    const int cols = 500, rows = 400;
    ViewWindow v{300, 495, 0, 99};  // 196 wide: step 20
    ViewWindow r = v;
    shiftRight(r, 196, cols);
    EXPECT_EQ(r.endCol, cols - 1);
    EXPECT_EQ(r.startCol, cols - 196);

    ViewWindow e{cols - 103, cols - 4, 0, 99};  // 100 wide, 3 from the east edge
    shiftRight(e, 100, cols);
    EXPECT_EQ(e.endCol, cols - 1);
    EXPECT_EQ(e.startCol, cols - 100);

    ViewWindow w{0, 49, 10, 59};
    shiftLeft(w, 50);
    EXPECT_EQ(w, (ViewWindow{0, 49, 10, 59}));

    ViewWindow u{0, 49, 3, 52};  // 50 high: step 5
    shiftUp(u, 50);
    EXPECT_EQ(u.startRow, 0);
    EXPECT_EQ(u.endRow, 49);
    shiftDown(u, 50, rows);
    EXPECT_EQ(u.startRow, 5);
    EXPECT_EQ(u.endRow, 54);

    ViewWindow five{10, 14, 10, 14};
    shiftLeft(five, 5);
    EXPECT_EQ(five, (ViewWindow{10, 14, 10, 14}));
}

TEST(Navigation, ZoomOutWidensEachSideOnItsOwn) {
    ViewWindow v{5, 60, 30, 80};
    widenView(v, 100, 90);
    EXPECT_EQ(v, (ViewWindow{0, 80, 10, 89}));
}

TEST(ViewWindowTest, SizesAndFullExtent) {
    ViewWindow v = fullExtent(10, 20);
    EXPECT_TRUE(isFullExtent(v, 10, 20));
    EXPECT_EQ(v.widthCells(), 10);
    EXPECT_EQ(v.heightCells(), 20);
    EXPECT_FALSE(isFullExtent(ViewWindow{1, 9, 0, 19}, 10, 20));
}

}  // namespace
}  // namespace kuv
