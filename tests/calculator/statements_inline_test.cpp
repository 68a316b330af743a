// CROSSTAB, IF and RECLASS: their results on small grids, their refusals,
// the single RECLASS pass against a pass per triple, and their results used
// by the rest of an expression without a scratch pair.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <random>

#include "analysis/cross_tab_code.h"
#include "calc_fixture.h"
#include "raster/rounding.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;
using Cells = std::vector<float>;

class InlineStatements : public test::CalcFiles {
  protected:
    // Runs `expression` into "out" and returns its cells; no message may
    // be shown and only the output may be added.
    Cells result(const std::string& expression) {
        host.clear();
        const Files before = files();
        EXPECT_TRUE(run("out", expression)) << expression;
        EXPECT_TRUE(host.messages.empty())
            << expression << ": " << (host.messages.empty() ? "" : host.messageTexts()[0]);
        Cells out = cells("out");
        fs::remove(dir / "out.dep");
        fs::remove(dir / "out.kuv");
        EXPECT_EQ(files(), before) << expression;
        return out;
    }
    // Runs `expression`, which must be refused with `messages`, leaving the
    // working directory as it was.
    void refused(const std::string& expression, const Files& messages) {
        host.clear();
        const Files before = files();
        EXPECT_FALSE(run("out", expression)) << expression;
        EXPECT_EQ(host.messageTexts(), messages) << expression;
        for (const auto& m : host.messages) {
            EXPECT_EQ(m.title, "An Error Has Occurred") << expression;
            EXPECT_EQ(m.icon, MessageIcon::Exclamation) << expression;
        }
        EXPECT_EQ(files(), before) << expression;
    }
};

TEST_F(InlineStatements, IfTakesThenOnlyWhereTheConditionIsExactlyOne) {
    writeSmall("cond", {0, 1, 2, 0.5f, 1, -1});
    writeSmall("mask", {1, 0, 1, 1, 0, 0});
    writeSmall("dem", {10, 20, 30, 40, 50, 60});
    writeSmall("other", {-1, -2, -3, -4, -5, -6});
    struct Case {
        std::string expression;
        Cells cells;
    };
    const std::vector<Case> table = {
        {"IF('cond',7,9)", {9, 7, 9, 9, 7, 9}},
        {"IF('mask','dem',0)", {10, 0, 30, 40, 0, 0}},
        {"IF('mask',1,0)", {1, 0, 1, 1, 0, 0}},
        {"IF('cond','dem','other')", {-1, 20, -3, -4, 50, -6}},
        {"IF('cond',0,'other')", {-1, 0, -3, -4, 0, -6}},
        {"if('dem'>25,'dem',0)", {0, 0, 30, 40, 50, 60}},
        {"If('mask'=0,IF('dem'<45,1,2),0)", {0, 1, 0, 0, 2, 2}},
        {"IF('mask','dem',0)*2+1", {21, 1, 61, 81, 1, 1}},
        // An IF or a call in the condition is one component of the outer IF.
        {"IF(IF('dem'>25,1,0),'dem',0)", {0, 0, 30, 40, 50, 60}},
        {"IF(IF(IF('mask',1,0),0,1),'dem','other')", {-1, 20, -3, -4, 50, 60}},
        {"IF(IF('dem'>25,1,0)=0,7,9)", {7, 7, 9, 9, 9, 9}},
        {"IF(min('dem',35)>25,1,0)", {0, 0, 1, 1, 1, 1}},
    };
    for (const Case& c : table) EXPECT_EQ(result(c.expression), c.cells) << c.expression;
}

TEST_F(InlineStatements, ReclassAppliesItsTriplesInTheOrderWritten) {
    writeSmall("img", {0, 9.5f, 10, 19, 25, 30});
    writeSmall("small", {0, 1, 4, 5, 9, 10});
    struct Case {
        std::string expression;
        Cells cells;
    };
    const std::vector<Case> table = {
        {"RECLASS('img',0,0,10,1,10,20,2,20,30)", {0, 0, 1, 1, 2, 30}},
        // A later triple sees what the earlier ones set.
        {"RECLASS('small',1,0,10,2,1,5)", {2, 2, 2, 2, 2, 10}},
        {"RECLASS('small',5,0,10,7,5,6)", {7, 7, 7, 7, 7, 10}},
        // from = to covers nothing.
        {"RECLASS('small',3,4,4)", {0, 1, 4, 5, 9, 10}},
        {"Reclass('small',(0-1),4,(0-0.5)*(0-20))", {0, 1, -1, -1, -1, 10}},
        {"RECLASS('small'*2,1,0,9)+0.5", {1.5f, 1.5f, 1.5f, 10.5f, 18.5f, 20.5f}},
    };
    for (const Case& c : table) EXPECT_EQ(result(c.expression), c.cells) << c.expression;
}

TEST_F(InlineStatements, CrosstabCodesEveryPairOnce) {
    struct Case {
        Cells a;
        Cells b;
        Cells codes;
    };
    const std::vector<Case> table = {
        // Single-digit classes keep their joined codes.
        {{1, 9, 0, -3, 2.5f, 3.5f}, {1, 9, 5, 5, 7.5f, 2}, {11, 99, 5, -35, 28, 42}},
        // Classes up to 12: (1, 12) and (11, 2) no longer share a code.
        {{1, 11, 3, 0, -2, 12}, {12, 2, 12, 0, 0, 12}, {112, 1102, 312, 0, -200, 1212}},
        // Halves go to the even neighbour; -0.4 is class 0.
        {{-2.5f, 0.5f, 1.5f, -0.4f, 4, 4},
         {0.5f, 1.5f, 2.5f, -0.4f, 0, 8.5f},
         {-20, 2, 22, 0, 40, 48}},
    };
    for (const Case& c : table) {
        writeSmall("a", c.a);
        writeSmall("b", c.b);
        EXPECT_EQ(result("CROSSTAB('a','b')"), c.codes);
    }
    // The rounded classes coded one cell at a time agree with the shared pair code.
    writeSmall("a", {5, -17, 300, 0, 8, -1});
    writeSmall("b", {40, 0, 999, 7, 123, 5});
    const Cells a = cells("a"), b = cells("b");
    Cells expected;
    for (std::size_t i = 0; i < a.size(); ++i)
        expected.push_back(crossTabPairCode(static_cast<std::int64_t>(nearestEven(a[i])),
                                            static_cast<std::int64_t>(nearestEven(b[i])), 3));
    EXPECT_EQ(result("CROSSTAB('a','b')"), expected);
    // An expression as a component; the result used by the rest of the
    // expression.
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("b", {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(result("CROSSTAB('a'+1,'b')"), (Cells{20, 31, 42, 53, 64, 75}));
    EXPECT_EQ(result("crosstab('a','b')*2"), (Cells{20, 42, 64, 86, 108, 130}));
}

TEST_F(InlineStatements, RefuseWhatTheyCannotCompute) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("neg", {0, 1, -1, 3, 4, 5});
    writeSmall("big", {4000, 1, 2, 3, 4, 5});
    writeSmall("wide", {0, 0, 0, 0, 0, 16777});
    const std::string reclassNumber = "Expected number in component of the 'reclass' statement";
    struct Case {
        std::string expression;
        Files messages;
    };
    const std::vector<Case> table = {
        {"CROSSTAB('a',5)",
         {"Expected image in second component of the 'CROSSTAB' statement. Please see syntax."}},
        {"CROSSTAB(5,'a')",
         {"Expected image in first component of the 'CROSSTAB' statement. Please see syntax."}},
        {"CROSSTAB('a')",
         {"Wrong number of components in the 'CROSSTAB' statement. Please see syntax."}},
        {"CROSSTAB('a','a','a')+1",
         {"Wrong number of components in the 'CROSSTAB' statement. Please see syntax."}},
        {"CROSSTAB('a','neg')", {"CROSSTAB needs class values of 0 or more in its second image."}},
        {"CROSSTAB('big','wide')",
         {"The CROSSTAB codes of these images exceed 16,777,216 and cannot be held exactly."}},
        {"CROSSTAB('a'*10000000,'a')",
         {"The CROSSTAB codes of these images exceed 16,777,216 and cannot be held exactly."}},
        {"'a'*IF(1,2,3)", {"Expected image in logical component of the 'if' statement"}},
        {"IF('a',2)", {"Wrong number of components in the 'IF' statement. Please see syntax."}},
        {"IF('a',2,3,4)", {"Wrong number of components in the 'IF' statement. Please see syntax."}},
        {"IF('a',two,3)", {"Expected value or image in expression: two"}},
        {"IF('a',2,three)", {"Expected value or image in expression: three"}},
        {"RECLASS('a',1,0,10,2)", {"An error exists in the expression."}},
        {"RECLASS('a')", {"An error exists in the expression."}},
        {"RECLASS('a',1,0)+1", {"An error exists in the expression."}},
        {"RECLASS(1,1,0,10)+'a'", {"Expected image in first component of the 'reclass' statement"}},
        {"RECLASS('a',1,'a',10)", {reclassNumber}},
        {"RECLASS('a',1,0,ten)", {reclassNumber}},
        // The refused statement inside a larger expression ends the run at once.
        {"CROSSTAB(IF('a',1,0),'neg')*2",
         {"CROSSTAB needs class values of 0 or more in its second image."}},
    };
    for (const Case& c : table) refused(c.expression, c.messages);
}

// The text's own rule: one pass over the whole grid per triple.
Cells reclassPassPerTriple(Cells cells, const std::vector<std::array<float, 3>>& triples) {
    for (const auto& t : triples)
        for (float& v : cells)
            if (t[1] <= v && v < t[2]) v = t[0];
    return cells;
}

TEST_F(InlineStatements, ReclassInOnePassEqualsAPassPerTriple) {
    std::mt19937 random(61);
    std::uniform_real_distribution<float> value(-20.0f, 120.0f);
    std::uniform_int_distribution<int> whole(-20, 120);
    std::uniform_int_distribution<int> tripleCount(1, 12);
    const int cols = 37, rows = 23;
    for (int trial = 0; trial < 25; ++trial) {
        Cells grid(static_cast<std::size_t>(cols * rows));
        // Whole values too, so that cells fall on the rules' edges.
        for (float& v : grid) v = trial % 2 ? value(random) : static_cast<float>(whole(random));
        grid[0] = std::nanf("");
        writeImage("img", cols, rows, grid);
        std::vector<std::array<float, 3>> triples;
        std::string expression = "RECLASS('img'";
        const int n = tripleCount(random);
        for (int t = 0; t < n; ++t) {
            // Overlapping ranges, some empty or reversed, new values that
            // fall into later ranges.
            const int from = whole(random), width = whole(random) / 3;
            const std::array<float, 3> triple = {static_cast<float>(whole(random)),
                                                 static_cast<float>(from),
                                                 static_cast<float>(from + width)};
            triples.push_back(triple);
            for (float x : triple) expression += "," + std::to_string(static_cast<int>(x));
        }
        expression += ")";
        // Negative numbers are written as brackets the evaluator reduces.
        std::string written;
        for (std::size_t i = 0; i < expression.size(); ++i) {
            if (expression[i] == '-') {
                std::size_t j = i + 1;
                while (j < expression.size() &&
                       std::isdigit(static_cast<unsigned char>(expression[j])))
                    ++j;
                written += "(0" + expression.substr(i, j - i) + ")";
                i = j - 1;
            } else {
                written += expression[i];
            }
        }
        const Cells expected = reclassPassPerTriple(cells("img"), triples);
        const Cells got = result(written);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(expected[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << written;
            } else {
                EXPECT_EQ(got[i], expected[i]) << written << " cell " << i;
            }
        }
    }
}

TEST_F(InlineStatements, ProgressRunsOncePerStatementRowByRow) {
    writeImage("a", 3, 4, Cells(12, 1.0f));
    host.clear();
    ASSERT_TRUE(run("out", "RECLASS('a',2,0,5,3,1,4)"));
    // Four rows, one progress value each, whatever the number of triples.
    Cells fractions;
    for (float f : host.progressValues)
        if (f > 0.0f && f <= 1.0f) fractions.push_back(f);
    EXPECT_EQ(fractions, (Cells{0.25f, 0.5f, 0.75f, 1.0f}));
}

}  // namespace
}  // namespace kuv
