// The function list: names, templates with their caret places, help texts.
#include <gtest/gtest.h>

#include "calculator/calc_function_list.h"

namespace kuv {
namespace {

// Entries are compared by position, so the order of calcFunctions() is part of what is checked:
// adding, removing or moving an entry there needs the same change in this table.
TEST(FunctionList, ListsTheStatementsWithTheirTemplates) {
    struct Row {
        std::string name;
        std::string templ;
        // Characters from the end of the template back to the caret. In these rows that place is
        // just behind the opening bracket: "AREA(,)" has ",)" after it, hence 2, and
        // "CONTAREA(,,,,,)" has five commas and a bracket, hence 6.
        int back;
    };
    const std::vector<Row> table = {
        {"Area", "AREA(,)", 2},
        {"Aspect", "ASPECT(,)", 2},
        {"Clump", "CLUMP(,)", 2},
        {"Contributing Area", "CONTAREA(,,,,,)", 6},
        {"Contrast Stretch", "STRETCH()", 1},
        {"Convert to z-scores", "ZSCORE()", 1},
        {"Cross Tabulate", "CROSSTAB(,)", 2},
        {"Derive Network", "DERIVENET()", 1},
        {"Downslope Flowpath Length", "FLOWLENGTH(,,,,)", 5},
        {"Extract Descriptive Statistics", "EXTRACTSTATS()", 1},
        {"Fill Depressions", "DEPFILL(,,)", 3},
        {"Filter", "FILTER(,,,)", 4},
        {"Generate Random Field", "RANDOM(,,,,)", 5},
        {"If-Then-Else", "IF(,,)", 3},
        {"Maximum Downward Slope (D8 Slope)", "SLOPED8()", 1},
        {"Neighbour with longest shared boundary", "NEIGHBOURPATCH(,)", 2},
        {"Perimeter", "PERIMETER(,)", 2},
        {"Plan Curvature", "PLANCURV(,)", 2},
        {"Profile Curvature", "PROFCURV(,)", 2},
        {"Reclass", "RECLASS()", 1},
        {"Shaded Relief", "SHADEDRELIEF(,,)", 3},
        {"Slope", "SLOPE(,,)", 3},
        {"Spread", "SPREAD()", 1},
        {"Stream Link Classification", "STREAMCLASS(,,,,)", 5},
        {"Stream Link Index Number", "LINKINDEX(,,,)", 4},
        {"Stream Magnitude", "STREAMMAG(,,,,)", 5},
        {"Stream Order", "STREAMORDER(,,,,)", 5},
        {"Tangential Curvature", "TANCURV(,)", 2},
        {"Watershed", "WATERSHED(,,)", 3},
    };
    const auto& list = calcFunctions();
    // This has to stop the test on a mismatch, because the loop indexes the list up to the table's
    // size and would read past the end of a shorter list.
    ASSERT_EQ(list.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(list[i].name, table[i].name) << i;
        EXPECT_EQ(list[i].templ, table[i].templ) << i;
        EXPECT_EQ(list[i].caretBack, table[i].back) << i;
        // Here a help text only has to exist; the exact wording is compared for a few entries in
        // the next test.
        EXPECT_FALSE(list[i].help.empty()) << i;
    }
    // A name that is not in the list, the empty one included, gives a result that tests false, so
    // callers must check it before they use the entry.
    EXPECT_FALSE(calcFunction("Nothing"));
    EXPECT_FALSE(calcFunction(""));
}

// Help texts are compared character by character, "\r\n" breaks included, so a change to a shared
// paragraph fails each row that uses it. The closing check compares offsets instead: the keyword
// stands once before the searched phrase, and PLANCURV has 8 letters against 6 in ASPECT, which
// moves the phrase by 2. If the phrase were missing from both texts, npos would not equal npos +
// 2, so the check would still fail.
TEST(FunctionList, BuildsTheHelpTextsFromSharedParagraphs) {
    struct Row {
        std::string name;
        std::string help;
    };
    // Aspect and Shaded Relief carry the same conversionFactor sentences; Shaded Relief goes on
    // with the sunAngle range on the same line, so the shared part must not end in a line break of
    // its own.
    const std::vector<Row> table = {
        {"Aspect",
         "Syntax: ASPECT('image', conversionFactor)\r\n"
         "conversionFactor is a multiplier used to convert the elevation values of the DEM to "
         "meters. If the DEM is already in meters the conersionFactor is 1. If the DEM is stored "
         "in feet, the conversionfactor is 0.305.\r\n"
         "e.g. ASPECT('DEM',1)"},
        {"Contributing Area",
         "Syntax: CONTAREA('DEM', algorithm, outputType, conversionFactor, optMemory, "
         "Ln_Transformed)\r\n"
         "algorithm must be set to D8. outputType can be specific contributing area (SCA), "
         "upslope catchment area (UCA), or number of upslope elements (NUE). conversionFactor is "
         "a multiplier used to convert the elevation values of the DEM to meters.The optMemory "
         "parameter is a boolean (true or false) value that indicates whether to optimise for "
         "large DEMs. Ln_transformed is a boolean (true or false) value to indicate whether or "
         "not the image should be Ln transformed.\r\n"
         "e.g. CONTAREA('DEM',D8,SCA,1,true,true)"},
        {"Shaded Relief",
         "Syntax: SHADEDRELIEF('image', conversionFactor, sunAngle)\r\n"
         "conversionFactor is a multiplier used to convert the elevation values of the DEM to "
         "meters. If the DEM is already in meters the conersionFactor is 1. If the DEM is stored "
         "in feet, the conversionfactor is 0.305. The sunAngle can be any numeric value between "
         "1 and 90.\r\n"
         "e.g. SHADEDRELIEF('DEM',0.305,45)"},
        {"Watershed",
         "Syntax: WATERSHED('DEM', conversionFactor, 'seedImage')\r\n"
         "DEM is the DEM file name and conversionFactor is a multiplier used to convert the "
         "elevation values of the DEM to meters. seedImage is the name of the seed image. "
         "Watersheds will be identified for any non-zero value in the seed image and they will "
         "be assigned their seed value.\r\n"
         "e.g. Watershed('DEM',1,'seed')"},
        {"Area",
         "Syntax: AREA('image', textOutput)\r\n"
         "The textOutput operator can be set to either true or false.\r\n"
         "e.g. AREA('patches',false)"},
    };
    for (const Row& r : table) {
        const auto f = calcFunction(r.name);
        // A missing entry ends the test here, before the next line reads through an empty result.
        ASSERT_TRUE(f) << r.name;
        EXPECT_EQ(f->help, r.help) << r.name;
    }
    // The curvatures share the Aspect text but for their keyword.
    EXPECT_EQ(calcFunction("Plan Curvature")->help.find("conversionfactor is 0.305."),
              calcFunction("Aspect")->help.find("conversionfactor is 0.305.") + 2);
}

}  // namespace
}  // namespace kuv
