// The line-of-sight engine: the per-station steps on their own, the fused
// sweep of the viewshed and the visibility index against the steps as the
// rule writes them (full distance, angle and horizon grids, four passes),
// and the edge cases of the viewshed and the index.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "raster/row_strips.h"
#include "support/grid_builders.h"
#include "terrain/viewshed.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::rowsOf;
using test::sameAllCells;

// The viewshed as written: per station fresh D, A and H grids, then the
// accumulation over every cell, then the finishing.
BorderedGrid plainViewshed(const BorderedGrid& dem, const BorderedGrid& stations, float background,
                           float height, float gridRes, ViewshedOutput type) {
    const int cols = dem.cols(), rows = dem.rows();
    // Data cells run from 1 to cols and 1 to rows, with a ring of border cells at 0 and at cols +
    // 1 and rows + 1. The ring of the result stays 0.
    BorderedGrid out = BorderedGrid::withRing(cols, rows, 0.0f);
    // Columns outside, rows inside. The order decides the result for BelowHorizon, where each
    // station overwrites the one before.
    for (int c0 = 1; c0 <= cols; ++c0) {
        for (int r0 = 1; r0 <= rows; ++r0) {
            // A station is a cell with any value other than the background; the value itself plays
            // no further part.
            if (!(stations(c0, r0) != background)) continue;
            BorderedGrid D = BorderedGrid::withRing(cols, rows, 0.0f);
            // The three steps depend on each other: the angles divide by the distances, and the
            // horizon is built from the angles.
            calcDistances(D, c0, r0, gridRes);
            // The sum is rounded to float here, before the angles are taken. Keeping it in double
            // could change the last bits, and the tests compare all cells exactly.
            const float eye = dem(c0, r0) + height;
            BorderedGrid A = BorderedGrid::withRing(cols, rows, 0.0f);
            calcViewAngles(A, eye, dem, D);
            BorderedGrid H = BorderedGrid::withRing(cols, rows, 0.0f);
            calcHorizon(H, A, c0, r0);
            for (int c = 1; c <= cols; ++c) {
                for (int r = 1; r <= rows; ++r) {
                    if (type == ViewshedOutput::BelowHorizon) {
                        const double d = D(c, r);
                        // The height by which a cell lies under the horizon line, 0 where H equals
                        // A. With the eye at 1.75 and a ridge of 5 at distance 20, the line rises
                        // 0.1625 per unit; ground of height 0 at distance 30 lies 30 × 0.1625 +
                        // 1.75 = 6.625 below it. Assigned, not added, so the last station wins.
                        out(c, r) = static_cast<float>(d * std::tan(H(c, r) * kViewRadians) -
                                                       d * std::tan(A(c, r) * kViewRadians));
                    } else if (H(c, r) == A(c, r)) {
                        // Reached only when the horizon at the cell is exactly the cell's own
                        // angle, which is what counts as visible. Each station adds 1, giving the
                        // number of stations that see the cell.
                        out(c, r) += 1.0f;
                    }
                }
            }
        }
    }
    // The counts are cut down to 1 only after the last station; cells that no station sees keep 0.
    if (type == ViewshedOutput::Boolean) {
        for (int c = 1; c <= cols; ++c) {
            for (int r = 1; r <= rows; ++r) {
                if (out(c, r) > 0.0f) out(c, r) = 1.0f;
            }
        }
    }
    return out;
}

// The index as written: every cell an observer, the count of H = A.
BorderedGrid plainIndex(const BorderedGrid& dem, float height, float gridRes) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out = BorderedGrid::withRing(cols, rows, 0.0f);
    for (int oc = 1; oc <= cols; ++oc) {
        for (int orow = 1; orow <= rows; ++orow) {
            // One observer at a time, so the grid returned below holds just 0 and 1 and its sum is
            // the number of cells seen, the observer's own included.
            BorderedGrid stations = BorderedGrid::withRing(cols, rows, 0.0f);
            stations(oc, orow) = 1.0f;
            const BorderedGrid seen = plainViewshed(dem, stations, 0.0f, height, gridRes,
                                                    ViewshedOutput::ViewingStations);
            double count = 0;
            for (int c = 1; c <= cols; ++c) {
                for (int r = 1; r <= rows; ++r) count += seen(c, r);
            }
            // Percentage of the grid's cells that are seen: 3 of 5 cells give 60. The product of
            // rows and columns is formed in double, so it cannot overflow an int.
            out(oc, orow) = static_cast<float>(100.0 * count / (static_cast<double>(rows) * cols));
        }
    }
    return out;
}

// Uses 0 as the background, so callers pass 0.0f along with it.
BorderedGrid oneStation(int cols, int rows, int c, int r) {
    BorderedGrid s = BorderedGrid::withRing(cols, rows, 0.0f);
    s(c, r) = 1.0f;
    return s;
}

// Random DEMs with ties (integer elevations), plateaus and spikes.
BorderedGrid testDem(std::mt19937& gen, int cols, int rows, int kind) {
    // Kind 0 draws from only four levels to force many equal angles, kind 1 from 21. Kind 2 takes
    // real numbers and leaves this distribution unused.
    std::uniform_int_distribution<int> level(0, kind == 0 ? 3 : 20);
    std::uniform_real_distribution<float> real(-5.0f, 30.0f);
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, test::kDemRing);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            float z = kind == 2 ? real(gen) : static_cast<float>(level(gen));
            // Spikes lie on every fourth diagonal, at 60 against ground of at most 20, so they
            // hide much of what is behind them.
            if (kind == 1 && (c + r) % 4 == 0) z = 60.0f;  // spikes
            // The right half is level at 2. In a grid of one column, cols / 2 is 0 and the whole
            // grid becomes plateau.
            if (kind == 0 && c > cols / 2) z = 2.0f;       // a plateau
            dem(c, r) = z;
        }
    }
    return dem;
}

TEST(ViewshedSweep, EqualsTheStepsAsWrittenForEveryStationAndOutput) {
    // A fixed seed makes the generator repeat its sequence, so a failure can be run again with the
    // same grids on the same library.
    std::mt19937 gen(52);
    // From 1 × 1 upwards. In the one-row and one-column grids most directions leave the grid at
    // once, which tests sectors without any cells.
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 6}, {6, 1}, {2, 2},
                                                    {3, 3}, {7, 5}, {5, 9}, {12, 11}};
    for (const auto& [cols, rows] : sizes) {
        for (int kind = 0; kind < 3; ++kind) {
            const BorderedGrid dem = testDem(gen, cols, rows, kind);
            // At height 0 the eye is level with its own cell, whose angle is then 0; with a height
            // above 0 that angle points almost straight down.
            for (const float height : {0.0f, 1.75f, 12.5f}) {
                for (int c = 1; c <= cols; ++c) {
                    for (int r = 1; r <= rows; ++r) {
                        const BorderedGrid s = oneStation(cols, rows, c, r);
                        for (const auto type :
                             {ViewshedOutput::Boolean, ViewshedOutput::ViewingStations,
                              ViewshedOutput::BelowHorizon}) {
                            std::string where;
                            // Stops at the first difference. The text names the grid, the station
                            // and the type, and sameAllCells fills in the place.
                            ASSERT_TRUE(sameAllCells(
                                computeViewshed(dem, s, 0.0f, height, 2.5f, type),
                                plainViewshed(dem, s, 0.0f, height, 2.5f, type), &where))
                                << cols << "x" << rows << " kind " << kind << " station " << c
                                << "," << r << " h " << height << " type " << static_cast<int>(type)
                                << ": " << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(ViewshedSweep, SteepWallsAndNearlyLevelSightsEqualTheStepsAsWritten) {
    // Slopes far beyond 1e4 (walls of 1e5 on cells of 0.01) and slopes that
    // differ in the last bits (a gentle ramp), where a cell's angle lies
    // close to the horizon in front of it.
    std::mt19937 gen(23);
    std::uniform_real_distribution<float> tiny(0.0f, 1e-3f);
    BorderedGrid walls = BorderedGrid::withRing(9, 7, test::kDemRing);
    // The copy takes over the size and the ring; the cell values of both grids are set below.
    BorderedGrid ramp = walls;
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 9; ++c) {
            // Cells whose column times row is a multiple of 4 become walls of 1e5, the rest almost
            // level ground. On cells of 0.01 a neighbouring wall has a slope of about 1e5 / 0.01 =
            // 1e7.
            walls(c, r) = (c * r) % 4 == 0 ? 1e5f : tiny(gen);
            // The ramp rises by 0.25 per cell with noise below 1e-6. Floats between 2 and 4 are
            // about 2.4e-7 apart, so the noise changes only the last few bits.
            ramp(c, r) = 0.25f * static_cast<float>(c + r) + tiny(gen) * 1e-3f;
        }
    for (const BorderedGrid* dem : {&walls, &ramp}) {
        for (const float res : {0.01f, 1.0f, 1000.0f}) {
            for (int c = 1; c <= 9; ++c)
                for (int r = 1; r <= 7; ++r) {
                    const BorderedGrid s = oneStation(9, 7, c, r);
                    std::string where;
                    ASSERT_TRUE(sameAllCells(
                        computeViewshed(*dem, s, 0.0f, 0.5f, res, ViewshedOutput::ViewingStations),
                        plainViewshed(*dem, s, 0.0f, 0.5f, res, ViewshedOutput::ViewingStations),
                        &where))
                        << c << "," << r << " res " << res << ": " << where;
                }
            // The index must agree on the same terrain, here with no progress callback and a
            // thread count of 2.
            EXPECT_TRUE(sameAllCells(visibilityIndexGrid(*dem, 0.5f, res, {}, 2),
                                     plainIndex(*dem, 0.5f, res)));
        }
    }
}

TEST(ViewshedSweep, ManyStationsEqualTheStepsAsWritten) {
    std::mt19937 gen(7);
    const BorderedGrid dem = testDem(gen, 10, 8, 1);
    // The ring holds 999999, which is not the background of -1. A sweep that read the ring would
    // take it for stations and give another result.
    BorderedGrid stations = BorderedGrid::withRing(10, 8, 999999.0f);
    std::uniform_int_distribution<int> pick(0, 3);
    for (int r = 1; r <= 8; ++r) {
        // About one cell in four becomes a station, marked 5; the others get the background value.
        for (int c = 1; c <= 10; ++c) stations(c, r) = pick(gen) == 0 ? 5.0f : -1.0f;
    }
    for (const auto type :
         {ViewshedOutput::Boolean, ViewshedOutput::ViewingStations, ViewshedOutput::BelowHorizon}) {
        std::string where;
        EXPECT_TRUE(sameAllCells(computeViewshed(dem, stations, -1.0f, 1.75f, 1.0f, type),
                                 plainViewshed(dem, stations, -1.0f, 1.75f, 1.0f, type), &where))
            << where;
    }
}

TEST(ViewshedSweep, LargeGridsSweepTheirOctantsOnThreadsWithTheSameResult) {
    // 640 × 480 cells: above the size from which the octants run on threads.
    std::mt19937 gen(17);
    const BorderedGrid dem = testDem(gen, 640, 480, 2);
    BorderedGrid stations = BorderedGrid::withRing(640, 480, 0.0f);
    // One station well inside the grid and one near a corner, where some octants are only one or
    // two cells deep.
    stations(200, 300) = stations(639, 2) = 1.0f;
    for (const auto type :
         {ViewshedOutput::Boolean, ViewshedOutput::ViewingStations, ViewshedOutput::BelowHorizon}) {
        std::string where;
        EXPECT_TRUE(sameAllCells(computeViewshed(dem, stations, 0.0f, 1.75f, 10.0f, type),
                                 plainViewshed(dem, stations, 0.0f, 1.75f, 10.0f, type), &where))
            << where;
    }
}

// Random DEMs of the kinds a sweep must get right: rough reals, flats of
// whole numbers (ties everywhere) and cliffs (a step of 500 across a
// column and a row, with a wall cell beside the station's corner).
BorderedGrid sweepDem(std::mt19937& gen, int cols, int rows, int kind) {
    std::uniform_real_distribution<float> real(-5.0f, 30.0f);
    std::uniform_int_distribution<int> level(0, 2);
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, test::kDemRing);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Drawn for each cell whatever the kind, and replaced below for kinds 1 and 2.
            float z = real(gen);
            // Beyond a third of the columns the ground is level at 7; before it the cells take the
            // whole numbers 0, 1 and 2.
            if (kind == 1) z = c > cols / 3 ? 7.0f : static_cast<float>(level(gen));
            // The two steps make four blocks near 0, 250, 500 and 750. The noise added to them
            // stays between -0.05 and 0.3.
            if (kind == 2)
                z = (c > cols / 2 ? 500.0f : 0.0f) + (r > rows / 2 ? 250.0f : 0.0f) +
                    real(gen) * 0.01f;
            dem(c, r) = z;
        }
    }
    // A tower far above both cliffs, diagonally next to a station at (1, 2) or (1, 4). Thin grids
    // have no such cell and are left out.
    if (kind == 2 && cols > 2 && rows > 2) dem(2, 3) = 5000.0f;
    return dem;
}

// The stations of the edges and corners of a grid, and its centre.
std::vector<std::pair<int, int>> edgeStations(int cols, int rows) {
    std::vector<std::pair<int, int>> at;
    // Nine pairs in all. In thin grids some coincide, and a 1 × 1 grid gives (1, 1) nine times,
    // which repeats work but does no harm.
    for (const int c : {1, (cols + 1) / 2, cols})
        for (const int r : {1, (rows + 1) / 2, rows}) at.emplace_back(c, r);
    return at;
}

TEST(ViewshedSweep, LanesAndThreadsEqualTheStepsAsWrittenOnEdgesCornersCliffsAndFlats) {
    std::mt19937 gen(69);
    // The grids of 2^14 cells and more sweep on threads, the thin ones too;
    // on threads an octant's lanes go in tiles of 64 rings, and the centre
    // of 258 × 130 has octants of 64, 65, 128 and 129 rings.
    const std::vector<std::pair<int, int>> sizes = {{1, 1},     {1, 40},    {40, 1},  {300, 200},
                                                    {258, 130}, {1, 17000}, {6000, 3}};
    for (const auto& [cols, rows] : sizes) {
        for (int kind = 0; kind < 3; ++kind) {
            const BorderedGrid dem = sweepDem(gen, cols, rows, kind);
            // An eye of 2000 looks down over the cliffs but not over the tower of 5000, so both
            // wide views and long shadows occur.
            for (const float height : {0.0f, 1.75f, 2000.0f}) {
                // For 258 × 130 the centre is column 129, row 65. That leaves 128 columns on one
                // side and 129 on the other, with 64 and 65 rows: just at and just past whole
                // tiles.
                for (const auto& [c, r] : edgeStations(cols, rows)) {
                    const BorderedGrid s = oneStation(cols, rows, c, r);
                    for (const auto type :
                         {ViewshedOutput::Boolean, ViewshedOutput::ViewingStations,
                          ViewshedOutput::BelowHorizon}) {
                        // The slow reference does not depend on the thread count, so it is
                        // computed once and compared with each of the three runs.
                        const BorderedGrid plain = plainViewshed(dem, s, 0.0f, height, 7.5f, type);
                        for (const int threads : {1, 2, 0}) {
                            // The count holds for this pass of the loop only and ends with the
                            // object, before the next count is set.
                            const speed::ScopedThreadCount count(threads);
                            std::string where;
                            ASSERT_TRUE(sameAllCells(
                                computeViewshed(dem, s, 0.0f, height, 7.5f, type), plain, &where))
                                << cols << "x" << rows << " kind " << kind << " station " << c
                                << "," << r << " h " << height << " type " << static_cast<int>(type)
                                << " threads " << threads << ": " << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(ViewshedSweep, StationListsAreInColumnOrderAndGiveTheGridsResult) {
    std::mt19937 gen(6);
    const BorderedGrid dem = sweepDem(gen, 30, 20, 0);
    BorderedGrid stations = BorderedGrid::withRing(30, 20, 3.0f);
    // Marks a regular scatter of cells, such as column 1, row 5: 7 + 15 = 22, a multiple of 11.
    // The ring keeps the background value 3.
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c <= 30; ++c) stations(c, r) = (c * 7 + r * 3) % 11 == 0 ? 1.0f : 3.0f;
    const std::vector<ViewshedStation> list = viewshedStations(stations, 3.0f);
    std::vector<ViewshedStation> expected;
    // Columns outside, rows inside, the order in which plainViewshed visits its stations. A list
    // in another order would change BelowHorizon.
    for (int c = 1; c <= 30; ++c)
        for (int r = 1; r <= 20; ++r)
            if (stations(c, r) != 3.0f) expected.push_back({c, r});
    // Must hold before the loop indexes both lists by the same k.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].col, expected[k].col) << k;
        EXPECT_EQ(list[k].row, expected[k].row) << k;
    }
    for (const auto type :
         {ViewshedOutput::Boolean, ViewshedOutput::ViewingStations, ViewshedOutput::BelowHorizon}) {
        std::string where;
        // The list already says where the stations are, so this form takes no background value.
        EXPECT_TRUE(sameAllCells(computeViewshed(dem, list, 1.75f, 2.0f, type),
                                 plainViewshed(dem, stations, 3.0f, 1.75f, 2.0f, type), &where))
            << where;
    }
    // Progress after every column, stations or none.
    std::vector<float> seen;
    computeViewshed(dem, list, 1.75f, 2.0f, ViewshedOutput::Boolean,
                    [&](float f) { seen.push_back(f); });
    // One call for each of the 30 columns, not one for each station.
    ASSERT_EQ(seen.size(), 30u);
    // Compared exactly, so the fraction has to be the float quotient of column and width, and the
    // last call gives 1.
    for (int c = 1; c <= 30; ++c) EXPECT_EQ(seen[c - 1], static_cast<float>(c) / 30.0f);
}

TEST(VisibilityIndex, EqualsThePerObserverLoopOnThinGridsCliffsAndFlatsWithAnyThreadCount) {
    std::mt19937 gen(96);
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 17}, {17, 1}, {23, 15}};
    for (const auto& [cols, rows] : sizes) {
        for (int kind = 0; kind < 3; ++kind) {
            const BorderedGrid dem = sweepDem(gen, cols, rows, kind);
            for (const float height : {0.0f, 2000.0f}) {
                // The reference sweeps the whole grid once per cell, 345 times for 23 × 15, which
                // keeps these grids small. It is shared by the three thread counts.
                const BorderedGrid plain = plainIndex(dem, height, 3.0f);
                for (const int threads : {1, 2, 0}) {
                    // No count is passed to the index below, so it follows the process-wide one
                    // set here. The next test passes the count as an argument instead.
                    const speed::ScopedThreadCount count(threads);
                    std::string where;
                    EXPECT_TRUE(sameAllCells(visibilityIndexGrid(dem, height, 3.0f), plain, &where))
                        << cols << "x" << rows << " kind " << kind << " h " << height << " threads "
                        << threads << ": " << where;
                }
            }
        }
    }
}

TEST(VisibilityIndex, EqualsThePerObserverLoopOnAnyThreadCount) {
    std::mt19937 gen(3);
    for (int kind = 0; kind < 3; ++kind) {
        const BorderedGrid dem = testDem(gen, 9, 7, kind);
        const BorderedGrid plain = plainIndex(dem, 1.75f, 30.0f);
        // The count goes to the call itself this time, and the result must not depend on how the
        // observer columns are shared out.
        for (const int threads : {1, 3, 0}) {
            std::string where;
            EXPECT_TRUE(
                sameAllCells(visibilityIndexGrid(dem, 1.75f, 30.0f, {}, threads), plain, &where))
                << "kind " << kind << " threads " << threads << ": " << where;
        }
    }
}

TEST(VisibilityIndex, ReportsProgressAfterEachObserverColumnUpToOne) {
    std::mt19937 gen(4);
    const BorderedGrid dem = testDem(gen, 6, 4, 2);
    for (const int threads : {1, 4}) {
        std::vector<float> seen;
        // The callback appends to the vector without a lock, so the test relies on calls that do
        // not overlap, even with four threads.
        visibilityIndexGrid(
            dem, 1.75f, 1.0f, [&](float f) { seen.push_back(f); }, threads);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 1.0f);
        // The fraction may not go back, although with several threads the columns need not finish
        // in order.
        for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_GE(seen[k], seen[k - 1]);
        // Six columns give six calls, whether one thread or four did the work.
        EXPECT_EQ(seen.size(), 6u);
    }
}

// A count given to the index holds for its own strips alone: the
// process-wide count, which other passes and the progress see meanwhile,
// stays as it was.
TEST(VisibilityIndex, AGivenCountLeavesTheProcessWideCountAlone) {
    std::mt19937 gen(4);
    const BorderedGrid dem = testDem(gen, 6, 4, 2);
    // Sets a known process-wide count first; the value read after it is what the callback has to
    // see throughout.
    const speed::ScopedThreadCount all(0);
    const int before = speed::threadCount();
    for (const int threads : {1, 3}) {
        std::vector<int> seen;
        // The fraction is ignored. Each call records the process-wide count as it stands while the
        // index is being computed.
        visibilityIndexGrid(
            dem, 1.75f, 1.0f, [&](float) { seen.push_back(speed::threadCount()); }, threads);
        ASSERT_EQ(seen.size(), 6u);
        for (const int count : seen) EXPECT_EQ(count, before) << "threads " << threads;
    }
}

TEST(ViewshedSteps, DistancesAnglesAndTheStationOwnCell) {
    BorderedGrid D = BorderedGrid::withRing(4, 3, 0.0f);
    calcDistances(D, 2, 2, 30.0f);
    // The station's own distance is a tiny positive number and not 0, so the angle step can divide
    // by it.
    EXPECT_EQ(D(2, 2), 1e-7f);
    // Two columns and one row away: 30 × √5, about 67.08, computed in double and then stored as
    // float.
    EXPECT_EQ(D(4, 3), static_cast<float>(30.0 * std::sqrt(5.0)));
    EXPECT_EQ(D(0, 0), 0.0f);  // the ring is not touched
    // The station (2, 2) stands at 10, so a height of 1.75 puts the eye at 11.75. The cell at
    // column 4, row 3 is 40 high.
    const BorderedGrid dem = gridFromRows({{0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 40}});
    BorderedGrid A = BorderedGrid::withRing(4, 3, 0.0f);
    calcViewAngles(A, 11.75f, dem, D);
    // The quotient is taken in float, 28.25 / 67.08 or about 0.421, and only then widened for the
    // arctangent; the result is about 22.8 degrees. The same order of rounding is needed for an
    // exact match.
    EXPECT_EQ(A(4, 3),
              static_cast<float>(std::atan(static_cast<double>((40.0f - 11.75f) / D(4, 3))) *
                                 (180.0 / 3.141592654)));
    // (10 - 11.75) / 1e-7 is about -1.75e7, whose arctangent is almost -90 degrees.
    EXPECT_LT(A(2, 2), -89.9f);  // the station's own cell with a height
    // With the eye at 10 the difference is exactly 0, and so is the angle. The second call
    // overwrites the grid of the first.
    calcViewAngles(A, 10.0f, dem, D);
    EXPECT_EQ(A(2, 2), 0.0f);  // height 0
}

TEST(ViewshedSteps, HorizonTiesAndSubRoundingExcessAreVisible) {
    // Station (2, 4): the cell (3, 2) of the north-north-east octant takes
    // its horizon halfway between (3, 3) and (2, 3), both seeded.
    const float above = std::nextafter(1.0f, 2.0f);
    // The first value is a plain tie. The second is 1 + 2^-23, the next float above 1, so halfway
    // to the other neighbour's 1 lies 1 + 2^-24; rounded to float, this goes back to 1.
    for (const float diagonal : {1.0f, above}) {
        BorderedGrid A = BorderedGrid::withRing(4, 4, 0.0f);
        A(3, 3) = 1.0f;
        A(2, 3) = diagonal;
        // The cell's own angle equals the rounded horizon. If the horizon were compared before
        // rounding, the cell would count as hidden in the second case.
        A(3, 2) = 1.0f;
        BorderedGrid H = BorderedGrid::withRing(4, 4, 0.0f);
        calcHorizon(H, A, 2, 4);
        // 1 + 2^-24 exceeds 1 in double, but is stored as 1.
        EXPECT_EQ(H(3, 2), A(3, 2)) << diagonal;
    }
}

TEST(Viewshed, FlatDemIsVisibleEverywhereAndCountsEveryStation) {
    const BorderedGrid flat = BorderedGrid::withRing(9, 6, 0.0f);
    BorderedGrid dem = flat;
    // Only the ring changes; the cells stay level at 0. A sweep that took ring values for terrain
    // would no longer see a flat grid.
    dem.setRing(test::kDemRing);
    // With a height, angles rise with distance: -1.75 / 1, then -1.75 / 2, so each cell shows
    // above the one before. At height 0 all of them are 0, and visibility rests on ties alone.
    for (const float h : {1.75f, 0.0f}) {
        const BorderedGrid out =
            computeViewshed(dem, oneStation(9, 6, 4, 2), 0.0f, h, 1.0f, ViewshedOutput::Boolean);
        for (const auto& row : rowsOf(out))
            for (const float v : row) EXPECT_EQ(v, 1.0f);
    }
    BorderedGrid stations = BorderedGrid::withRing(9, 6, 0.0f);
    // The stations hold 2 but count once each: the expected result is 3 for three stations, not 6.
    stations(1, 1) = stations(9, 6) = stations(5, 3) = 2.0f;
    const BorderedGrid count =
        computeViewshed(dem, stations, 0.0f, 1.75f, 1.0f, ViewshedOutput::ViewingStations);
    for (const auto& row : rowsOf(count))
        for (const float v : row) EXPECT_EQ(v, 3.0f);
}

TEST(Viewshed, AlongAnAxisTheHiddenCellsLieBelowTheHorizonLine) {
    // Station at column 1; the ridge at column 3 carries the horizon.
    const BorderedGrid dem = gridFromRows({{0, 0, 5, 0, 1, 0}});
    const BorderedGrid s = oneStation(6, 1, 1, 1);
    const BorderedGrid seen = computeViewshed(dem, s, 0.0f, 1.75f, 10.0f, ViewshedOutput::Boolean);
    // The cell before the ridge and the ridge itself are seen. Behind it the ridge's slope of (5 -
    // 1.75) / 20 = 0.1625 hides all three cells, the one of height 1 too, whose slope is -0.75 /
    // 40.
    EXPECT_EQ(rowsOf(seen)[0], (std::vector<float>{1, 1, 1, 0, 0, 0}));
    const BorderedGrid below =
        computeViewshed(dem, s, 0.0f, 1.75f, 10.0f, ViewshedOutput::BelowHorizon);
    // On the ridge, horizon and angle are the same, so the difference is exactly 0.
    EXPECT_EQ(below(3, 1), 0.0f);
    const float ridge = viewAngle(5.0f, 1.75f, 20.0f);
    for (int c = 4; c <= 6; ++c) {
        const float d = viewDistance(c - 1, 0, 10.0f);
        const float a = viewAngle(dem(c, 1), 1.75f, d);
        // Widened before the products are formed, as in plainViewshed, so that the exact
        // comparison can hold.
        const double dd = d;
        // For column 5, at distance 40 and height 1, this is about 40 × 0.1625 + 0.75 = 7.25.
        const float expected = static_cast<float>(dd * std::tan(ridge * kViewRadians) -
                                                  dd * std::tan(a * kViewRadians));
        EXPECT_EQ(below(c, 1), expected) << c;
        EXPECT_GT(below(c, 1), 0.0f) << c;
    }
}

TEST(Viewshed, NeighboursFarAboveTheEyeAndCornerAndEdgeStations) {
    // A wall of 1000 around a pit: the eight neighbours are visible, the
    // cells behind them are not.
    BorderedGrid dem = BorderedGrid::withRing(5, 5, test::kDemRing);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            dem(c, r) = (std::abs(c - 3) <= 1 && std::abs(r - 3) <= 1) ? 1000.0f : 0.0f;
    // The loop has raised the station's own cell along with its eight neighbours, so it is lowered
    // again here.
    dem(3, 3) = 0.0f;
    const BorderedGrid seen =
        computeViewshed(dem, oneStation(5, 5, 3, 3), 0.0f, 1.75f, 1.0f, ViewshedOutput::Boolean);
    // The same block test that built the wall gives the expected result. The station's own cell
    // belongs to the block and counts as seen.
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(seen(c, r), (std::abs(c - 3) <= 1 && std::abs(r - 3) <= 1) ? 1.0f : 0.0f)
                << c << "," << r;
    // Corner and edge stations on a bowl: the octants that leave the grid
    // add nothing, the ring stays 0.
    std::mt19937 gen(11);
    const BorderedGrid rough = testDem(gen, 6, 5, 2);
    for (const auto& [c, r] :
         std::vector<std::pair<int, int>>{{1, 1}, {6, 5}, {6, 1}, {1, 3}, {4, 5}}) {
        const BorderedGrid out = computeViewshed(rough, oneStation(6, 5, c, r), 0.0f, 1.75f, 1.0f,
                                                 ViewshedOutput::ViewingStations);
        EXPECT_TRUE(sameAllCells(out, plainViewshed(rough, oneStation(6, 5, c, r), 0.0f, 1.75f,
                                                    1.0f, ViewshedOutput::ViewingStations)));
        // Two opposite corners of the ring: for 6 columns and 5 rows it reaches from (0, 0) to (7,
        // 6).
        EXPECT_EQ(out(0, 0), 0.0f);
        EXPECT_EQ(out(7, 6), 0.0f);
    }
}

TEST(Viewshed, BelowHorizonOfSeveralStationsIsTheLastOnes) {
    std::mt19937 gen(19);
    const BorderedGrid dem = testDem(gen, 7, 6, 2);
    BorderedGrid stations = BorderedGrid::withRing(7, 6, 0.0f);
    // Stations go by column first and then by row. Column 2 is therefore done first despite its
    // larger row, and within column 6 row 3 follows row 1.
    stations(2, 5) = stations(6, 1) = stations(6, 3) = 1.0f;  // (6, 3) is last
    EXPECT_TRUE(sameAllCells(
        computeViewshed(dem, stations, 0.0f, 1.75f, 1.0f, ViewshedOutput::BelowHorizon),
        computeViewshed(dem, oneStation(7, 6, 6, 3), 0.0f, 1.75f, 1.0f,
                        ViewshedOutput::BelowHorizon)));
}

TEST(VisibilityIndex, EdgeCases) {
    const BorderedGrid row = gridFromRows({{0, 0, 100, 0, 0}});
    // From either side the wall of 100 hides the two cells beyond it, so 3 of 5 cells are seen, 60
    // percent. From the top of the wall all five are seen.
    EXPECT_EQ(rowsOf(visibilityIndexGrid(row, 1.75f, 10.0f))[0],
              (std::vector<float>{60, 60, 100, 60, 60}));
    // A lone cell sees itself, which is 1 of 1.
    EXPECT_EQ(rowsOf(visibilityIndexGrid(gridFromRows({{42}}), 1.75f, 1.0f))[0][0], 100.0f);
    BorderedGrid flat = BorderedGrid::withRing(6, 4, 3.0f);
    flat.setRing(test::kDemRing);
    for (const float h : {0.0f, 1.75f}) {
        for (const auto& r : rowsOf(visibilityIndexGrid(flat, h, 1.0f)))
            for (const float v : r) EXPECT_EQ(v, 100.0f);
    }
    // A DEM of pits: every inner observer sees only its 3 × 3 block.
    BorderedGrid pits = BorderedGrid::withRing(7, 7, test::kDemRing);
    // Pits lie where column and row are both even, so each one is surrounded by eight cells of
    // height 100.
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 7; ++c) pits(c, r) = (c % 2 == 0 && r % 2 == 0) ? 0.0f : 100.0f;
    const BorderedGrid index = visibilityIndexGrid(pits, 1.75f, 1.0f);
    // From the pit at the centre, 9 of the 49 cells are seen, about 18.37 percent. The rim rises
    // 98.25 over a distance of 1, the level ground behind it only 98.25 over 2, and so stays
    // hidden.
    EXPECT_EQ(index(4, 4), static_cast<float>(900.0 / 49.0));
    // Starts at the largest value an index can have, so the first cell looked at can only lower it
    // or leave it.
    float smallest = 100.0f;
    for (int r = 2; r <= 6; ++r)
        for (int c = 2; c <= 6; ++c) smallest = std::min(smallest, index(c, r));
    EXPECT_EQ(smallest, static_cast<float>(900.0 / 49.0));
}

}  // namespace
}  // namespace kuv
