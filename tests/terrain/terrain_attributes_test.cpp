// The run procedure of the Common Terrain Attributes dialog: its refusals,
// the sun angle, the unit and slope options, and the failure messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "raster/tool_input.h"
#include "terrain/run_terrain_attributes.h"

namespace kuv {
namespace {

using test::Rows;
namespace fs = std::filesystem;

// A plane that climbs 1000 per column to the east and is level from north to south. In a grid of 3
// by 3 the centre is the one cell with a full set of neighbours, so the tests judge that cell.
const Rows kRamp = {{0, 1000, 2000}, {0, 1000, 2000}, {0, 1000, 2000}};

class TerrainAttributesRun : public test::ConditioningFiles {
  protected:
    TerrainAttributesRun() { writeDem("dem", kRamp); }

    // Sets just the names and the output kind. The sun angle and the units stay at their defaults
    // unless a test overrides them, and the default sun angle is never relied on for shaded
    // relief.
    TerrainAttributesOptions options(TerrainOutput output, const std::string& out = "out") {
        TerrainAttributesOptions o;
        o.demName = "dem";
        o.outputName = out;
        o.output = output;
        return o;
    }
    // Runs and counts the calls of onAccepted.
    bool run(TerrainAttributesOptions& o) {
        accepted = 0;
        return runTerrainAttributes(o, [&] { ++accepted; });
    }
    // Reads the file named "out" back from disk, so it shows the latest successful run under that
    // name and is of no use after a run with another one.
    float centre() const { return readRows("out", 3)[1][1]; }

    int accepted = 0;
};

// The loops over all outputs go through this table, so an output kind added to the tool is covered
// by them only once it is listed here.
const TerrainOutput kOutputs[] = {TerrainOutput::Slope,
                                  TerrainOutput::Aspect,
                                  TerrainOutput::ShadedRelief,
                                  TerrainOutput::PlanCurvature,
                                  TerrainOutput::ProfileCurvature,
                                  TerrainOutput::TangentialCurvature};

struct Refusal {
    const char* dem;
    const char* out;
    const char* message;
    const char* title;
};

// The pair of a missing DEM and a blank output gets the message about names, so the output box is
// checked before the DEM is looked for. A blank DEM name is reported as a file that does not
// exist.
TEST_F(TerrainAttributesRun, RefusesBlankOutputAndMissingDemBeforeAnythingRuns) {
    const std::vector<Refusal> cases = {
        {"dem", "", "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas},
        {"dem", "   ", "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas},
        {"nothere", "", "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas},
        {"nothere", "out", "DEM file or path does not exist.", kTitleError},
        {"", "out", "DEM file or path does not exist.", kTitleError},
        {"  ", "out", "DEM file or path does not exist.", kTitleError},
        {"/no/such/folder/dem", "out", "DEM file or path does not exist.", kTitleError},
    };
    // Not even a file called ".dep" makes a blank DEM box name something.
    writeDem("", kRamp);
    // Taken after the nameless DEM is written, so that file belongs to the expected listing. Any
    // later difference would be something a refused run created.
    const auto before = files();
    for (TerrainOutput output : kOutputs) {
        for (const Refusal& rc : cases) {
            host.clear();
            TerrainAttributesOptions o = options(output, rc.out);
            o.demName = rc.dem;
            EXPECT_FALSE(run(o)) << rc.dem << "|" << rc.out;
            EXPECT_EQ(accepted, 0);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].text, rc.message);
            EXPECT_EQ(host.messages[0].title, rc.title);
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_FALSE(statusShown());
            EXPECT_EQ(files(), before);
            // The output path must stay empty, so a caller can't take a refused run for one that
            // wrote a file.
            EXPECT_TRUE(o.writtenOutput.empty());
        }
    }
}

TEST_F(TerrainAttributesRun, SunAngleMustLieStrictlyBetweenOneAndNinety) {
    // Both limits are excluded: 1 and 90 fail while 1.5 and 89.9 pass. Spaces around the number
    // are allowed, but a space inside it or letters after it are not.
    const std::vector<std::pair<std::string, bool>> table = {
        {"45", true},  {"1.5", true},  {"89.9", true},  {" 30 ", true}, {"1", false},
        {"90", false}, {"0", false},   {"-45", false},  {"120", false}, {"abc", false},
        {"", false},   {"4 5", false}, {"45deg", false}};
    for (const auto& [angle, accepts] : table) {
        host.clear();
        // An accepted angle leaves its output behind, which would make the existence check wrong
        // for a refused angle after it. Removing a file that isn't there is no error.
        fs::remove(dir / "out.dep");
        TerrainAttributesOptions o = options(TerrainOutput::ShadedRelief);
        o.sunAngle = angle;
        EXPECT_EQ(run(o), accepts) << angle;
        EXPECT_EQ(accepted, accepts ? 1 : 0) << angle;
        EXPECT_EQ(exists("out.dep"), accepts) << angle;
        if (!accepts) {
            ASSERT_EQ(host.messages.size(), 1u) << angle;
            EXPECT_EQ(host.messages[0].text, "Sun angle must be > 1 and < 90.");
            EXPECT_EQ(host.messages[0].title, kTitleError);
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        } else {
            EXPECT_TRUE(host.messages.empty()) << angle;
        }
    }
}

// Texts that shaded relief would refuse must neither stop the other outputs nor raise a message,
// since the angle plays no part in them.
TEST_F(TerrainAttributesRun, SunAngleIsIgnoredForTheOtherOutputs) {
    for (TerrainOutput output : kOutputs) {
        if (output == TerrainOutput::ShadedRelief) continue;
        for (const char* angle : {"abc", "90", ""}) {
            host.clear();
            TerrainAttributesOptions o = options(output);
            o.sunAngle = angle;
            EXPECT_TRUE(run(o)) << static_cast<int>(output) << " " << angle;
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(TerrainAttributesRun, SunAngleTurnsTheLight) {
    // On a plane rising east the light from a higher sun (more east
    // component) brightens it more.
    float previous = 0.0f;
    // The angles must stay in rising order, because each result has to be strictly brighter than
    // the one before. The start at 0 also requires the first to be above zero.
    for (const char* angle : {"10", "45", "80"}) {
        TerrainAttributesOptions o = options(TerrainOutput::ShadedRelief);
        o.sunAngle = angle;
        ASSERT_TRUE(run(o));
        EXPECT_GT(centre(), previous) << angle;
        previous = centre();
    }
}

TEST_F(TerrainAttributesRun, UnitOptionsPassTheirMultipliers) {
    // dz/dx in the middle is 1000 of the stored unit per cell.
    const std::vector<std::pair<ElevationUnit, float>> table = {
        {ElevationUnit::Meters, 100000.0f},
        {ElevationUnit::Decimeters, 10000.0f},
        {ElevationUnit::Centimeters, 1000.0f},
        {ElevationUnit::Feet, 30500.0f}};
    // With cells 1 wide the slope in percent is 1000 x multiplier x 100: 100000 for metres, 10000
    // with 0.1, 1000 with 0.01 and 30500 with 0.305. The tolerance is relative, one part in a
    // million, because factors such as 0.1 have no exact binary form.
    for (const auto& [unit, percent] : table) {
        TerrainAttributesOptions o = options(TerrainOutput::Slope);
        o.unit = unit;
        o.slopeUnits = SlopeUnits::Percent;
        ASSERT_TRUE(run(o));
        EXPECT_NEAR(centre(), percent, percent * 1e-6) << percent;
    }
}

TEST_F(TerrainAttributesRun, SlopeUnitsChooseDegreesOrPercent) {
    TerrainAttributesOptions o = options(TerrainOutput::Slope);
    o.slopeUnits = SlopeUnits::Degrees;
    ASSERT_TRUE(run(o));
    // The gradient is 1000, and its arc tangent is about 89.943 degrees. The same gradient in
    // percent is exactly 100000.
    EXPECT_NEAR(centre(), 89.94, 0.01);
    o.slopeUnits = SlopeUnits::Percent;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(centre(), 100000.0f);
    // The slope units leave the aspect alone.
    for (SlopeUnits units : {SlopeUnits::Degrees, SlopeUnits::Percent}) {
        TerrainAttributesOptions a = options(TerrainOutput::Aspect);
        a.slopeUnits = units;
        ASSERT_TRUE(run(a));
        // The ramp climbs to the east, so it faces west, which is 270 degrees clockwise from
        // north.
        EXPECT_EQ(centre(), 270.0f);
    }
}

// A bare name is placed in the working folder and given the extension, while a full path is kept
// as it is, for the DEM and for the output.
TEST_F(TerrainAttributesRun, ResolvesNamesAndHandsBackTheOutputAsWritten) {
    TerrainAttributesOptions o = options(TerrainOutput::Aspect, "result");
    ASSERT_TRUE(run(o));
    EXPECT_EQ(o.writtenOutput, dir / "result.dep");
    EXPECT_EQ(accepted, 1);

    const fs::path other = dir / "sub";
    fs::create_directory(other);
    o = options(TerrainOutput::Aspect, (other / "named.dep").string());
    o.demName = (dir / "dem.dep").string();
    ASSERT_TRUE(run(o));
    EXPECT_EQ(o.writtenOutput, other / "named.dep");
    EXPECT_TRUE(fs::exists(other / "named.kuv"));

    // The writer corrects the name and the run hands the correction back.
    o = options(TerrainOutput::Aspect, "a+b");
    // Clears the host so that the single message counted below belongs to the corrected name,
    // where the plus sign becomes an underscore.
    host.clear();
    ASSERT_TRUE(run(o));
    EXPECT_EQ(o.writtenOutput, dir / "a_b.dep");
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(TerrainAttributesRun, FailedProcedureShowsItsMessageWithoutIconOrTitle) {
    const std::vector<std::pair<TerrainOutput, std::string>> table = {
        {TerrainOutput::Slope, "An error has occurred with the slope calculation."},
        {TerrainOutput::Aspect, "An error has occurred with the aspect calculation."},
        {TerrainOutput::ShadedRelief, "An error has occurred with the shaded relief calculation."},
        {TerrainOutput::PlanCurvature,
         "An error has occurred with the plan curvature calculation."},
        {TerrainOutput::ProfileCurvature,
         "An error has occurred with the profile curvature calculation."},
        {TerrainOutput::TangentialCurvature,
         "An error has occurred with the tangential curvature calculation."}};
    // A header without its data file gets past the check that the DEM exists and fails once the
    // data are read. That is how the test reaches a failure inside the procedure, with the
    // callback already called.
    test::writeHeaderFile(dir / "nodata.dep", 3, 3);
    const auto before = files();
    for (const auto& [output, text] : table) {
        host.clear();
        TerrainAttributesOptions o = options(output);
        o.demName = "nodata";
        EXPECT_FALSE(run(o));
        EXPECT_EQ(accepted, 1);
        // Two messages are expected in this order: the reader's own, then the one that names the
        // failed calculation. Just the second is checked for having neither icon nor title.
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"File not read.", text}));
        EXPECT_EQ(host.messages[1].icon, MessageIcon::None);
        EXPECT_EQ(host.messages[1].title, "");
        // The listing is the same as before the run, so a failed calculation leaves no partial
        // output behind.
        EXPECT_EQ(files(), before);
        EXPECT_FALSE(host.statusVisible());
    }
}

}  // namespace
}  // namespace kuv
