// D8 and Rho8 pointer grids and their contributing area.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "raster/d8_pointer.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::routingFor;

// One small DEM and the codes expected at a single cell of it. Column and row count from 1, as in
// the grids, where 0 is the ring. The codes are powers of two by direction, among them 1
// north-east, 2 east, 8 south, 16 south-west and 128 north; 0 means no move.
struct PointerCase {
    const char* name;
    std::vector<std::vector<float>> rows;
    int col, row;    // the cell looked at
    float d8, rho8;  // codes with r = 0 everywhere
};

// The byte codes of a pointer grid: its codes, 99 on the ring.
void expectSameCodes(const PointerGrid& bytes, const BorderedGrid& codes, int trial) {
    const int cols = codes.cols(), rows = codes.rows();
    for (int r = 0; r <= rows + 1; ++r)
        for (int c = 0; c <= cols + 1; ++c) {
            const bool ring = r == 0 || c == 0 || r == rows + 1 || c == cols + 1;
            // The ring is decided before the cast because the float grid holds -99 there, which an
            // unsigned byte cannot represent. A failed ASSERT leaves only this helper, so the
            // calling test goes on.
            ASSERT_EQ(bytes(c, r), ring ? d8::Ring : static_cast<std::uint8_t>(codes(c, r)))
                << "trial " << trial << " cell " << c << ", " << r;
        }
}

TEST(D8Rho8Pointer, CodesOfTheTableCases) {
    // Two rows tell the rules apart. With east and south both 1 lower, D8 keeps the first (2) and
    // Rho8 the last (8). With north-east 2 lower and east 1 lower, D8 compares 2 / 1.414 = 1.41
    // with 1 and takes 1, while Rho8 at r = 0 divides by 2, gets a tie at 1 and takes the later
    // code, 2.
    const std::vector<PointerCase> cases = {
        {"pit", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, 2, 2, 0, 0},
        {"flat", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, 2, 2, 0, 0},
        {"edge without lower in-grid neighbour", {{1, 2, 3}}, 1, 1, 0, 0},
        {"east and south equally steep", {{11, 11, 11}, {11, 10, 9}, {11, 9, 11}}, 2, 2, 2, 8},
        {"north-east steeper than east (Rho8 ties)",
         {{11, 11, 8}, {11, 10, 9}, {11, 11, 11}},
         2,
         2,
         1,
         2},
        {"plain south", {{9, 9, 9}, {9, 8, 9}, {9, 7, 9}}, 2, 2, 8, 8},
        {"north", {{9, 7, 9}, {9, 8, 9}, {9, 9, 9}}, 2, 2, 128, 128},
        {"south-west", {{9, 9, 9}, {9, 8, 9}, {5, 9, 9}}, 2, 2, 16, 16},
    };
    RecordingHost h;
    ScopedHost scope(h);
    for (const auto& tc : cases) {
        BorderedGrid dem = gridFromRows(tc.rows);
        RoutingContext f = routingFor(dem);
        BorderedGrid d8, rho8;
        d8 = createPointerD8(f, dem);
        // The random field covers the interior only, from 1 to cols and 1 to rows, without a ring.
        Grid<float> zeros(1, dem.cols(), 1, dem.rows(), 0.0f);
        rho8 = createPointerRho8(f, dem, zeros);
        EXPECT_EQ(d8(tc.col, tc.row), tc.d8) << tc.name;
        EXPECT_EQ(rho8(tc.col, tc.row), tc.rho8) << tc.name;
    }
}

TEST(D8Rho8Pointer, RingIsMinus99AndInteriorHoldsCodes) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::roughDem(9, 7, 3);
    RoutingContext f = routingFor(dem);
    BorderedGrid p;
    p = createPointerD8(f, dem);
    for (int r = 0; r <= 8; ++r)
        for (int c = 0; c <= 10; ++c) {
            const bool ring = r == 0 || r == 8 || c == 0 || c == 10;
            if (ring) {
                EXPECT_EQ(p(c, r), -99.0f);
            } else {
                const int v = static_cast<int>(p(c, r));
                // v & (v - 1) clears the lowest set bit, so it is 0 just for 0 and for powers of
                // two: 8 & 7 = 0, but 6 & 5 = 4. A cell therefore names one direction at most.
                EXPECT_TRUE(v == 0 || (v & (v - 1)) == 0) << v;
                EXPECT_LE(v, 128);
            }
        }
    // Progress runs 0, 1/rows, ..., (rows + 1)/rows.
    ASSERT_EQ(h.progressValues.size(), 9u);
    EXPECT_EQ(h.progressValues.front(), 0.0f);
    EXPECT_FLOAT_EQ(h.progressValues.back(), 8.0f / 7.0f);
}

TEST(D8Rho8Pointer, D8CodesAreThoseOfTheSystemD8Pointer) {
    RecordingHost h;
    ScopedHost scope(h);
    // The cell size scales all slopes alike and cannot change their true ranking. What it changes
    // is the rounding, where two implementations could part on near ties.
    for (float g : {1.0f, 0.3f, 30.0f}) {
        BorderedGrid dem = test::roughDem(40, 30, 8);
        RoutingContext f = routingFor(dem, g);
        BorderedGrid mine;
        mine = createPointerD8(f, dem);
        Grid<float> system = Grid<float>::withRing(40, 30);
        // The bounds are rows 0 to 31 and then columns 0 to 41, ring included. Only the interior
        // is compared below.
        calcD8Pointer(dem, "dem.dep", system, 0, 31, 0, 41, g);
        for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 40; ++c) ASSERT_EQ(mine(c, r), system(c, r)) << c << " " << r;
    }
}

// Random quantised DEMs: ties between cardinal and diagonal slopes, flats,
// huge drops, NaN cells, high and low rings, single rows and columns.
TEST(D8Rho8Pointer, D8EqualsTheRuleCellByCellOnRandomDems) {
    RecordingHost h;
    ScopedHost scope(h);
    // The seed is fixed, so a trial number in a failure message leads back to the same DEM.
    std::mt19937 gen(29);
    const float cellSizes[] = {1.0f, 0.3f, 10.0f, 30.5f, 1e-3f};
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 70), rows = 1 + static_cast<int>(gen() % 30);
        // The ring is far below, far above or not comparable with the cells in turn, which brings
        // out differences in how edge cells treat it.
        const float ring = trial % 3 == 0 ? -1e30f : trial % 3 == 1 ? 1e30f : NAN;
        BorderedGrid dem = BorderedGrid::withRing(cols, rows, ring);
        const float step = trial % 3 == 0 ? 0.1f : trial % 3 == 1 ? 1.4142f : 7.0f;
        // Heights are one of nine multiples of the step, so equal neighbours are common. About one
        // cell in 50 is raised by 1e30 and one in 70 becomes NaN.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                dem(c, r) = step * static_cast<float>(gen() % 9) +
                            (gen() % 50 == 0 ? 1e30f : 0.0f) + (gen() % 70 == 0 ? NAN : 0.0f);
        // The ring and step go by trial % 3 and the cell size by trial % 5, so the 300 trials meet
        // each of the 15 combinations 20 times.
        const float g = cellSizes[trial % 5];
        RoutingContext f = routingFor(dem, g);
        const BorderedGrid fast = createPointerD8(f, dem);
        const BorderedGrid plain = test::plainPointerD8(dem, g);
        for (int r = 0; r <= rows + 1; ++r)
            for (int c = 0; c <= cols + 1; ++c)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fast(c, r)),
                          std::bit_cast<std::uint32_t>(plain(c, r)))
                    << "trial " << trial << " cell " << c << ", " << r;
        expectSameCodes(createPointerD8Codes(f, dem), plain, trial);
    }
}

// The Rho8 rule cell by cell, all in single precision: slopes (neighbour -
// cell) / distance, the diagonal distance (2 - r) g; the lowest slope,
// the first one taken and a later one only when strictly lower; the code of
// the last neighbour of that slope when it is below 0, else 0; -99 on the
// ring.
BorderedGrid plainPointerRho8(const BorderedGrid& dem, float g, const Grid<float>& field) {
    const int cols = dem.colHi() - 1, rows = dem.rowHi() - 1;
    BorderedGrid p = BorderedGrid::withRing(cols, rows, kPointerRing);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // An empty field stands for r = 0 and gives a diagonal of 2 g; r = 0.5 shortens it to
            // 1.5 g.
            const float diagonal = (2.0f - (field.empty() ? 0.0f : field(c, r))) * g;
            float s[8];
            for (int k = 0; k < 8; ++k)
                s[k] = (dem(c + d8::dc[k], r + d8::dr[k]) - dem(c, r)) /
                       (d8::isDiagonal(k) ? diagonal : g);
            // Starting from the first slope matters with NaN: if s[0] is NaN, no later slope
            // compares lower, the minimum stays NaN and the code is 0. A NaN in a later slope is
            // just passed over.
            float lowest = s[0];
            for (int k = 1; k < 8; ++k)
                if (s[k] < lowest) lowest = s[k];
            float code = 0.0f;
            // Flats and pits have no slope below 0 and keep code 0. Otherwise the loop runs on
            // after a match, so of equal slopes the last one wins: east and south both at -1 give
            // 8, not 2.
            if (lowest < 0.0f)
                for (int k = 0; k < 8; ++k)
                    if (s[k] == lowest) code = d8::code[k];
            p(c, r) = code;
        }
    return p;
}

TEST(D8Rho8Pointer, Rho8EqualsTheRuleCellByCellOnRandomDems) {
    RecordingHost h;
    ScopedHost scope(h);
    std::mt19937 gen(82);
    const float cellSizes[] = {1.0f, 0.3f, 10.0f, 30.5f, 1e-3f};
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 70), rows = 1 + static_cast<int>(gen() % 30);
        const float ring = trial % 3 == 0 ? -1e30f : trial % 3 == 1 ? 1e30f : NAN;
        BorderedGrid dem = BorderedGrid::withRing(cols, rows, ring);
        const float step = trial % 3 == 0 ? 0.1f : trial % 3 == 1 ? 1.4142f : 7.0f;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                dem(c, r) = step * static_cast<float>(gen() % 9) +
                            (gen() % 50 == 0 ? 1e30f : 0.0f) + (gen() % 70 == 0 ? NAN : 0.0f);
        // No field (r = 0), or thousandths with many 0 and 0.5 (diagonal
        // distances of 2 and 1.5 cell sizes tie with cardinal slopes).
        Grid<float> field;
        // Every fourth trial leaves the field empty, which exercises the path without random
        // values; the other 225 fill it.
        if (trial % 4 != 0) {
            field = Grid<float>(1, cols, 1, rows);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    const unsigned u = gen() % 4;
                    // A quarter of the cells get 0 and a quarter 0.5, apart from chance hits in
                    // the random rest. At 0.5 a diagonal drop of 3 ties with a cardinal drop of 2,
                    // since 3 / 1.5 = 2.
                    field(c, r) = u == 0   ? 0.0f
                                  : u == 1 ? 0.5f
                                           : static_cast<float>(gen() % 1000) / 1000.0f;
                }
        }
        const float g = cellSizes[trial % 5];
        RoutingContext f = routingFor(dem, g);
        const BorderedGrid fast = createPointerRho8(f, dem, field);
        const BorderedGrid plain = plainPointerRho8(dem, g, field);
        for (int r = 0; r <= rows + 1; ++r)
            for (int c = 0; c <= cols + 1; ++c)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fast(c, r)),
                          std::bit_cast<std::uint32_t>(plain(c, r)))
                    << "trial " << trial << " cell " << c << ", " << r;
        // The byte version is held to the same plain result, so both outputs of the sweep follow
        // one rule.
        expectSameCodes(createPointerRho8Codes(f, dem, field), plain, trial);
    }
}

// The two pointers of the benchmark DEMs against their rules (slow: run by
// hand with --gtest_also_run_disabled_tests).
TEST(D8Rho8Pointer, DISABLED_TheBenchmarkDemsAtFullSizeFollowTheRules) {
    RecordingHost h;
    ScopedHost scope(h);
    for (bool drained : {false, true}) {
        const BorderedGrid dem = bench::priorityFloodFill(bench::syntheticDem(4000), drained);
        RoutingContext f = routingFor(dem, 10.0f);
        Grid<float> field = drawRandomField(4000, 4000, host().random());
        const BorderedGrid d8 = createPointerD8(f, dem), d8Plain = test::plainPointerD8(dem, 10.0f);
        const BorderedGrid rho8 = createPointerRho8(f, dem, field);
        const BorderedGrid rho8Plain = plainPointerRho8(dem, 10.0f, field);
        // Compares the whole buffers, ring included. A failure says only that they differ; the
        // random trials above name the cell.
        ASSERT_EQ(0, std::memcmp(d8.data(), d8Plain.data(), d8.size() * sizeof(float)));
        ASSERT_EQ(0, std::memcmp(rho8.data(), rho8Plain.data(), rho8.size() * sizeof(float)));
    }
}

TEST(D8Rho8Pointer, Rho8DiagonalDistanceFollowsTheRandomField) {
    RecordingHost h;
    ScopedHost scope(h);
    // East 1 lower, north-east 1.5 lower: D8 takes north-east
    // (1.5 / 1.4142 > 1); Rho8 takes it only when (2 - r) < 1.5.
    BorderedGrid dem = gridFromRows({{11, 11, 8.5f}, {11, 10, 9}, {11, 11, 11}});
    RoutingContext f = routingFor(dem);
    Grid<float> field(1, 3, 1, 3, 0.0f);
    BorderedGrid p;
    // Only the value at the centre cell is changed, as the diagonal distance uses the r of the
    // cell that drains, not of its neighbour.
    field(2, 2) = 0.4f;  // diagonal 1.6: slope 0.9375 < 1
    p = createPointerRho8(f, dem, field);
    EXPECT_EQ(p(2, 2), 2.0f);
    field(2, 2) = 0.6f;  // diagonal 1.4: slope 1.07 > 1
    p = createPointerRho8(f, dem, field);
    EXPECT_EQ(p(2, 2), 1.0f);
}

TEST(D8Rho8Pointer, RandomFieldIsOnAThousandthsRasterAndRepeatsWithTheSeed) {
    RecordingHost h;
    ScopedHost scope(h);
    RoutingContext f = routingFor(40, 30);
    h.seedRandom(17);
    f.randomField = drawRandomField(f.totalCol, f.totalRow, host().random());
    // Kept aside because f.randomField is drawn again below.
    const Grid<float> first = f.randomField;
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 40; ++c) {
            const float v = first(c, r);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 0.999f);
            // Recovers the whole number of thousandths and repeats the division in double before
            // narrowing to float. The equality is exact, so a field made by a single-precision
            // division that rounds differently would fail.
            const float k = std::round(v * 1000.0f);
            EXPECT_EQ(v, static_cast<float>(k / 1000.0)) << v;
        }
    // The same seed must restart the sequence, or a Rho8 run could not be repeated.
    h.seedRandom(17);
    f.randomField = drawRandomField(f.totalCol, f.totalRow, host().random());
    EXPECT_EQ(
        std::vector<float>(first.data(), first.data() + first.size()),
        std::vector<float>(f.randomField.data(), f.randomField.data() + f.randomField.size()));
}

// Areas of a pointer grid in one mode.
BorderedGrid d8Areas(const BorderedGrid& dem, bool memory, bool rho8 = false,
                     std::uint32_t seed = 1) {
    RoutingContext f =
        routingFor(dem, 1.0f, memory, rho8 ? FlowAlgorithm::Rho8 : FlowAlgorithm::D8);
    BorderedGrid p, area;
    if (rho8) {
        // Seeding right before the draw gives calls with equal seeds the same field, so the two
        // modes can be compared on one pointer grid. D8 draws nothing and ignores the seed.
        host().seedRandom(seed);
        f.randomField = drawRandomField(f.totalCol, f.totalRow, host().random());
        p = createPointerRho8(f, dem, f.randomField);
    } else {
        p = createPointerD8(f, dem);
    }
    area = D8CA(f, p);
    return area;
}

TEST(D8ContributingArea, TiltedPlaneCountsCellsAlongEachRow) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = gridFromRows({{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}});
    for (bool memory : {false, true}) {
        // The middle row drains east; the outer rows may take a diagonal,
        // but every row still ends in the eastern edge column.
        BorderedGrid area = d8Areas(dem, memory);
        // East is 1 lower at distance 1 and the diagonals 1 lower at 1.414, so the middle row
        // keeps to itself and the cell in column c collects c cells, itself included.
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(area(c, 2), static_cast<float>(c)) << memory;
        // The eastern column holds the outlets, and between them they must account for all 3 x 5
        // cells.
        EXPECT_EQ(area(5, 1) + area(5, 2) + area(5, 3), 15.0f);
        for (int c = 0; c <= 6; ++c) EXPECT_EQ(area(c, 0), 0.0f);  // the ring stays 0
    }
}

TEST(D8ContributingArea, PitAndFlatCellsAreOutletsOfArea1) {
    RecordingHost h;
    ScopedHost scope(h);
    // On level ground no cell has a lower neighbour, so each code is 0 and each cell counts only
    // itself.
    BorderedGrid dem = gridFromRows({{2, 2, 2, 2}, {2, 2, 2, 2}});
    for (bool memory : {false, true}) {
        BorderedGrid area = d8Areas(dem, memory);
        for (float v : test::interior(area)) EXPECT_EQ(v, 1.0f);
    }
}

TEST(D8ContributingArea, LevelsOfSingleFlowLines) {
    RecordingHost h;
    ScopedHost scope(h);
    struct Case {
        int length;
        int loopNumAfter;  // one more than the highest level
    };
    // A level covers 999 cells of a flow line. A line of 999 needs one level and leaves loopNum at
    // 2, the 1000th cell opens a second, 1998 cells still fit in two and 1999 need a third. The
    // lengths sit on both sides of these limits.
    for (Case tc : {Case{999, 2}, Case{1000, 3}, Case{1998, 3}, Case{1999, 4}, Case{2500, 4}}) {
        BorderedGrid dem = test::fallingLine(tc.length);
        RoutingContext f = routingFor(dem, 1.0f, true);
        BorderedGrid p, area;
        p = createPointerD8(f, dem);
        area = D8CA(f, p);
        EXPECT_EQ(f.loopNum, tc.loopNumAfter) << tc.length;
        // The depth counter has to be back at 0 once the areas are done; a leftover would shift
        // the cuts of a later scan with the same context.
        EXPECT_EQ(f.scanDepth, 0);
        // The line falls towards column 1, so that cell collects the whole length and the far end
        // only itself.
        EXPECT_EQ(area(1, 1), static_cast<float>(tc.length));
        EXPECT_EQ(area(tc.length, 1), 1.0f);
    }
}

TEST(D8ContributingArea, ScanCutsTheCell999StepsUpslope) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::fallingLine(1500);
    RoutingContext f = routingFor(dem);
    BorderedGrid p;
    p = createPointerD8(f, dem);
    Grid<std::int32_t> depthSearch(0, 1501, 0, 2, 0);
    // The outlet is marked with level 1 before the scan, which then marks with level 2 the cell
    // where it stops.
    depthSearch(1, 1) = 1;
    EXPECT_TRUE(D8Scan(f, 1, 1, depthSearch, p, 2));
    // Cells passed on the way stay 0. Only the start and the cut, 1 + 999 = 1000, carry a level,
    // and true reports that there was a cut.
    for (int c = 1; c <= 1500; ++c)
        EXPECT_EQ(depthSearch(c, 1), c == 1 ? 1 : c == 1000 ? 2 : 0) << c;
}

TEST(D8ContributingArea, OutletsAddUpToTheCellCount) {
    RecordingHost h;
    ScopedHost scope(h);
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        BorderedGrid dem = test::roughDem(37, 29, seed);
        for (bool rho8 : {false, true}) {
            RoutingContext f = routingFor(dem, 1.0f, false);
            BorderedGrid p, area;
            host().seedRandom(seed);
            f.randomField = drawRandomField(f.totalCol, f.totalRow, host().random());
            if (rho8)
                p = createPointerRho8(f, dem, f.randomField);
            else
                p = createPointerD8(f, dem);
            area = D8CA(f, p);
            // Summed in double. Each cell drains along one path to one cell of code 0, so the
            // outlets' areas count every cell once and give 37 x 29 = 1073; a cell lost or counted
            // twice changes the total.
            double outlets = 0.0;
            for (int r = 1; r <= 29; ++r)
                for (int c = 1; c <= 37; ++c) {
                    const float a = area(c, r);
                    EXPECT_GE(a, 1.0f);
                    // Areas are counts held in floats, so they must be whole numbers.
                    EXPECT_EQ(a, std::floor(a));
                    if (p(c, r) == 0.0f) outlets += a;
                }
            EXPECT_EQ(outlets, 37.0 * 29.0) << seed << rho8;
        }
    }
}

TEST(D8ContributingArea, SpeedAndMemoryModesAgreeBitForBit) {
    RecordingHost h;
    ScopedHost scope(h);
    // The rough DEM has many short paths. The line of 3001 cells is longer than three levels of
    // 999, so the memory mode has to cut it repeatedly.
    std::vector<BorderedGrid> dems = {test::roughDem(50, 40, 7), test::serpentineDem(61, 60),
                                      test::fallingLine(3001)};
    for (const auto& dem : dems)
        for (bool rho8 : {false, true})
            EXPECT_EQ(test::interior(d8Areas(dem, false, rho8, 5)),
                      test::interior(d8Areas(dem, true, rho8, 5)));
}

TEST(D8ContributingArea, DriverGivesTheValuesOfTheCellProcedure) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::roughDem(45, 35, 21);
    RoutingContext f = routingFor(dem);
    BorderedGrid p, fast;
    p = createPointerD8(f, dem);
    fast = D8CA(f, p);
    BorderedGrid slow = BorderedGrid::withRing(45, 35, 0.0f);
    for (int r = 1; r <= 35; ++r)
        for (int c = 1; c <= 45; ++c) D8AREA(f, r, c, slow, p);
    EXPECT_EQ(test::interior(fast), test::interior(slow));
}

TEST(D8ContributingArea, LongFlowLineOf100000CellsInBothModes) {
    RecordingHost h;
    ScopedHost scope(h);
    // One path through 100000 cells, which a plain recursion of one call per cell would follow
    // just as deep. Column 50001 collects itself and all beyond it: 100000 - 50001 + 1 = 50000.
    BorderedGrid dem = test::fallingLine(100000);
    for (bool memory : {false, true}) {
        BorderedGrid area = d8Areas(dem, memory);
        EXPECT_EQ(area(1, 1), 100000.0f);
        EXPECT_EQ(area(50001, 1), 50000.0f);
    }
}

TEST(D8ContributingArea, StatusTextsOfBothModes) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::roughDem(6, 5, 1);
    for (bool memory : {false, true}) {
        // Clears what the previous mode told the host, as each mode is expected to give exactly
        // these two texts.
        h.clear();
        d8Areas(dem, memory);
        EXPECT_EQ(test::statusTexts(h),
                  (std::vector<std::string>{"Running: D8", "Running: D8 (writing file)"}));
    }
}

}  // namespace
}  // namespace kuv
