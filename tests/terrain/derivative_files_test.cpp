// The seven file procedures: what they write, their status texts, and the
// refusals that write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "raster/tool_input.h"
#include "support/grid_builders.h"
#include "terrain/curvature.h"
#include "terrain/run_derivatives.h"
#include "terrain/shaded_relief.h"
#include "terrain/slope_aspect.h"

namespace kuv {
namespace {

using test::Rows;
namespace fs = std::filesystem;

using Procedure = std::function<bool(const fs::path&, fs::path&)>;

// One row per procedure and setting, so that the tests can run the same checks over the whole
// table. The output path is passed by reference because a procedure may complete it with its
// extension.
struct Derivative {
    const char* name;
    Procedure run;
    const char* status;    // first status text shown, "" for none
    bool findsEdgeByRing;  // refuses a DEM reaching 999999
};

const std::vector<Derivative>& derivatives() {
    // The order matters: the first test pairs this list by index with its own list of expected
    // grids, so a new entry needs its grid at the same place there. The multiplier of 1 and the
    // sun angle of 45 are fixed here.
    static const std::vector<Derivative> list = {
        {"slope degrees",
         [](const fs::path& in, fs::path& out) { return calcSlope(in, out, 1.0, "degrees"); },
         "Running: Slope", true},
        {"slope percent",
         [](const fs::path& in, fs::path& out) { return calcSlope(in, out, 1.0, "percent"); },
         "Running: Slope", true},
        {"aspect", [](const fs::path& in, fs::path& out) { return calcAspect(in, out, 1.0); },
         "Running: Aspect", true},
        {"maximum downward slope",
         [](const fs::path& in, fs::path& out) { return calcSlopeD8(in, out); },
         "Running: maximum downward slope (pre-processing)", true},
        {"shaded relief",
         [](const fs::path& in, fs::path& out) { return calcShadedRelief(in, out, 1.0, 45.0); },
         "Running: Shaded Relief", true},
        {"plan curvature",
         [](const fs::path& in, fs::path& out) { return calcPlanCurv(in, out, 1.0); },
         "Running: Plan Curvature", false},
        {"profile curvature",
         [](const fs::path& in, fs::path& out) { return calcProfCurv(in, out, 1.0); },
         "Running: Profile Curvature", false},
        {"tangential curvature",
         [](const fs::path& in, fs::path& out) { return calcTanCurv(in, out, 1.0); }, "", false},
    };
    return list;
}

// Four columns by four rows, with the peak off the centre, so that swapped or mirrored axes would
// change the results. The 4 handed to readRows is the column count.
const Rows kHill = {{1, 2, 3, 2}, {2, 4, 6, 3}, {3, 5, 9, 4}, {1, 2, 4, 2}};

class DerivativeFiles : public test::ConditioningFiles {
  protected:
    // The text of the first status the run set (Set or Caption), "" for none.
    std::string firstStatus() const {
        // Clear events are passed over, so a run that clears the status before it sets one still
        // reports its first text, and one that merely clears gives the empty text.
        for (const auto& e : host.statusEvents)
            if (e.kind != RecordingHost::StatusEvent::Clear) return e.text;
        return "";
    }
};

TEST_F(DerivativeFiles, WriteTheGridFunctionsResultWithTheInputsHeaderLines) {
    // A cell size of 2 instead of 1 shows that the procedures take it from the header; the grid
    // functions below are handed the same 2.
    const fs::path dem = writeDem("hill", kHill, 2.0);
    const BorderedGrid grid = test::gridFromRows(kHill);
    // Two inputs are needed: the curvatures want the ring filled from the nearest cells, while the
    // other functions find the DEM's edge by the ring value, which replication would wipe out.
    BorderedGrid replicated = grid;
    replicateEdges(replicated);
    const std::vector<BorderedGrid> expected = {
        slopeGrid(grid, 2.0f, SlopeUnits::Degrees),
        slopeGrid(grid, 2.0f, SlopeUnits::Percent),
        aspectGrid(grid, 2.0f),
        slopeD8Grid(grid, 2.0f),
        shadedReliefGrid(grid, 2.0f, 45.0),
        curvatureGrid(replicated, 2.0f, Curvature::Plan),
        curvatureGrid(replicated, 2.0f, Curvature::Profile),
        curvatureGrid(replicated, 2.0f, Curvature::Tangential)};
    const auto inputLines = headerLines("hill");
    for (std::size_t i = 0; i < derivatives().size(); ++i) {
        const Derivative& d = derivatives()[i];
        host.clear();
        // The name is given without an extension on purpose; the procedure must add .dep and hand
        // the completed path back through the reference.
        fs::path out = dir / "out";
        ASSERT_TRUE(d.run(dem, out)) << d.name;
        EXPECT_EQ(out, dir / "out.dep") << d.name;
        EXPECT_TRUE(host.messages.empty()) << d.name;
        EXPECT_EQ(firstStatus(), d.status) << d.name;
        const Rows written = readRows("out", 4);
        ASSERT_EQ(written.size(), 4u);
        float lo = 1e30f, hi = -1e30f;
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c) {
                EXPECT_EQ(written[r - 1][c - 1], expected[i](c, r)) << d.name << " " << c << r;
                lo = std::min(lo, expected[i](c, r));
                hi = std::max(hi, expected[i](c, r));
            }
        const auto lines = headerLines("out");
        ASSERT_EQ(lines.size(), 9u);
        for (int k = 2; k < 8; ++k) EXPECT_EQ(lines[k], inputLines[k]) << d.name;
        EXPECT_EQ(lines[8], "data type:\tfloat");
        EXPECT_EQ(lines[0].rfind("min:\t", 0), 0u) << lines[0];
        EXPECT_GE(hi, lo);
    }
}

TEST_F(DerivativeFiles, StatusIsClearedByAllButTheMaximumDownwardSlope) {
    const fs::path dem = writeDem("hill", kHill);
    for (const Derivative& d : derivatives()) {
        host.clear();
        fs::path out = dir / "out.dep";
        ASSERT_TRUE(d.run(dem, out)) << d.name;
        // The last event decides: a Clear followed by another text would leave that text standing
        // and does not count as cleared.
        const bool cleared = !host.statusEvents.empty() &&
                             host.statusEvents.back().kind == RecordingHost::StatusEvent::Clear;
        // The generic dialog that runs the maximum downward slope clears it.
        EXPECT_EQ(cleared, std::string(d.name) != "maximum downward slope") << d.name;
        EXPECT_FLOAT_EQ(host.lastProgress(), 1.0f) << d.name;
    }
    // The maximum downward slope runs in two stages, and its second text takes the place of the
    // pre-processing one. That text must be the last event, since the procedure leaves clearing to
    // its caller.
    host.clear();
    fs::path out = dir / "out.dep";
    ASSERT_TRUE(calcSlopeD8(dem, out));
    EXPECT_EQ(host.statusEvents.back().text, "Running: maximum downward slope");
}

// Each maker builds its broken pair from an empty directory, and the message is the one text that
// each procedure must show for it.
struct BadInput {
    const char* name;
    std::function<void(const fs::path& header)> make;
    const char* message;
};

TEST_F(DerivativeFiles, RefusedInputsWriteNothingAndGiveFalse) {
    const std::vector<BadInput> inputs = {
        {"missing data file", [](const fs::path& h) { test::writeHeaderFile(h, 3, 3); },
         "File not read."},
        {"short data file",
         [](const fs::path& h) {
             // Nine floats take 36 bytes, so a cut to 30 ends the data in the middle of the eighth
             // value.
             test::writeImageFile(h, 3, 3, std::vector<float>(9, 1.0f));
             fs::resize_file(fs::path(h).replace_extension(".kuv"), 30);
         },
         "File not read."},
        {"unreadable header", [](const fs::path& h) { test::writeTextFile(h, "min:\t0\r\n"); },
         "File not read."},
        {"north-south extent 0",
         [](const fs::path& h) {
             // The complete pair is written first and then its header alone is replaced, so the
             // data file is sound and the extents are the one thing left to refuse. The other way
             // round, the good header would overwrite the bad one.
             test::writeImageFile(h, 3, 3, std::vector<float>(9, 1.0f));
             test::writeHeaderFile(h, 3, 3, 50, 50, 3, 0);
         },
         "The DEM's header gives no cell size above 0."},
        {"east-west extent 0",
         [](const fs::path& h) {
             test::writeImageFile(h, 3, 3, std::vector<float>(9, 1.0f));
             test::writeHeaderFile(h, 3, 3, 3, 0, 7, 7);
         },
         "The DEM's header gives no cell size above 0."},
        {"both extents 0",
         [](const fs::path& h) {
             test::writeImageFile(h, 3, 3, std::vector<float>(9, 1.0f));
             test::writeHeaderFile(h, 3, 3, 1, 1, 1, 1);
         },
         "The DEM's header gives no cell size above 0."},
    };
    for (const BadInput& input : inputs) {
        const fs::path dem = dir / "bad.dep";
        // Leftovers of the case before would spoil this one: "missing data file" needs a directory
        // without bad.kuv.
        for (const auto& f : files()) fs::remove(dir / f);
        input.make(dem);
        // Comparing the whole listing, and not just looking for out.dep, also catches a scratch
        // file or half a pair left behind by a refused run.
        const auto before = files();
        for (const Derivative& d : derivatives()) {
            host.clear();
            fs::path out = dir / "out.dep";
            EXPECT_FALSE(d.run(dem, out)) << input.name << ", " << d.name;
            EXPECT_EQ(files(), before) << input.name << ", " << d.name;
            ASSERT_EQ(host.messages.size(), 1u) << input.name << ", " << d.name;
            EXPECT_EQ(host.messages[0].text, input.message) << input.name << ", " << d.name;
            EXPECT_EQ(host.messages[0].title, kTitleError);
        }
    }
}

TEST_F(DerivativeFiles, DemReachingTheRingValueIsRefusedWhereTheRingMarksTheEdge) {
    // One value equals the ring and one lies above it; both must be refused, so the limit is "at
    // or above" and not equality.
    for (float top : {999999.0f, 1.5e6f}) {
        const fs::path dem = writeDem("peak", {{1, 2, 3}, {2, top, 3}, {1, 2, 3}});
        for (const Derivative& d : derivatives()) {
            host.clear();
            // The curvatures accept this DEM and leave a pair behind. Without the removal the
            // slope run for the second peak would find that pair and seem to have written it.
            fs::remove(dir / "out.dep");
            fs::remove(dir / "out.kuv");
            fs::path out = dir / "out.dep";
            EXPECT_EQ(d.run(dem, out), !d.findsEdgeByRing) << d.name;
            EXPECT_EQ(exists("out.dep"), !d.findsEdgeByRing) << d.name;
            EXPECT_EQ(host.messages.size(), d.findsEdgeByRing ? 1u : 0u) << d.name;
        }
    }
    // After the multiplier: 3,300,000 ft is about a million metres.
    const fs::path dem = writeDem("feet", {{1, 2}, {3.3e6f, 4}});
    fs::path out = dir / "out.dep";
    host.clear();
    // The limit applies to the scaled elevation: 3,300,000 × 0.305 is 1,006,500 and is refused,
    // while × 0.01 gives 33,000 and passes, although the stored value is above 999999 in both
    // runs.
    EXPECT_FALSE(calcSlope(dem, out, 0.305, "degrees"));
    EXPECT_TRUE(calcSlope(dem, out, 0.01, "degrees"));
}

TEST_F(DerivativeFiles, ACellThatIsNotFiniteIsRefusedByEveryDerivative) {
    // A NaN or infinite cell would spread into its neighbours' slopes,
    // aspects and curvatures (and the curvatures wrote "Infinity" as the
    // header's range): the ring tools refuse it as they refuse 999999, the
    // curvatures, which make their own edge, with the non-finite text.
    const float inf = std::numeric_limits<float>::infinity();
    // A plain "reaches 999999" comparison would catch positive infinity alone: NaN compares false
    // with everything and negative infinity lies below the limit. Hence the three values.
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        const fs::path dem = writeDem("odd", {{1, 2, 3}, {2, odd, 3}, {1, 2, 3}});
        for (const Derivative& d : derivatives()) {
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(odd));
            host.clear();
            fs::path out = dir / "out.dep";
            EXPECT_FALSE(d.run(dem, out));
            EXPECT_FALSE(exists("out.dep") || exists("out.kuv"));
            // The whole list is compared, so a second message after the refusal would fail as
            // well.
            EXPECT_EQ(host.messageTexts(),
                      (std::vector<std::string>{d.findsEdgeByRing ? kRingReached : kNotFinite}));
        }
    }
}

TEST_F(DerivativeFiles, AnOutputOverAMixedCasePairReplacesTheWholePair) {
    // "Dem.Dep" reads "Dem.kuv"; a slope written as "Dem" replaces that data
    // file, so the header goes with it and the pair left is the slope's.
    writeDem("made", kHill);
    fs::rename(dir / "made.dep", dir / "Dem.Dep");
    fs::rename(dir / "made.kuv", dir / "Dem.kuv");
    fs::path out = dir / "Dem";
    ASSERT_TRUE(calcSlope(dir / "Dem.Dep", out, 1.0, "percent"));
    EXPECT_EQ(out, dir / "Dem.dep");
    // The exact listing shows that the header under its old spelling is gone and that no third
    // file stays beside the new pair.
    EXPECT_EQ(files(), (std::vector<std::string>{"Dem.dep", "Dem.kuv"}));
    fs::path expected = dir / "expected";
    writeDem("hill", kHill);
    // The same hill under a plain name gives the reference, so the mixed-case input must have been
    // read in full before its data file was replaced.
    ASSERT_TRUE(calcSlope(dir / "hill.dep", expected, 1.0, "percent"));
    EXPECT_EQ(readRows("Dem", 4), readRows("expected", 4));
    EXPECT_EQ(headerLines("Dem"), headerLines("expected"));
}

TEST_F(DerivativeFiles, OutputThatNamesTheInputReplacesItWithTheResult) {
    for (const Derivative& d : derivatives()) {
        // The DEM is written anew for each derivative, because the run before has replaced it with
        // its result.
        const fs::path dem = writeDem("self", kHill);
        const auto lines = headerLines("self");
        fs::path expectedOut = dir / "expected.dep";
        // The reference run comes first, while the input still holds elevations; after the second
        // run there is nothing left to compute it from.
        ASSERT_TRUE(d.run(dem, expectedOut)) << d.name;
        const Rows expected = readRows("expected", 4);

        fs::path out = dem;
        host.clear();
        ASSERT_TRUE(d.run(dem, out)) << d.name;
        EXPECT_EQ(out, dem);
        EXPECT_EQ(readRows("self", 4), expected) << d.name;
        const auto after = headerLines("self");
        for (int k = 2; k < 8; ++k) EXPECT_EQ(after[k], lines[k]) << d.name;
        // Four names and no more: a temporary file used while the input is being replaced must not
        // outlive the run.
        EXPECT_EQ(files(), (std::vector<std::string>{"expected.dep", "expected.kuv", "self.dep",
                                                     "self.kuv"}))
            << d.name;
    }
}

TEST_F(DerivativeFiles, ElevationMultiplierScalesAllButTheMaximumDownwardSlope) {
    // The ramp rises 1000 per cell, so the percentage is 100,000 times the multiplier: 0.305 gives
    // 30,500. The cell read back is the middle one of the first row, where the difference is
    // central.
    const fs::path dem = writeDem("ramp", {{0, 1000, 2000}, {0, 1000, 2000}});
    for (const auto& [factor, percent] : std::vector<std::pair<double, float>>{
             {1.0, 100000.0f}, {0.1, 10000.0f}, {0.01, 1000.0f}, {0.305, 30500.0f}}) {
        fs::path out = dir / "out.dep";
        ASSERT_TRUE(calcSlope(dem, out, factor, "percent"));
        EXPECT_NEAR(readRows("out", 3)[0][1], percent, percent * 1e-6) << factor;
    }
    // This procedure takes no multiplier, so the elevations count as stored: atan(1000), rounded
    // to three decimals, is 89.943 degrees.
    fs::path out = dir / "out.dep";
    ASSERT_TRUE(calcSlopeD8(dem, out));
    // The drop of 1000 to the west, as stored.
    EXPECT_FLOAT_EQ(
        readRows("out", 3)[0][1],
        static_cast<float>(std::round(std::atan(1000.0) * 180 / 3.14159 * 1000) / 1000));
}

}  // namespace
}  // namespace kuv
