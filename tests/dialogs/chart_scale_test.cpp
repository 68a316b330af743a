/*
 * Checks the arithmetic behind a chart: mapping user coordinates to pixels and back, turning
 * counts into boxes, and finding and wording the read-out at an x position. The cases call plain
 * functions on literal values, so no window is opened. The read-out cases build a BarChartState,
 * ask readOutBin for a bin and give readOutText a bin inside the readable range, 1 to numBins - 1.
 */
#include <gtest/gtest.h>

#include "raster/chart_scale.h"

namespace kuv {
namespace {

TEST(ChartScale, UserCoordinatesMapToPixelsAndBack) {
    // y grows upwards: top edge at 100, height -100.
    const UserScale s{0, 100, 50, -100};
    // A pixel is the distance from the scale's left or top edge, divided by the signed extent,
    // times the picture size: x = 25 / 50 * 500 = 250 and y = (50 - 100) / -100 * 400 = 200.
    ChartPoint p = userToPixel(s, 500, 400, 25, 50);
    EXPECT_DOUBLE_EQ(p.x, 250);
    EXPECT_DOUBLE_EQ(p.y, 200);
    p = userToPixel(s, 500, 400, 0, 0);
    EXPECT_DOUBLE_EQ(p.x, 0);
    EXPECT_DOUBLE_EQ(p.y, 400);
    ChartPoint u = pixelToUser(s, 500, 400, 125, 100);
    EXPECT_DOUBLE_EQ(u.x, 12.5);
    EXPECT_DOUBLE_EQ(u.y, 75);
    // A shifted origin.
    const UserScale t{-10, 0, 20, 10};
    p = userToPixel(t, 200, 100, 0, 5);
    EXPECT_DOUBLE_EQ(p.x, 100);
    EXPECT_DOUBLE_EQ(p.y, 50);
}

TEST(ChartScale, BarsRiseFromTheBaseLine) {
    auto boxes = barBoxes(3, 0, 10, 100, {5, 0, 40});
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].left, 0);
    EXPECT_EQ(boxes[0].right, 10);
    EXPECT_EQ(boxes[0].base, 100);
    EXPECT_EQ(boxes[0].top, 95);
    EXPECT_EQ(boxes[1].top, 100);  // a count of 0 is a box of no height
    EXPECT_EQ(boxes[2].left, 20);
    EXPECT_EQ(boxes[2].right, 30);
    EXPECT_EQ(boxes[2].top, 60);
}

TEST(ChartScale, ReadOutBinRoundsHalfToEvenAndSkipsTheEnds) {
    const BarChartState s = makeBarChartState(5, 0, 10, 400, {3, 340, 0, 7, 9});
    struct Case {
        double x;
        std::optional<int> bin;
    } cases[] = {
        {25, 2},
        {35, 4},
        {15, 2},
        {20, 2},
        {44, 4},
        {3, std::nullopt},
        {5, std::nullopt},   // 0.5 rounds to 0
        {47, std::nullopt},  // bin 5 = numBins is never read out
        {-12, std::nullopt},
        {1000, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readOutBin(s, c.x), c.bin) << c.x;
    // Bins count from 1 but the counts from 0, so bin 2 reads counts[1] = 340, and its label is 0
    // + 2 * 10 = 20.
    EXPECT_EQ(readOutText(s, 2), "20: 340 cells");
    EXPECT_EQ(readOutText(s, 3), "30: 0 cells");
}

TEST(ChartScale, ReadOutKeepsAFractionalValue) {
    const BarChartState s = makeBarChartState(4, 0, 12.5, 10, {1, 340, 2, 3});
    EXPECT_EQ(readOutBin(s, 12.5), 1);
    EXPECT_EQ(readOutText(s, 1), "12.5: 1 cells");
    const BarChartState shifted = makeBarChartState(4, -3.25, 0.5, 10, {4, 5, 6, 7});
    // The start is subtracted before dividing: (-2.25 + 3.25) / 0.5 = 2.
    EXPECT_EQ(readOutBin(shifted, -2.25), 2);
    EXPECT_EQ(readOutText(shifted, 2), "-2.25: 5 cells");
}

TEST(ChartScale, ReadOutNeedsAWidthAndAHistogramCaption) {
    const BarChartState zero = makeBarChartState(5, 0, 0, 10, {1, 2, 3, 4, 5});
    EXPECT_EQ(readOutBin(zero, 25), std::nullopt);
    EXPECT_TRUE(chartHasReadOut("Image Histogram: dem1"));
    EXPECT_FALSE(chartHasReadOut("Profile: dem1"));
    EXPECT_FALSE(chartHasReadOut("Hypsometric Analysis: basin"));
}

TEST(ChartScale, NumberText) {
    EXPECT_EQ(chartNumberText(20), "20");
    EXPECT_EQ(chartNumberText(12.5), "12.5");
    EXPECT_EQ(chartNumberText(-3.5), "-3.5");
    EXPECT_EQ(chartNumberText(0), "0");
    EXPECT_EQ(chartNumberText(0.25), "0.25");
    // Seven significant digits are kept, so the last one is rounded up here.
    EXPECT_EQ(chartNumberText(12345678), "1.234568E+07");
    EXPECT_EQ(chartNumberText(0.00001), "1E-05");
}

}  // namespace
}  // namespace kuv
