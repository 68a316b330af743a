// The local attributes of the terrain-attribute dialog on small grids: pits,
// spikes and rounding, neighbour counts and drops, the 5 × 5 window, the
// composite relief model and the landform classes, each against its cases
// and against a plain cell-by-cell transcription.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "host/recording_host.h"
#include "raster/neighbours.h"
#include "support/grid_builders.h"
#include "terrain/local_attributes.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::rowsOf;
using Rows = std::vector<std::vector<float>>;

// The cells of a ring-less result, row by row from the north.
Rows cellsOf(const BorderedGrid& g) {
    // Loops run over the grid's own bounds, so a grid built with a ring would bring its ring cells
    // along; the tests pass grids whose bounds are the data cells. Cells are addressed column
    // first, while the result is indexed row first, and so compares directly with a literal
    // written like a map.
    Rows out;
    for (int r = g.rowLo(); r <= g.rowHi(); ++r) {
        out.emplace_back();
        for (int c = g.colLo(); c <= g.colHi(); ++c) out.back().push_back(g(c, r));
    }
    return out;
}

// Fixture that puts a fresh recording host in scope for the length of each test.
class LocalAttributes : public ::testing::Test {
  protected:
    // The scope takes the host by name, so the host must be declared first: members are built in
    // declaration order and destroyed in reverse, which lets the scope end while the host still
    // exists.
    LocalAttributes() : scope_(host) {}
    RecordingHost host;

  private:
    ScopedHost scope_;
};

// Only a cell strictly below all eight neighbours is a pit, and only cells off the outer rows and
// columns are candidates. In the first case the centre 1 has neighbours 5, 4, 6, 7, 8, 9, 5 and 6,
// so it rises to 4 and no further.
TEST_F(LocalAttributes, PitsAreRaisedToTheirLowestNeighbour) {
    struct Case {
        const char* what;
        Rows dem;
        Rows expected;
    };
    // The later cases hold what must not change: a tie with the lowest neighbour, an edge cell,
    // and a two-row DEM in which every cell lies on the edge although its 1 is below all its
    // neighbours.
    const std::vector<Case> cases = {
        {"the 3 × 3 pit", {{5, 4, 6}, {7, 1, 8}, {9, 5, 6}}, {{5, 4, 6}, {7, 4, 8}, {9, 5, 6}}},
        {"a cell equal to its lowest neighbour",
         {{5, 4, 6}, {7, 4, 8}, {9, 5, 6}},
         {{5, 4, 6}, {7, 4, 8}, {9, 5, 6}}},
        {"a pit on the second row of a taller DEM",
         {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}, {5, 5, 5}},
         {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}},
        {"an edge cell lower than its neighbours",
         {{0, 5, 5}, {5, 5, 5}, {5, 5, 5}},
         {{0, 5, 5}, {5, 5, 5}, {5, 5, 5}}},
        {"fewer than three rows", {{5, 1, 5}, {5, 5, 5}}, {{5, 1, 5}, {5, 5, 5}}},
    };
    for (const Case& c : cases) {
        BorderedGrid g = gridFromRows(c.dem);
        // The pass rewrites the grid in place, so each case builds its own.
        depitGrid(g);
        EXPECT_EQ(rowsOf(g), c.expected) << c.what;
    }
}

TEST_F(LocalAttributes, PeaksAreLoweredToTheirHighestNeighbour) {
    struct Case {
        const char* what;
        Rows dem;
        Rows expected;
    };
    // The mirror rule, except that edge cells take part. The 9 on the first row sees 1, 2, 1, 4
    // and 3 in the data and drops to 4. The two adjacent 5s keep each other, since a peak must be
    // strictly above every neighbour.
    const std::vector<Case> cases = {
        {"a single high cell in a plane",
         {{1, 2, 3}, {1, 9, 3}, {1, 2, 3}},
         {{1, 2, 3}, {1, 3, 3}, {1, 2, 3}}},
        {"a high cell on the first row",
         {{1, 9, 2}, {1, 4, 3}, {1, 1, 1}},
         {{1, 4, 2}, {1, 4, 3}, {1, 1, 1}}},
        {"two equal adjacent cells above the rest",
         {{1, 1, 1, 1}, {1, 5, 5, 1}, {1, 1, 1, 1}},
         {{1, 1, 1, 1}, {1, 5, 5, 1}, {1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        // The very low ring is what lets an edge cell count as a peak: every neighbour outside the
        // data is then below it, and none of them can become the highest neighbour it is lowered
        // to.
        BorderedGrid g = gridFromRows(c.dem, -99999.0f);
        removePeaksGrid(g);
        EXPECT_EQ(rowsOf(g), c.expected) << c.what;
    }
}

TEST_F(LocalAttributes, RoundingTakesHalvesToEven) {
    // The halves here are exact in binary, so each one is a true tie: 0.5 goes to 0, 1.5 and 2.5
    // both go to 2, and 3.5 goes to 4. The 2.49 shows that a value short of the half is not drawn
    // into the tie rule.
    BorderedGrid g = gridFromRows({{0.5f, 1.5f, 2.5f, -1.5f, -2.5f, 2.49f, 3.5f}});
    roundGrid(g);
    EXPECT_EQ(rowsOf(g), (Rows{{0, 2, 2, -2, -2, 2, 4}}));
}

TEST_F(LocalAttributes, NeighbourCountsAndDrops) {
    // Centre 10 with lower neighbours 9, 8 and 4 (drops 1, 2, 6), the rest higher.
    const BorderedGrid dem = gridFromRows({{9, 20, 8}, {20, 10, 20}, {20, 4, 20}});
    EXPECT_EQ(downslopeCountGrid(dem)(2, 2), 3.0f);
    EXPECT_EQ(upslopeCountGrid(dem)(2, 2), 5.0f);
    // (1 + 2 + 6) / 3 = 3: the mean is taken over the lower neighbours only, not over all eight.
    EXPECT_EQ(avgDownslopeChangeGrid(dem)(2, 2), 3.0f);
    EXPECT_EQ(maxDownslopeChangeGrid(dem)(2, 2), 6.0f);

    // The only lower neighbour is diagonal, 1 lower: no distance weighting.
    const BorderedGrid diagonal = gridFromRows({{5, 5, 4}, {5, 5, 5}, {5, 5, 5}});
    EXPECT_EQ(downslopeCountGrid(diagonal)(2, 2), 1.0f);
    EXPECT_EQ(avgDownslopeChangeGrid(diagonal)(2, 2), 1.0f);
    // With distance weighting the diagonal drop would come out as 1 / √2, about 0.707, instead of
    // 1.
    EXPECT_EQ(maxDownslopeChangeGrid(diagonal)(2, 2), 1.0f);
}

TEST_F(LocalAttributes, EdgeCellsCountTheirDataNeighboursOnly) {
    // Equal neighbours are neither lower nor higher, so both counts stay 0, and the averages must
    // cope with having no lower neighbour to divide by.
    const BorderedGrid level = gridFromRows({{3, 3, 3}, {3, 3, 3}, {3, 3, 3}});
    for (const BorderedGrid& g :
         {downslopeCountGrid(level), upslopeCountGrid(level), avgDownslopeChangeGrid(level),
          maxDownslopeChangeGrid(level), windowStDevGrid(level), diffFromMeanGrid(level)}) {
        EXPECT_EQ(cellsOf(g), (Rows{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    }
    // A low corner: its three data neighbours are higher; the ring is not counted.
    const BorderedGrid corner = gridFromRows({{0, 5, 5}, {5, 5, 5}, {5, 5, 5}});
    EXPECT_EQ(upslopeCountGrid(corner)(1, 1), 3.0f);
    EXPECT_EQ(downslopeCountGrid(corner)(1, 1), 0.0f);
    EXPECT_EQ(maxDownslopeChangeGrid(corner)(1, 1), 0.0f);
}

// Plain transcriptions of the 3 × 3 rules: every neighbour tested by its
// position, the drops with the running maximum from −9999.
struct PlainNeighbours {
    // Floats, although two of them are counts, so that they compare directly with the cells of the
    // result grids.
    float down = 0, up = 0, avg = 0, max = 0;
};
// Expected values for the four neighbour passes at one data cell. Membership is decided from the
// column and row, never from the value found in the ring, so the result does not depend on what
// the ring holds.
PlainNeighbours plainNeighbours(const BorderedGrid& dem, int c, int r) {
    const float z = dem(c, r);
    int nDown = 0, nUp = 0;
    float sum = 0.0f, m = -9999.0f;
    for (int k = 0; k < 8; ++k) {
        const int nc = c + d8::dc[k], nr = r + d8::dr[k];
        // Data cells are numbered from 1, so 0 and cols + 1 or rows + 1 are ring positions.
        if (nc < 1 || nc > dem.cols() || nr < 1 || nr > dem.rows()) continue;
        const float v = dem(nc, nr);
        if (v < z) {
            ++nDown;
            // Drops are added in float and in d8 order. The test compares averages exactly, so a
            // change of order or precision here can show up as a mismatch.
            sum += z - v;
        }
        if (v > z) ++nUp;
        const float d = z - v;
        // The d > 0 test keeps level and rising neighbours out of the maximum; if no drop is
        // found, m stays at its negative start and the return turns it into 0.
        if (d > 0 && d > m) m = d;
    }
    return {static_cast<float>(nDown), static_cast<float>(nUp),
            nDown > 0 ? sum / static_cast<float>(nDown) : 0.0f, m > 0 ? m : 0.0f};
}

TEST_F(LocalAttributes, TheNeighbourPassesMatchAPlainTranscription) {
    // A fixed seed gives the same DEMs on every run, so a failure can be reproduced.
    std::mt19937 gen(3);
    // The 11 × 9 grid has inner cells. The other three are so narrow that every cell lies on an
    // edge, which exercises the clipped neighbourhoods and leaves no cell for the pit pass to
    // raise.
    for (auto [cols, rows] :
         {std::pair{11, 9}, std::pair{1, 5}, std::pair{4, 1}, std::pair{2, 2}}) {
        const BorderedGrid dem = test::randomDem(gen, cols, rows, 0.5f);
        const BorderedGrid down = downslopeCountGrid(dem), up = upslopeCountGrid(dem),
                           avg = avgDownslopeChangeGrid(dem), max = maxDownslopeChangeGrid(dem);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const PlainNeighbours p = plainNeighbours(dem, c, r);
                EXPECT_EQ(down(c, r), p.down) << c << "," << r;
                EXPECT_EQ(up(c, r), p.up) << c << "," << r;
                EXPECT_EQ(avg(c, r), p.avg) << c << "," << r;
                EXPECT_EQ(max(c, r), p.max) << c << "," << r;
            }
        // Pits and peaks: the in-place pass equals one over an unchanged copy.
        BorderedGrid pits = dem, peaks = dem;
        peaks.setRing(-99999.0f);
        // In-place work is sound because a strict pit cannot have another pit beside it. Once
        // raised, it equals its lowest neighbour, so no neighbour lies strictly below it and none
        // becomes a new pit. The same argument, turned over, holds for peaks.
        depitGrid(pits);
        removePeaksGrid(peaks);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                float lo = 1e30f, hi = -1e30f;
                bool allHigher = true, allLower = true;
                for (int k = 0; k < 8; ++k) {
                    // Reading one step outside the data is allowed because the DEM carries a ring.
                    const float v = dem(c + d8::dc[k], r + d8::dr[k]);
                    const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                    const bool outside = nc < 1 || nc > cols || nr < 1 || nr > rows;
                    const float vp = outside ? -99999.0f : v;  // the peak pass's ring
                    // The pit test uses the DEM's own ring value, which does no harm because the
                    // result counts only for inner cells, whose neighbours are all data. The peak
                    // test covers edge cells too and needs the substituted ring.
                    allHigher = allHigher && v > dem(c, r);
                    allLower = allLower && vp < dem(c, r);
                    lo = std::min(lo, v);
                    hi = std::max(hi, vp);
                }
                // For a grid with fewer than three columns or rows this is false everywhere, so
                // the pits must equal the DEM.
                const bool inner = c >= 2 && c <= cols - 1 && r >= 2 && r <= rows - 1;
                EXPECT_EQ(pits(c, r), inner && allHigher ? lo : dem(c, r)) << c << "," << r;
                EXPECT_EQ(peaks(c, r), allLower ? hi : dem(c, r)) << c << "," << r;
            }
    }
}

// The 5 × 5 window of the corner is clipped to 3 × 3. Its cells are one 9 and eight 0s: mean 1,
// difference 9 - 1 = 8. The squared deviations sum to 64 + 8 = 72, and 72 / (9 - 1) = 9, whose
// root is 3.
TEST_F(LocalAttributes, TheCornerWindowHoldsNineCells) {
    Rows rows(5, std::vector<float>(5, 0.0f));
    rows[0][0] = 9;
    // Cells outside the corner's window do not enter it.
    rows[4][4] = 100;
    rows[0][4] = 100;
    const BorderedGrid dem = gridFromRows(rows);
    EXPECT_EQ(diffFromMeanGrid(dem)(1, 1), 8.0f);
    EXPECT_EQ(windowStDevGrid(dem)(1, 1), 3.0f);
    // A window of one cell has no deviation.
    EXPECT_EQ(windowStDevGrid(gridFromRows({{7}}))(1, 1), 0.0f);
}

// A plain transcription of the window statistics: every cell tests every
// window position.
void windowOracle(const BorderedGrid& dem, BorderedGrid& sd, BorderedGrid& diff) {
    // Fills two grids the caller has already sized to the data cells. The arithmetic types matter,
    // because the results are compared for equality.
    const int cols = dem.cols(), rows = dem.rows();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // A float total built row by row from the north-west: another order or a double total
            // could round the mean differently.
            float sum = 0.0f;
            int n = 0;
            for (int wr = r - 2; wr <= r + 2; ++wr)
                for (int wc = c - 2; wc <= c + 2; ++wc)
                    if (wr >= 1 && wr <= rows && wc >= 1 && wc <= cols) {
                        sum += dem(wc, wr);
                        ++n;
                    }
            const float mean = sum / static_cast<float>(n);
            double ss = 0.0;
            for (int wr = r - 2; wr <= r + 2; ++wr)
                for (int wc = c - 2; wc <= c + 2; ++wc)
                    if (wr >= 1 && wr <= rows && wc >= 1 && wc <= cols) {
                        // The subtraction is done in float and only then widened, so the rounding
                        // of the difference is part of the expected value.
                        const double d = static_cast<double>(dem(wc, wr) - mean);
                        ss += d * d;
                    }
            diff(c, r) = dem(c, r) - mean;
            // Sample deviation, dividing by n - 1, hence the guard for a single cell. It is
            // rounded to one decimal, whereas the difference from the mean is left unrounded. The
            // rounding helper used here has its own test against nearbyint below.
            sd(c, r) = n < 2 ? 0.0f : static_cast<float>(roundTo(std::sqrt(ss / (n - 1)), 1));
        }
    }
}

TEST_F(LocalAttributes, TheWindowStatisticsMatchAPlainTranscription) {
    std::mt19937 gen(7);
    // In the 2 × 3 grid every window covers the whole grid, in the 5 × 5 grid only the centre has
    // a full window of 25, and the 9 × 7 grid has several full windows to slide between.
    for (auto [cols, rows] : {std::pair{9, 7}, std::pair{2, 3}, std::pair{1, 6}, std::pair{5, 5}}) {
        const BorderedGrid dem = test::randomDem(gen, cols, rows, 0.1f);
        BorderedGrid sd(1, cols, 1, rows), diff(1, cols, 1, rows);
        windowOracle(dem, sd, diff);
        EXPECT_EQ(cellsOf(windowStDevGrid(dem)), cellsOf(sd)) << cols << "x" << rows;
        EXPECT_EQ(cellsOf(diffFromMeanGrid(dem)), cellsOf(diff)) << cols << "x" << rows;
    }
}

TEST_F(LocalAttributes, CompositeReliefOfALevelDemIsThirtyTwoAndAHalf) {
    // Equal elevations make the class width 0, so none of the half-open classes 1 to 31 can hold
    // the value and it falls to 32. The shading is the same everywhere, so the stretch gives 0.015
    // / 0.03 = 0.5. Neither step may divide by the zero range.
    const BorderedGrid level = gridFromRows({{4, 4, 4}, {4, 4, 4}});
    EXPECT_EQ(cellsOf(compositeReliefGrid(level, 1.0f)),
              (Rows{{32.5f, 32.5f, 32.5f}, {32.5f, 32.5f, 32.5f}}));
    EXPECT_EQ(cellsOf(compositeReliefGrid(gridFromRows({{4}}), 1.0f)), (Rows{{32.5f}}));
}

TEST_F(LocalAttributes, CompositeReliefClassesAndShading) {
    // Elevations 0..32 along a row: 0 is class 1, 32 class 32, a value on a
    // bound (j × 1) belongs to the upper class j + 1.
    std::vector<float> row;
    for (int k = 0; k <= 32; ++k) row.push_back(static_cast<float>(k));
    // Three equal rows give the middle row, which is the one read, data neighbours to north and
    // south.
    const BorderedGrid dem = gridFromRows({row, row, row});
    const BorderedGrid out = compositeReliefGrid(dem, 1000.0f);
    for (int k = 0; k <= 32; ++k) {
        const float v = out(k + 1, 2);
        // The class width is (32 - 0) / 32 = 1. Elevation 31 opens class 32, and 32, the maximum,
        // has no class 33 to go to and stays there.
        const int expectedClass = k == 32 ? 32 : k + 1;
        EXPECT_EQ(static_cast<int>(std::floor(v)), expectedClass) << k;
        // Shading lies in 0 to 1, so its range is at most 1 and the stretched value runs from
        // 0.015 / 1.03 to 1.015 / 1.03, rounded 0.015 to 0.985. It never reaches 0 or 1, which is
        // why floor gets the class back. The bounds allow a little for float error.
        const float f = v - std::floor(v);
        EXPECT_GE(f, 0.0149f);
        EXPECT_LE(f, 0.9851f);
    }
}

// The elevation classes as the rule says them: the first of 1..31 whose
// bounds hold the value, else 32.
int plainReliefClass(float z, float zMin, float zMax, float w) {
    // Adjacent classes compute their shared bound with the same float expression, so no value can
    // fall between them or into both.
    for (int j = 1; j <= 31; ++j)
        if (zMin + static_cast<float>(j - 1) * w <= z && z < zMin + static_cast<float>(j) * w)
            return j;
    // The last class is closed at the maximum. A NaN fails every comparison and gets 0.
    return zMin + 31.0f * w <= z && z <= zMax ? 32 : 0;
}

TEST_F(LocalAttributes, CompositeClassesMatchThePlainRule) {
    std::mt19937 gen(11);
    for (float step : {0.1f, 1.0f, 7.0f}) {
        const BorderedGrid dem = test::randomDem(gen, 23, 17, step);
        const BorderedGrid out = compositeReliefGrid(dem, 5.0f);
        float zMin = 99999999.0f, zMax = -99999999.0f;
        for (int r = 1; r <= 17; ++r)
            for (int c = 1; c <= 23; ++c) {
                zMin = std::min(zMin, dem(c, r));
                zMax = std::max(zMax, dem(c, r));
            }
        // Kept in float, as in the class rule: a width in double could move a value lying on a
        // bound into the next class.
        const float w = (zMax - zMin) / 32.0f;
        for (int r = 1; r <= 17; ++r)
            for (int c = 1; c <= 23; ++c)
                ASSERT_EQ(static_cast<int>(std::floor(out(c, r))),
                          plainReliefClass(dem(c, r), zMin, zMax, w))
                    << step << " at " << c << "," << r;
    }
}

TEST_F(LocalAttributes, LandformOfPlanes) {
    struct Case {
        const char* what;
        float degrees;
        int cols;
        std::vector<int> expectedRow;  // of every row
    };
    // A plane rising east: the first and last columns use half the
    // difference, so at 4 degrees they fall to 2 degrees and are level.
    const std::vector<Case> cases = {
        {"10 degrees", 10.0f, 6, {5, 5, 5, 5, 5, 5}},
        {"2 degrees", 2.0f, 6, {7, 7, 7, 7, 7, 7}},
        {"4 degrees", 4.0f, 6, {7, 5, 5, 5, 5, 7}},
    };
    for (const Case& c : cases) {
        // Rise per column for a cell size of 10. Inside, (E - W) / 20 gives the full tangent; in
        // the end columns only one step is divided by the same 20. At 10 degrees that still leaves
        // about 5 degrees, so the whole row stays in class 5.
        const float rise = std::tan(c.degrees * 3.14159265f / 180.0f) * 10.0f;
        Rows rows(5, std::vector<float>(c.cols));
        for (auto& r : rows)
            for (int k = 0; k < c.cols; ++k) r[k] = 100.0f + rise * static_cast<float>(k);
        const BorderedGrid codes = landformGrid(gridFromRows(rows), 10.0f);
        for (int r = 1; r <= 5; ++r)
            for (int k = 1; k <= c.cols; ++k)
                EXPECT_EQ(codes(k, r), static_cast<float>(c.expectedRow[k - 1]))
                    << c.what << " at " << k << "," << r;
    }
}

TEST_F(LocalAttributes, LandformBandEdges) {
    struct Case {
        float prof, plan, slope, code;
    };
    // Both bands are strict. Profile below -0.1 gives 1 or 2, above 0.1 gives 3 or 4, whatever the
    // slope; between them a slope above 3 gives 5 or 6, and the rest is 7. Within each pair a plan
    // curvature above 0 selects the even code, so 0 counts with the negative side.
    const std::vector<Case> cases = {
        {-0.101f, 0.0f, 0.0f, 1}, {-0.101f, 0.001f, 10.0f, 2}, {0.101f, -1.0f, 0.0f, 3},
        {0.101f, 0.5f, 0.0f, 4},  {0.1f, 0.0f, 3.1f, 5},       {-0.1f, 0.001f, 3.1f, 6},
        {0.1f, 0.0f, 3.0f, 7},    {-0.1f, 1.0f, 3.0f, 7},      {0.0f, 0.0f, 0.0f, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(landformCode(c.prof, c.plan, c.slope), c.code)
            << c.prof << " " << c.plan << " " << c.slope;
}

TEST_F(LocalAttributes, LandformKeyText) {
    // The comparison covers every byte: a tab after each number, CR LF line ends, and no line end
    // after the last line.
    EXPECT_EQ(landformKeyText(),
              "Landform Classification Key\r\n\r\n"
              "1\tConvergent Footslope\r\n2\tDivergent Footslope\r\n"
              "3\tConvergent Shoulder\r\n4\tDivergent Shoulder\r\n"
              "5\tConvergent Backslope\r\n6\tDivergent Backslope\r\n7\tLevel\r\n\r\n"
              "Based on Pennock, Zebarth and de Jong (1987) Landform classification and soil "
              "distribution in hummocky terrain, Saskatchewan, Canada. Geoderma 40: 297-315");
}

TEST_F(LocalAttributes, ConfluenceRule) {
    // The cell (2, 2) receives from its west (order 2) and north (order 2)
    // neighbours: two equal orders give order 3 at a level of 2.
    BorderedGrid orders = BorderedGrid::withRing(3, 3, 0.0f);
    BorderedGrid mask = BorderedGrid::withRing(3, 3, 1.0f);
    PointerGrid flow = PointerGrid::withRing(3, 3, 0);
    orders(1, 2) = 2;
    flow(1, 2) = 2;  // west neighbour flows east
    orders(2, 1) = 2;
    flow(2, 1) = 8;  // north neighbour flows south
    ConfluenceState state;
    // The level must reach the largest incoming order for the confluence to count, which the
    // second call checks from the other side.
    state.orderLevel = 2;
    checkConfluenceSO(2, 2, orders, mask, 1.0f, flow, state);
    EXPECT_EQ(state.resultFlag, 1);
    EXPECT_EQ(state.resultOrder, 3.0);
    // Clears the flag of 1 left by the first call, so that the 0 checked below belongs to the
    // second.
    state = {};
    state.orderLevel = 1;
    checkConfluenceSO(2, 2, orders, mask, 1.0f, flow, state);
    EXPECT_EQ(state.resultFlag, 0) << "the level is below the largest order";
}

// Round(x, n) as the rule says it: nearbyint of x · 10^n (halves to even
// under the default rounding mode), divided back.
double plainRound(double x, int decimals) {
    // Scaling comes first, so ties are judged on the product as rounded to double, not on the
    // decimal text: 0.0005 at three decimals is decided by whatever 0.0005 × 1000 gives.
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(x * scale) / scale;
}

TEST_F(LocalAttributes, RoundingEqualsNearbyintBitForBit) {
    std::mt19937_64 gen(5);
    // Values where shortcuts fail: 0.49999999999999994 becomes 1 if 0.5 is added before floor,
    // -0.4 must give a negative zero, and 4503599627370495.5 is the largest double with a fraction
    // of one half. From 2^52 upwards every double is whole, and 9007199254740993 itself is stored
    // as 2^53.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -0.5,
                                  -1.5,
                                  -2.5,
                                  2.49,
                                  0.49999999999999994,
                                  -0.4,
                                  -1e-300,
                                  1e300,
                                  -1e300,
                                  4503599627370495.5,
                                  4503599627370496.0,
                                  9007199254740993.0,
                                  INFINITY,
                                  -INFINITY,
                                  NAN,
                                  0.0005,
                                  -0.0005,
                                  0.0015};
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 20000; ++k) {
        // Exponents run from -12 to 17, which spans values far below the rounding step and values
        // too large to have a fraction.
        const double scale = std::pow(10.0, static_cast<int>(gen() % 30) - 12);
        values.push_back(unit(gen) * scale);
        // Halves and their neighbours at every magnitude.
        const double half = std::floor(unit(gen) * scale) + 0.5;
        values.push_back(half);
        // The next double towards zero lies just short of the tie and must round to the nearer
        // side.
        values.push_back(std::nextafter(half, 0.0));
    }
    for (double x : values)
        for (int d = 0; d <= 3; ++d) {
            const double fast = roundTo(x, d), plain = plainRound(x, d);
            // NaN never equals itself, so it needs a check of its own before the equality test.
            if (std::isnan(plain)) {
                ASSERT_TRUE(std::isnan(fast)) << x << " " << d;
                continue;
            }
            // Equality treats 0.0 and -0.0 as the same, so the sign is compared separately.
            ASSERT_EQ(std::signbit(fast), std::signbit(plain)) << x << " " << d;
            ASSERT_EQ(fast, plain) << x << " " << d;
        }
}

// The composite relief model cell by cell: the shading of each cell from its
// Sobel differences (ring neighbours taking the cell's elevation), then the
// class and the stretched shading.
BorderedGrid plainCompositeRelief(const BorderedGrid& dem, float cellSize) {
    // Works in two passes, because the stretch needs the smallest and largest shading of the whole
    // grid before any cell can be finished.
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid shading(1, cols, 1, rows);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float z = dem(c, r);
            float v[8];
            for (int k = 0; k < 8; ++k) {
                const float n = dem(c + d8::dc[k], r + d8::dr[k]);
                // Taking the cell's own elevation makes a missing neighbour add no relief of its
                // own; a single-cell DEM then comes out level, with shading 0.5.
                v[k] = n == 999999.0f ? z : n;
            }
            const float NE = v[0], E = v[1], SE = v[2], S = v[3], SW = v[4], W = v[5], NW = v[6],
                        N = v[7];
            const float pp = ((NE + 2.0f * E + SE) - (NW + 2.0f * W + SW)) / (8.0f * cellSize);
            const float qq = ((SW + 2.0f * S + SE) - (NW + 2.0f * N + NE)) / (8.0f * cellSize);
            const double k = 1.0 / std::sqrt(2.0);
            // With k = 1 / √2 the divisor is 1, so this is the gradient towards the south-east,
            // (pp + qq) / √2.
            const double slope = (static_cast<double>(pp) * k + static_cast<double>(qq) * k) /
                                 std::sqrt(k * k + k * k);
            // Maps the gradient into 0 to 1 with level ground at 0.5. For pp = qq = 0.5 the
            // gradient is 0.707, the root is 1 and the shade is 0.5 + 0.354 = 0.854 after
            // rounding.
            const double shade = 0.5 + 0.5 * slope / std::sqrt(k * k + slope * slope);
            shading(c, r) = static_cast<float>(plainRound(shade, 3));
        }
    float zMin = 99999999.0f, zMax = -99999999.0f, shadeMin = 99.0f, shadeMax = -99.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            zMin = std::min(zMin, dem(c, r));
            zMax = std::max(zMax, dem(c, r));
            shadeMin = std::min(shadeMin, shading(c, r));
            shadeMax = std::max(shadeMax, shading(c, r));
        }
    const float w = (zMax - zMin) / 32.0f;
    BorderedGrid out(1, cols, 1, rows);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The added 0.015 and 0.03 keep the fraction inside 0 to 1 and the divisor above zero
            // when all shading is equal.
            const float f = static_cast<float>(
                plainRound((shading(c, r) - shadeMin + 0.015f) / (shadeMax - shadeMin + 0.03f), 3));
            out(c, r) = static_cast<float>(plainReliefClass(dem(c, r), zMin, zMax, w)) + f;
        }
    return out;
}

// The landform classes cell by cell: slope, plan and profile curvature of
// each cell rounded as the rule says, then landformCode.
BorderedGrid plainLandform(const BorderedGrid& dem, float cellSize) {
    // Follows the rule in double and rounds slope and curvatures before they are classed, so the
    // bands apply to rounded values.
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out(1, cols, 1, rows);
    const double g = cellSize;
    const double toDegrees = 180.0 / 3.141592654;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const double z = dem(c, r);
            double v[8];
            bool outside[8], anyOutside = false;
            for (int k = 0; k < 8; ++k) {
                v[k] = dem(c + d8::dc[k], r + d8::dr[k]);
                // The ring is recognised by its value. A NaN neighbour does not compare equal to
                // it and therefore counts as data.
                outside[k] = dem(c + d8::dc[k], r + d8::dr[k]) == 999999.0f;
                anyOutside = anyOutside || outside[k];
            }
            const double NE = v[0], E = v[1], SE = v[2], S = v[3], SW = v[4], W = v[5], NW = v[6],
                         N = v[7];
            const bool outE = outside[1], outW = outside[5], outN = outside[7], outS = outside[3];
            // With one side missing, the cell stands in for it but the divisor stays 2g, which
            // halves the gradient on a plane. With both sides missing there is no gradient along
            // this axis.
            const double p = outE && outW ? 0.0
                             : outE       ? (z - W) / (2.0 * g)
                             : outW       ? (E - z) / (2.0 * g)
                                          : (E - W) / (2.0 * g);
            const double q = outN && outS ? 0.0
                             : outN       ? (z - S) / (2.0 * g)
                             : outS       ? (N - z) / (2.0 * g)
                                          : (N - S) / (2.0 * g);
            const double G = p * p + q * q;
            // One decimal moves the effective bound: 3.04 degrees becomes 3.0 and is level, while
            // 3.06 becomes 3.1 and is a slope.
            const float slope =
                static_cast<float>(plainRound(std::atan(std::sqrt(G)) * toDegrees, 1));
            float plan = 0.0f, prof = 0.0f;
            // Both curvatures divide by G, so level cells must be left out. Cells on the edge of
            // the data keep zero curvature and can only be classed 5 or 7.
            if (!anyOutside && G != 0.0) {
                const double zxx = (E - 2.0 * z + W) / (g * g);
                const double zyy = (N - 2.0 * z + S) / (g * g);
                const double zxy = (NE + SW - NW - SE) / (4.0 * g * g);
                const double planCurv =
                    -(q * q * zxx - 2.0 * p * q * zxy + p * p * zyy) / std::pow(G, 1.5) * toDegrees;
                // Negative where the surface is hollow along the slope. With g = 1 and W, z, E =
                // 0, 1, 4 in equal rows, p = 2, zxx = 2 and G = 4, giving -2 / 5^1.5 in radians,
                // about -10.25 degrees; plan curvature is 0, so the code is 1.
                const double profCurv = -(p * p * zxx + 2.0 * p * q * zxy + q * q * zyy) /
                                        (G * std::pow(1.0 + G, 1.5)) * toDegrees;
                plan = static_cast<float>(plainRound(planCurv, 3));
                prof = static_cast<float>(plainRound(profCurv, 3));
            }
            out(c, r) = landformCode(prof, plan, slope);
        }
    return out;
}

// Random quantised DEMs of several reliefs and cell sizes, so that every
// class, the slope bound and the curvature bands all occur, and DEMs that
// hold a level plateau and NaN cells.
TEST_F(LocalAttributes, CompositeReliefAndLandformsMatchPlainTranscriptions) {
    std::mt19937 gen(23);
    const float cellSizes[] = {0.5f, 1.0f, 5.0f, 10.0f, 30.0f, 100.0f};
    // One slot for each code from 0 to 7, so that a code can index it directly.
    std::vector<int> seen(8, 0);
    for (int trial = 0; trial < 60; ++trial) {
        // Sizes from 1 to 40 include single rows and columns, where no cell has all eight
        // neighbours.
        const int cols = 1 + static_cast<int>(gen() % 40), rows = 1 + static_cast<int>(gen() % 40);
        BorderedGrid dem = trial % 3 == 0
                               ? test::roughDem(cols, rows, gen())
                               : test::randomDem(gen, cols, rows, 0.1f * (trial % 7 + 1));
        // Six of the sixty trials get a NaN cell; both positions stay within the data.
        if (trial % 10 == 9)
            dem(1 + static_cast<int>(gen() % cols), 1 + static_cast<int>(gen() % rows)) = NAN;
        const float g = cellSizes[trial % 6];
        const BorderedGrid codes = landformGrid(dem, g), plainCodes = plainLandform(dem, g);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                ASSERT_EQ(codes(c, r), plainCodes(c, r))
                    << "trial " << trial << " at " << c << "," << r;
                ++seen[static_cast<int>(codes(c, r))];
            }
        if (trial % 10 == 9) continue;  // the classes of a NaN DEM are all 0
        const BorderedGrid relief = compositeReliefGrid(dem, g),
                           plain = plainCompositeRelief(dem, g);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(relief, plain, &where)) << "trial " << trial << " " << where;
    }
    // Guards the test itself: without this, DEMs that no longer produced some class would let the
    // comparison pass while leaving that class untested.
    for (int code = 1; code <= 7; ++code) EXPECT_GT(seen[code], 0) << "landform " << code;
}

// Planes whose slope lies within a few hundredths of a degree of the 3° bound,
// where the slope is computed exactly rather than told by the squared
// gradient alone, against the plain transcription.
TEST_F(LocalAttributes, LandformSlopesNearTheBoundMatchThePlainTranscription) {
    // Both counters must end above zero, which shows that the planes really fall on both sides of
    // the bound.
    int steep = 0, level = 0;
    for (int k = -40; k <= 40; ++k) {
        // Runs from 3.03 to 3.07 degrees, centred on 3.05, where rounding to one decimal switches
        // between 3.0 and 3.1.
        const double degrees = 3.05 + 0.0005 * k;
        // The factor is 20 for a cell size of 10, so the halved gradient of the first and last
        // columns has the wanted angle. The inner columns are about twice as steep, near 6.1
        // degrees, so only the end columns can come out level.
        const float rise = static_cast<float>(std::tan(degrees * 3.141592654 / 180.0) * 20.0);
        Rows rows(4, std::vector<float>(5));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                rows[r][c] = 50.0f + rise * static_cast<float>(c) + 0.001f * static_cast<float>(r);
        const BorderedGrid dem = gridFromRows(rows);
        const BorderedGrid codes = landformGrid(dem, 10.0f), plain = plainLandform(dem, 10.0f);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 5; ++c) {
                ASSERT_EQ(codes(c, r), plain(c, r)) << degrees << " at " << c << "," << r;
                steep += codes(c, r) == 5.0f || codes(c, r) == 6.0f;
                level += codes(c, r) == 7.0f;
            }
    }
    EXPECT_GT(steep, 0);
    EXPECT_GT(level, 0);
}

}  // namespace
}  // namespace kuv
