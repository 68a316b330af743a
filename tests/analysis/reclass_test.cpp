// Reclass: the rule parser, the three methods against plain transcriptions
// of their searches, the rule files and the run procedure.

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "analysis/reclass_methods.h"
#include "analysis/reclass_rule_file.h"
#include "analysis/run_reclass.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

using test::bitsOf;

// NaN compares unequal even to itself, so the tests look for it with std::isnan or by its bits; a
// plain EXPECT_EQ on floats would fail on a correct result.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- The searches as the method descriptions give them ----

float userOracle(float z, const std::vector<ReclassRule>& rules) {
    // Returning at the first match makes the order of the rules decide overlaps, and keeps a new
    // value from being fed to a later rule. An empty or reversed interval matches nothing, and a
    // NaN fails both comparisons, so it falls through unchanged.
    for (const ReclassRule& r : rules)
        if (r.from <= z && z < r.toJustLessThan) return r.newValue;
    return z;
}

// NaN and infinite values are kept (the search would never end for them).
float autoOracle(float z, float start, float size) {
    // A NaN makes z < start false, so the finite test has to catch it before the loop.
    if (z < start || !std::isfinite(z)) return z;
    float lower = start, upper = start + size;
    for (;;) {
        if (lower <= z && z < upper) return lower;
        // The bounds grow by repeated single-precision addition, so their rounding errors add up
        // and the expected values include them. With start 10 and size 5, 15 fails [10, 15) and
        // returns 15 from [15, 20). The loop ends only while adding size still moves the bound, so
        // callers need a size large enough for their values.
        lower = upper;
        upper = upper + size;
    }
}

float classesOracle(float z, float min, float max, float n) {
    // The absolute value makes a reversed range run upwards from min: min 10, max 0 and n 3 give
    // classes of about 3.33 starting at 10.
    const float size = std::fabs(max - min) / n;
    float lower = min, upper = min + size;
    int k = 1;
    for (;;) {
        // Both ends are included, so a value on a shared bound goes to the lower class: for 0 to
        // 100 in 4 classes, 25 returns 0.
        if (lower <= z && z <= upper) return lower;
        // The bounds move while k <= n, which tests one class beyond the whole count. For 0 to 100
        // with n = 2.5 the size is 40 and the intervals are [0, 40], [40, 80] and [80, 120]: 110
        // returns 80, while 130 lies past the last and returns 0 + 40 × 2.5 = 100.
        if (static_cast<float>(k) <= n) {
            lower = upper;
            upper = upper + size;
            ++k;
        } else {
            // Reached when no interval held z. Values below min, including -infinity, become min
            // and those above the last bound take the top value; a NaN fails both tests and is
            // returned as it came.
            if (z < min) return min;
            if (z > upper) return min + size * n;
            return z;
        }
    }
}

BorderedGrid gridOf(const std::vector<float>& v) {
    // One row with columns 1 to v.size(), so that data()[i] is v[i] and results can be compared by
    // index.
    BorderedGrid g(1, static_cast<int>(v.size()), 1, 1);
    std::copy(v.begin(), v.end(), g.data());
    return g;
}

std::vector<float> valuesOf(const BorderedGrid& g) {
    return std::vector<float>(g.data(), g.data() + g.size());
}

// ---- Rule parser ----

TEST(ReclassRules, ParserTable) {
    // badLine is compared only when ok is false; the 0 in the accepted cases is a filler.
    struct Case {
        const char* text;
        bool ok;
        std::vector<ReclassRule> rules;
        std::size_t badLine;
    };
    // The fields are new value, lower bound, excluded upper bound. Blank lines give no rule but
    // still count, so in "0/1/100\r\n\r\na/1/2" the bad line is number 3. Accepted numbers are
    // rounded to five decimals: 1.123456 becomes 1.12346.
    const Case cases[] = {
        {"0/1/100", true, {{0, 1, 100}}, 0},
        {" 1 / 100 / 200 ", true, {{1, 100, 200}}, 0},
        {"", true, {}, 0},
        {"  \r\n\t\r\n", true, {}, 0},
        {"5/1.123456/2", true, {{5, 1.12346f, 2}}, 0},
        {"1/2/3/4", false, {}, 1},
        {"1/2", false, {}, 1},
        {"0/1/100\r\n\r\na/1/2", false, {}, 3},
        {"0/1/100\n1/100/200", true, {{0, 1, 100}, {1, 100, 200}}, 0},
        {"0/1/100\r\n1/100/200\r\n", true, {{0, 1, 100}, {1, 100, 200}}, 0},
        {"0/1/100\r1/100/200", true, {{0, 1, 100}, {1, 100, 200}}, 0},
        {"0/1/2.5e1", true, {{0, 1, 25}}, 0},
        {"0/1/-", false, {}, 1},
        // A field is a finite single: a NaN new value would turn the image
        // NaN, a NaN bound match nothing.
        {"nan/0/200", false, {}, 1},
        {"1/NaN/5", false, {}, 1},
        {"1/0/inf", false, {}, 1},
        {"0/1/100\n1/-Infinity/0", false, {}, 2},
        {"1e39/0/1", false, {}, 1},
        {"1/-1e39/0", false, {}, 1},
        {"1/-3e38/3e38", true, {{1, -3e38f, 3e38f}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<ReclassRule> rules;
        BadRuleLine bad;
        EXPECT_EQ(parseReclassRules(c.text, rules, bad), c.ok) << c.text;
        // For refused text the line number is what matters; the contents of rules are left
        // unchecked.
        if (!c.ok) {
            EXPECT_EQ(bad.number, c.badLine) << c.text;
            continue;
        }
        // This must be an ASSERT: the loop below indexes c.rules by the size of rules, and would
        // run past its end if the parser returned too many.
        ASSERT_EQ(rules.size(), c.rules.size()) << c.text;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].newValue, c.rules[i].newValue) << c.text;
            EXPECT_EQ(rules[i].from, c.rules[i].from) << c.text;
            EXPECT_EQ(rules[i].toJustLessThan, c.rules[i].toJustLessThan) << c.text;
        }
    }
    std::vector<ReclassRule> rules;
    BadRuleLine bad;
    ASSERT_FALSE(parseReclassRules("0/1/100\n3/4", rules, bad));
    EXPECT_EQ(bad.text, "3/4");
    // Halves at the fifth decimal go to even.
    ASSERT_TRUE(parseReclassRules("0.000025/0.000015/1", rules, bad));
    // In units of 0.00001 the fields are 2.5 and 1.5, and both become 2. Rounding halves always up
    // would give 3 for the first, always down 1 for the second.
    EXPECT_EQ(rules[0].newValue, 0.00002f);
    EXPECT_EQ(rules[0].from, 0.00002f);
}

// ---- User-defined ----

TEST(ReclassUser, UpperBoundExcludedFirstMatchNoChainNaNKept) {
    // 100 is excluded from the first rule's [1, 100) but lies in both the second's [100, 200) and
    // the third's [50, 150); the earlier one wins and gives 1. 99.5 lies in the first and third
    // and gives 0. The last cell, 1, shows that the lower bound is included.
    const std::vector<ReclassRule> rules = {{0, 1, 100}, {1, 100, 200}, {7, 50, 150}, {100, 0, 1}};
    BorderedGrid g = gridOf({100, 99.5f, 150, 0.5f, 250, kNaN, -kInf, 1});
    reclassUserDefined(g, rules);
    const std::vector<float> out = valuesOf(g);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);    // the second rule comes before the overlapping third
    EXPECT_EQ(out[3], 100);  // 0.5 -> 100, not chained on to 1
    EXPECT_EQ(out[4], 250);  // no rule
    EXPECT_TRUE(std::isnan(out[5]));
    EXPECT_EQ(out[6], -kInf);
    EXPECT_EQ(out[7], 0);
    // With no rules the grid must come back untouched, NaN included.
    BorderedGrid same = gridOf({3, kNaN, -2});
    reclassUserDefined(same, {});
    EXPECT_EQ(same.data()[0], 3);
    EXPECT_TRUE(std::isnan(same.data()[1]));
}

TEST(ReclassUser, IntervalIndexEqualsLinearSearchOnRandomRules) {
    // A fixed seed repeats the same generator sequence on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(48);
    // Bounds are halves of small integers, which singles hold exactly. Many rules therefore share
    // or touch bounds, and the values k × 0.5 below land exactly on them. They reach 22.5 either
    // way, beyond the furthest bound of 20.
    std::uniform_int_distribution<int> lattice(-40, 40);
    std::uniform_int_distribution<int> count(0, 30);
    for (int round = 0; round < 300; ++round) {
        std::vector<ReclassRule> rules(static_cast<std::size_t>(count(rng)));
        for (ReclassRule& r : rules)  // overlapping, empty and reversed rules alike
            r = {static_cast<float>(lattice(rng)), lattice(rng) * 0.5f, lattice(rng) * 0.5f};
        std::vector<float> values;
        for (int k = -45; k <= 45; ++k) {
            values.push_back(k * 0.5f);         // on the bounds
            values.push_back(k * 0.5f + 0.1f);  // between them
        }
        // -0 compares equal to 0, so it matches the same rules, but where no rule applies its sign
        // must survive; comparing bits shows that.
        values.insert(values.end(), {kNaN, kInf, -kInf, -0.0f});
        BorderedGrid g = gridOf(values);
        reclassUserDefined(g, rules);
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(bitsOf(g.data()[i]), bitsOf(userOracle(values[i], rules)))
                << "round " << round << " value " << values[i];
    }
}

// ---- Auto-define ----

TEST(ReclassAuto, StartTenSizeFive) {
    // 9.9 lies below the start and is kept, 14.99 falls to 10, and 15 opens the next class. 1000
    // is itself a bound, 10 + 198 × 5, so it returns unchanged.
    BorderedGrid g = gridOf({9.9f, 10, 14.99f, 15, 1000, kNaN, kInf, -kInf});
    ASSERT_TRUE(reclassAutoDefine(g, 10, 5));
    const std::vector<float> out = valuesOf(g);
    EXPECT_EQ(out[0], 9.9f);
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[3], 15);
    EXPECT_EQ(out[4], 1000);
    EXPECT_TRUE(std::isnan(out[5]));
    EXPECT_EQ(out[6], kInf);
    EXPECT_EQ(out[7], -kInf);
}

TEST(ReclassAuto, AccumulatedBoundsAtAHundredThousandClassesTableAndWalk) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-5.0f, 10000.0f);
    std::vector<float> values;
    for (int i = 0; i < 300; ++i) values.push_back(value(rng));
    // Values on accumulated bounds, where start + k × size would differ.
    float bound = 0.0f;
    for (int k = 0; k < 100000; ++k) {
        // Every 997th bound gives 101 samples across the range. A lower bound belongs to its own
        // class, so each must return itself bit for bit.
        if (k % 997 == 0) values.push_back(bound);
        bound = bound + 0.1f;
    }
    // The limit may change how a class is found but not the result, so both settings are held to
    // the same oracle.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{10}}) {
        BorderedGrid g = gridOf(values);
        ASSERT_TRUE(reclassAutoDefine(g, 0.0f, 0.1f, nullptr, {}, limit));
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(bitsOf(g.data()[i]), bitsOf(autoOracle(values[i], 0.0f, 0.1f)))
                << "limit " << limit << " value " << values[i];
    }
}

TEST(ReclassAuto, RandomStartsAndSizesTableAndWalk) {
    std::mt19937 rng(11);
    // The smallest size, 0.05, is far above the spacing of singles near 400, so the bounds keep
    // growing and the oracle's loop ends. Values from -100 also cover cells below any start.
    std::uniform_real_distribution<float> start(-50.0f, 50.0f), size(0.05f, 20.0f),
        value(-100.0f, 400.0f);
    for (int round = 0; round < 100; ++round) {
        const float s = start(rng), d = size(rng);
        std::vector<float> values;
        for (int i = 0; i < 60; ++i) values.push_back(value(rng));
        float b = s;
        // Accumulated in the same way as the oracle's bounds, so these values fall exactly on
        // class bounds.
        for (int k = 0; k < 20; ++k, b = b + d) values.push_back(b);
        for (const std::size_t limit : {std::size_t{0}, std::size_t{3}}) {
            BorderedGrid g = gridOf(values);
            ASSERT_TRUE(reclassAutoDefine(g, s, d, nullptr, {}, limit));
            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(bitsOf(g.data()[i]), bitsOf(autoOracle(values[i], s, d)));
        }
    }
}

TEST(ReclassAuto, BoundsThatStopGrowingStopTheRunQuickly) {
    BorderedGrid g = gridOf({5, 300000});
    StalledBounds stalled;
    const auto begin = std::chrono::steady_clock::now();
    // From 262144 (2^18) upwards singles are 0.03125 apart, and 0.01 is less than half of that, so
    // bound + 0.01 rounds back to bound. 300000 can never be reached, and the call has to notice
    // this instead of looping.
    EXPECT_FALSE(reclassAutoDefine(g, 0.0f, 0.01f, &stalled));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_EQ(stalled.bound, 262144.0f);
    EXPECT_EQ(stalled.value, 300000.0f);
    // The value 5 has a class well below the stall, so finding it unchanged shows that a failed
    // call leaves even the classable cells alone.
    EXPECT_EQ(g.data()[0], 5);  // nothing changed
}

// ---- Number of classes ----

TEST(ReclassClasses, MinZeroMaxHundredFourClasses) {
    const std::vector<float> in = {0,   25,  25.0001f, 50,   75.5f, 100,
                                   110, 130, -1,       kNaN, kInf,  -kInf};
    // The size is 25. 25 stays in the first class and 25.0001 enters the second; 100 belongs to
    // [75, 100] and gives 75. 110 falls in the extra class [100, 125], and 130 and infinity lie
    // beyond it, yet all three give 100. -1 and -infinity rise to 0.
    const std::vector<float> want = {0, 0, 25, 25, 75, 75, 100, 100, 0, kNaN, 100, 0};
    BorderedGrid g = gridOf(in);
    reclassNumberOfClasses(g, 0, 100, 4);
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(bitsOf(g.data()[i]), bitsOf(want[i])) << in[i];
}

TEST(ReclassClasses, FractionalCountsEqualRangesAndRandomCasesAgainstTheSearch) {
    struct Case {
        float min, max, n;
    };
    // The cases include a zero class size (5 to 5), a reversed range (10 to 0), and counts that
    // are fractional or below one. With n = 0.5 the size is 200, so [0, 200] is the sole interval.
    const Case cases[] = {{0, 100, 2.5f}, {5, 5, 3},    {0, 100, 4},    {-3.7f, 12.1f, 7},
                          {10, 0, 3},     {0, 1, 1000}, {0, 100, 0.5f}, {1e-3f, 2e-3f, 9}};
    std::vector<float> values;
    for (int k = -30; k <= 160; ++k) {
        values.push_back(static_cast<float>(k));
        values.push_back(k + 0.37f);
    }
    // The last three values fall within the range 0.001 to 0.002, which the steps above miss.
    values.insert(values.end(), {kNaN, kInf, -kInf, 1e-3f, 1.5e-3f, 0.001111f});
    for (const Case& c : cases)
        for (const std::size_t limit : {std::size_t{0}, std::size_t{2}}) {
            BorderedGrid g = gridOf(values);
            reclassNumberOfClasses(g, c.min, c.max, c.n, {}, limit);
            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(bitsOf(g.data()[i]), bitsOf(classesOracle(values[i], c.min, c.max, c.n)))
                    << c.min << " " << c.max << " " << c.n << " limit " << limit << " value "
                    << values[i];
        }
}

// ---- Rule files ----

class RuleFiles : public test::TransformFiles {};

TEST_F(RuleFiles, SavedAndLoadedBackGivesTheSameTextAndReplacesAnOldFile) {
    const auto path = dir / "rules.rcl";
    // The old text is longer than one rule line, so the exact comparison below would show any of
    // it left behind.
    test::writeTextFile(path, "old text that is longer\r\n");
    ASSERT_TRUE(writeRuleFile(path, "0/1/100\r\n1/100/200"));
    // The writer ends the last line with a line break and the reader drops it again, so the text
    // makes the round trip unchanged.
    EXPECT_EQ(test::readTextFile(path), "0/1/100\r\n1/100/200\r\n");
    EXPECT_EQ(readRuleFile(path), std::optional<std::string>("0/1/100\r\n1/100/200"));
    test::writeTextFile(dir / "lf.rcl", "a\nb\n");
    // Bare line feeds come back as CR LF, the form the rules text uses elsewhere here.
    EXPECT_EQ(readRuleFile(dir / "lf.rcl"), std::optional<std::string>("a\r\nb"));
    test::writeTextFile(dir / "empty.rcl", "");
    // An empty file is a successful read of empty text, distinct from the empty optional returned
    // for a missing file or folder.
    EXPECT_EQ(readRuleFile(dir / "empty.rcl"), std::optional<std::string>(""));
    EXPECT_FALSE(readRuleFile(dir / "missing.rcl"));
    EXPECT_FALSE(readRuleFile(dir / "nofolder" / "x.rcl"));
}

// ---- The run ----

class ReclassRun : public test::TransformFiles {
  protected:
    bool run(ReclassOptions o) {
        // Reset first, so that accepted speaks for this run alone even when a test calls run
        // several times.
        accepted = false;
        return runReclass(o, [this] { accepted = true; });
    }
    // The method stays at its default, which the tests with user rules rely on; the others set it
    // afterwards.
    static ReclassOptions user(const std::string& rules, const std::string& out = "out") {
        ReclassOptions o;
        o.demName = "dem";
        o.outputName = out;
        o.rulesText = rules;
        return o;
    }
    bool accepted = false;
};

TEST_F(ReclassRun, UserRulesWriteTheOutputWithTheInputsHeaderLines) {
    image("dem", 3, 2, {100, 99.5f, 150, 0.5f, 250, 7}, 0, 250, 40, 20, 130, 100);
    ASSERT_TRUE(run(user("0/1/100\r\n1/100/200\r\n")));
    EXPECT_TRUE(accepted);
    // 0.5 and 250 match no rule and are kept; 7 lies in [1, 100) and becomes 0.
    EXPECT_EQ(cells("out"), (std::vector<float>{1, 0, 1, 0.5f, 250, 0}));
    EXPECT_EQ(header("out"),
              "min:\t0\r\nmax:\t250\r\nnorth:\t40\r\nsouth:\t20\r\neast:\t130\r\nwest:\t100\r\n"
              "cols:\t3\r\nrows:\t2\r\ndata type:\tfloat\r\n");
    EXPECT_TRUE(texts().empty());
    std::vector<std::string> status;
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) status.push_back(e.text);
    EXPECT_EQ(status,
              (std::vector<std::string>{"Running: Reclass (pre-processing)", "Running: Reclass",
                                        "Running: Reclass (writing file)"}));
    EXPECT_FALSE(host.statusVisible());
    EXPECT_FALSE(host.progressValues.empty());
    // No scratch file of the rules is left anywhere.
    EXPECT_EQ(files(), (std::set<std::string>{"dem.dep", "dem.kuv", "out.dep", "out.kuv"}));
}

TEST_F(ReclassRun, MethodsAndTheirRefusals) {
    image("dem", 4, 1, {0, 25, 25.0001f, 100}, 0, 100);
    ReclassOptions classes = user("", "n4");
    classes.method = ReclassMethod::NumberOfClasses;
    // The spaces around the number check that the field is trimmed before it is read.
    classes.numClassesText = " 4 ";
    ASSERT_TRUE(run(classes));
    EXPECT_EQ(cells("n4"), (std::vector<float>{0, 0, 25, 75}));
    ReclassOptions autoDefine = user("", "a5");
    autoDefine.method = ReclassMethod::AutoDefine;
    autoDefine.classSizeText = "10";
    autoDefine.startingValueText = "20";
    ASSERT_TRUE(run(autoDefine));
    // Classes start at 20 with size 10: 0 lies below the start and is kept, 25 and 25.0001 fall to
    // 20, and 100 is a bound itself.
    EXPECT_EQ(cells("a5"), (std::vector<float>{0, 20, 20, 100}));

    struct Refusal {
        ReclassMethod method;
        const char *dem, *out, *rules, *size, *start, *n, *text, *title;
    };
    const char* E = "An Error Has Occurred";
    const Refusal refusals[] = {
        {ReclassMethod::UserDefined, "missing", "o", "", "", "", "", "Image file does not exist.",
         E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "", "1", "",
         "Invalid class size or starting value.", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "5", "", "",
         "Invalid class size or starting value.", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "x", "1", "", "Invalid Class Size.", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "0", "1", "", "Invalid Class Size.", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "-1", "1", "", "Invalid Class Size.", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "1", "y", "", "Invalid starting value.", E},
        {ReclassMethod::NumberOfClasses, "dem", "o", "", "", "", "  ", "Invalid number of classes.",
         E},
        {ReclassMethod::NumberOfClasses, "dem", "o", "", "", "", "0", "Invalid number of classes.",
         E},
        {ReclassMethod::NumberOfClasses, "dem", "o", "", "", "", "-2", "Invalid number of classes.",
         E},
        {ReclassMethod::UserDefined, "dem", " ", "", "", "", "",
         "It is necessary to enter an Image or Output name.", "An Error has Occurred"},
        {ReclassMethod::UserDefined, "dem", "o", "0/1/100\r\n\r\na/1/2", "", "", "",
         "Line 3 of the reclass rules cannot be read: a/1/2", E},
        {ReclassMethod::UserDefined, "dem", "o", "nan/0/200", "", "", "",
         "Line 1 of the reclass rules cannot be read: nan/0/200", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "inf", "1", "", "Invalid Class Size.", E},
        {ReclassMethod::AutoDefine, "dem", "o", "", "1", "nan", "", "Invalid starting value.", E},
        {ReclassMethod::NumberOfClasses, "dem", "o", "", "", "", "1e39",
         "Invalid number of classes.", E},
    };
    for (const Refusal& r : refusals) {
        // Clearing the host makes the count of one message below apply to this refusal alone.
        host.clear();
        ReclassOptions o;
        o.method = r.method;
        o.demName = r.dem;
        o.outputName = r.out;
        o.rulesText = r.rules;
        o.classSizeText = r.size;
        o.startingValueText = r.start;
        o.numClassesText = r.n;
        EXPECT_FALSE(run(o)) << r.text;
        // A refusal must come before the callback that marks the options as accepted.
        EXPECT_FALSE(accepted) << r.text;
        ASSERT_EQ(host.messages.size(), 1u) << r.text;
        EXPECT_EQ(host.messages[0].text, r.text);
        EXPECT_EQ(host.messages[0].title, r.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(exists("o.dep")) << r.text;
    }
}

TEST_F(ReclassRun, StalledBoundsStopBeforeWritingAndOutputsAreNamedByTheRule) {
    image("big", 2, 1, {5, 300000}, 5, 300000);
    ReclassOptions o = user("", "stalled");
    o.demName = "big";
    o.method = ReclassMethod::AutoDefine;
    o.classSizeText = "0.01";
    o.startingValueText = "0";
    EXPECT_FALSE(run(o));
    // Unlike the refusals above, the options themselves are valid here; the stall depends on the
    // image's values, so it is reported after acceptance.
    EXPECT_TRUE(accepted);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "The class bounds stop growing at 262144, below the image's value "
                           "300000; choose a larger class size."}));
    EXPECT_FALSE(exists("stalled.dep"));
    EXPECT_FALSE(host.statusVisible());

    // A typed folder is honoured, ".dep" is added once, an output may name
    // its input.
    std::filesystem::create_directory(dir / "sub");
    image("dem", 2, 1, {1, 2}, 1, 2);
    // The rule turns 1 into 9 and leaves 2, its excluded upper bound. The capital ".DEP" must
    // count as the extension already given.
    ASSERT_TRUE(run(user("9/1/2", (dir / "sub" / "r.DEP").string())));
    EXPECT_EQ(test::readDataFile(dir / "sub" / "r.kuv"), (std::vector<float>{9, 2}));
    // Output and input are the same pair here, so the cells have to be read before the files are
    // replaced.
    ASSERT_TRUE(run(user("9/1/2", "dem")));
    EXPECT_EQ(cells("dem"), (std::vector<float>{9, 2}));
    EXPECT_NE(header("dem").find("north:\t1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kuv
