// The statements that hand their images to the statistics, patch, spread
// and filter procedures (and DEPFILL, CONTAREA): each valid call against
// the direct call of its procedure byte for byte, the refusals in their
// order, the spellings and forms, nesting, report windows and scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

#include "analysis/run_clump.h"
#include "analysis/run_extract.h"
#include "analysis/run_filter.h"
#include "analysis/run_pattern_analysis.h"
#include "analysis/run_random.h"
#include "analysis/run_spread.h"
#include "analysis/run_stretch.h"
#include "analysis/run_zscores.h"
#include "calc_fixture.h"
#include "calculator/calc_script.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/run_fill.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "raster/message_texts.h"
#include "raster/strip_reader.h"
#include "support/failing_outputs.h"
#include "support/working_folder.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;
using Direct = std::function<bool(const fs::path& folder, fs::path out)>;

// The images here are 6 columns by 5 rows, listed row by row from the top. In this one the two
// cells of 2 lie in a pit: the lowest way out leads over the 6s below them to the 4 on the right
// edge, the one border cell that is not 9. DEPFILL therefore has something to fill.
const std::vector<float> kDem = {
    9, 9, 9, 9, 9, 9,  //
    9, 5, 6, 7, 8, 9,  //
    9, 6, 2, 2, 7, 9,  //
    9, 7, 6, 6, 6, 4,  //
    9, 8, 8, 8, 8, 9,
};
// Classes 1 and 4 each lie in two groups that do not touch, while 2 and 3 each form one. A clump
// must therefore tell six groups apart among four classes, which a plain copy of the class values
// would not do.
const std::vector<float> kPatches = {
    1, 1, 2, 2, 2, 3,  //
    1, 1, 2, 3, 3, 3,  //
    4, 1, 2, 3, 4, 4,  //
    4, 4, 4, 3, 4, 1,  //
    4, 4, 1, 1, 1, 1,
};
// Two source cells with different values, 1 and 2, on a ground of 0, so a spread from them has to
// deal with more than one source.
const std::vector<float> kSources = {
    0, 0, 0, 0, 0, 0,  //
    0, 1, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 2, 0,  //
    0, 0, 0, 0, 0, 0,
};
// The cost differs from cell to cell and includes a 0 at the end of the fourth row, so a run that
// ignores the friction image does not get by unnoticed.
const std::vector<float> kFriction = {
    1, 2, 3, 4, 5, 6,  //
    2, 3, 4, 5, 6, 7,  //
    1, 1, 1, 1, 1, 1,  //
    5, 4, 3, 2, 1, 0,  //
    2, 2, 2, 2, 2, 2,
};
// Values from 0 to 20 with cells exactly at 10. RECLASS('veg',1,0,10) covers 0 up to but not
// including 10, so the first row 3, 4, 12, 15, 5, 1 becomes 1, 1, 12, 15, 1, 1 and the cells of 10
// stay 10.
const std::vector<float> kVeg = {
    3,  4,  12, 15, 5, 1,   //
    2,  11, 14, 6,  5, 9,   //
    18, 19, 1,  0,  7, 8,   //
    3,  3,  13, 12, 9, 20,  //
    1,  10, 10, 2,  2, 4,
};

// Runs statements in one folder and the procedures behind them in a second folder holding the same
// images. The two results can then be compared, and the list of files in the first folder shows
// what the statement alone left behind.
class ProcedureStatements : public test::CalcFiles {
  protected:
    // Both folders get the same five images under the same names, so a Direct needs just the
    // folder to find its input. A test that adds an input of its own must copy it to the second
    // folder before comparing with a direct call there.
    void SetUp() override {
        for (const fs::path& folder : {dir.path(), other.path()}) {
            test::writeImageFile(folder / "dem.dep", 6, 5, kDem, 10.0);
            test::writeImageFile(folder / "patches.dep", 6, 5, kPatches, 10.0);
            test::writeImageFile(folder / "sources.dep", 6, 5, kSources, 10.0);
            test::writeImageFile(folder / "friction.dep", 6, 5, kFriction, 10.0);
            test::writeImageFile(folder / "veg.dep", 6, 5, kVeg, 10.0);
        }
    }
    std::pair<std::string, std::string> written(const std::string& name) const {
        return pairOf(dir / (name + ".dep"));
    }
    // Gives the file list expected after a run. It is sorted because vectors are compared in
    // order. Duplicates are kept, so a name already in `before` must not be passed again: when
    // sub/t.txt existed before the run, only sub/t.dep and sub/t.kuv are added.
    static Files plus(Files before, const Files& names) {
        before.insert(before.end(), names.begin(), names.end());
        std::sort(before.begin(), before.end());
        return before;
    }
    // Removing a file that does not exist is no error for fs::remove, so this also serves outputs
    // without a text table.
    void removeOutput(const std::string& name) {
        for (const char* ext : {".dep", ".kuv", ".txt"}) fs::remove(dir / (name + ext));
    }
    // Runs `expression` into "out" and compares it with `direct` run on the
    // same files in the other folder into "direct".
    void expectSame(const std::string& expression, const Direct& direct, bool table = false) {
        SCOPED_TRACE(expression);
        host.clear();
        // The same seed is set again before the direct call. Without that the second run would go
        // on in the random sequence where the first stopped, and the RANDOM fields would differ.
        host.seedRandom(611);
        const Files before = files();
        ASSERT_TRUE(run("out", expression));
        // The message text is read only when the check fails, that is when there is at least one
        // message, so index 0 exists by then.
        EXPECT_TRUE(host.messages.empty()) << host.messageTexts()[0];
        const std::size_t reports = host.reports.size();
        host.seedRandom(611);
        ASSERT_TRUE(direct(other.path(), other / "direct.dep"));
        // The host collects the windows of both runs. If the statement opened one, the direct call
        // must add exactly one more, making 2; if it opened none, the count must still be 0.
        EXPECT_EQ(host.reports.size(), 2 * reports);
        EXPECT_EQ(written("out"), pairOf(other / "direct.dep"));
        Files added = {"out.dep", "out.kuv"};
        if (table) {
            added.push_back("out.txt");
            EXPECT_EQ(test::readTextFile(dir / "out.txt"),
                      test::readTextFile(other / "direct.txt"));
        }
        // Names the whole folder, so a scratch pair left by the statement fails here even when the
        // output itself is right.
        EXPECT_EQ(files(), plus(before, added));
        removeOutput("out");
        for (const char* ext : {".dep", ".kuv", ".txt"})
            fs::remove(other / ("direct" + std::string(ext)));
    }
    // Runs `expression` and requires the whole list of messages, in order, with no file added or
    // removed. The messages stay in the host afterwards, so a caller can go on to check their icon
    // and title.
    void expectRefused(const std::string& expression, const Files& messages) {
        SCOPED_TRACE(expression);
        host.clear();
        const Files before = files();
        EXPECT_FALSE(run("out", expression));
        EXPECT_EQ(host.messageTexts(), messages);
        EXPECT_EQ(files(), before);
        // Besides the false return value, the failure must be recorded in the calculator's state.
        EXPECT_FALSE(state.calcOK);
    }

    // The folder of the direct calls. It lies apart from `dir`, so the files written there do not
    // show up in the lists the statements are checked against.
    test::TempDir other;
};

// What a statement's procedure is called with.
Direct random(const std::string& distribution, float v1, float v2, double sa) {
    // The lambda holds copies of the arguments, because it is called long after this function has
    // returned. The same holds for the other helpers that capture with [=].
    return [=](const fs::path& f, fs::path o) {
        return generateRandomField(f / "dem.dep", o, distribution, v1, v2, sa);
    };
}
// `text` stands for the statement's second component. With true, AREA and PERIMETER open a report
// window.
Direct patch(const std::string& image, const std::string& mode, bool text) {
    return [=](const fs::path& f, fs::path o) {
        return patternAnalysis(f / (image + ".dep"), o, mode, true, text);
    };
}
Direct clumped(const std::string& image, bool diagonals) {
    return [=](const fs::path& f, fs::path o) { return clump(f / (image + ".dep"), o, diagonals); };
}
// Without friction the procedure still takes a path for it, and gets an empty one.
Direct spread(bool friction) {
    return [=](const fs::path& f, fs::path o) {
        return spreadDistance(f / "sources.dep", o, friction, friction ? f / "friction.dep" : "");
    };
}
// `size` is the size after the statement's rounding, not the number written in the expression:
// FILTER with 4.5 is compared with a direct call of 4. The type is passed in the spelling of the
// expression.
Direct filtered(const std::string& type, int size, const std::string& shape) {
    return [=](const fs::path& f, fs::path o) {
        return filterImage(f / "dem.dep", o, type, size, shape);
    };
}
Direct zscores() {
    return [](const fs::path& f, fs::path o) { return convertToZScores(f / "dem.dep", o); };
}
// The output path handed in is not used, because this procedure takes its image and table names
// without an extension. Both are "direct", which gives the direct.dep and direct.txt that
// expectSame reads. `fraction` runs from 0 to 1, whereas the statement takes a percentage.
Direct extracted(const std::string& word, bool text, float background, float fraction) {
    return [=](const fs::path& f, fs::path) {
        return extractStats(f / "dem.dep", f / "patches.dep", f / "direct", f / "direct", word,
                            true, text, background, fraction);
    };
}
// The limits come in the opposite order to the statement's: STRETCH('dem',linear,0,255) writes the
// minimum first and is matched by stretched("linear", 255, 0, ...). Swapping them here would
// compare with a reversed stretch.
Direct stretched(const std::string& method, float max, float min, float sat, bool zeros) {
    return [=](const fs::path& f, fs::path o) {
        return contrastStretch(f / "dem.dep", o, method, max, min, sat, zeros);
    };
}

TEST_F(ProcedureStatements, WriteWhatTheirProceduresWriteAndLeaveOnlyTheOutput) {
    struct Case {
        std::string expression;
        Direct direct;
        // True for the rows that ask EXTRACTSTATS for its text table, and so expect out.txt beside
        // the image.
        bool table = false;
    };
    // Percentages are divided by 100 and held between 0 and 1: 50 gives 0.5, 150 gives 1 and (0-5)
    // gives 0. The row with 33 spells out the float division, so that both sides round alike.
    // Linear limits pass through even when reversed: 255,0 becomes a maximum of 0 and a minimum of
    // 255.
    const std::vector<Case> table = {
        {"RANDOM('dem',uniform,0,10,0)", random("uniform", 0, 10, 0)},
        {"Random('dem',NORMAL,10,1,75)", random("normal", 10, 1, 75)},
        // Values and SA are passed on untested.
        {"RANDOM('dem',Uniform,5,1,(0-3))", random("uniform", 5, 1, -3)},
        {"NEIGHBOURPATCH('patches',false)", patch("patches", "dominant neighbour", false)},
        {"PERIMETER('patches',False)", patch("patches", "perimeter", false)},
        {"AREA('patches',FALSE)", patch("patches", "area", false)},
        {"AREA('patches',TRUE)", patch("patches", "area", true)},
        {"CLUMP('patches',true)", clumped("patches", true)},
        {"Clump('patches',false)", clumped("patches", false)},
        {"SPREAD('sources')", spread(false)},
        {"SPREAD('sources','friction')", spread(true)},
        {"FILTER('dem',mean,3,square)", filtered("mean", 3, "square")},
        // Below 3 becomes 3; halves go to the even size.
        {"FILTER('dem',mean,0,square)", filtered("mean", 3, "square")},
        {"FILTER('dem',Median,4.5,circle)", filtered("Median", 4, "circle")},
        {"FILTER('dem',MAXIMUM,5.5,round)", filtered("MAXIMUM", 6, "round")},
        {"FILTER('dem',mean,13,square)", filtered("mean", 13, "square")},
        {"ZSCORE('dem')", zscores()},
        {"EXTRACTSTATS('dem','patches',average,true,(0-9999))",
         extracted("average", true, -9999, 0), true},
        {"ExtractStats('dem','patches',maximum,0,1)", extracted("maximum", false, 1, 0)},
        {"EXTRACTSTATS('dem','patches',percentile,false,0,50)",
         extracted("percentile", false, 0, 0.5f)},
        {"EXTRACTSTATS('dem','patches',Percentile,tRue,0,150)", extracted("Percentile", true, 0, 1),
         true},
        {"EXTRACTSTATS('dem','patches',PERCENTILE,false,0,(0-5))",
         extracted("PERCENTILE", false, 0, 0)},
        {"EXTRACTSTATS('dem','patches',percentile,false,0,33)",
         extracted("percentile", false, 0, 33.0f / 100.0f)},
        {"STRETCH('dem',linear,0,255)", stretched("linear", 255, 0, 0, false)},
        {"Stretch('dem',LINEAR,255,0)", stretched("linear", 0, 255, 0, false)},
        {"STRETCH('dem',histo,0,255)", stretched("histo", 255, 0, 0, false)},
        {"STRETCH('dem',LINEARSAT,0,255,5,false)",
         stretched("linear saturation", 255, 0, 5, false)},
        {"STRETCH('dem',Linearsat,0,100,2,1)", stretched("linear saturation", 100, 0, 2, true)},
        {"DEPFILL('dem',1,true)",
         [](const fs::path& f, fs::path o) {
             // The components 1 and true of the statement arrive here as the second value and the
             // flag.
             return fillDepressions(f / "dem.dep", o, 1.0, true);
         }},
        {"CONTAREA('dem',D8,SCA,1,true,false)",
         [](const fs::path& f, fs::path o) {
             // D8 picks this procedure and is not passed to it; the components after it follow in
             // the order they are written.
             return calcD8ContribArea(f / "dem.dep", o, "SCA", 1.0f, true, false);
         }},
    };
    // A fatal check inside expectSame returns from that call alone, so the rows after a failed one
    // are still run.
    for (const Case& c : table) expectSame(c.expression, c.direct, c.table);
}

// The image's header rewritten while a DEPFILL or FILTER statement runs (a
// row fewer, another north) leaves the output with the header the image was
// read with.
TEST_F(ProcedureStatements, DepfillAndFilterWriteTheHeaderTheImageWasReadWith) {
    // DEPFILL is run with its last component true and false, and FILTER with two types, so the
    // rule is checked for more than one way through each statement.
    for (const char* expression :
         {"DEPFILL('dem',1,true)", "DEPFILL('dem',1,false)", "FILTER('dem',mean,3,square)",
          "FILTER('dem',Median,5,circle)"}) {
        SCOPED_TRACE(expression);
        host.clear();
        // The previous turn left this header changed, so the image is written afresh before the
        // next change is set up.
        test::writeImageFile(dir / "dem.dep", 6, 5, kDem, 10.0);
        // Must exist before the run and outlive it, since the change to the header is made while
        // the statement is at work.
        const test::HeaderChangedMidRun change(host, dir / "dem.dep");
        EXPECT_TRUE(run("out", expression));
        // Shows that the header really was rewritten during the run. Without this check the
        // comparison below would also pass if nothing had changed.
        EXPECT_TRUE(change.done());
        EXPECT_EQ(test::linesThreeToEight(dir / "out.dep"), change.linesBefore());
        removeOutput("out");
    }
}

TEST_F(ProcedureStatements, TakeTheSpellingsAndFormsTheirComponentsAllow) {
    // sd in either case, and word-form Booleans only where the text says so.
    expectSame("EXTRACTSTATS('dem','patches',SD,TRUE,0)", extracted("SD", true, 0, 0), true);
    expectSame("EXTRACTSTATS('dem','patches',sd,1,0)", extracted("sd", true, 0, 0), true);
    // Here the two spellings are compared with each other, not with a direct call. Their files
    // stay in the folder, which does not disturb the calls below: expectSame lists the folder anew
    // before each run.
    run("upper", "EXTRACTSTATS('dem','patches',SD,false,0)");
    run("lower", "EXTRACTSTATS('dem','patches',sd,false,0)");
    EXPECT_EQ(written("upper"), written("lower"));
    // Every spelling of linearSat reaches the procedure as "linear saturation". The last component
    // may be a word in mixed case or a number, 0 meaning false.
    expectSame("STRETCH('dem',linearSat,0,255,1,TRUE)",
               stretched("linear saturation", 255, 0, 1, true));
    expectSame("STRETCH('dem',LinearSat,0,255,1,tRue)",
               stretched("linear saturation", 255, 0, 1, true));
    expectSame("STRETCH('dem',linearsat,0,255,1,0)",
               stretched("linear saturation", 255, 0, 1, false));
    expectSame("STRETCH('dem',Histo,0,255)", stretched("histo", 255, 0, 0, false));
    expectSame("STRETCH('dem',HISTO,0,255)", stretched("histo", 255, 0, 0, false));
    expectSame("PERIMETER('patches',True)", patch("patches", "perimeter", true));
    // CLUMP is stricter than EXTRACTSTATS and STRETCH, which take both tRue and 1 as true.
    expectRefused("CLUMP('patches',tRue)",
                  {"Expected true or false in second component of the 'CLUMP' statement. Please "
                   "see syntax."});
    expectRefused("CLUMP('patches',1)",
                  {"Expected true or false in second component of the 'CLUMP' statement. Please "
                   "see syntax."});
}

TEST_F(ProcedureStatements, RefuseInTheOrderOfTheirTestsAndLeaveTheFolderAsItWas) {
    // Builds, for example, "Expected image in first component of the 'random' statement. Please
    // see syntax." The place and the name are passed in as text because the statements differ: one
    // says "third" where another says "3rd", and RANDOM calls itself 'random' here but 'RANDOM'
    // when the number of components is wrong.
    const auto syntax = [](const std::string& start, const std::string& place,
                           const std::string& name) {
        return start + " in " + place + " component of the '" + name +
               "' statement. Please see syntax.";
    };
    const auto count = [](const std::string& keyword) {
        return "Wrong number of components in the '" + keyword + "' statement. Please see syntax.";
    };
    // The general message for a call whose components could be read but whose procedure did not
    // succeed. Where the procedure also gives a reason, as for the filter type medain, that reason
    // comes first.
    const auto problem = [](const std::string& name) {
        return "There was an unexpected problem with the '" + name +
               "' statement. Please see syntax.";
    };
    const std::string image = "Expected image", number = "Expected numeric value",
                      boolean = "Expected true or false";
    struct Case {
        std::string expression;
        Files messages;
        // An image whose header is rewritten (changeHeader) at the first read
        // of a data file, and put back after the row.
        const char* headerChangedAtFirstRead = nullptr;
    };
    // The number of components can depend on a word among them: percentile needs six where average
    // needs five, and linearSat needs six where linear and histo need four. So linearSat with four
    // components is refused for its count, and so is histo with six.
    const std::vector<Case> table = {
        {"RANDOM('dem',normal,10,1)", {count("RANDOM")}},
        {"RANDOM('dem',normal,10,1,75,2)", {count("RANDOM")}},
        {"RANDOM(5,normal,10,1,75)+'dem'", {syntax(image, "first", "random")}},
        {"RANDOM('dem',gaussian,10,1,75)",
         {syntax("Expected normal or uniform", "second", "random")}},
        {"RANDOM('dem',uniform,low,1,0)", {syntax(number, "third", "random")}},
        {"RANDOM('dem',uniform,0,high,0)", {syntax(number, "fourth", "random")}},
        {"RANDOM('dem',uniform,0,1,'dem')", {syntax(number, "five", "random")}},
        {"RANDOM('dem',normal,10,0,0)", {problem("random")}},
        {"NEIGHBOURPATCH('patches')", {count("NEIGHBOURPATCH")}},
        {"NEIGHBOURPATCH('patches',false,1)", {count("NEIGHBOURPATCH")}},
        {"NEIGHBOURPATCH(1,false)+'dem'", {syntax(image, "first", "neighbourPatch")}},
        {"NEIGHBOURPATCH('patches',1)", {syntax(boolean, "second", "neighbourPatch")}},
        {"PERIMETER('patches',true,true)", {count("PERIMETER")}},
        {"PERIMETER(1,false)+'dem'", {syntax(image, "first", "perimeter")}},
        {"PERIMETER('patches',yes)", {syntax(boolean, "second", "perimeter")}},
        {"AREA('patches')", {count("AREA")}},
        {"AREA(1,false)+'dem'", {syntax(image, "first", "AREA")}},
        {"AREA('patches',on)", {syntax(boolean, "second", "AREA")}},
        {"CLUMP('patches')", {count("CLUMP")}},
        {"CLUMP('patches',true,5)", {count("CLUMP")}},
        {"CLUMP('patches',true,5)+1", {count("CLUMP")}},
        {"'dem'+CLUMP(5,true)", {syntax(image, "first", "CLUMP")}},
        {"CLUMP('patches',1)", {syntax(boolean, "second", "CLUMP")}},
        {"CLUMP('patches',-1)", {syntax(boolean, "second", "CLUMP")}},
        {"SPREAD('sources','friction','dem')", {count("SPREAD")}},
        {"SPREAD(5)+'dem'", {syntax(image, "first", "SPREAD")}},
        {"SPREAD('sources',5)", {syntax(image, "second", "SPREAD")}},
        {"FILTER('dem',mean,3)", {count("FILTER")}},
        {"FILTER('dem',mean,3,square,1)", {count("FILTER")}},
        {"FILTER(2,mean,3,square)+'dem'", {syntax(image, "first", "FILTER")}},
        {"FILTER('dem',mean,big,square)", {syntax(number, "3rd", "FILTER")}},
        {"FILTER('dem',mean,100000,square)",
         {syntax("Expected a filter size of at most 13", "3rd", "FILTER")}},
        {"FILTER('dem',mean,13.5,square)",
         {syntax("Expected a filter size of at most 13", "3rd", "FILTER")}},
        {"FILTER('dem',medain,5,square)",
         {"Filter type not recognized. Please check syntax.", problem("FILTER")}},
        {"ZSCORE('dem','dem')", {count("ZSCORE")}},
        {"ZSCORE(2)+'dem'", {syntax(image, "first", "ZSCORE")}},
        // No spread of values: the procedure's reason alone.
        {"ZSCORE('sources'*0)", {kNoSpread}},
        {"STRETCH('sources'*0+3,linear,0,255)", {kNoSpread}},
        {"EXTRACTSTATS('dem','patches',average,true)", {count("EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem','patches',average,true,0,50)", {count("EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem','patches',percentile,true,0)", {count("EXTRACTSTATS")}},
        {"EXTRACTSTATS(1,'patches',average,true,0)+'dem'",
         {syntax(image, "first", "EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem',1,average,true,0)", {syntax(image, "second", "EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem','patches',all,true,0)",
         {"Statistic type not recognized. Please check syntax."}},
        {"EXTRACTSTATS('dem','patches',average,maybe,0)", {syntax(boolean, "4th", "EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem','patches',average,true,none)",
         {syntax(number, "5th", "EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem','patches',percentile,true,0,half)",
         {syntax(number, "6th", "EXTRACTSTATS")}},
        {"EXTRACTSTATS('dem','patches',median,false,0)",
         {"Statistic type not recognized. Please check syntax.", problem("EXTRACTSTATS")}},
        // The feature header changed once it was checked: the reader's reason
        // alone.
        {"EXTRACTSTATS('dem','patches',average,true,0)", {kFileNotRead}, "patches"},
        {"STRETCH('dem',linear,0)", {count("STRETCH")}},
        {"STRETCH('dem',histo,0,255,5,false)", {count("STRETCH")}},
        {"STRETCH('dem',linearSat,0,255)", {count("STRETCH")}},
        {"STRETCH(1,linear,0,255)+'dem'", {syntax(image, "first", "STRETCH")}},
        {"STRETCH('dem',Histogram,0,255)",
         {syntax("Expected linear, linearSat or histo", "second", "STRETCH")}},
        {"STRETCH('dem',linear,low,255)", {syntax(number, "third", "STRETCH")}},
        {"STRETCH('dem',linear,0,high)", {syntax(number, "fourth", "STRETCH")}},
        {"STRETCH('dem',linearSat,0,255,five,false)", {syntax(number, "5th", "STRETCH")}},
        {"STRETCH('dem',linearSat,0,255,5,no)", {syntax(boolean, "6th", "STRETCH")}},
        {"STRETCH('dem',histo,255,0)", {problem("STRETCH")}},
        // A statement that fails after another has written its scratch pair.
        {"CLUMP(ZSCORE('dem'),maybe)", {syntax(boolean, "second", "CLUMP")}},
        {"DEPFILL('dem',0,true)",
         {syntax("Expected a positive numeric value", "second", "DEPFILL")}},
    };
    // Compared again after the last row, so the folder is checked over the whole table as well as
    // around each statement.
    const Files before = files();
    for (const Case& c : table) {
        if (!c.headerChangedAtFirstRead) {
            expectRefused(c.expression, c.messages);
            continue;
        }
        const fs::path header = dir / (std::string(c.headerChangedAtFirstRead) + ".dep");
        // Kept so that the header can be put back; later rows read the same image and must find it
        // as SetUp wrote it.
        const std::string text = test::readTextFile(header);
        {
            // Reads after the first must not rewrite the header again. If reads come from several
            // threads, call_once also makes the others wait until the change is complete.
            std::once_flag once;
            // The hook lasts until the end of this block. It passes every read on to the real
            // pread, so the cell data stay as they are and the changed header alone causes the
            // refusal.
            const seam::ScopedReadCall reads([&](int fd, void* into, std::size_t bytes, off_t at) {
                std::call_once(once, [&] { test::changeHeader(header); });
                return ::pread(fd, into, bytes, at);
            });
            expectRefused(c.expression, c.messages);
        }
        test::writeTextFile(header, text);
    }
    EXPECT_EQ(files(), before);
}

TEST_F(ProcedureStatements, ZscoreAndStretchOfOneCellGiveTheReasonAlone) {
    // With a single cell the lowest and highest value are both 4, so there is no spread to scale
    // by.
    writeImage("one", 1, 1, {4});
    expectRefused("ZSCORE('one')", {kNoSpread});
    // expectRefused clears the host at its start, so message 0 belongs to the statement just run.
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    expectRefused("STRETCH('one',histo,0,255)", {kNoSpread});
    expectRefused("STRETCH('one',linearSat,0,255,1,true)", {kNoSpread});
}

// A NaN or infinite cell: the procedure's reason alone, as for an image
// without spread.
TEST_F(ProcedureStatements, ZscoreAndStretchOfCellsNotFiniteGiveTheReasonAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One image has a single NaN, the other an infinity of each sign. Their remaining cells do
    // differ, so the reason must be the values that are not finite and not a lack of spread.
    writeImage("holes", 3, 2, {1, 2, nan, 4, 5, 6});
    writeImage("infinite", 3, 2, {1, -inf, 3, 4, 5, inf});
    for (const char* image : {"'holes'", "'infinite'"}) {
        const std::string in = image;
        // The strings are built inside the braces and live until the loop ends, so holding each by
        // reference is valid.
        for (const std::string& expression :
             {"ZSCORE(" + in + ")", "STRETCH(" + in + ",linear,0,255)",
              "STRETCH(" + in + ",histo,0,255)", "STRETCH(" + in + ",linearSat,0,255,1,true)"}) {
            expectRefused(expression, {kNotFinite});
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        }
    }
}

TEST_F(ProcedureStatements, RefuseTheStatisticAllWithoutAnIcon) {
    host.clear();
    EXPECT_FALSE(run("out", "EXTRACTSTATS('dem','patches',ALL,false,0)"));
    // Fatal, because the lines below read message 0.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
}

TEST_F(ProcedureStatements, NestAndTakeIntermediatesAsImages) {
    // CLUMP(RECLASS('veg',1,0,10),true): the clump of the reclassed image.
    ASSERT_TRUE(run("reclassed", "RECLASS('veg',1,0,10)"));
    // The direct call works in the other folder, so the intermediate is made once as an ordinary
    // output and copied there with both its files. It is then removed here, so that the nested
    // expression has to make its own.
    fs::copy(dir / "reclassed.dep", other / "reclassed.dep");
    fs::copy(dir / "reclassed.kuv", other / "reclassed.kuv");
    removeOutput("reclassed");
    expectSame("CLUMP(RECLASS('veg',1,0,10),true)", clumped("reclassed", true));

    // A statement of a statement and an intermediate of an operation.
    ASSERT_TRUE(run("scores", "ZSCORE('dem')"));
    fs::copy(dir / "scores.dep", other / "scores.dep");
    fs::copy(dir / "scores.kuv", other / "scores.kuv");
    removeOutput("scores");
    // From here on this name hides the helper function stretched, so the direct call is written
    // out in full.
    fs::path stretched = other / "stretched.dep";
    ASSERT_TRUE(contrastStretch(other / "scores.dep", stretched, "linear", 1, 0, 0, false));
    const Files before = files();
    ASSERT_TRUE(run("out", "STRETCH(ZSCORE('dem'),linear,0,1)"));
    EXPECT_EQ(written("out"), pairOf(stretched));
    // The inner ZSCORE also produces an image on the way; its files must be gone when the run
    // ends.
    EXPECT_EQ(files(), plus(before, {"out.dep", "out.kuv"}));
    removeOutput("out");

    // Multiplying by 1 and adding 0 change no value, but they make the friction image and the
    // result of SPREAD intermediates. The cells must equal those of the plain statement below.
    ASSERT_TRUE(run("out", "SPREAD('sources','friction'*1)+0"));
    const std::vector<float> withFriction = cells("out");
    ASSERT_TRUE(run("out", "SPREAD('sources','friction')"));
    EXPECT_EQ(cells("out"), withFriction);
    removeOutput("out");
    EXPECT_EQ(files(), before);
}

TEST_F(ProcedureStatements, OpenOneReportWindowPerStatement) {
    host.clear();
    // Both statements ask for a window, and neither replaces the other's. With false in both, as
    // in the second run, none opens.
    ASSERT_TRUE(run("out", "AREA('patches',true)+PERIMETER('patches',TRUE)"));
    EXPECT_EQ(host.reports.size(), 2u);
    host.clear();
    ASSERT_TRUE(run("out", "AREA('patches',false)+NEIGHBOURPATCH('patches',false)"));
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(ProcedureStatements, PutTheTextTableBesideTheOutput) {
    fs::create_directory(dir / "sub");
    // The table exists before the first run, so `before` already holds sub/t.txt and the lists
    // expected below add just the image's two files.
    test::writeTextFile(dir / "sub" / "t.txt", "old table");
    const Files before = files();
    // A run that fails after the statement leaves the old table as it was.
    EXPECT_FALSE(run("sub/t", "EXTRACTSTATS('dem','patches',average,true,0)+CLUMP('patches',1)"));
    // EXTRACTSTATS has done its work by the time CLUMP refuses its 1, so a table may take its
    // place only after the whole expression has succeeded.
    EXPECT_EQ(test::readTextFile(dir / "sub" / "t.txt"), "old table");
    EXPECT_EQ(files(), before);

    ASSERT_TRUE(run("sub/t", "EXTRACTSTATS('dem','patches',average,true,0)"));
    ASSERT_TRUE(extractStats(other / "dem.dep", other / "patches.dep", other / "direct",
                             other / "direct", "average", true, true, 0, 0));
    // This also shows that the old table was replaced and that the table follows the output into
    // its subfolder.
    EXPECT_EQ(test::readTextFile(dir / "sub" / "t.txt"), test::readTextFile(other / "direct.txt"));
    EXPECT_EQ(files(), plus(before, {"sub/t.dep", "sub/t.kuv"}));

    // The table of the statement run last replaces the other's: the product
    // is worked out before the sum.
    ASSERT_TRUE(run("sub/t",
                    "EXTRACTSTATS('dem','patches',maximum,true,0)+"
                    "EXTRACTSTATS('dem','patches',average,true,0)*0"));
    ASSERT_TRUE(extractStats(other / "dem.dep", other / "patches.dep", other / "direct",
                             other / "direct", "maximum", true, true, 0, 0));
    // Multiplication comes before addition, so average runs first and maximum last, although
    // maximum is written first. The table must therefore be that of maximum.
    EXPECT_EQ(test::readTextFile(dir / "sub" / "t.txt"), test::readTextFile(other / "direct.txt"));
    EXPECT_EQ(files(), plus(before, {"sub/t.dep", "sub/t.kuv"}));

    // The output name of a script line names the table; a refusal pauses
    // the script.
    test::writeTextFile(dir / "s.rcs",
                        "t1=EXTRACTSTATS('dem','patches',maximum,true,0)\n"
                        "t2=CLUMP('patches',1)\n"
                        "t3='dem'+1\n");
    host.clear();
    // The script call itself returns true although its second line is refused; the refusal shows
    // in the messages and in the state of the script.
    ASSERT_TRUE(runCalcScript(state, ui, "s"));
    EXPECT_TRUE(fs::exists(dir / "t1.txt"));
    EXPECT_TRUE(fs::exists(dir / "t1.dep"));
    EXPECT_FALSE(fs::exists(dir / "t2.dep"));
    // The third line is valid by itself, so a missing t3 shows that the script stopped at the
    // refusal.
    EXPECT_FALSE(fs::exists(dir / "t3.dep"));
    EXPECT_EQ(host.messageTexts(),
              Files{"Expected true or false in second component of the 'CLUMP' statement. Please "
                    "see syntax."});
    // Still active means paused rather than ended. Two lines have been taken by then, the second
    // being the refused one, and the index stands at 2.
    EXPECT_TRUE(state.script.scriptActive);
    EXPECT_EQ(state.script.scriptLineIndex, 2);
}

// The output image and its text table are one step: when the table fails
// to be written or cannot take its place (a folder holds its name), the
// image and table of an earlier run stay as they were.
TEST_F(ProcedureStatements, AnOutputWhoseTableFailsLeavesTheEarlierOutputAndTable) {
    // Both write to the same name but with different statistics, so if the second run replaced any
    // part of the first, the contents would differ.
    const auto average = [&] { return run("t", "EXTRACTSTATS('dem','patches',average,true,0)"); };
    const auto maximum = [&] { return run("t", "EXTRACTSTATS('dem','patches',maximum,true,0)"); };
    ASSERT_TRUE(average());
    EXPECT_EQ(test::failEachOutputInTurn(dir.path(), maximum), 2);
    // Puts a complete output of average in place again before the second way of failing is set up.
    ASSERT_TRUE(average());
    fs::remove(dir / "t.txt");
    // A file cannot be moved onto a folder, so the table can be written but cannot take its name.
    fs::create_directory(dir / "t.txt");
    // Takes the contents as well as the names. A comparison of names alone would miss an image
    // overwritten under its old name.
    const auto before = test::folderContents(dir.path());
    host.clear();
    EXPECT_FALSE(maximum());
    EXPECT_EQ(test::changedFiles(before, test::folderContents(dir.path())), Files{});
    // One message, naming the table by its full path; the image is not reported separately.
    EXPECT_EQ(host.messageTexts(),
              Files{"The file " + (dir / "t.txt").string() + " could not be written."});
}

}  // namespace
}  // namespace kuv
