// The numbers of the tools' boxes: finite, and single precision where the
// tool takes a single; the words for values beyond the reals are no box
// number, while the text readers' parseNumber keeps them.
#include "raster/box_numbers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {
namespace {

constexpr float kMaxSingle = std::numeric_limits<float>::max();

TEST(BoxNumbers, TheTextsABoxMayHold) {
    struct Case {
        const char* text;
        std::optional<double> finite;  // finiteFromText and numberFromBox
        std::optional<float> single;   // singleFromText and singleFromBox
    };
    const Case cases[] = {
        {"12", 12.0, 12.0f},
        {" -3.5 ", -3.5, -3.5f},
        {"\t2.5e1\t", 25.0, 25.0f},
        {"0", 0.0, 0.0f},
        {"-0", -0.0, -0.0f},
        {"1e-50", 1e-50, 0.0f},  // below the smallest single: 0, a finite single
        {"3e38", 3e38, 3e38f},
        {"-3e38", -3e38, -3e38f},
        // The largest single's nine-digit text is that single.
        {"3.4028235e38", 3.4028235e38, kMaxSingle},
        {"-3.4028235e38", -3.4028235e38, -kMaxSingle},
        // Beyond the largest single: finite doubles, no single.
        {"3.4028236e38", 3.4028236e38, std::nullopt},
        {"1e39", 1e39, std::nullopt},
        {"-1e39", -1e39, std::nullopt},
        {"1e308", 1e308, std::nullopt},
        // Beyond double precision and the words for values beyond the reals.
        {"1e309", std::nullopt, std::nullopt},
        {"-1e400", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt},
        {" nan ", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-inf", std::nullopt, std::nullopt},
        {"+Inf", std::nullopt, std::nullopt},
        {"infinity", std::nullopt, std::nullopt},
        {"-Infinity", std::nullopt, std::nullopt},
        // Texts that are no number at all.
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"nan1", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(finiteFromText(c.text), c.finite);
        const std::optional<float> single = singleFromText(c.text);
        ASSERT_EQ(single.has_value(), c.single.has_value());
        if (single) {
            EXPECT_EQ(*single, *c.single);
            EXPECT_EQ(std::signbit(*single), std::signbit(*c.single));
        }

        // The box forms show the tool's own message for every refused text.
        RecordingHost rec;
        ScopedHost scope(rec);
        const std::optional<double> boxed = numberFromBox(c.text, kTitleError, "bad box");
        EXPECT_EQ(boxed, c.finite);
        const std::optional<float> boxedSingle = singleFromBox(c.text, "title", "bad single");
        EXPECT_EQ(boxedSingle.has_value(), c.single.has_value());
        std::vector<std::string> expected;
        if (!c.finite) expected.push_back("bad box");
        if (!c.single) expected.push_back("bad single");
        EXPECT_EQ(rec.messageTexts(), expected);
        for (const auto& m : rec.messages) EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    }
}

TEST(BoxNumbers, TheTextReadersKeepTheWordsForValuesBeyondTheReals) {
    // A data cell written "nan" is NaN; only the boxes refuse it.
    ASSERT_TRUE(parseNumber("nan"));
    EXPECT_TRUE(std::isnan(*parseNumber("nan")));
    ASSERT_TRUE(parseNumber("-Infinity"));
    EXPECT_EQ(*parseNumber("-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(finiteFromText("nan"));
    EXPECT_FALSE(finiteFromText("-Infinity"));
}

TEST(BoxNumbers, TheRingTestOfDoubleGridsMatchesTheSingleOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        bool refused;
    } cases[] = {{10.0, false}, {-1e300, false}, {999998.9999, false}, {999999.0, true},
                 {1e300, true}, {inf, true},     {-inf, true},         {nan, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(reachesRingOrNotFinite(c.value), c.refused) << c.value;
        // Where the single holds the value exactly, both forms agree.
        const float single = static_cast<float>(c.value);
        if (!std::isfinite(c.value) || static_cast<double>(single) == c.value) {
            EXPECT_EQ(reachesRingOrNotFinite(single), c.refused) << c.value;
        }
    }
}

}  // namespace
}  // namespace kuv
