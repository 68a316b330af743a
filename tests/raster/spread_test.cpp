/*
 * Checks calcSpread, which fills a grid with the distance from each cell to its nearest source,
 * and the two pieces it is built on: spreadSweepOrder, which gives the directions of a numbered
 * sweep, and spreadPass, which makes one sweep and counts the cells it lowers. Distances grow by
 * one cell size along a row or column and by √2 times that on a diagonal. The helper spread builds
 * the seed grid and its header, runs calcSpread under a recording host and keeps the results; the
 * tests compare them with distances worked out by octile or by hand.
 */
#include "raster/spread.h"
#include "raster/run_calc_spread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

// What a cell holds while no source has reached it, and what the ring around the image holds after
// a run.
constexpr float kUnreached = 9999999.0f;
const double kSqrt2 = std::sqrt(2.0);

// Filled in by spread below. The recorder lives here and not in the helper, so progress and
// messages can still be read after the helper has returned.
struct Spread {
    BorderedGrid distance;
    bool ok = false;
    std::vector<std::string> captions;
    RecordingHost rec;
};

// Spreads from the seed cells (interior values, north row first) of an image
// whose header gives cols × rows cells of the given size.
void spread(Spread& s, const std::vector<std::vector<float>>& seeds, double cellSize = 1.0,
            float seedRing = 0.0f) {
    test::TempDir dir;
    const int rows = static_cast<int>(seeds.size()), cols = static_cast<int>(seeds[0].size());
    // The extents are chosen so that cell size times count gives them back: with south and west at
    // 0, north is rows × cellSize and east is cols × cellSize.
    test::writeHeaderFile(dir / "seed.dep", cols, rows, rows * cellSize, 0, cols * cellSize, 0);
    BorderedGrid seed = BorderedGrid::withRing(cols, rows, seedRing);
    // Grid cells count from 1 because index 0 is the ring, while the seed vectors count from 0.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) seed(c, r) = seeds[r - 1][c - 1];
    // Starts at -1, which is no distance, so a cell that calcSpread failed to set would show up in
    // the checks.
    s.distance = BorderedGrid::withRing(cols, rows, -1.0f);
    ScopedHost scope(s.rec);
    s.ok = calcSpread(s.distance, seed, dir / "seed.dep");
    // calcSpread sets captions but does not clear the status, so a Clear event here counts as a
    // failure.
    for (const auto& e : s.rec.statusEvents) {
        EXPECT_EQ(e.kind, RecordingHost::StatusEvent::Caption);
        s.captions.push_back(e.text);
    }
}

std::vector<std::string> passCaptions(int sweeps) {
    std::vector<std::string> out;
    for (int n = 1; n <= sweeps; ++n)
        out.push_back("Running: Spread (Pass: " + std::to_string(n) + ")");
    return out;
}

// c and r are grid indices from 1, column first; the vectors inside are indexed row first.
std::vector<std::vector<float>> oneSource(int cols, int rows, int c, int r) {
    std::vector<std::vector<float>> seeds(rows, std::vector<float>(cols, 0.0f));
    seeds[r - 1][c - 1] = 1.0f;
    return seeds;
}

// The octile distance to (sc, sr), in double.
double octile(int c, int r, int sc, int sr, double cellSize) {
    // The shorter of the two offsets is covered by diagonal steps and the rest by straight ones: 5
    // columns and 3 rows away gives 2 + 3√2 cells.
    const int dc = std::abs(c - sc), dr = std::abs(r - sr);
    return cellSize * (std::max(dc, dr) - std::min(dc, dr) + kSqrt2 * std::min(dc, dr));
}

void expectRingUnreached(const BorderedGrid& d) {
    for (int r = 0; r <= d.rows() + 1; ++r)
        for (int c = 0; c <= d.cols() + 1; ++c)
            if (r == 0 || c == 0 || r == d.rows() + 1 || c == d.cols() + 1) {
                ASSERT_EQ(d(c, r), kUnreached) << "ring cell " << c << "," << r;
            }
}

TEST(CalcSpread, CentreSourceOfAFiveByFiveGrid) {
    Spread s;
    spread(s, oneSource(5, 5, 3, 3), 10.0);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.captions, passCaptions(3));
    const BorderedGrid& d = s.distance;
    EXPECT_EQ(d(3, 3), 0.0f);
    for (auto [c, r] : {std::pair{3, 2}, {4, 3}, {3, 4}, {2, 3}}) EXPECT_EQ(d(c, r), 10.0f);
    // One step from the source is a sum rounded once, so it must match exactly. The cells further
    // out that mix or repeat diagonal steps are rounded more than once and are compared with
    // EXPECT_FLOAT_EQ.
    for (auto [c, r] : {std::pair{2, 2}, {4, 2}, {2, 4}, {4, 4}})
        EXPECT_EQ(d(c, r), static_cast<float>(10.0 * 1.4142135623730951));
    for (auto [c, r] : {std::pair{3, 1}, {5, 3}, {3, 5}, {1, 3}}) EXPECT_EQ(d(c, r), 20.0f);
    for (auto [c, r] : {std::pair{4, 1}, {5, 2}, {1, 4}, {2, 5}})
        EXPECT_FLOAT_EQ(d(c, r), static_cast<float>(10 + 10 * kSqrt2));
    for (auto [c, r] : {std::pair{1, 1}, {5, 1}, {1, 5}, {5, 5}})
        EXPECT_FLOAT_EQ(d(c, r), static_cast<float>(20 * kSqrt2));
    expectRingUnreached(d);
}

TEST(CalcSpread, SouthWestCornerSourceTakesFourSweeps) {
    Spread s;
    spread(s, oneSource(6, 4, 1, 4), 1.0);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.captions, passCaptions(4));
    // The far corner is 5 columns and 3 rows from the source: 3 diagonal steps and 2 straight
    // ones.
    EXPECT_FLOAT_EQ(s.distance(6, 1), static_cast<float>(2 + 3 * kSqrt2));
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 6; ++c)
            EXPECT_FLOAT_EQ(s.distance(c, r), static_cast<float>(octile(c, r, 1, 4, 1.0)))
                << c << "," << r;
}

TEST(CalcSpread, NearestOfSeveralSources) {
    Spread s;
    std::vector<std::vector<float>> seeds(7, std::vector<float>(9, 0.0f));
    // Vector indices are one less than grid indices and row first, so these are the sources (1,
    // 1), (8, 6) and (3, 4) used below. The 3 marks a source just as a 1 does and adds nothing to
    // the distance.
    seeds[0][0] = 1;
    seeds[5][7] = 3;
    seeds[3][2] = 1;
    spread(s, seeds, 2.5);
    ASSERT_TRUE(s.ok);
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 9; ++c) {
            const double nearest = std::min(
                {octile(c, r, 1, 1, 2.5), octile(c, r, 8, 6, 2.5), octile(c, r, 3, 4, 2.5)});
            EXPECT_FLOAT_EQ(s.distance(c, r), static_cast<float>(nearest)) << c << "," << r;
        }
}

TEST(CalcSpread, DiagonalStepsAddInDoubleAndStoreSingle) {
    Spread s;
    spread(s, oneSource(7, 7, 5, 5), 7.0);
    ASSERT_TRUE(s.ok);
    // Along the diagonal each cell holds its predecessor plus 7 × √2, the sum
    // taken in double and rounded once; single-precision sums end one unit
    // in the last place higher three steps out.
    float expected = 0.0f;
    for (int step = 1; step <= 3; ++step) {
        expected = static_cast<float>(static_cast<double>(expected) + 7.0 * 1.4142135623730951);
        EXPECT_EQ(s.distance(5 - step, 5 - step), expected) << "step " << step;
    }
    EXPECT_EQ(s.distance(2, 2), 29.6984844f);
}

TEST(CalcSpread, AnyNonZeroSeedIsASource) {
    Spread s;
    // If the ring's 7 counted as a source, the last cell would be 1 away from it instead of 2 from
    // the middle seed.
    spread(s, {{-5, 0, 0.001f, 0, 0}}, 1.0, /*seedRing=*/7.0f);
    ASSERT_TRUE(s.ok);
    const std::vector<float> expected = {0, 1, 0, 1, 2};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(s.distance(c, 1), expected[c - 1]) << c;
    expectRingUnreached(s.distance);  // whatever the seed grid's ring holds
}

TEST(CalcSpread, NoSourceEndsAfterOneSweep) {
    Spread s;
    spread(s, {{0, 0, 0}, {0, 0, 0}});
    ASSERT_TRUE(s.ok);
    // With nothing to lower, the first sweep is also the last.
    EXPECT_EQ(s.captions, passCaptions(1));
    for (size_t i = 0; i < s.distance.size(); ++i) EXPECT_EQ(s.distance.data()[i], kUnreached);
}

TEST(CalcSpread, ProgressRunsFromZeroToOneInEverySweep) {
    Spread s;
    spread(s, oneSource(5, 5, 3, 3), 10.0);
    std::vector<float> expected;
    // Five rows give four steps from 0 to 1, and the values start again at 0 with each of the
    // three sweeps.
    for (int sweep = 0; sweep < 3; ++sweep)
        for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) expected.push_back(f);
    EXPECT_EQ(s.rec.progressValues, expected);
    EXPECT_FALSE(s.rec.progressVisible());
}

TEST(CalcSpread, SingleRowShowsEachSweepDone) {
    Spread s;
    spread(s, {{1, 0, 0, 0}});
    ASSERT_TRUE(s.ok);
    // One row leaves no steps between a first and a last row, so a sweep reports just 1. The
    // number of sweeps is taken from the captions and not fixed here.
    EXPECT_EQ(s.rec.progressValues, std::vector<float>(s.captions.size(), 1.0f));
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(s.distance(c, 1), static_cast<float>(c - 1));
}

TEST(CalcSpread, KeepsTheImageSizeAndCellSize) {
    Spread s;
    spread(s, oneSource(7, 3, 1, 1), 4.0);
    // These are shared variables that calcSpread sets from the header, and they outlast the call:
    // 28 / 7 and 12 / 3 both give a cell size of 4.
    EXPECT_EQ(moduleCols, 7);
    EXPECT_EQ(moduleRows, 3);
    EXPECT_EQ(moduleCellSize, 4.0f);
}

TEST(CalcSpread, UnreadableHeaderIsRefused) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    BorderedGrid seed = BorderedGrid::withRing(3, 3, 0.0f);
    BorderedGrid distance = BorderedGrid::withRing(3, 3, -1.0f);
    EXPECT_FALSE(calcSpread(distance, seed, dir / "missing.dep"));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    EXPECT_NE(rec.messages[0].text.find("missing.dep"), std::string::npos);
    // The refusal comes before the distance grid is touched.
    EXPECT_EQ(distance(2, 2), -1.0f);
}

TEST(CalcSpread, GridsOfAnotherSizeAreRefused) {
    test::TempDir dir;
    test::writeHeaderFile(dir / "seed.dep", 4, 3);
    RecordingHost rec;
    ScopedHost scope(rec);
    BorderedGrid seed = BorderedGrid::withRing(4, 3, 0.0f);
    BorderedGrid small = BorderedGrid::withRing(3, 3, -1.0f);
    // The header says 4 × 3. First the distance grid is a column short, then the seed grid a row
    // short; either is enough for a refusal with its own message.
    EXPECT_FALSE(calcSpread(small, seed, dir / "seed.dep"));
    BorderedGrid distance = BorderedGrid::withRing(4, 3, -1.0f);
    EXPECT_FALSE(calcSpread(distance, BorderedGrid::withRing(4, 2, 0.0f), dir / "seed.dep"));
    ASSERT_EQ(rec.messages.size(), 2u);
    for (const auto& m : rec.messages) {
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_EQ(m.title, "An Error Has Occurred");
    }
}

TEST(SpreadSweepOrder, EightOrdersRepeatWhileThePassCountGoesOn) {
    struct Expected {
        int k;
        bool southToNorth, eastToWest;
    };
    // Eight orders share four pairs of directions, each used twice: 1 and 5, 2 and 8, 3 and 7, 4
    // and 6. k is what tells the two of a pair apart.
    const Expected table[8] = {{1, false, false}, {2, true, true},   {3, true, false},
                               {4, false, true},  {5, false, false}, {6, false, true},
                               {7, true, false},  {8, true, true}};
    for (long long n = 1; n <= 24; ++n) {
        const SpreadSweepOrder o = spreadSweepOrder(n);
        // Sweeps count from 1, so 8 maps to the last entry and 9 to the first again.
        const Expected& e = table[(n - 1) % 8];
        EXPECT_EQ(o.k, e.k) << "sweep " << n;
        EXPECT_EQ(o.southToNorth, e.southToNorth) << "sweep " << n;
        EXPECT_EQ(o.eastToWest, e.eastToWest) << "sweep " << n;
    }
    EXPECT_EQ(spreadSweepOrder(9).k, 1);
}

// One row of five cells, the source at the west end, cell size 2.
BorderedGrid rowWithWestSource() {
    BorderedGrid d = BorderedGrid::withRing(5, 1, kUnreached);
    d(1, 1) = 0;
    return d;
}

TEST(SpreadPass, LoweringTravelsAlongTheSweepDirection) {
    RecordingHost rec;
    ScopedHost scope(rec);
    BorderedGrid d = rowWithWestSource();
    long long changes = 0;
    // The arguments after the count are first and last row, first and last column, row step,
    // column step and cell size. Going east, a cell sees the value its western neighbour has just
    // been given, so one pass yields 2, 4, 6 and 8.
    spreadPass(d, changes, 1, 1, 1, 5, 1, 1, 2.0f);
    EXPECT_EQ(changes, 4);
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(d(c, 1), 2.0f * (c - 1));

    changes = 0;
    spreadPass(d, changes, 1, 1, 5, 1, 1, -1, 2.0f);
    EXPECT_EQ(changes, 0);  // equal candidates are no change

    BorderedGrid against = rowWithWestSource();
    changes = 0;
    // Going west, cells 5, 4 and 3 are visited while their neighbours are still unreached, and
    // cell 2 comes last, next to the source. This is why calcSpread needs sweeps in several
    // directions.
    spreadPass(against, changes, 1, 1, 5, 1, 1, -1, 2.0f);
    EXPECT_EQ(changes, 1);  // only the source's neighbour is reached
    EXPECT_EQ(against(2, 1), 2.0f);
    EXPECT_EQ(against(3, 1), kUnreached);
}

}  // namespace
}  // namespace kuv
