// Cost and drainage pathways: the traces on small surfaces, a cost surface
// written by the spread, and the run procedure's checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run_cost_path.h"
#include "analysis/run_spread.h"
#include "raster/message_texts.h"

namespace kuv::test {
namespace {

class CostPaths : public ::testing::Test, public AnalysisFixture {
  protected:
    // Writes both images, runs the trace and returns the output cells. Calls within one test reuse
    // the same three names, so each replaces the images of the one before.
    Rows paths(const Rows& surface, const Rows& destinations) {
        image("surface", surface, 10.0);
        image("dest", destinations, 10.0);
        CostPathOptions o{"surface", "dest", "out"};
        EXPECT_TRUE(runCostPath(o));
        return read("out");
    }
};

// A bowl draining to its centre (column 3, row 3).
const Rows kBowl = {
    {9, 8, 7, 8, 9}, {8, 5, 4, 5, 8}, {7, 4, 1, 4, 7}, {8, 5, 4, 5, 8}, {9, 8, 7, 8, 9}};

TEST_F(CostPaths, TracesFollowThePointer) {
    const Rows zero(5, std::vector<float>(5, 0.0f));
    EXPECT_EQ(paths(kBowl, zero), zero) << "no destination";

    Rows corner = zero;
    // From the corner, 9, the diagonal neighbour 5 is the steepest way down: 4 / 1.41 = 2.83
    // against a drop of 1 to either 8. From 5 the diagonal to the pit wins in the same way.
    corner[0][0] = 1;
    EXPECT_EQ(
        paths(kBowl, corner),
        (Rows{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}))
        << "down to the pit, the pit marked";

    Rows pit = zero;
    // The pit has no lower neighbour, so a trace that starts there marks nothing, though one that
    // arrives from elsewhere does mark it.
    pit[2][2] = 5;
    EXPECT_EQ(paths(kBowl, pit), zero) << "a destination of pointer 0 alone";

    Rows two = zero;
    two[0][2] = 1;   // north edge: straight south
    two[2][0] = -1;  // west edge: straight east, negative values count
    // Destinations of 1 and -1 both come out as 1: a destination's value only decides whether a
    // trace starts.
    EXPECT_EQ(
        paths(kBowl, two),
        (Rows{{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}))
        << "the later trace stops where it meets the earlier one";
}

TEST_F(CostPaths, AStepOntoTheRingEndsTheTrace) {
    // The edge cell is higher than the ring: its trace leaves the image.
    EXPECT_EQ(paths({{9999999, 9999999, 1}}, {{1, 0, 0}}), (Rows{{1, 0, 0}}));
}

TEST_F(CostPaths, TracesOnACostSurfaceEndAtTheirSource) {
    image("seed", {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 10.0);
    std::filesystem::path cost = path("cost");
    // The cost grows with distance from the seed, which makes the seed the lowest cell and so the
    // place where the trace stops.
    ASSERT_TRUE(spreadDistance(path("seed"), cost, false, {}));
    image("dest", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}, 10.0);
    CostPathOptions o{"cost", "dest", "out"};
    // Drops what the spread reported, so that the first status text checked below is the cost
    // path's own.
    rec.clear();
    ASSERT_TRUE(runCostPath(o));
    // Three columns and two rows lie between destination and source: two diagonal steps, then one
    // straight west.
    EXPECT_EQ(read("out"), (Rows{{1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    const std::string h = header("out");
    EXPECT_EQ(h.substr(0, h.find("north")), "min:     0\r\nmax:     1\r\n");
    EXPECT_EQ(statusTexts().front(), "Running: Cost Pathway Analysis");
    EXPECT_FALSE(rec.statusVisible());
}

TEST_F(CostPaths, ChecksComeBeforeTheDialogHides) {
    image("surface", kBowl);
    image("dest", Rows(5, std::vector<float>(5, 0.0f)));
    image("small", {{1, 2}});
    image("out", {{42}});
    // The output already exists with known bytes, so a refused run that touched it would show.
    const std::string before = bytes("out");
    struct Case {
        CostPathOptions options;
        const char* message;
    };
    // A blank surface and a blank destination give different messages, and so do missing ones. The
    // constants for the surface speak of friction and the one for a missing destination of a DEM.
    const Case cases[] = {
        {{"surface", "", "out"}, kNoInputOrOutputName},
        {{"surface", "dest", ""}, kNoInputOrOutputName},
        {{"surface", "none", "out"}, kDemMissing},
        {{" ", "dest", "out"}, kNoFrictionName},
        {{"none", "dest", "out"}, kFrictionMissing},
        {{"small", "dest", "out"}, kCostSurfaceSizeDiffers},
    };
    for (const Case& c : cases) {
        rec.clear();
        CostPathOptions o = c.options;
        bool accepted = false;
        EXPECT_FALSE(runCostPath(o, [&] { accepted = true; }));
        EXPECT_FALSE(accepted) << c.message;
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("out"), before);
    }
}

}  // namespace
}  // namespace kuv::test
