// The terrain and stream statements: SLOPE, ASPECT, SHADEDRELIEF, the three
// curvatures, SLOPED8, DERIVENET, STREAMORDER, STREAMMAG, STREAMCLASS,
// LINKINDEX, FLOWLENGTH and WATERSHED against the procedures they call on
// the same files, their refusals in order, their spellings, and nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "calc_fixture.h"
#include "calculator/bedmas.h"
#include "calculator/calc_script.h"
#include "calculator/calc_statements.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "hydrology/run_watershed_from_seeds.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/message_texts.h"
#include "terrain/run_derivatives.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// The size shared by the images of the fixture. Cell (r, c), counted from 0 with the northern row
// first, is at index r * kCols + c; with unequal sides a mix-up of rows and columns does not go
// unseen.
constexpr int kCols = 7;
constexpr int kRows = 8;

// A valley running south along column 3 with a tributary from the north-east,
// cell size 10: no flats, so every D8 direction is decided.
std::vector<float> valleyDem() {
    // Height rises by 3 for each column away from column 3 and falls by 2 for each row southwards.
    // The last term adds 0 to 0.4 to vary the slopes; being smaller than the step of 2, it never
    // turns the southward fall around. The north-west cell is 9 + 16 + 0 = 25, the channel's
    // southern end 0 + 2 + 0.2 = 2.2.
    std::vector<float> z;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            z.push_back(3.0f * static_cast<float>(std::abs(c - 3)) +
                        2.0f * static_cast<float>(kRows - r) +
                        0.1f * static_cast<float>((c * 7 + r * 3) % 5));
    return z;
}

// The valley's own channel (column 3) and a branch joining it at row 3.
std::vector<float> streamCells() {
    std::vector<float> s(kCols * kRows, 0.0f);
    for (int r = 0; r < kRows; ++r) s[r * kCols + 3] = 1.0f;
    // The branch steps south-west through (0, 6), (1, 5) and (2, 4), so its next diagonal step is
    // the channel cell (3, 3).
    s[0 * kCols + 6] = s[1 * kCols + 5] = s[2 * kCols + 4] = 1.0f;
    return s;
}

// The values repeat after nine cells while a row has seven, so each row is shifted against the one
// above. ramp(1, 2) runs from 1 to 17 and ramp(5, 4) from 5 to 37.
std::vector<float> ramp(float start, float step) {
    std::vector<float> v;
    for (int i = 0; i < kCols * kRows; ++i) v.push_back(start + step * static_cast<float>(i % 9));
    return v;
}

// Each test gets its own temporary directory, filled anew by SetUp, so what one test writes or
// deletes there does not reach the next. The tests compare what a statement writes with what its
// procedure writes from copies of the same inputs.
class TerrainStatements : public test::CalcFiles {
  protected:
    void SetUp() override {
        const std::vector<float> dem = valleyDem();
        writeImage("dem", kCols, kRows, dem, 10.0);
        // The same cells under a name in capitals, which a number of the FLOWLENGTH expressions
        // use.
        writeImage("DEM", kCols, kRows, dem, 10.0);
        writeImage("dem2", kCols, kRows, ramp(1, 1), 10.0);
        writeImage("streams", kCols, kRows, streamCells(), 10.0);
        std::vector<float> seed(kCols * kRows, 0.0f);
        // Seed 7 is the southern end of the main channel.
        seed[(kRows - 1) * kCols + 3] = 7.0f;
        // Seed 3 is the branch's last cell, upstream of seed 7: (2, 4) at 15.4 falls most steeply
        // to (3, 3) at 10.0, from where the channel leads south. The two seeds therefore compete
        // for the same slopes.
        seed[2 * kCols + 4] = 3.0f;
        writeImage("seed", kCols, kRows, seed, 10.0);
        writeImage("sca", kCols, kRows, ramp(1, 2), 10.0);
        writeImage("slope", kCols, kRows, ramp(5, 4), 10.0);
        // A flat image of 2e6, too high for the terrain procedures; the failure cases below use it
        // to get past the component checks and fail in the procedure itself.
        writeImage("high", kCols, kRows, std::vector<float>(kCols * kRows, 2e6f), 10.0);
    }

    // A copy of the working directory's images, for the direct calls.
    void copyInputs(const fs::path& to) const {
        // Copies whatever is in the directory at that moment, so it has to be called before a test
        // writes results of its own. The target must be empty, as copy_file throws when a file is
        // already there.
        for (const auto& e : fs::directory_iterator(dir.path()))
            fs::copy_file(e.path(), to / e.path().filename());
    }
};

// What the procedure writes when called directly in folder `d` (the inputs
// copied there) at the output path `o`.
using Direct = std::function<bool(const fs::path& d, fs::path o)>;

// An expression and the direct call that must produce the same image. The numbers in both have to
// be kept in step by hand.
struct RunCase {
    std::string expression;
    Direct direct;
};

// The expressions also vary the spelling: keywords in mixed case, Degree for degrees, 0 for false,
// and the method words with a small or capital first letter. The direct calls show what each
// spelling has to come down to.
const std::vector<RunCase>& runCases() {
    static const std::vector<RunCase> table = {
        {"SLOPE('dem',1,degrees)",
         [](const fs::path& d, fs::path o) { return calcSlope(d / "dem.dep", o, 1.0, "degrees"); }},
        {"SLOPE('dem',0.305,Degree)",
         [](const fs::path& d, fs::path o) {
             // The factor is given as the single 0.305f, which is a different number from the
             // double 0.305. Outputs are compared byte by byte, so the direct call must start from
             // the same rounding as the statement. Factors such as 1 and 2.5 are exact in both and
             // need no such care.
             return calcSlope(d / "dem.dep", o, 0.305f, "degrees");
         }},
        {"slope('dem',1,DEGREE)",
         [](const fs::path& d, fs::path o) { return calcSlope(d / "dem.dep", o, 1.0, "degrees"); }},
        {"SLOPE('dem',2.5,PERCENT)",
         [](const fs::path& d, fs::path o) { return calcSlope(d / "dem.dep", o, 2.5, "percent"); }},
        {"Slope('dem',1,percent)",
         [](const fs::path& d, fs::path o) { return calcSlope(d / "dem.dep", o, 1.0, "percent"); }},
        {"ASPECT('dem',1)",
         [](const fs::path& d, fs::path o) { return calcAspect(d / "dem.dep", o, 1.0); }},
        {"PLANCURV('dem',0.305)",
         [](const fs::path& d, fs::path o) { return calcPlanCurv(d / "dem.dep", o, 0.305f); }},
        {"profCurv('dem',1)",
         [](const fs::path& d, fs::path o) { return calcProfCurv(d / "dem.dep", o, 1.0); }},
        {"TANCURV('dem',2)",
         [](const fs::path& d, fs::path o) { return calcTanCurv(d / "dem.dep", o, 2.0); }},
        {"SHADEDRELIEF('dem',1,45)",
         [](const fs::path& d, fs::path o) {
             return calcShadedRelief(d / "dem.dep", o, 1.0, 45.0);
         }},
        {"ShadedRelief('dem',1,1.5)",
         [](const fs::path& d, fs::path o) {
             // An angle of 1 is refused, as the component checks below show, so 1.5 tries the low
             // end of the range with a fraction.
             return calcShadedRelief(d / "dem.dep", o, 1.0, 1.5);
         }},
        {"SHADEDRELIEF('dem',0.305,89.9)",
         [](const fs::path& d, fs::path o) {
             // The high end of the range: 90 itself is refused. The angle is a single for the same
             // reason as the factor.
             return calcShadedRelief(d / "dem.dep", o, 0.305f, 89.9f);
         }},
        {"SLOPED8('dem')",
         [](const fs::path& d, fs::path o) { return calcSlopeD8(d / "dem.dep", o); }},
        {"DERIVENET('dem',PandD)",
         [](const fs::path& d, fs::path o) { return deriveNetPandD(d / "dem.dep", o); }},
        {"DERIVENET('dem',pandD)",
         [](const fs::path& d, fs::path o) { return deriveNetPandD(d / "dem.dep", o); }},
        {"deriveNet('dem',Pandd)",
         [](const fs::path& d, fs::path o) { return deriveNetPandD(d / "dem.dep", o); }},
        {"DERIVENET('dem',douglas)",
         [](const fs::path& d, fs::path o) { return deriveNetDouglas(d / "dem.dep", o); }},
        {"DERIVENET('dem',JandR)",
         [](const fs::path& d, fs::path o) { return deriveNetJandR(d / "dem.dep", o); }},
        {"DERIVENET('dem',OandM,'sca',1,5,2)",
         [](const fs::path& d, fs::path o) {
             // The three numbers are passed on in the order in which the statement lists them,
             // after the two images.
             return deriveNetOandM(d / "dem.dep", d / "sca.dep", o, 1.0f, 5.0f, 2.0f);
         }},
        {"DERIVENET('dem',oandm,'sca',0.305,9,0)",
         [](const fs::path& d, fs::path o) {
             return deriveNetOandM(d / "dem.dep", d / "sca.dep", o, 0.305f, 9.0f, 0.0f);
         }},
        {"DERIVENET('dem',Montgomery,'sca','slope',1,2,1.5,2,false)",
         [](const fs::path& d, fs::path o) {
             // The slope image comes between the contributing area and the numbers, which moves
             // the factor to the fifth component here, against the fourth for OandM.
             return deriveNetMontgomery(d / "dem.dep", d / "sca.dep", d / "slope.dep", o, 1.0f,
                                        2.0f, 1.5f, 2.0f, false);
         }},
        {"DERIVENET('dem',montgomery,'sca','slope',1,2,2,0,TRUE)",
         [](const fs::path& d, fs::path o) {
             return deriveNetMontgomery(d / "dem.dep", d / "sca.dep", d / "slope.dep", o, 1.0f,
                                        2.0f, 2.0f, 0.0f, true);
         }},
        {"STREAMORDER('dem',1,'streams',1,false)",
         [](const fs::path& d, fs::path o) {
             // The order changes on the way: the statement has its factor second, the procedure
             // takes it last, after the stream value and the flag. With 1 for both, an exchange of
             // the two would not show.
             return streamOrder(d / "dem.dep", d / "streams.dep", o, 1.0f, false, 1.0f);
         }},
        {"StreamOrder('dem',0.305,'streams',0,0)",
         [](const fs::path& d, fs::path o) {
             // This case tells the factor and the stream value apart, 0.305 against 0, and has the
             // flag written as 0.
             return streamOrder(d / "dem.dep", d / "streams.dep", o, 0.0f, false, 0.305f);
         }},
        {"STREAMMAG('dem',1,'streams',1,FALSE)",
         [](const fs::path& d, fs::path o) {
             return streamMagnitude(d / "dem.dep", d / "streams.dep", o, 1.0f, false, 1.0f);
         }},
        {"STREAMCLASS('dem',1,'streams',1,false)",
         [](const fs::path& d, fs::path o) {
             return streamLinkClass(d / "dem.dep", d / "streams.dep", o, 1.0f, false, 1.0f);
         }},
        {"LINKINDEX('dem',1,'streams',1)",
         [](const fs::path& d, fs::path o) {
             // There is no flag in this statement or in its procedure, so the factor follows the
             // stream value directly.
             return streamLinkIndex(d / "dem.dep", d / "streams.dep", o, 1.0f, 1.0f);
         }},
        {"FLOWLENGTH('dem',0.305,false)",
         [](const fs::path& d, fs::path o) {
             // Without a mask the procedure gets an empty path, false and -99999 in the places of
             // the mask image, the flag and the mask value.
             return downslopeFlowLength(d / "dem.dep", o, "", 0.305f, false, -99999.0f);
         }},
        // The mask's two components, written with the mask off, are not read.
        {"FLOWLENGTH('dem',0.305,false,'streams',0)",
         [](const fs::path& d, fs::path o) {
             return downslopeFlowLength(d / "dem.dep", o, "", 0.305f, false, -99999.0f);
         }},
        {"FLOWLENGTH('dem',1,0,x,y)",
         [](const fs::path& d, fs::path o) {
             // x and y are neither an image nor a number; with the flag at 0 they must pass unread
             // and give the call without a mask.
             return downslopeFlowLength(d / "dem.dep", o, "", 1.0f, false, -99999.0f);
         }},
        {"FLOWLENGTH('dem',1,true,'streams',1)",
         [](const fs::path& d, fs::path o) {
             // The one case in this table with the mask switched on: image and value are now read
             // and handed over.
             return downslopeFlowLength(d / "dem.dep", o, d / "streams.dep", 1.0f, true, 1.0f);
         }},
        {"WATERSHED('dem',1,'seed')",
         [](const fs::path& d, fs::path o) {
             return watershedFromSeeds(d / "dem.dep", 1.0, d / "seed.dep", o);
         }},
        {"Watersheds('dem',0.305,'seed')",
         [](const fs::path& d, fs::path o) {
             // The plural is accepted as a second spelling of the same statement.
             return watershedFromSeeds(d / "dem.dep", 0.305f, d / "seed.dep", o);
         }},
    };
    return table;
}

TEST_F(TerrainStatements, WriteWhatTheirProceduresWriteByteForByte) {
    // Taken once before the loop; the clean-up at the end of each pass brings the directory back
    // to this listing.
    const Files before = files();
    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.expression);
        host.clear();
        // A new folder for each case, since copyInputs cannot copy onto files that are already
        // there.
        test::TempDir other;
        copyInputs(other.path());
        ASSERT_TRUE(c.direct(other.path(), other / "direct.dep"));
        // The direct call reports to the same host, so what it left is dropped before the
        // statement runs and the checks below speak of the statement alone.
        host.clear();
        ASSERT_TRUE(run("out", c.expression)) << host.messageTexts().size();
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.reports.empty());
        EXPECT_EQ(written("out"), pairOf(other / "direct.dep"));
        // The output pair is the one addition: any scratch file a statement makes must be gone
        // when the run ends.
        EXPECT_EQ(files(), plus(before, "out"));
        // Without the removal, a later statement that wrote nothing could pass for successful on
        // an old result, and the pair would be copied along with the inputs.
        fs::remove(dir / "out.dep");
        fs::remove(dir / "out.kuv");
    }
}

TEST_F(TerrainStatements, TheFlowLengthWithoutMaskIsOneImageForThreeAndFiveComponents) {
    // The two spellings are also compared with each other, on the image named in capitals and with
    // a factor other than 1.
    ASSERT_TRUE(run("three", "FLOWLENGTH('DEM',0.305,false)"));
    ASSERT_TRUE(run("five", "FLOWLENGTH('DEM',0.305,false,'streams',0)"));
    EXPECT_EQ(written("three"), written("five"));
    // The mask changes it.
    ASSERT_TRUE(run("masked", "FLOWLENGTH('DEM',0.305,true,'streams',1)"));
    // Guards the comparison above: if mask components were ignored altogether, three and five
    // components would agree for the wrong reason.
    EXPECT_NE(cells("masked"), cells("three"));
}

// Joins the two parts of a refusal: with "Expected image in first component of" and SLOPE it gives
// "Expected image in first component of the 'SLOPE' statement. Please see syntax."
std::string says(const std::string& start, const std::string& keyword) {
    return start + " the '" + keyword + "' statement. Please see syntax.";
}

// Many expressions here have more than one thing wrong, and the expected message shows which check
// comes first. The number of components is judged before their kinds, and the kinds in order from
// the left, so SHADEDRELIEF('dem',x,y) complains of the second component and does not get to the
// third.
TEST_F(TerrainStatements, CheckTheirComponentsInOrder) {
    const auto wrong = [](const std::string& k) {
        return says("Wrong number of components in", k);
    };
    struct Case {
        std::string expression;
        std::string message;
    };
    // The texts are compared whole, and the wording differs between statements: STREAMORDER says
    // "second" but "3rd", STREAMMAG says "2nd". Each must therefore be taken from its own
    // statement. Negative numbers are written as (0-1), which is worked out before the component
    // is checked. 1e40 and 3.5e38 are ordinary doubles but lie above the largest single, about
    // 3.4028e38, and so are refused like a word.
    const std::vector<Case> table = {
        {"SLOPE('dem',1)", wrong("SLOPE")},
        {"SLOPE('dem',1,degrees,5)", wrong("SLOPE")},
        {"SLOPE(5,1,degrees)+'dem'", says("Expected image in first component of", "SLOPE")},
        {"SLOPE('dem','dem2',degrees)",
         says("Expected numeric value in second component of", "SLOPE")},
        {"SLOPE('dem',0,degrees)",
         says("Expected a positive numeric value in second component of", "SLOPE")},
        {"SLOPE('dem',1,dEGREES)",
         says("Expected degrees or percent in third component of", "SLOPE")},
        {"SLOPE('dem',1,percents)",
         says("Expected degrees or percent in third component of", "SLOPE")},
        {"SLOPE('dem',1,'dem2')",
         says("Expected degrees or percent in third component of", "SLOPE")},
        {"ASPECT('dem')", wrong("ASPECT")},
        {"ASPECT('dem',x)", says("Expected numeric value in second component of", "ASPECT")},
        {"PLANCURV('dem',(0-1))",
         says("Expected a positive numeric value in second component of", "PLANCURV")},
        {"PROFCURV(3,1)+'dem'", says("Expected image in first component of", "PROFCURV")},
        {"TANCURV('dem',1,1)", wrong("TANCURV")},
        {"TANCURV('dem',0)",
         says("Expected a positive numeric value in second component of", "TANCURV")},
        {"SHADEDRELIEF('dem',1)", wrong("SHADEDRELIEF")},
        {"SHADEDRELIEF('dem',x,y)",
         says("Expected numeric value in second component of", "SHADEDRELIEF")},
        {"SHADEDRELIEF('dem',1,y)",
         says("Expected numeric value in third component of", "SHADEDRELIEF")},
        {"SHADEDRELIEF('dem',0,45)",
         says("Expected a positive numeric value in second component of", "SHADEDRELIEF")},
        {"SHADEDRELIEF('dem',1,90)", kSunAngleRange},
        {"SHADEDRELIEF('dem',1,1)", kSunAngleRange},
        {"SHADEDRELIEF('dem',1,(0-45))", kSunAngleRange},
        {"SLOPED8('dem',1)", wrong("SLOPED8")},
        {"SLOPED8(4)+'dem'", "Expected image in the 'SLOPED8' statement. Please see syntax."},
        {"DERIVENET('dem')", wrong("DERIVENET")},
        {"DERIVENET(5,Foo)+'dem'", says("Expected image in first component of", "DERIVENET")},
        {"DERIVENET('dem',PandD,x)", wrong("DERIVENET")},
        {"DERIVENET('dem',JandR,1,2,3,4)", wrong("DERIVENET")},
        {"DERIVENET('dem',OandM,'sca',1,100)", wrong("DERIVENET")},
        {"DERIVENET('dem',OandM)", wrong("DERIVENET")},
        {"DERIVENET('dem',OandM,sca,1,100,5)",
         says("Expected image in third component of", "DERIVENET")},
        {"DERIVENET('dem',OandM,'sca',one,100,5)",
         says("Expected numeric value in fourth component of", "DERIVENET")},
        {"DERIVENET('dem',OandM,'sca',0,100,5)",
         says("Expected a positive numeric value in fourth component of", "DERIVENET")},
        {"DERIVENET('dem',OandM,'sca',1,hundred,5)",
         says("Expected numeric value in fifth component of", "DERIVENET")},
        {"DERIVENET('dem',OandM,'sca',1,100,'dem')",
         says("Expected numeric value in sixth component of", "DERIVENET")},
        {"DERIVENET('dem',Montgomery,'sca',slope,1,100,2,5,true)",
         says("Expected image in fourth component of", "DERIVENET")},
        {"DERIVENET('dem',Montgomery,'sca','slope',0,100,2,5,true)",
         says("Expected a positive numeric value in fifth component of", "DERIVENET")},
        {"DERIVENET('dem',Montgomery,'sca','slope',1,x,2,5,true)",
         says("Expected numeric value in sixth component of", "DERIVENET")},
        {"DERIVENET('dem',Montgomery,'sca','slope',1,100,x,5,true)",
         says("Expected numeric value in seventh component of", "DERIVENET")},
        {"DERIVENET('dem',Montgomery,'sca','slope',1,100,2,x,true)",
         says("Expected numeric value in eigth component of", "DERIVENET")},
        {"DERIVENET('dem',Montgomery,'sca','slope',1,100,2,5,maybe)",
         says("Expected true or false in ninth component of", "DERIVENET")},
        {"STREAMORDER('dem',1,'streams',1)", wrong("STREAMORDER")},
        {"STREAMORDER('dem',1,'streams',1,true,1)", wrong("STREAMORDER")},
        {"STREAMORDER(1,1,'streams',1,true)+'dem'",
         says("Expected image in first component of", "STREAMORDER")},
        {"STREAMORDER('dem',x,'streams',1,true)",
         says("Expected numeric value in second component of", "STREAMORDER")},
        {"STREAMORDER('dem',0,'streams',1,true)",
         says("Expected a positive numeric value in second component of", "STREAMORDER")},
        {"STREAMORDER('dem',1,streams,1,true)",
         says("Expected image in 3rd component of", "STREAMORDER")},
        {"STREAMORDER('dem',1,'streams',x,true)",
         says("Expected numeric value in 4th component of", "STREAMORDER")},
        // The stream value is a finite single, as the stream modes' boxes take it.
        {"STREAMORDER('dem',1,'streams',1e40,false)",
         says("Expected numeric value in 4th component of", "STREAMORDER")},
        {"STREAMORDER('dem',1,'streams',nan,false)",
         says("Expected numeric value in 4th component of", "STREAMORDER")},
        {"STREAMORDER('dem',1,'streams',inf,false)",
         says("Expected numeric value in 4th component of", "STREAMORDER")},
        {"STREAMMAG('dem',1,'streams',1e40,false)",
         says("Expected numeric value in 4th component of", "STREAMMAG")},
        {"STREAMCLASS('dem',1,'streams',3.5e38,false)",
         says("Expected numeric value in 4th component of", "STREAMCLASS")},
        {"LINKINDEX('dem',1,'streams',1e40)",
         says("Expected numeric value in fourth component of", "LINKINDEX")},
        {"FLOWLENGTH('DEM',1,true,'streams',1e40)",
         says("Expected numeric value in 5th component of", "FLOWLENGTH")},
        {"DERIVENET('dem',OandM,'sca',1,1e40,5)",
         says("Expected numeric value in fifth component of", "DERIVENET")},
        {"STREAMORDER('dem',1,'streams',1,maybe)",
         says("Expected true or false in 5th component of", "STREAMORDER")},
        {"STREAMMAG('dem',x,'streams',1,true)",
         says("Expected numeric value in 2nd component of", "STREAMMAG")},
        {"STREAMMAG('dem',1,'streams',1,'dem')",
         says("Expected true or false in 5th component of", "STREAMMAG")},
        {"STREAMCLASS('dem',0,'streams',1,true)",
         says("Expected a positive numeric value in 2nd component of", "STREAMCLASS")},
        {"STREAMCLASS('dem',1,5,1,true)",
         says("Expected image in 3rd component of", "STREAMCLASS")},
        {"LINKINDEX('dem',1,'streams')", wrong("LINKINDEX")},
        {"LINKINDEX('dem',1,'streams',1,true)", wrong("LINKINDEX")},
        {"LINKINDEX('dem',one,'streams',1)",
         says("Expected numeric value in second component of", "LINKINDEX")},
        {"LINKINDEX('dem',1,streams,1)", says("Expected image in third component of", "LINKINDEX")},
        {"LINKINDEX('dem',1,'streams',one)",
         says("Expected numeric value in fourth component of", "LINKINDEX")},
        {"FLOWLENGTH('DEM',1)", wrong("FLOWLENGTH")},
        {"FLOWLENGTH('DEM',1,false,'streams')", wrong("FLOWLENGTH")},
        {"FLOWLENGTH('DEM',1,false,'streams',0,1)", wrong("FLOWLENGTH")},
        {"FLOWLENGTH(1,1,true)+'DEM'", says("Expected image in first component of", "FLOWLENGTH")},
        {"FLOWLENGTH('DEM',x,true)",
         says("Expected numeric value in second component of", "FLOWLENGTH")},
        {"FLOWLENGTH('DEM',0,false)",
         says("Expected a positive numeric value in second component of", "FLOWLENGTH")},
        {"FLOWLENGTH('DEM',1,maybe)",
         says("Expected true or false in 3rd component of", "FLOWLENGTH")},
        {"FLOWLENGTH('DEM',1,true)", says("Expected image in 4th component of", "FLOWLENGTH")},
        {"FLOWLENGTH('DEM',1,true,streams,0)",
         says("Expected image in 4th component of", "FLOWLENGTH")},
        {"FLOWLENGTH('DEM',1,true,'streams',x)",
         says("Expected numeric value in 5th component of", "FLOWLENGTH")},
        {"WATERSHED('dem',1)", wrong("WATERSHED")},
        {"WATERSHED(2,1,'seed')+'dem'", says("Expected image in first component of", "WATERSHED")},
        {"WATERSHED('dem',one,'seed')",
         says("Expected numeric value in second component of", "WATERSHED")},
        {"WATERSHED('dem',0,'seed')",
         says("Expected a positive numeric value in second component of", "WATERSHED")},
        {"WATERSHED('dem',1,seed)", says("Expected image in third component of", "WATERSHED")},
        // The inner statement's scratch pair goes with the outer refusal.
        {"STREAMORDER('dem',1,DERIVENET('dem',JandR),x,false)",
         says("Expected numeric value in 4th component of", "STREAMORDER")},
        {"SLOPE(SLOPE('dem',1,degrees),1,degree5)",
         says("Expected degrees or percent in third component of", "SLOPE")},
        {"LINKINDEX('dem'*2,1,'streams'+0,one)",
         says("Expected numeric value in fourth component of", "LINKINDEX")},
    };
    // One listing serves all cases, because a refused expression may not add, remove or leave
    // behind a file.
    const Files before = files();
    for (const Case& c : table) {
        SCOPED_TRACE(c.expression);
        host.clear();
        EXPECT_FALSE(run("out", c.expression));
        // Exactly one message: the first check that fails ends the statement, and the calculator
        // adds nothing of its own.
        EXPECT_EQ(host.messageTexts(), Files{c.message});
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        // The refusal has to be recorded in the state as well as returned.
        EXPECT_FALSE(state.calcOK);
        EXPECT_TRUE(host.reports.empty());
        // For the nested expressions at the end of the table this also shows that the pair written
        // by the inner statement, which did succeed, has been deleted.
        EXPECT_EQ(files(), before);
    }
}

// Capitals are free in some places but not in others: PandD, pandD and Pandd are taken in the
// table of runs, PANDD is not, and the same goes for oandm against oANDm.
TEST_F(TerrainStatements, DeriveNetTakesItsMethodWordsExactlyAndSaysSoWithoutIcon) {
    const Files before = files();
    for (const std::string method : {"PANDD", "Douglass", "MONTGOMERY", "oANDm", "Foo"}) {
        SCOPED_TRACE(method);
        host.clear();
        // Just two components are given. For an accepted word such as OandM that would be a wrong
        // number, so the message about the method shows that the word is looked at before its
        // components are counted.
        EXPECT_FALSE(run("out", "DERIVENET('dem'," + method + ")"));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(
            host.messages[0].text,
            says("Network extraction method not recognized in second component of", "DERIVENET"));
        // Differs from the component refusals above, which carry the exclamation icon under the
        // same title.
        EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(files(), before);
    }
}

// Here the components are all in order and the failure comes from the procedure. Two messages are
// expected: the procedure's own reason first, then the statement's closing one, which is what the
// table describes.
TEST_F(TerrainStatements, AProcedureThatFailsIsFollowedByTheStatementsMessage) {
    struct Case {
        std::string expression;
        std::string last;
        const char* lastTitle;
        MessageIcon lastIcon;
    };
    const std::string problem = "There was an unexpected problem with";
    // The elevations of 'dem' lie between 2.2 and 25.2, so a factor of 1000000 takes them to 2.2e6
    // and above, higher than the 2e6 of 'high' at factor 1. DERIVENET closes with a general text
    // under the application's title and without an icon, where the others name their statement
    // under the error title.
    const std::vector<Case> table = {
        {"SLOPE('high',1,degrees)", says(problem, "SLOPE"), kTitleError, MessageIcon::Exclamation},
        // The factor takes the elevations to the grid's edge mark.
        {"SLOPE('dem',1000000,percent)", says(problem, "SLOPE"), kTitleError,
         MessageIcon::Exclamation},
        {"ASPECT('high',1)", says(problem, "ASPECT"), kTitleError, MessageIcon::Exclamation},
        {"SHADEDRELIEF('high',1,30)", says(problem, "SHADEDRELIEF"), kTitleError,
         MessageIcon::Exclamation},
        {"SLOPED8('high')", says(problem, "SLOPED8"), kTitleError, MessageIcon::Exclamation},
        {"STREAMORDER('high',1,'streams',1,true)", says(problem, "STREAMORDER"), kTitleError,
         MessageIcon::Exclamation},
        {"STREAMMAG('high',1,'streams',1,true)", says(problem, "STREAMMAG"), kTitleError,
         MessageIcon::Exclamation},
        {"STREAMCLASS('high',1,'streams',1,true)", says(problem, "STREAMCLASS"), kTitleError,
         MessageIcon::Exclamation},
        {"LINKINDEX('high',1,'streams',1)", says(problem, "LINKINDEX"), kTitleError,
         MessageIcon::Exclamation},
        {"FLOWLENGTH('high',1,false)", says(problem, "FLOWLENGTH"), kTitleError,
         MessageIcon::Exclamation},
        {"WATERSHED('high',1,'seed')", says(problem, "WATERSHED"), kTitleError,
         MessageIcon::Exclamation},
        {"DERIVENET('high',OandM,'sca',1,5,2)", kSubProgramFailed, kTitleApplication,
         MessageIcon::None},
        {"DERIVENET('dem',Montgomery,'sca','slope',1000000,2,2,0,false)", kSubProgramFailed,
         kTitleApplication, MessageIcon::None},
    };
    const Files before = files();
    for (const Case& c : table) {
        SCOPED_TRACE(c.expression);
        host.clear();
        EXPECT_FALSE(run("out", c.expression));
        // ASSERT, as the second message is read next. A count of one would mean that either the
        // procedure or the statement had kept silent.
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[1].text, c.last);
        EXPECT_EQ(host.messages[1].title, c.lastTitle);
        EXPECT_EQ(host.messages[1].icon, c.lastIcon);
        // Three of the stream statements ask for a report with their last component; a failed run
        // must not open it.
        EXPECT_TRUE(host.reports.empty());
        // An output or scratch pair begun before the failure has to be gone again.
        EXPECT_EQ(files(), before);
    }
}

// The flag in the last component decides whether a report opens, and it is read in any mix of
// capitals or as 1. LINKINDEX has no such flag and opens none.
TEST_F(TerrainStatements, StreamStatementsOpenOneReportEach) {
    struct Case {
        std::string expression;
        std::size_t reports;
    };
    // The last two expressions run two statements each and expect two reports. Multiplying the
    // first result by 0 changes nothing in this: the statement is still carried out, with its
    // report.
    const std::vector<Case> table = {
        {"STREAMORDER('dem',1,'streams',1,true)", 1},
        {"STREAMMAG('dem',1,'streams',1,True)", 1},
        {"STREAMCLASS('dem',1,'streams',1,1)", 1},
        {"STREAMORDER('dem',1,'streams',1,false)", 0},
        {"LINKINDEX('dem',1,'streams',1)", 0},
        {"STREAMORDER('dem',1,'streams',1,true)+STREAMMAG('dem',1,'streams',1,tRue)", 2},
        {"STREAMCLASS('dem',1,'streams',1,true)*0+STREAMCLASS('dem',1,'streams',1,true)", 2},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.expression);
        host.clear();
        ASSERT_TRUE(run("out", c.expression));
        EXPECT_TRUE(host.messages.empty());
        ASSERT_EQ(host.reports.size(), c.reports);
        // The title is the header file name of the elevation image, not that of the output or of
        // the streams.
        for (const auto& report : host.reports) EXPECT_EQ(report.title, "dem.dep");
    }
}

TEST_F(TerrainStatements, NestedStatementsHandTheirResultsOn) {
    const Files before = files();
    test::TempDir other;
    // Copied before the first run, so this folder starts with the inputs alone. The direct calls
    // then build their steps here, while the calculator's results stay in the working directory.
    copyInputs(other.path());
    const fs::path d = other.path();

    // STREAMORDER over the network DERIVENET derives.
    fs::path net = d / "net.dep";
    fs::path order = d / "order.dep";
    // The expected image is made in two steps through a named file; the expression must reach the
    // same bytes with a scratch pair in place of net.dep.
    ASSERT_TRUE(deriveNetJandR(d / "dem.dep", net));
    ASSERT_TRUE(streamOrder(d / "dem.dep", net, order, 1.0f, false, 1.0f));
    ASSERT_TRUE(run("order", "STREAMORDER('dem',1,DERIVENET('dem',JandR),1,false)"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(written("order"), pairOf(d / "order.dep"));

    // The slope of the slope.
    fs::path s1 = d / "s1.dep";
    fs::path s2 = d / "s2.dep";
    // The second call reads what the first one wrote, so s2 depends on the header of s1 as well as
    // on its cells.
    ASSERT_TRUE(calcSlope(d / "dem.dep", s1, 1.0, "degrees"));
    ASSERT_TRUE(calcSlope(s1, s2, 1.0, "degrees"));
    ASSERT_TRUE(run("twice", "SLOPE(SLOPE('dem',1,degrees),1,degrees)"));
    EXPECT_EQ(written("twice"), pairOf(d / "s2.dep"));

    // An intermediate in memory is handed over as a scratch pair.
    ASSERT_TRUE(run("scaled", "'dem'*0.305"));
    // The calculator's own product is used as the input of the direct call. Any difference found
    // below then comes from handing the intermediate over, not from the multiplication.
    fs::copy_file(dir / "scaled.dep", d / "scaled.dep");
    fs::copy_file(dir / "scaled.kuv", d / "scaled.kuv");
    fs::path sheds = d / "w.dep";
    ASSERT_TRUE(watershedFromSeeds(d / "scaled.dep", 1.0, d / "seed.dep", sheds));
    ASSERT_TRUE(run("sheds", "WATERSHED('dem'*0.305,1,'seed')"));
    EXPECT_EQ(written("sheds"), pairOf(d / "w.dep"));

    // A statement's result taking part in arithmetic.
    ASSERT_TRUE(run("plus", "ASPECT('dem',1)+1"));
    fs::path aspect = d / "a.dep";
    ASSERT_TRUE(calcAspect(d / "dem.dep", aspect, 1.0));
    // Just the cells are compared here, since the calculator writes the header of an arithmetic
    // result itself and there is no procedure's header to hold it against.
    std::vector<float> expected = test::readDataFile(d / "a.kuv");
    // The addition is done in single precision, because the comparison that follows is exact.
    for (float& v : expected) v += 1.0f;
    EXPECT_EQ(cells("plus"), expected);

    // DERIVENET over the area CONTAREA computes, LINKINDEX over that network.
    fs::path area = d / "area.dep";
    fs::path channels = d / "channels.dep";
    fs::path links = d / "links.dep";
    // The three calls follow the expression below from the inside out: the area, the network cut
    // from it, then the links of that network. The three numbers of DERIVENET are 1, 40 and 0 in
    // both places.
    ASSERT_TRUE(calcD8ContribArea(d / "dem.dep", area, "SCA", 1.0f, true, false));
    ASSERT_TRUE(deriveNetOandM(d / "dem.dep", area, channels, 1.0f, 40.0f, 0.0f));
    ASSERT_TRUE(streamLinkIndex(d / "dem.dep", channels, links, 1.0f, 1.0f));
    // Three statements deep: the innermost result is used up by DERIVENET, whose own result is
    // then used up by LINKINDEX.
    ASSERT_TRUE(run("links",
                    "LINKINDEX('dem',1,DERIVENET('dem',OandM,"
                    "CONTAREA('dem',D8,SCA,1,true,false),1,40,0),1)"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(written("links"), pairOf(links));
    const std::vector<float> numbers = cells("links");
    // A number above 1 shows that the network has more than one link, so the equality above is not
    // that of two empty images.
    EXPECT_GT(*std::max_element(numbers.begin(), numbers.end()), 1.0f);

    // The six named outputs are all that may have been added; the scratch pairs of the nested
    // statements must have gone with the runs that made them.
    Files expectedFiles = before;
    for (const char* name : {"order", "twice", "scaled", "sheds", "plus", "links"})
        expectedFiles = plus(expectedFiles, name);
    EXPECT_EQ(files(), expectedFiles);
}

TEST_F(TerrainStatements, DeriveNetRefusesAnScaOrSlopeImageThatIsNotThereWithoutIcon) {
    // The run's own checks find missing images first; a statement's own test
    // is met when it is called on components that name none.
    struct Case {
        std::vector<std::string> components;
        std::string message;
    };
    // In both cases one image is named that the fixture does not write, while the other components
    // are valid, so nothing else can stop the statement earlier.
    const std::vector<Case> table = {
        {{"'dem'", "OandM", "'nosca'", "1", "5", "2"}, "SCA file does not exist"},
        {{"'dem'", "Montgomery", "'sca'", "'noslope'", "1", "2", "2", "0", "false"},
         "Slope file does not exist"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.message);
        host.clear();
        // Starting from a fresh state drops what the case before left, calcOK among it. It also
        // drops the working directory and the grid size, so these are set again by hand.
        state = CalcState();
        state.workingDirectory = dir.path();
        state.calcCols = kCols;
        state.calcRows = kRows;
        state.components = c.components;
        // Stands one above the number of components: 7 for the six of OandM, 10 for the nine of
        // Montgomery.
        state.componentCount = static_cast<std::int32_t>(c.components.size()) + 1;
        std::string call = "DERIVENET(";
        // Builds the call with numbered places instead of the components themselves, counting from
        // 1: for six components DERIVENET([1],[2],[3],[4],[5],[6]).
        for (std::size_t k = 1; k <= c.components.size(); ++k)
            call += (k > 1 ? ",[" : "[") + std::to_string(k) + "]";
        state.componentExpression = call + ")";
        state.subExpression = state.componentExpression;
        state.notDone = 1;
        const Files before = files();
        // Called directly, without doCalc and the checks it makes on the images of an expression.
        // The outcome is read from the state afterwards.
        bedmas(state, state.subExpression);
        EXPECT_FALSE(state.calcOK);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(files(), before);
    }
}

// The script has a good line, a refused one and a third that uses the image of the first. It must
// stop at the second with the first result kept, then finish once that line has been put right.
TEST_F(TerrainStatements, ARefusedStatementPausesTheScript) {
    test::writeTextFile(dir / "terrain.rcs",
                        "sl=SLOPE('dem',1,degrees)\nbad=SLOPE('dem',1,dEGREES)\n"
                        "last=ASPECT('sl',1)\n");
    // True although the second line is refused: the script has been started and is now waiting,
    // which is not a failure of the call.
    ASSERT_TRUE(runCalcScript(state, ui, "terrain"));
    EXPECT_EQ(host.messageTexts(),
              Files{says("Expected degrees or percent in third component of", "SLOPE")});
    EXPECT_TRUE(fs::exists(dir / "sl.dep"));
    // Neither the refused line nor the one after it has written anything, so the script did not
    // run on past the refusal.
    EXPECT_FALSE(fs::exists(dir / "bad.dep"));
    EXPECT_FALSE(fs::exists(dir / "last.dep"));
    // Paused means still active but not running: scriptActive stays true while scriptRunning is
    // -1, and the line index keeps the place.
    EXPECT_TRUE(state.script.scriptActive);
    EXPECT_EQ(state.script.scriptRunning, -1);
    EXPECT_EQ(state.script.scriptLineIndex, 2);

    // Corrected and run: the script goes on with ASPECT of the new slope.
    ui.setOutputText("bad");
    // The correction need not repeat the refused line: a different valid unit will do, as long as
    // the output box holds the name wanted.
    ui.setExpressionText("SLOPE('dem',1,percent)");
    // Runs the corrected line and then hands control back to the script, which carries out its
    // remaining line within the same call; last.dep is there when it returns.
    EXPECT_TRUE(calcAndHandBack(state, ui));
    EXPECT_TRUE(fs::exists(dir / "last.dep"));
    // With no line left, the script ends by itself.
    EXPECT_FALSE(state.script.scriptActive);
}

}  // namespace
}  // namespace kuv
