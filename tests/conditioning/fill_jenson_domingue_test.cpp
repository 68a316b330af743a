#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conditioning/fill_jenson_domingue.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/run_fill.h"
#include "file_fixtures.h"
#include "host/recording_host.h"
#include "oracles.h"
#include "raster/file_steps.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::rowsOf;
using Rows = std::vector<std::vector<float>>;

struct SpillCase {
    const char* name;
    Rows dem;
    Rows expected;
    long passes;
};
void PrintTo(const SpillCase& c, std::ostream* os) {
    *os << c.name;
}

Rows descendingRows() {
    Rows d(5, std::vector<float>(5));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) d[r][c] = 20.0f - (r + 1);
    return d;
}

SpillCase singleCellPit() {
    Rows dem = descendingRows(), out = descendingRows();
    dem[2][2] = 12;
    out[2][2] = 16;
    return {"a single-cell pit rises to its lowest neighbour", dem, out, 1};
}

SpillCase pitGroupSpillsAtItsLowestPass() {
    const Rows dem = {{9, 9, 9, 9, 9, 9, 9}, {9, 8, 8, 8, 8, 8, 9}, {9, 8, 3, 3, 4, 8, 9},
                      {9, 8, 3, 2, 4, 6, 5}, {9, 8, 5, 5, 5, 8, 9}, {9, 8, 8, 8, 8, 8, 9},
                      {9, 9, 9, 9, 9, 9, 9}};
    Rows out = dem;
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c) out[r][c] = 6;
    return {"a pit group's watershed rises to its spill level", dem, out, 2};
}

SpillCase pitsAtZero() {
    // Two depressions with floors at 0: the west one spills at 2 over the
    // edge, the east one at 4. Grouped apart, both fill in one pass.
    const Rows dem = {
        {9, 9, 9, 9, 9, 9, 9, 9, 9}, {2, 0, 0, 5, 6, 5, 0, 0, 4}, {9, 9, 9, 9, 9, 9, 9, 9, 9}};
    Rows out = dem;
    out[1] = {2, 2, 2, 5, 6, 5, 4, 4, 4};
    return {"pits at elevation 0 are grouped apart from every other cell", dem, out, 2};
}

SpillCase edgeCellsNeverRise() {
    // (1, 2) is lower than all its neighbours but lies on the edge; (2, 2)
    // drains into it.
    const Rows dem = {{9, 9, 9, 9}, {0, 5, 9, 9}, {9, 9, 9, 9}};
    return {"a low edge cell is never a pit", dem, dem, 1};
}

SpillCase edgeCellBetweenHigherNeighbours() {
    // The pit (2, 4)-(3, 4) at 2 drains west over the edge cell (1, 4) at 5.
    // That cell's edge neighbours at 7 drain to the corners' 0 elsewhere,
    // but water at 5 already leaves the DEM at (1, 4): the pit fills to 5.
    const Rows dem = {{9, 9, 9, 9, 9, 9}, {0, 9, 9, 9, 9, 9}, {7, 9, 9, 9, 9, 9},
                      {5, 2, 2, 9, 9, 9}, {7, 9, 9, 9, 9, 9}, {0, 9, 9, 9, 9, 9},
                      {9, 9, 9, 9, 9, 9}};
    Rows out = dem;
    out[3] = {5, 5, 5, 9, 9, 9};
    return {"a pit draining over an edge cell fills to that cell's height", dem, out, 2};
}

class SpillFillCases : public ::testing::TestWithParam<SpillCase> {};

TEST_P(SpillFillCases, FillsAsExpected) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    const SpillCase& sc = GetParam();
    BorderedGrid dem = gridFromRows(sc.dem);
    const SpillFillOutcome outcome = jensonDomingueFill(dem, 1.0f, 0.001f, false, hostStepHooks());
    EXPECT_EQ(rowsOf(dem), sc.expected);
    EXPECT_EQ(outcome.passes, sc.passes);
    EXPECT_EQ(outcome.pitsLeft, 0);
    EXPECT_EQ(recorder.statusText(),
              "Running: Filling Depressions (pass: " + std::to_string(sc.passes) + ")");
}

INSTANTIATE_TEST_SUITE_P(Table, SpillFillCases,
                         ::testing::Values(singleCellPit(), pitGroupSpillsAtItsLowestPass(),
                                           pitsAtZero(), edgeCellsNeverRise(),
                                           edgeCellBetweenHigherNeighbours()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(JensonDomingue, FixingFlatsAtTheEndSlopesTheFilledAreas) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    BorderedGrid dem = gridFromRows(pitGroupSpillsAtItsLowestPass().dem);
    jensonDomingueFill(dem, 1.0f, 0.001f, true, hostStepHooks());
    EXPECT_EQ(recorder.statusText(), "Running: Fill Depressions (fixing flats)");
    EXPECT_EQ(dem(0, 0), 999999.0f);
    // The filled block at 6 drains east through (6, 4), which sits at 6 and
    // has the lower neighbour 5: no two cells of the block stay level.
    EXPECT_GT(dem(3, 3), 6.0f);
    EXPECT_GT(dem(3, 3), dem(5, 4));
    EXPECT_GT(dem(5, 4), dem(6, 4));
}

TEST(JensonDomingue, EqualsThePlainMethodOnRandomDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(99);
    int withPitsLeft = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 24), rows = 1 + static_cast<int>(gen() % 24);
        const bool fixFlats = trial % 2 == 0;
        const float inc = trial % 3 == 0 ? 0.01f : 0.001f;
        const BorderedGrid dem = test::randomDem(gen, cols, rows, trial % 4 == 0 ? 0.5f : 1.0f);
        BorderedGrid fast = dem, plain = dem;
        const SpillFillOutcome a = jensonDomingueFill(fast, 1.0f, inc, fixFlats);
        const oracle::SpillFillResult b = oracle::jensonDomingue(plain, 1.0f, inc, fixFlats);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(fast, plain, &where)) << "trial " << trial << ": " << where;
        ASSERT_EQ(a.passes, b.passes) << trial;
        ASSERT_EQ(a.pitsLeft, b.pitsLeft) << trial;
        withPitsLeft += a.pitsLeft > 0;
        recorder.clear();
    }
    RecordProperty("dems_with_pits_left", withPitsLeft);
}

// Without increments both fills raise every cell to the lowest level at
// which water can leave it for the edge, so they agree cell for cell, also
// where a depression drains over the edge between higher cells.
void expectSameAsPlanchonDarboux(const BorderedGrid& dem, float flatIncrement,
                                 const std::string& what) {
    BorderedGrid spill = dem, water = dem;
    const SpillFillOutcome outcome = jensonDomingueFill(spill, 1.0f, flatIncrement, false);
    planchonDarbouxFill(water, 0.0f);
    std::string where;
    EXPECT_TRUE(test::sameCells(spill, water, &where)) << what << ": " << where;
    EXPECT_EQ(outcome.pitsLeft, 0) << what;
}

// True when the fill raised a cell next to the DEM's edge.
bool fillReachesTheEdge(const BorderedGrid& dem, const BorderedGrid& filled) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int r = 2; r <= rows - 1; ++r)
        for (int c = 2; c <= cols - 1; ++c)
            if ((r == 2 || r == rows - 1 || c == 2 || c == cols - 1) && filled(c, r) != dem(c, r))
                return true;
    return false;
}

TEST(JensonDomingue, WithoutFlatFixingEqualsThePlanchonDarbouxFillOnRandomDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(7);
    int reachingTheEdge = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const int cols = 3 + static_cast<int>(gen() % 30), rows = 3 + static_cast<int>(gen() % 30);
        const BorderedGrid dem = test::randomDem(gen, cols, rows, trial % 2 ? 0.5f : 1.0f);
        BorderedGrid filled = dem;
        planchonDarbouxFill(filled, 0.0f);
        reachingTheEdge += fillReachesTheEdge(dem, filled);
        expectSameAsPlanchonDarboux(dem, trial % 3 == 0 ? 0.01f : 0.0001f,
                                    "trial " + std::to_string(trial));
        if (HasFailure()) break;
        recorder.clear();
    }
    // The set must hold depressions that drain over the edge.
    EXPECT_GT(reachingTheEdge, 0);
}

TEST(JensonDomingue, WithoutFlatFixingEqualsThePlanchonDarbouxFillOnFractalDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    expectSameAsPlanchonDarboux(bench::syntheticDem(1000), 0.0001f, "fractal 1000");
    // Rougher fractal DEMs, with many depressions at the edge.
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        BorderedGrid dem = bench::syntheticDem(300, seed);
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> noise(-2.0, 2.0);
        for (int r = 1; r <= dem.rows(); ++r)
            for (int c = 1; c <= dem.cols(); ++c)
                dem(c, r) = static_cast<float>(std::round((dem(c, r) + noise(gen)) * 10.0) / 10.0);
        expectSameAsPlanchonDarboux(dem, 0.0001f, "rough fractal " + std::to_string(seed));
        recorder.clear();
    }
}

// --- on files --------------------------------------------------------------------

class SpillFillRun : public test::ConditioningFiles {};

TEST_F(SpillFillRun, ADemReaching999999IsRefusedAndTheOldOutputKept) {
    writeDem("dem", {{5, 5, 5}, {5, 999999, 5}, {5, 5, 5}});
    writeDem("out", {{1}});
    FillOptions o;
    o.demName = "dem";
    o.outputName = "out";
    o.method = FillMethod::JensonDomingue;
    EXPECT_FALSE(runFill(o));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[0].text.find("999999"), std::string::npos);
    EXPECT_EQ(host.messages[1].text, "Filling operation failed.");
    EXPECT_EQ(readRows("out", 1), (Rows{{1}}));
}

TEST_F(SpillFillRun, AFailedHeaderRenameKeepsTheOldOutputByteForByte) {
    // The data file is renamed over the old one, then the header's rename
    // fails: the old pair comes back as it was and nothing else is left.
    writeDem("dem", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}});
    writeDem("out", {{1, 2}});
    const std::string old = bytes("out");
    const std::vector<std::string> before = files();
    seam::ScopedFileStepHook hook([](seam::FileStep step, const std::filesystem::path& target) {
        return !(step == seam::FileStep::RenameHeader && target.filename() == "out.dep");
    });
    FillOptions o;
    o.demName = "dem";
    o.outputName = "out";
    o.method = FillMethod::JensonDomingue;
    EXPECT_FALSE(runFill(o));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].text,
              "The image " + (dir / "out.dep").string() + " could not be written.");
    EXPECT_EQ(bytes("out"), old);
    EXPECT_EQ(files(), before);
}

TEST_F(SpillFillRun, TheUnitMultiplierComesBeforeTheRefusal) {
    // 2,000,000 cm is 20,000 m: below the ring value once converted.
    writeDem("dem", {{2e6f, 2e6f, 2e6f}, {2e6f, 1e6f, 2e6f}, {2e6f, 2e6f, 2e6f}});
    FillOptions o;
    o.demName = "dem";
    o.outputName = "out";
    o.method = FillMethod::JensonDomingue;
    o.unit = ElevationUnit::Centimeters;
    o.fixFlats = false;
    ASSERT_TRUE(runFill(o)) << (host.messages.empty() ? "" : host.messages[0].text);
    const float v = static_cast<float>(2e6 * 0.01);
    EXPECT_EQ(readRows("out", 3), (Rows{{v, v, v}, {v, v, v}, {v, v, v}}));
    EXPECT_EQ(std::filesystem::file_size(dir / "out.kuv"), 9u * 4u);
}

TEST_F(SpillFillRun, ACellWithoutANumberIsRefusedAsTheRingValueIs) {
    // A cell without a number compares with nothing, so no pass would raise
    // it, nor the pit beside it: the DEM is refused before anything is
    // written, as one reaching the ring value is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    writeDem("dem", {{9, 9, 9, 9}, {9, nan, 3, 9}, {9, 9, 9, 9}});
    FillOptions o;
    o.demName = "dem";
    o.outputName = "out";
    o.method = FillMethod::JensonDomingue;
    o.fixFlats = false;
    EXPECT_FALSE(runFill(o));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{kRingReached, "Filling operation failed."}));
    EXPECT_FALSE(exists("out.dep") || exists("out.kuv"));
}

}  // namespace
}  // namespace kuv
