/*
 * Checks hillshading from the shade of a single slope up to the stretched bytes of a whole grid.
 * Shading runs in two passes that share the range lo and hi: computeRawShades fills one byte a
 * cell and reports the range, then stretchShades spreads that range in place, so it must come
 * second. The remaining tests fix the rounding of the stretch and of the contrast text.
 */
#include "display/hillshade.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kuv {
namespace {

TEST(HillshadeConstants, LightDirection) {
    EXPECT_DOUBLE_EQ(HillshadeConstants::A(), 0.9999986732059836);
    EXPECT_DOUBLE_EQ(HillshadeConstants::B(), 0.7071067811865475);
    EXPECT_DOUBLE_EQ(HillshadeConstants::D(), 1.2247437880690506);
    EXPECT_DOUBLE_EQ(HillshadeConstants::B2(), 0.4999999999999999);
}

TEST(RawShade, WorkedPlanes) {
    struct Case {
        float p, q;
        int raw;
    } cases[] = {{0, 0, 50},  {1, 0, 88}, {-1, 0, 12}, {0, 1, 82},
                 {0, -1, 18}, {1, 1, 95}, {-1, -1, 5}, {0.5f, 0, 75}};
    for (const Case& c : cases) EXPECT_EQ(rawShade(c.p, c.q), c.raw) << c.p << "," << c.q;
    EXPECT_EQ(rawShade(std::numeric_limits<float>::infinity(), 0), 100);
    EXPECT_EQ(rawShade(std::nanf(""), 0), 50);
}

std::vector<std::uint8_t> shadesOf(const std::vector<float>& z, int cols, int rows, float g,
                                   int& lo, int& hi) {
    std::vector<std::uint8_t> s(z.size(), 0);
    computeRawShades(z.data(), cols, rows, g, s.data(), lo, hi);
    return s;
}

TEST(RawShades, EastwardSlopeEdgesAndCorners) {
    const int cols = 6, rows = 5;
    const float g = 10.0f;
    std::vector<float> z(cols * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) z[r * cols + c] = 100.0f + g * c;
    int lo = 0, hi = 0;
    auto s = shadesOf(z, cols, rows, g, lo, hi);
    auto at = [&](int c, int r) { return static_cast<int>(s[r * cols + c]); };
    // The slope p is 1 inside. A neighbour outside the grid takes the centre's value, so at column
    // 0 only the eastern half of the slope counts: p = 4 × 10 / (8 × 10) = 0.5, which shades to
    // 75.
    EXPECT_EQ(at(2, 2), 88);
    EXPECT_EQ(at(3, 0), 83);
    EXPECT_EQ(at(3, rows - 1), 83);
    EXPECT_EQ(at(0, 2), 75);
    EXPECT_EQ(at(cols - 1, 2), 75);
    EXPECT_EQ(at(0, 0), 74);
    EXPECT_EQ(at(cols - 1, rows - 1), 74);
    EXPECT_EQ(at(0, rows - 1), 66);
    EXPECT_EQ(at(cols - 1, 0), 66);
    EXPECT_EQ(lo, 66);
    EXPECT_EQ(hi, 88);

    stretchShades(s.data(), s.size(), 30, lo, hi);
    // The lowest shade goes to 50 minus the contrast and the highest to 100. With the range 66 to
    // 88, a 74 becomes 20 + 80 × 8 / 22 = 49.09, so 49.
    EXPECT_EQ(at(0, rows - 1), 20);
    EXPECT_EQ(at(0, 0), 49);
    EXPECT_EQ(at(0, 2), 53);
    EXPECT_EQ(at(3, 0), 82);
    EXPECT_EQ(at(2, 2), 100);
}

TEST(RawShades, FlatBaseStaysFiftyWhateverTheContrast) {
    std::vector<float> z(4 * 3, 7.0f);
    int lo = 0, hi = 0;
    auto s = shadesOf(z, 4, 3, 1.0f, lo, hi);
    // lo and hi are both 50 here, so the stretch has no range to divide by and must leave the
    // bytes alone.
    stretchShades(s.data(), s.size(), 50, lo, hi);
    for (auto v : s) EXPECT_EQ(v, 50);
}

TEST(RawShades, SingleRowOrColumnUsesTheCentreOutside) {
    std::vector<float> z = {0, 1, 2, 3};
    int lo = 0, hi = 0;
    auto row = shadesOf(z, 4, 1, 1.0f, lo, hi);
    auto col = shadesOf(z, 1, 4, 1.0f, lo, hi);
    auto one = shadesOf({5.0f}, 1, 1, 1.0f, lo, hi);
    EXPECT_EQ(row[1], rawShade(0.5f, 0.0f));  // (4 - 0) / 8
    EXPECT_EQ(col[1], rawShade(0.0f, 0.5f));
    EXPECT_EQ(one[0], 50);
}

TEST(RawShades, ProgressAfterEachInteriorRowEndsAtOne) {
    std::vector<float> z(5 * 6, 1.0f);
    std::vector<std::uint8_t> s(z.size());
    std::vector<float> seen;
    int lo = 0, hi = 0;
    computeRawShades(z.data(), 5, 6, 1.0f, s.data(), lo, hi, [&](float f) { seen.push_back(f); });
    ASSERT_EQ(seen.size(), 4u);
    // Row 1 is the first interior row and reports (1 + 1) / (6 - 1).
    EXPECT_FLOAT_EQ(seen.front(), 2.0f / 5.0f);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST(Stretch, HalvesToEven) {
    std::uint8_t s[] = {41, 40, 42};
    stretchShades(s, 3, 25, 40, 42);
    EXPECT_EQ(s[0], 62);  // 25 + 75 × 0.5 = 62.5
    EXPECT_EQ(s[1], 25);
    EXPECT_EQ(s[2], 100);
}

TEST(Contrast, TextRoundsHalfToEven) {
    EXPECT_EQ(contrastFromText("23.5"), 24);
    EXPECT_EQ(contrastFromText("22.5"), 22);
    EXPECT_EQ(contrastFromText("30"), 30);
    EXPECT_EQ(contrastFromText("0"), 0);
    EXPECT_EQ(contrastFromText("knob"), 30);
}

}  // namespace
}  // namespace kuv
