/*
 * Pins the pair code, which sets the second class's digits behind the first's at a fixed width,
 * and the limit up to which single precision keeps such codes exact.
 */
#include "analysis/cross_tab_code.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(CrossTabCode, PairsOfClassesNeverShareACode) {
    struct Case {
        std::int64_t i, j, largestSecond;
        float code;
    };
    // With second classes up to 12, each takes two digits: 1 and 12 give 112, while 11 and 2 give
    // 1102. Joined without padding, both pairs would read 112.
    const Case cases[] = {
        {1, 1, 9, 11.0f},    {9, 9, 9, 99.0f},    {0, 5, 9, 5.0f},        {-3, 5, 9, -35.0f},
        {3, 12, 12, 312.0f}, {1, 12, 12, 112.0f}, {11, 2, 12, 1102.0f},   {1, 2, 12, 102.0f},
        {3, 2, 2, 32.0f},    {7, 0, 0, 70.0f},    {-11, 2, 12, -1102.0f}, {2, 100, 100, 2100.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crossTabPairCode(c.i, c.j, crossTabCodeDigits(c.largestSecond)), c.code)
            << c.i << ", " << c.j << " with second classes up to " << c.largestSecond;
}

TEST(CrossTabCode, CodesFitWhileSinglePrecisionHoldsThemExactly) {
    EXPECT_TRUE(crossTabCodesFit(167772, 16));    // 16,777,216 itself
    EXPECT_FALSE(crossTabCodesFit(167772, 17));   // one above
    EXPECT_TRUE(crossTabCodesFit(1000, 999));     // 1,000,999
    EXPECT_FALSE(crossTabCodesFit(20000, 1000));  // 20,001,000
    EXPECT_TRUE(crossTabCodesFit(0, 16777216));   // a first class of 0 codes as the second
}

}  // namespace
}  // namespace kuv
