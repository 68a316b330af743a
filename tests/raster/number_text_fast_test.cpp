// formatSingle and formatDouble write the shortest round-trip digits where
// those are the 7- or 15-digit rounding, and round otherwise: the texts must
// be those of formatGeneral, the plain rule, for every value.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "raster/number_text.h"

namespace kuv {
namespace {

// Compares every `step`-th float from `first` up to (not including) `last`.
void compareFloats(float first, float last, std::uint32_t step = 1) {
    std::uint32_t a = std::bit_cast<std::uint32_t>(first);
    const std::uint32_t b = std::bit_cast<std::uint32_t>(last);
    int failures = 0;
    for (; a < b && failures < 5; a += step) {
        const float v = std::bit_cast<float>(a);
        const std::string oracle = formatGeneral(static_cast<double>(v), 7);
        if (formatSingle(v) != oracle) {
            ADD_FAILURE() << "bits " << a << ": " << formatSingle(v) << " vs " << oracle;
            ++failures;
        }
    }
}

// Every float of whole binades, one test each so that they run side by side.
TEST(FastNumberText, EveryFloatAroundOne) {
    compareFloats(1.0f, 2.0f);
    compareFloats(-1.0f, -2.0f);  // the bits of negative values grow away from zero
}

TEST(FastNumberText, EveryFloatAroundAThousand) {
    compareFloats(512.0f, 2048.0f);
}

TEST(FastNumberText, EveryFloatAroundTenMillion) {
    compareFloats(8388608.0f, 16777216.0f);
}

TEST(FastNumberText, EveryFloatAroundATenThousandth) {
    compareFloats(std::ldexp(1.0f, -17), std::ldexp(1.0f, -16));
}

TEST(FastNumberText, DecadeBoundaries) {
    for (int k = -45; k <= 38; ++k) {
        const float p = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
        float v = p;
        for (int i = 0; i < 50; ++i) v = std::nextafter(v, 0.0f);
        for (int i = 0; i < 100; ++i, v = std::nextafter(v, HUGE_VALF)) {
            EXPECT_EQ(formatSingle(v), formatGeneral(v, 7)) << k;
            EXPECT_EQ(formatSingle(-v), formatGeneral(-v, 7)) << k;
        }
        // Values that round up to the next decade (9.9999995 and the like).
        const float nines = std::strtof(("9.9999995e" + std::to_string(k - 1)).c_str(), nullptr);
        EXPECT_EQ(formatSingle(nines), formatGeneral(nines, 7)) << k;
    }
    for (int k = -320; k <= 308; ++k) {
        double v = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        for (int i = 0; i < 20; ++i) v = std::nextafter(v, 0.0);
        for (int i = 0; i < 40; ++i, v = std::nextafter(v, HUGE_VAL))
            EXPECT_EQ(formatDouble(v), formatGeneral(v, 15)) << k;
    }
}

TEST(FastNumberText, SpecialValues) {
    for (float v : {0.0f, -0.0f, HUGE_VALF, -HUGE_VALF, std::nanf(""), 1e-45f, 1.17549435e-38f,
                    3.4028235e38f, 250.0f, 0.000012f, 16777215.0f, 9999999.5f})
        EXPECT_EQ(formatSingle(v), formatGeneral(v, 7)) << v;
    for (double v : {0.0, -0.0, HUGE_VAL, 4.9e-324, 1.7976931348623157e308, 0.1, 1.0 / 1200,
                     -80.000416666666667, 999999999999999.5})
        EXPECT_EQ(formatDouble(v), formatGeneral(v, 15)) << v;
    std::string s = "x";
    appendSingle(s, 2.5f);
    appendDouble(s, -0.25);
    EXPECT_EQ(s, "x2.5-0.25");
}

// Random bit patterns: every float and double is as likely to be met.
void compareRandom(std::uint64_t count) {
    std::mt19937_64 random(12345);
    int failures = 0;
    for (std::uint64_t i = 0; i < count && failures < 5; ++i) {
        const std::uint64_t bits = random();
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (formatSingle(f) != formatGeneral(f, 7)) {
            ADD_FAILURE() << "float bits " << static_cast<std::uint32_t>(bits);
            ++failures;
        }
        const double d = std::bit_cast<double>(bits);
        if (formatDouble(d) != formatGeneral(d, 15)) {
            ADD_FAILURE() << "double bits " << bits;
            ++failures;
        }
    }
}

TEST(FastNumberText, RandomBitPatterns) {
    compareRandom(2'000'000);
}

// The full count of random patterns; run on demand
// (--gtest_also_run_disabled_tests), as it takes minutes.
TEST(FastNumberText, DISABLED_HundredMillionRandomBitPatterns) {
    compareRandom(100'000'000);
}

// Parsing: the text of every value reads back as the value.
TEST(FastNumberText, TextsReadBack) {
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(f)) continue;
        const std::string t = formatSingle(f);
        const std::optional<double> back = parseNumber(t);
        ASSERT_TRUE(back) << t;
        EXPECT_EQ(static_cast<float>(*back), std::strtof(t.c_str(), nullptr)) << t;
    }
}

}  // namespace
}  // namespace kuv
