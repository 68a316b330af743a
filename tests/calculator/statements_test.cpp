// Function statements: the dispatch, DEPFILL and CONTAREA against the
// procedures they call, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "calc_fixture.h"
#include "calculator/bedmas.h"
#include "calculator/calc_statements.h"
#include "calculator/do_calc.h"
#include "conditioning/run_fill.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "raster/message_texts.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// A 6 × 5 DEM with a two-cell pit and a flat, cell size 10.
const std::vector<float> kDem = {
    9, 9, 9, 9, 9, 9,  //
    9, 5, 6, 7, 8, 9,  //
    9, 6, 2, 2, 7, 9,  //
    9, 7, 6, 6, 6, 4,  //
    9, 8, 8, 8, 8, 9,
};

// Fixture that puts one DEM into the working directory before a test. A typical test lists files()
// first, runs an expression through the calculator and compares the listing afterwards with the
// old one plus the output pair. A scratch pair left on disk therefore fails the test, just as a
// wrong cell does.
class Statements : public test::CalcFiles {
  protected:
    void SetUp() override { writeImage("dem", 6, 5, kDem, 10.0); }

    // Both files of an image pair, for a byte-for-byte comparison.
    static std::pair<std::string, std::string> pair(const fs::path& header) {
        // The path is copied before the extension is changed because replace_extension works in
        // place and the header path is const. Header and data are both compared, so a difference
        // in metadata alone also counts.
        return {test::readTextFile(header),
                test::readTextFile(fs::path(header).replace_extension(".kuv"))};
    }
    std::pair<std::string, std::string> written(const std::string& name) const {
        return pair(dir / (name + ".dep"));
    }
    // Takes the listing by value, so the caller's copy can be used again for the next case. The
    // result is sorted because the comparison with files() depends on order.
    Files plus(Files before, const std::string& name) const {
        before.push_back(name + ".dep");
        before.push_back(name + ".kuv");
        std::sort(before.begin(), before.end());
        return before;
    }
};

// Walks the statement table itself, so an entry whose available() turns true drops out of this
// test without a change here. For the others the refusal must come with one message, calcOK false
// and an unchanged directory.
TEST_F(Statements, RefusesTheStatementsNotBuiltYetAndWritesNothing) {
    const Files before = files();
    for (const StatementEntry& entry : statementTable()) {
        if (entry.available()) continue;
        const std::string keyword = entry.keyword;
        // The whole message list is compared below, so a message kept from the previous keyword
        // would fail this one.
        host.clear();
        EXPECT_FALSE(run("out", keyword + "('dem',1)")) << keyword;
        EXPECT_EQ(host.messageTexts(), Files{"The '" + keyword + "' statement is not available."})
            << keyword;
        // Stops the test before messages[0] is read from an empty list.
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(state.calcOK);
        EXPECT_EQ(files(), before) << keyword;
    }
}

// Whole vectors are compared, so a keyword that is added, dropped or moved in the table fails
// here, not just a misspelt one.
TEST_F(Statements, TableHoldsTheKeywordsInTheirOrder) {
    const Files order = {"CROSSTAB",    "IF",       "RECLASS",      "RANDOM",      "NEIGHBOURPATCH",
                         "PERIMETER",   "CLUMP",    "SLOPE",        "ASPECT",      "SHADEDRELIEF",
                         "PLANCURV",    "PROFCURV", "TANCURV",      "SLOPED8",     "SPREAD",
                         "DERIVENET",   "DEPFILL",  "CONTAREA",     "STREAMORDER", "STREAMMAG",
                         "STRETCH",     "AREA",     "FLOWLENGTH",   "LINKINDEX",   "ZSCORE",
                         "STREAMCLASS", "FILTER",   "EXTRACTSTATS", "WATERSHED"};
    Files keywords;
    for (const StatementEntry& e : statementTable()) keywords.push_back(e.keyword);
    EXPECT_EQ(keywords, order);
}

// Some keywords contain others: AREA starts at offset 4 of CONTAREA, and SLOPE is the start of
// SLOPED8. A match counts only if no further name characters touch it on either side, otherwise
// the wrong statement would be dispatched.
TEST_F(Statements, CountsOnlyWholeKeywords) {
    struct Case {
        std::string expression;
        std::string keyword;
        std::size_t at;
    };
    // The position returned is the offset of the keyword in the expression: in "[2]*AREA([1],[3])"
    // the four characters "[2]*" come first, which gives 4. No whole match gives npos.
    const std::vector<Case> table = {
        {"CONTAREA([1],[2])", "AREA", std::string::npos},
        {"CONTAREA([1],[2])", "CONTAREA", 0},
        {"AREA([1],[2])", "AREA", 0},
        {"SLOPED8([1])", "SLOPE", std::string::npos},
        {"SLOPE([1],[2],[3])", "SLOPE", 0},
        {"[2]*AREA([1],[3])", "AREA", 4},
        {"XAREA([1])", "AREA", std::string::npos},
    };
    for (const Case& c : table)
        EXPECT_EQ(findWholeKeyword(c.expression, c.keyword), c.at) << c.expression;

    // A CONTAREA call that fails shows its own message only.
    EXPECT_FALSE(run("out", "CONTAREA('dem',D8,SCA,1,true)"));
    // The call has five components where the accepted ones have six. A single entry in the list
    // shows that no second statement also answered to the same text.
    EXPECT_EQ(host.messageTexts(),
              Files{"Wrong number of components in the 'CONTAREA' statement. Please see syntax."});
}

// Calls bedmas directly with a state filled in by hand, as the tokeniser and the sub-expression
// search would leave it. The result becomes a new component: with three in the list the next
// number is 4, so the expression shrinks to "[4]", "'xTmp4'" is appended and the count moves on to
// 5.
TEST_F(Statements, AStatementThatIsTheWholeExpressionEndsInOneRound) {
    state.workingDirectory = dir.path();
    state.calcCols = 6;
    state.calcRows = 5;
    state.components = {"'dem'", "1", "true"};
    // The count is the next free component number, one more than the size of the list, and not the
    // number of components held.
    state.componentCount = 4;
    state.componentExpression = "DEPFILL([1],[2],[3])";
    // Sub-expression and whole expression are equal, so nothing is left to work out once the
    // statement has been replaced by its result. That is why notDone must fall from 1 to 0 within
    // this one call.
    state.subExpression = state.componentExpression;
    state.notDone = 1;
    bedmas(state, state.subExpression);
    EXPECT_TRUE(state.calcOK);
    EXPECT_EQ(state.subExpression, "[4]");
    EXPECT_EQ(state.componentExpression, "[4]");
    EXPECT_EQ(state.notDone, 0);
    EXPECT_EQ(state.componentCount, 5);
    EXPECT_EQ(state.components.back(), "'xTmp4'");
    // The count is asserted first because operator[] on the next line would insert an empty path
    // for a missing key.
    ASSERT_EQ(state.statementResults.count(4), 1u);
    EXPECT_TRUE(fs::exists(state.statementResults[4]));
    // No call to run() surrounds bedmas here, so the scratch pairs are still on disk and the test
    // removes them. The list holds the header paths; the data file is found by changing the
    // extension.
    for (const fs::path& p : state.scratchPairs) {
        fs::remove(p);
        fs::remove(fs::path(p).replace_extension(".kuv"));
    }
}

// The result of a statement must serve as an operand of the arithmetic around it. The expected
// cells come from a direct call to the fill in a second directory, which keeps its files out of
// the listing checked at the end.
TEST_F(Statements, GoOnToTheRestOfTheExpression) {
    test::TempDir other;
    test::writeImageFile(other / "dem.dep", 6, 5, kDem, 10.0);
    fs::path filled = other / "filled.dep";
    ASSERT_TRUE(fillDepressions(other / "dem.dep", filled, 1.0, true));
    const std::vector<float> expected = test::readDataFile(other / "filled.kuv");

    const Files before = files();
    ASSERT_TRUE(run("twice", "DEPFILL('dem',1,true)*2"));
    // The streamed text is evaluated only when the check fails, so element 0 is not read from an
    // empty list.
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts()[0];
    std::vector<float> doubled = expected;
    // Doubling a float is exact unless it overflows, so the cells can be compared for equality
    // without a tolerance.
    for (float& v : doubled) v *= 2;
    EXPECT_EQ(cells("twice"), doubled);
    // Only the final pair is new: the image DEPFILL wrote for the multiplication has to be gone by
    // now.
    EXPECT_EQ(files(), plus(before, "twice"));
}

// Each row pairs an expression with the procedure call it should amount to, its arguments written
// out. Equal bytes then show that the components were parsed and passed in the right order.
TEST_F(Statements, WriteWhatTheirProceduresWriteByteForByte) {
    using Direct = std::function<bool(const fs::path& dem, fs::path out)>;
    struct Case {
        std::string expression;
        Direct direct;
    };
    // The rows also cover the accepted spellings: keywords in any mix of case, D8 and the type
    // codes in all lower case, and numbers in place of true and false.
    const std::vector<Case> table = {
        {"DEPFILL('dem',1,true)",
         [](const fs::path& d, fs::path o) { return fillDepressions(d, o, 1.0, true); }},
        {"DepFill('dem',0.305,FALSE)",
         [](const fs::path& d, fs::path o) { return fillDepressions(d, o, 0.305f, false); }},
        {"DEPFILL('dem',2,1)",
         [](const fs::path& d, fs::path o) { return fillDepressions(d, o, 2.0, true); }},
        {"CONTAREA('dem',D8,SCA,1,true,false)",
         [](const fs::path& d, fs::path o) {
             return calcD8ContribArea(d, o, "SCA", 1.0f, true, false);
         }},
        {"contarea('dem',d8,uca,1,false,true)",
         [](const fs::path& d, fs::path o) {
             // The lower-case "uca" has to arrive as "UCA", and the two booleans are the reverse
             // of the row above, so swapping them would show.
             return calcD8ContribArea(d, o, "UCA", 1.0f, false, true);
         }},
        {"CONTAREA('dem',D8,nue,0.305,0,tRUE)",
         [](const fs::path& d, fs::path o) {
             // Here 0 stands for false and "tRUE" for true, and the factor is not 1, so a factor
             // that was dropped would show.
             return calcD8ContribArea(d, o, "NUE", 0.305f, false, true);
         }},
    };
    // One listing serves all rows, since each run writes over the same output name and the
    // directory gains a single pair in total.
    const Files before = files();
    for (const Case& c : table) {
        host.clear();
        // A new directory for each row, so the direct call starts from a newly written DEM and not
        // from the files of the row before.
        test::TempDir other;
        test::writeImageFile(other / "dem.dep", 6, 5, kDem, 10.0);
        ASSERT_TRUE(c.direct(other / "dem.dep", other / "direct.dep")) << c.expression;
        ASSERT_TRUE(run("out", c.expression)) << c.expression;
        EXPECT_TRUE(host.messages.empty()) << c.expression;
        EXPECT_EQ(written("out"), pair(other / "direct.dep")) << c.expression;
        EXPECT_EQ(files(), plus(before, "out")) << c.expression;
    }
}

// The first component of a statement may be arithmetic or another statement. Both forms are
// compared with the same steps done one by one on files in a second directory.
TEST_F(Statements, TakeIntermediatesAndOtherStatementsAsTheirImages) {
    const Files before = files();
    // 'dem'*0.305 is held in memory and handed to DEPFILL as a scratch pair.
    ASSERT_TRUE(run("scaled", "'dem'*0.305"));
    test::TempDir other;
    fs::copy(dir / "scaled.dep", other / "scaled.dep");
    fs::copy(dir / "scaled.kuv", other / "scaled.kuv");
    // The pair was copied to the other directory first. Removing it here brings the listing back
    // to what was recorded in before, so the final comparison expects just "out".
    fs::remove(dir / "scaled.dep");
    fs::remove(dir / "scaled.kuv");
    fs::path direct = other / "direct.dep";
    ASSERT_TRUE(fillDepressions(other / "scaled.dep", direct, 1.0, false));
    ASSERT_TRUE(run("out", "DEPFILL('dem'*0.305,1,false)"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(written("out"), pair(other / "direct.dep"));
    EXPECT_EQ(files(), plus(before, "out"));

    fs::path filled = other / "filled.dep";
    test::writeImageFile(other / "dem.dep", 6, 5, kDem, 10.0);
    ASSERT_TRUE(fillDepressions(other / "dem.dep", filled, 1.0, true));
    // The direct route follows the nesting from the inside out: the DEM is filled first, and the
    // contributing area is then worked out from the filled image.
    ASSERT_TRUE(calcD8ContribArea(filled, other / "area.dep", "SCA", 1.0f, true, false));
    ASSERT_TRUE(run("area", "CONTAREA(DEPFILL('dem',1,true),D8,SCA,1,true,false)"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(written("area"), pair(other / "area.dep"));
    EXPECT_EQ(files(), plus(plus(before, "out"), "area"));
}

// One row for each way a component can be refused. Besides the message, each refusal must leave
// the directory as it was, including any image already written for an inner statement.
TEST_F(Statements, CheckTheirComponentsInOrder) {
    // Written before the listing is taken. It is used after the table, where the components are
    // all valid and it is the procedure that refuses.
    writeImage("high", 6, 5, std::vector<float>(30, 2e6f), 10.0);
    const auto depfill = [](const std::string& rest) {
        return rest + " the 'DEPFILL' statement. Please see syntax.";
    };
    const auto contarea = [](const std::string& rest) {
        return rest + " the 'CONTAREA' statement. Please see syntax.";
    };
    struct Case {
        std::string expression;
        Files messages;
    };
    // The texts are compared literally, and the two statements count differently: DEPFILL says
    // "second component", CONTAREA says "2nd component". A bracketed (0-2) is worked out before
    // the check, so it is refused as not positive and not as a missing number. "Sca" is refused
    // although all upper and all lower case are accepted.
    const std::vector<Case> table = {
        {"DEPFILL('dem',1)", {depfill("Wrong number of components in")}},
        {"DEPFILL('dem',1,true,5)", {depfill("Wrong number of components in")}},
        {"DEPFILL()+'dem'", {depfill("Wrong number of components in")}},
        {"DEPFILL(2,1,true)+'dem'", {depfill("Expected image in first component of")}},
        {"DEPFILL('dem','dem',true)", {depfill("Expected numeric value in second component of")}},
        {"DEPFILL('dem',one,true)", {depfill("Expected numeric value in second component of")}},
        {"DEPFILL('dem',0,true)",
         {depfill("Expected a positive numeric value in second component of")}},
        {"DEPFILL('dem',(0-2),true)",
         {depfill("Expected a positive numeric value in second component of")}},
        {"DEPFILL('dem',1,yes)", {depfill("Expected true or false in third component of")}},
        {"DEPFILL('dem',1,'dem')", {depfill("Expected true or false in third component of")}},
        {"CONTAREA('dem',D8,SCA,1,true)", {contarea("Wrong number of components in")}},
        {"CONTAREA(5,D8,SCA,1,true,false)+'dem'",
         {contarea("Expected image in first component of")}},
        {"CONTAREA('dem',FD8,SCA,1,true,false)", {contarea("Expected D8 in 2nd component of")}},
        {"CONTAREA('dem',D8,Sca,1,true,false)",
         {contarea("Expected SCA, UCA or NUE in 3rd component of")}},
        {"CONTAREA('dem',D8,SCA,one,true,false)",
         {contarea("Expected numeric value in 4th component of")}},
        {"CONTAREA('dem',D8,SCA,0,true,false)",
         {contarea("Expected a positive numeric value in 4th component of")}},
        {"CONTAREA('dem',D8,SCA,1,maybe,false)",
         {contarea("Expected true or false in 5th component of")}},
        {"CONTAREA('dem',D8,SCA,1,true,maybe)",
         {contarea("Expected true or false in 6th component of")}},
        // The DEPFILL written for it is removed with the refusal.
        {"CONTAREA(DEPFILL('dem',1,true),D8,XX,1,true,false)",
         {contarea("Expected SCA, UCA or NUE in 3rd component of")}},
        {"DEPFILL('dem',1,true)*DEPFILL('dem',1,maybe)",
         {depfill("Expected true or false in third component of")}},
    };
    const Files before = files();
    for (const Case& c : table) {
        host.clear();
        EXPECT_FALSE(run("out", c.expression)) << c.expression;
        EXPECT_EQ(host.messageTexts(), c.messages) << c.expression;
        EXPECT_EQ(files(), before) << c.expression;
    }

    // A procedure that refuses: its own message, then the statement's.
    host.clear();
    EXPECT_FALSE(run("out", "CONTAREA('high',D8,SCA,1,true,false)"));
    const Files messages = host.messageTexts();
    // Both messages must be there before element 1 is read. Only the second is compared, as the
    // first is the procedure's own text.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1],
              "There was an unexpected problem with the 'CONTAREA' statement. Please see syntax.");
    EXPECT_EQ(files(), before);

    // DEPFILL on a DEM with a NaN cell writes no +infinity: the fill refuses.
    std::vector<float> holed = kDem;
    // Index 8 is row 1, column 2, counting from 0 in rows of six: an interior cell that held 6.
    holed[8] = std::numeric_limits<float>::quiet_NaN();
    writeImage("holed", 6, 5, holed, 10.0);
    // The listing is taken again because the holed DEM has added a pair to the directory.
    const Files withHoled = files();
    host.clear();
    EXPECT_FALSE(run("out", "DEPFILL('holed',1,true)"));
    EXPECT_EQ(host.messageTexts(),
              (Files{kRingReached,
                     "There was an unexpected problem with the 'DEPFILL' statement. Please see "
                     "syntax."}));
    EXPECT_EQ(files(), withHoled);
}

// The input has to be read before its files are replaced, or the fill would work on its own
// output. The expected pair is made elsewhere because the original DEM no longer exists after the
// run.
TEST_F(Statements, ReplaceTheirOwnInputWhenTheOutputHasItsName) {
    test::TempDir other;
    test::writeImageFile(other / "dem.dep", 6, 5, kDem, 10.0);
    fs::path direct = other / "direct.dep";
    ASSERT_TRUE(fillDepressions(other / "dem.dep", direct, 1.0, true));
    const Files before = files();
    ASSERT_TRUE(run("dem", "DEPFILL('dem',1,true)"));
    EXPECT_EQ(written("dem"), pair(direct));
    // The names are the same as before the run: the pair was replaced, with nothing left beside
    // it.
    EXPECT_EQ(files(), before);
}

TEST_F(Statements, AnOutputOverAMixedCasePairReplacesTheWholePair) {
    // "DEM.DEP" reads "DEM.kuv" (there is no "DEM.KUV"). An output "DEM",
    // written by the evaluator or moved into place from a statement's
    // pair, is DEM.dep over DEM.kuv; DEM.DEP goes with the data it described.
    test::TempDir other;
    test::writeImageFile(other / "dem.dep", 6, 5, kDem, 10.0);
    fs::path direct = other / "direct.dep";
    ASSERT_TRUE(fillDepressions(other / "dem.dep", direct, 1.0, true));
    // The two expressions reach the output by different ways: the first is written by the
    // evaluator, the second is a statement's finished pair moved into place.
    for (const std::string expression : {"'DEM.DEP'*1", "DEPFILL('DEM.DEP',1,true)"}) {
        SCOPED_TRACE(expression);
        // Takes away the lower-case pair from SetUp so that only the mixed-case one can be found.
        // On the second pass these files are already gone, which fs::remove reports by returning
        // false and not by throwing.
        fs::remove(dir / "dem.dep");
        fs::remove(dir / "dem.kuv");
        // The pair is made under another name and then renamed, which gives the header and the
        // data extensions of different case.
        writeImage("made", 6, 5, kDem, 10.0);
        fs::rename(dir / "made.dep", dir / "DEM.DEP");
        fs::rename(dir / "made.kuv", dir / "DEM.kuv");
        ASSERT_TRUE(run("DEM", expression));
        EXPECT_TRUE(host.messages.empty()) << host.messageTexts()[0];
        EXPECT_EQ(files(), (Files{"DEM.dep", "DEM.kuv"}));
        // Only the DEPFILL expression begins with D; the other begins with an apostrophe. The
        // filled image is the expected result for that one alone.
        if (expression[0] == 'D') {
            EXPECT_EQ(written("DEM"), pair(direct));
        }
        EXPECT_EQ(cells("DEM").size(), kDem.size());
        // The listing above is compared with the full contents of the directory, so the next pass
        // must start without this pair.
        fs::remove(dir / "DEM.dep");
        fs::remove(dir / "DEM.kuv");
    }
}

// A number counts as true unless it is zero, so -2.5 is true and 0.0 is false. An empty value,
// written {} in the table, means that the text is no boolean at all, which the statements must be
// able to tell from false. "truefalse" shows that a word has to match as a whole.
TEST(StatementBooleans, TakeWordsInAnyCaseAndNumbers) {
    struct Case {
        std::string text;
        std::optional<bool> value;
    };
    const std::vector<Case> table = {
        {"true", true}, {"TRUE", true}, {"True", true},   {"tRUE", true},    {"1", true},
        {"-2.5", true}, {"0", false},   {"false", false}, {"FaLsE", false},  {"0.0", false},
        {"yes", {}},    {"'dem'", {}},  {"", {}},         {"truefalse", {}},
    };
    for (const Case& c : table) EXPECT_EQ(conversionBoolean(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace kuv
