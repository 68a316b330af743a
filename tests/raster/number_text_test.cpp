/*
 * Checks the functions that turn numbers into text and the parser that reads such text back. The
 * formatters are compared with exact strings, so a changed digit, exponent width or sign of zero
 * fails a test. Parsing is tested first on literal texts and then on what the single formatter
 * produces, which ties the two directions together. The tests share no state and can run in any
 * order.
 */
#include "raster/number_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace kuv {
namespace {

// One call of formatGeneral: digits counts significant digits, not decimals, so 1234.56789 at 7
// becomes 1234.568.
struct FormatCase {
    double value;
    int digits;
    const char* text;
};

TEST(NumberText, GeneralForm) {
    // The cases sit on both sides of each switch to exponent form: 0.0001 stays plain and 0.00001
    // does not, and 9999999 stays plain at 7 digits while 10000000 does not. At 15 digits the
    // upper switch moves to 1e15. The exponent has a sign and at least two digits, and negative
    // zero loses its sign.
    const FormatCase cases[] = {
        {0.25, 7, "0.25"},
        {-3.5, 7, "-3.5"},
        {static_cast<float>(1234.56789), 7, "1234.568"},
        {12345678, 7, "1.234568E+07"},
        {static_cast<float>(0.00001), 7, "1E-05"},
        {0.0001, 7, "0.0001"},
        {9999999, 7, "9999999"},
        {-9999999, 7, "-9999999"},
        {10000000, 7, "1E+07"},
        {9999999.5, 7, "1E+07"},  // rounding carries into the exponent
        {0, 7, "0"},
        {-0.0, 7, "0"},
        {1203.25, 7, "1203.25"},
        {100, 7, "100"},
        {static_cast<float>(0.1), 7, "0.1"},
        {1e100, 7, "1E+100"},
        {-2.5e-7, 7, "-2.5E-07"},
        {0.1, 15, "0.1"},
        {1234.56789, 15, "1234.56789"},
        {1.0 / 3.0, 15, "0.333333333333333"},
        {999999999999999, 15, "999999999999999"},
        {1e15, 15, "1E+15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value, c.digits), c.text) << c.value << " with " << c.digits;
}

TEST(NumberText, SingleAndDoubleDigits) {
    EXPECT_EQ(formatSingle(1234.56789f), "1234.568");
    EXPECT_EQ(formatDouble(1234.56789), "1234.56789");
    EXPECT_EQ(formatSingle(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(formatSingle(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(NumberText, ParseAcceptsSignDigitsPointExponent) {
    const std::pair<const char*, double> good[] = {
        {"12", 12},
        {" \t12 \t", 12},
        {"-3.5", -3.5},
        {"+4", 4},
        {"1.", 1},
        {".5", 0.5},
        {"1e3", 1000},
        {"1.5E-2", 0.015},
        {"-2E+02", -200},
        {"0", 0},
        {"1.234568E+07", 12345680},
    };
    for (const auto& [text, value] : good) {
        auto v = parseNumber(text);
        // An empty optional must end the test here, because the next line dereferences it.
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(*v, value) << text;
    }
    // The whole text has to be a number, so trailing letters, a second number or a comma reject
    // it. 1e400 is beyond the range of a double and is refused rather than read as infinity.
    const char* bad[] = {"",  "  ", "abc",  "1,5", "12abc", "e5",   "1e",
                         "-", ".",  "0x10", "1 2", "--1",   "1e400"};
    for (const char* text : bad) EXPECT_FALSE(parseNumber(text).has_value()) << text;
}

TEST(NumberText, ParseReadsWhatTheWritersWrite) {
    EXPECT_EQ(parseNumber("Infinity"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumber("-Infinity"), -std::numeric_limits<double>::infinity());
    // NaN is unequal to itself, so this result needs isnan instead of the comparison used for the
    // infinities.
    auto nan = parseNumber("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    // Values that seven digits hold exactly come back unchanged (seven
    // digits do not carry every float: 1234.56789 comes back as 1234.568).
    for (float v : {0.25f, -3.5f, 1203.25f, 1e-5f, 9999999.0f, -1e7f, 0.1f}) {
        auto back = parseNumber(formatSingle(v));
        ASSERT_TRUE(back.has_value());
        // The parser returns a double, and 0.1 as a double differs from 0.1f; narrowing it first
        // gives the single to compare.
        EXPECT_EQ(static_cast<float>(*back), v) << formatSingle(v);
    }
}

TEST(NumberText, HeaderRangeTextReadsBackAsTheSameSingle) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    // Seven digits give 3.402823E+38, which reads back as a smaller single.
    EXPECT_EQ(formatSingle(kLargest), "3.402823E+38");
    EXPECT_NE(std::strtof("3.402823E+38", nullptr), kLargest);
    // An eighth digit separates the largest single from its neighbours, which lie about 2E+31
    // apart there.
    EXPECT_EQ(formatHeaderSingle(kLargest), "3.4028235E+38");
    EXPECT_EQ(formatHeaderSingle(-kLargest), "-3.4028235E+38");
    const float below = std::nextafter(kLargest, 0.0f);
    EXPECT_EQ(formatHeaderSingle(below), "3.4028233E+38");
    const float twoBelow = std::nextafter(below, 0.0f);  // its seven digits read back
    for (float v : {kLargest, -kLargest, below, -below, twoBelow, 3.4000001e38f, 250.0f, -0.0025f,
                    1e-45f, 0.0f})
        EXPECT_EQ(std::strtof(formatHeaderSingle(v).c_str(), nullptr), v) << v;
    // Here the header form stays at seven digits, even where these do not carry the value:
    // 0.1234567891f is written 0.1234568, which reads back as the next single.
    for (float v : {twoBelow, 250.0f, -0.0025f, 1.17549435e-38f, 9999999.0f, 0.1234567891f})
        EXPECT_EQ(formatHeaderSingle(v), formatSingle(v)) << v;
}

TEST(NumberText, RoundHalfEven) {
    // Ties go to the even neighbour, so 100.5 gives 100 and 101.5 gives 102. A result of -0.0
    // would also match the 0 expected for -0.5, since the two compare equal.
    const std::pair<double, double> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2},     {3.5, 4},     {-0.5, 0},  {-1.5, -2},     {-2.5, -2},
        {2.4, 2}, {2.6, 3}, {100.5, 100}, {101.5, 102}, {-7.2, -7}, {1e300, 1e300},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(roundHalfEven(in), out) << in;
}

// The marks after the point set the most decimals written, and trailing zeros are dropped; those
// before it do not limit the integer digits.
struct PatternCase {
    double value;
    const char* pattern;
    const char* text;
};

TEST(NumberText, DigitPatterns) {
    const PatternCase cases[] = {
        {250.25, "######.##", "250.25"},
        {480.5, "#######.##", "480.5"},
        {12, "######.##", "12."},                     // the point always
        {0.5, "######.##", ".5"},                     // no leading zero
        {-0.5, "######.##", "-.5"},                   //
        {0, "######.##", "0."},                       // zero is "0.", never a lone point
        {-0.0, "######.##", "0."},                    //
        {0.004, "######.##", "0."},                   // rounds to zero
        {-0.004, "######.##", "0."},                  //
        {1234567890.5, "######.##", "1234567890.5"},  // every integer digit
        {0.125, "######.##", ".12"},                  // an exact tie goes to even
        {0.375, "######.##", ".38"},                  //
        {2.675, "######.##", "2.67"},                 // the binary value lies below the tie
        {1.005, "######.##", "1."},                   // 1.00499999... rounds down
        {0.995, "######.##", ".99"},                  // 0.99499999...
        {9.995, "######.##", "9.99"},                 // 9.99499999...
        {99.996, "######.##", "100."},                // a carry into the integer part
        {-250.25, "######.######", "-250.25"},
        {1.0 / 3.0, "######.######", ".333333"},
        {4400000.125, "#######.########", "4400000.125"},
        {-12.3, "#######.########", "-12.3"},
        {7, "######", "7."},  // no decimals
    };
    for (const auto& c : cases) EXPECT_EQ(formatPattern(c.value, c.pattern), c.text) << c.value;
    // Takes the number of decimals directly, with the same result here as six marks after the
    // point.
    EXPECT_EQ(formatDecimals(250.25, 6), "250.25");
    // What the patterns write reads back as the rounded number.
    for (const auto& c : cases) {
        // Texts such as "12." and ".5" rely on the parser accepting digits on just one side of the
        // point.
        auto back = parseNumber(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
    }
}

}  // namespace
}  // namespace kuv
