/*
 * Checks grid resampling from hand-worked single points up to whole grids. The core tests feed
 * resampleGrid a row mapping, which turns the x positions of one output row into input positions,
 * and compare its output with known values or with resamplePoint called cell by cell. The
 * projection tests take the same cell rule, but get the input positions from the oracle's UTM
 * conversions and demand identical bits from the four projection functions. Since a resampling run
 * empties its input grid, the tests build a new input for each run and keep a separate reference
 * where they need the values afterwards.
 */
#include "georeferencing/resampling.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "georeferencing/projection_resampling.h"
#include "georeferencing/utm_oracle.h"
#include "raster/image_io.h"
#include "raster/row_strips.h"

namespace kuv {
namespace {

// An input grid of cols × rows with its 999999 ring, values row by row.
BorderedGrid inputGrid(int cols, int rows, const std::vector<float>& values) {
    // Cells count from 1 to cols and 1 to rows, with the ring one cell outside them, while the
    // vector counts from 0. With 5 columns, cell (3, 2) therefore takes values[1 * 5 + 2] =
    // values[7].
    BorderedGrid g = BorderedGrid::withRing(cols, rows, kRingValue);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            g(c, r) = values[static_cast<std::size_t>((r - 1) * cols + (c - 1))];
    return g;
}

// Gives 1, 4, 7 and so on. No two values are equal and the small whole numbers are exact as
// floats, so a result taken from the wrong cell shows up in an exact comparison.
std::vector<float> ramp(int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i * 3 + 1);
    return v;
}

// A mapping is called for one output row at a time: y holds for the whole row, and n input
// positions are written to inX and inY.
const RowMapping kIdentity = [](double y, const double* xs, int n, double* inX, double* inY) {
    for (int k = 0; k < n; ++k) {
        inX[k] = xs[k];
        inY[k] = y;
    }
};

TEST(ResamplingCore, IdentityReturnsTheInputExactly) {
    struct Case {
        GridExtent extent;
    };
    // The extents are given as north, south, east, west, columns, rows. The third has 160 / 8 = 20
    // by 45 / 9 = 5, so mixing up cell width and height cannot go unnoticed there.
    const GridExtent extents[] = {
        {100, 0, 100, 0, 5, 5},  // square cells
        {90, 0, 120, 0, 12, 9},  // square, not a square grid
        {45, 0, 160, 0, 8, 9},   // cells 20 wide, 5 high
        {4400090, 4400000, 500120, 500000, 12, 9},
    };
    for (const GridExtent& in : extents) {
        const auto values = ramp(in.cols * in.rows);
        for (ResampleMethod m : {ResampleMethod::Nearest, ResampleMethod::Bilinear}) {
            // Built inside the method loop because the run below empties it.
            BorderedGrid input = inputGrid(in.cols, in.rows, values);
            BorderedGrid out(1, in.cols, 1, in.rows, 0.0f);
            // With equal extents each output centre falls on an input centre, so bilinear has no
            // neighbour to blend in and must be exact too. The background -1 is below the ramp's
            // lowest value, 1, so a cell wrongly treated as outside fails the comparison.
            ASSERT_TRUE(resampleGrid(out, input, -1, in, in, m, kIdentity, {}));
            EXPECT_TRUE(input.empty());  // released
            for (int r = 1; r <= in.rows; ++r)
                for (int c = 1; c <= in.cols; ++c)
                    ASSERT_EQ(out(c, r),
                              values[static_cast<std::size_t>((r - 1) * in.cols + c - 1)])
                        << in.cols << "x" << in.rows << " " << c << "," << r;
        }
    }
}

TEST(ResamplingCore, OutsideTestEdgesInsideAndHalfEvenNearest) {
    const GridExtent in{50, 0, 50, 0, 5, 5};  // 10 m cells
    const BorderedGrid input = inputGrid(5, 5, ramp(25));
    // The background -9999 does not occur in the ramp, so comparing with it tells inside from
    // outside. These tests look at the returned value and ignore placed.
    auto at = [&](ResampleMethod m, double x, double y) {
        bool placed;
        return resamplePoint(input, in, m, -9999, x, y, placed);
    };
    for (ResampleMethod m : {ResampleMethod::Nearest, ResampleMethod::Bilinear}) {
        EXPECT_EQ(at(m, -0.001, 25), -9999);
        EXPECT_EQ(at(m, 50.001, 25), -9999);
        EXPECT_EQ(at(m, 25, 50.001), -9999);
        EXPECT_EQ(at(m, 25, -0.001), -9999);
        EXPECT_NE(at(m, 0, 25), -9999);  // on the edges: inside
        EXPECT_NE(at(m, 50, 25), -9999);
        EXPECT_NE(at(m, 25, 50), -9999);
        EXPECT_NE(at(m, 25, 0), -9999);
    }
    // u = 1.0, 2.0, 3.0 at 0.5, 1.5, 2.5 cell sizes: whole, columns 1..3; at
    // 1.0 and 2.0 cell sizes u = 1.5 and 2.5 go to the even columns 2 and 2.
    const ResampleMethod nn = ResampleMethod::Nearest;
    // Row 3 starts at index 10 of the ramp, and 10 * 3 + 1 = 31. The height y = 25 used with it is
    // that row's centre.
    const float row3[] = {31, 34, 37, 40, 43};  // values 3i+1, row 3
    EXPECT_EQ(at(nn, 5, 25), row3[0]);
    EXPECT_EQ(at(nn, 15, 25), row3[1]);
    EXPECT_EQ(at(nn, 25, 25), row3[2]);
    EXPECT_EQ(at(nn, 10, 25), row3[1]);       // u = 1.5 -> 2
    EXPECT_EQ(at(nn, 20, 25), row3[1]);       // u = 2.5 -> 2
    EXPECT_EQ(at(nn, 30, 25), row3[3]);       // u = 3.5 -> 4
    // Rows count down from the north edge: v = (50 - 40) / 10 + 0.5 = 1.5, which goes to the even
    // row 2. Column 3 of row 2 is index 7, so the value is 22.
    EXPECT_EQ(at(nn, 25, 40), 7 * 3 + 1.0f);  // v = 1.5 -> row 2
    EXPECT_EQ(at(nn, 25, 30), 7 * 3 + 1.0f);  // v = 2.5 -> row 2
    // The outer edges themselves take the edge cells (the clamp).
    EXPECT_EQ(at(nn, 50, 25), row3[4]);
    // The south-west corner has u = 0.5, which rounds to column 0, and v = 5.5, which rounds to
    // row 6. The clamp brings them back to column 1 and row 5, index 20, value 61.
    EXPECT_EQ(at(nn, 0, 0), 61.0f);
}

TEST(ResamplingCore, BilinearBlendsAndStandsInForMissingValues) {
    // Cells are 10 by 10, so u = x / 10 + 0.5 and v = (30 - y) / 10 + 0.5. A point at (7.5, 25)
    // has u = 1.25 and v = 1.
    const GridExtent in{30, 0, 30, 0, 3, 3};
    std::vector<float> v = {1, 2, 3, 4, 999999, 6, 7, 8, 9};
    const BorderedGrid input = inputGrid(3, 3, v);
    auto at = [&](double x, double y) {
        bool placed;
        return resamplePoint(input, in, ResampleMethod::Bilinear, 0, x, y, placed);
    };
    // Between cells (1,1) and (2,1): dx = 0.25.
    EXPECT_EQ(at(7.5, 25), 0.75f * 1 + 0.25f * 2);
    // At the east edge on a row's centre: the ring stands in as the last column.
    EXPECT_EQ(at(30, 25), 3.0f);
    EXPECT_EQ(at(27.5, 15), 6.0f);
    // Beside the interior 999999, whose nearest cell is (1,2) = 4: the block
    // (1,1)-(2,2) with u = 1.4, v = 1.6.
    const double dx = 0.4, dy = 0.6;
    // The weights are 0.24, 0.16, 0.36 and 0.24, and the fourth term uses 4 in place of 999999,
    // which gives 0.24 + 0.32 + 1.44 + 0.96 = 2.96. The comparison is exact, so the sum is formed
    // in double and narrowed to float once; regrouping the terms could change the last bit.
    const float expected = static_cast<float>(((1 - dx) * (1 - dy)) * 1 + (dx * (1 - dy)) * 2 +
                                              (dy * (1 - dx)) * 4 + (dx * dy) * 4);
    EXPECT_EQ(at(9, 19), expected);
    // On a cell's centre, its value; the 999999 cell keeps its own.
    EXPECT_EQ(at(15, 15), 999999.0f);
    // The centre of the last cell, u = 3 and v = 3: the block's other cells lie in the ring but
    // carry no weight.
    EXPECT_EQ(at(25, 5), 9.0f);
}

TEST(ResamplingCore, APointThatCannotBePlacedStops) {
    const GridExtent in{50, 0, 50, 0, 5, 5};
    BorderedGrid input = inputGrid(5, 5, ramp(25));
    BorderedGrid out(1, 5, 1, 5, 0.0f);
    int rowsDone = 0;
    // The centre of output row 3 is at 50 - 2.5 * 10 = 25, a value that double holds exactly, so
    // the equality picks out that row alone.
    const RowMapping nanOnRow3 = [](double y, const double* xs, int n, double* inX, double* inY) {
        for (int k = 0; k < n; ++k) {
            inX[k] = xs[k];
            inY[k] = y == 25 ? std::numeric_limits<double>::quiet_NaN() : y;
        }
    };
    EXPECT_FALSE(resampleGrid(out, input, 0, in, in, ResampleMethod::Nearest, nanOnRow3,
                              [&](int done, int) { rowsDone = done; }));
    // Progress covers the two rows finished before the failing one. The input is released on
    // failure as well, so a caller cannot try again with the same grid.
    EXPECT_EQ(rowsDone, 2);
    EXPECT_TRUE(input.empty());
}

// A rotation by 0.3 rad about a point near the input's centre with a scale
// of 1.3: part of every output grid falls outside the input (background).
const RowMapping kTurned = [](double y, const double* xs, int n, double* inX, double* inY) {
    // The output point (50, 40) maps to (47, 38). The offset keeps the turned grid from lying
    // symmetrically on the input.
    const double c = std::cos(0.3) * 1.3, s = std::sin(0.3) * 1.3;
    for (int k = 0; k < n; ++k) {
        inX[k] = 47 + c * (xs[k] - 50) - s * (y - 40);
        inY[k] = 38 + s * (xs[k] - 50) + c * (y - 40);
    }
};

// The result must not depend on the number of threads or on how a row is cut into pieces. The
// reference calls resamplePoint for each cell and is compared bit by bit.
TEST(ResamplingCore, RowsOnThreadsEqualTheCellRuleBitForBit) {
    // Output sizes: one cell, one row, one column, and sizes that are no
    // multiple of a lane or of the 256-cell block, with more rows than one
    // block of threads takes.
    const int sizes[][2] = {{1, 1}, {23, 1}, {1, 23}, {13, 7}, {259, 3}, {31, 67}};
    const GridExtent in{80, 0, 100, 0, 20, 16};  // cells 5 wide and high
    std::vector<float> values = ramp(in.cols * in.rows);
    // The ramp only sets the size here. The sine values have fractions, so a blend computed in a
    // different order or precision is likely to differ in its last bits, which whole numbers might
    // hide.
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<float>(std::sin(0.37 * static_cast<double>(k)) * 40);
    values[5 * 20 + 7] = 999999;  // a missing value inside
    for (const auto& size : sizes) {
        // The output reaches 10 units beyond the input on each side except the south, where it
        // reaches 5.
        const GridExtent out{90, -5, 110, -10, size[0], size[1]};
        for (ResampleMethod m : {ResampleMethod::Nearest, ResampleMethod::Bilinear}) {
            const BorderedGrid reference = inputGrid(in.cols, in.rows, values);
            for (const int threads : {1, 2, 0}) {
                const speed::ScopedThreadCount count(threads);
                BorderedGrid input = inputGrid(in.cols, in.rows, values);
                BorderedGrid grid(1, out.cols, 1, out.rows, 0.0f);
                int told = 0;
                bool inOrder = true;
                // Progress has to arrive on the thread that called resampleGrid, even when other
                // threads compute the rows, since a caller may update its window from it.
                const auto caller = std::this_thread::get_id();
                ASSERT_TRUE(
                    resampleGrid(grid, input, -7, out, in, m, kTurned, [&](int done, int rows) {
                        // Each call must report exactly one row more than the last, so skipped,
                        // repeated or swapped rows turn inOrder false for good. The flag is tested
                        // once after the run.
                        inOrder = inOrder && done == told + 1 && rows == out.rows &&
                                  std::this_thread::get_id() == caller;
                        told = done;
                    }));
                EXPECT_TRUE(inOrder);
                EXPECT_EQ(told, out.rows);
                int background = 0;
                std::vector<double> xs(static_cast<std::size_t>(out.cols)), ix(xs.size()),
                    iy(xs.size());
                // The x positions are the same for every row, so they are filled once, while y
                // changes with each row in the loop below.
                for (int c = 1; c <= out.cols; ++c)
                    xs[static_cast<std::size_t>(c - 1)] = sampleX(out, c);
                for (int r = 1; r <= out.rows; ++r) {
                    kTurned(sampleY(out, r), xs.data(), out.cols, ix.data(), iy.data());
                    for (int c = 1; c <= out.cols; ++c) {
                        bool placed;
                        const auto i = static_cast<std::size_t>(c - 1);
                        const float expected =
                            resamplePoint(reference, in, m, -7, ix[i], iy[i], placed);
                        // The count proves that the background path was really taken; the check on
                        // it follows the loops.
                        background += expected == -7;
                        // Comparing the four bytes is stricter than ==, which takes 0 and -0 as
                        // equal.
                        ASSERT_EQ(std::memcmp(&expected, &grid(c, r), 4), 0)
                            << size[0] << "x" << size[1] << " threads " << threads << " cell " << c
                            << "," << r;
                    }
                }
                // The single-cell grid is left out: its centre (50, 42.5) maps to about (46, 41),
                // well inside the input, so it has no background cell.
                if (out.cols * out.rows > 20) {
                    EXPECT_GT(background, 0);
                }
            }
        }
    }
}

TEST(ResamplingCore, APointThatCannotBePlacedStopsOnThreadsAfterTheRowsBefore) {
    const GridExtent in{50, 0, 50, 0, 5, 5};
    // Sixty rows leave plenty of work after the failing row, so threads may already have computed
    // later rows when the failure is found. Those rows must not be reported.
    const GridExtent out{50, 0, 50, 0, 9, 60};
    const RowMapping nanOnRow23 = [&](double y, const double* xs, int n, double* inX, double* inY) {
        for (int k = 0; k < n; ++k) {
            inX[k] = xs[k];
            // The equality holds only if resampleGrid passes exactly the y that sampleY gives for
            // row 23, so both must keep using the same formula.
            inY[k] = y == sampleY(out, 23) ? std::numeric_limits<double>::quiet_NaN() : y;
        }
    };
    for (const int threads : {1, 2, 0}) {
        const speed::ScopedThreadCount count(threads);
        BorderedGrid input = inputGrid(5, 5, ramp(25));
        BorderedGrid grid(1, 9, 1, 60, 0.0f);
        int rowsDone = 0;
        EXPECT_FALSE(resampleGrid(grid, input, 0, out, in, ResampleMethod::Bilinear, nanOnRow23,
                                  [&](int done, int) { rowsDone = done; }));
        EXPECT_EQ(rowsDone, 22) << threads;
        EXPECT_TRUE(input.empty());
    }
}

// The state of a projection over a random input, as the run would set it.
ProjectionRunState randomState(std::mt19937& gen, bool toUTM, bool south, bool polar) {
    ProjectionRunState s;
    s.ellipsoid = ellipsoidFromAxes(6378137, 6356752.314245);
    std::uniform_real_distribution<double> u01(0, 1);
    const int zone = 1 + static_cast<int>(u01(gen) * 59);
    s.zone = utmZone(zone, south);
    // The zone's central meridian in degrees; zone 17 gives 6 * 17 - 183 = -81.
    const double cm = 6.0 * zone - 183;
    s.inCols = 7 + static_cast<int>(u01(gen) * 5);
    s.inRows = 6 + static_cast<int>(u01(gen) * 5);
    if (toUTM) {  // a geographic input, up to 8 degrees from the meridian
        // The fixed polar latitudes replace the whole sum. Otherwise the south edge lies from -40
        // to -10 in the south and from 10 to 40 in the north.
        const double lat = polar ? (south ? -88.5 : 84) : (south ? -40 : 10) + u01(gen) * 30;
        s.inSouth = lat;
        s.inNorth = lat + 0.5 + u01(gen) * 3;
        s.inWest = cm - 8 + u01(gen) * 8;
        s.inEast = s.inWest + 1 + u01(gen) * 7;
    } else {
        // n0 is a distance from the equator in metres. Southern northings count down from
        // 10000000, so the line below mirrors it.
        const double n0 = polar ? 9300000 : 1000000 + u01(gen) * 6000000;
        s.inSouth = south ? 10000000 - n0 - 50000 : n0;
        s.inNorth = s.inSouth + 20000 + u01(gen) * 50000;
        s.inWest = 100000 + u01(gen) * 600000;
        s.inEast = s.inWest + 20000 + u01(gen) * 100000;
    }
    // Works out the output's edges from the ellipsoid, the zone and the input's edges, so it must
    // come after all of them are set.
    transformCorners(s, toUTM);
    s.outCols = 9 + static_cast<int>(u01(gen) * 6);
    s.outRows = 8 + static_cast<int>(u01(gen) * 6);
    return s;
}

TEST(ProjectionResampling, RowFastPathEqualsTheFullSeriesEveryCell) {
    std::mt19937 gen(2958);
    for (int trial = 0; trial < 48; ++trial) {
        // The four flags run at different rates so that the 48 trials meet all sixteen
        // combinations. Polar trials come in blocks of four, 8 to 11, 20 to 23 and so on, which
        // are southern and northern in turn.
        const bool toUTM = trial % 2 == 0;
        const bool bilinear = (trial / 2) % 2 == 0;
        const bool south = (trial / 4) % 2 == 0;
        const bool polar = trial % 12 >= 8;
        const ProjectionRunState s = randomState(gen, toUTM, south, polar);
        std::vector<float> values(static_cast<std::size_t>(s.inCols * s.inRows));
        std::uniform_real_distribution<float> vd(-50, 3000);
        for (float& v : values) v = vd(gen);
        values[3] = 999999;
        const BorderedGrid reference = inputGrid(s.inCols, s.inRows, values);
        // A copy, because the run empties input while reference is still needed for the expected
        // values.
        BorderedGrid input = reference;
        BorderedGrid out(1, s.outCols, 1, s.outRows, 0.0f);
        const auto method = bilinear ? ResampleMethod::Bilinear : ResampleMethod::Nearest;
        bool ok;
        if (toUTM)
            ok = bilinear ? resampleToUTMBilinear(out, input, -9999, s)
                          : resampleToUTMNearest(out, input, -9999, s);
        else
            ok = bilinear ? resampleToLatLongBilinear(out, input, -9999, s)
                          : resampleToLatLongNearest(out, input, -9999, s);
        ASSERT_TRUE(ok);
        const GridExtent outExtent = toUTM
                                         ? GridExtent{s.maxNorthing, s.minNorthing, s.maxEasting,
                                                      s.minEasting,  s.outCols,     s.outRows}
                                         : GridExtent{s.maxLatitude,  s.minLatitude, s.maxLongitude,
                                                      s.minLongitude, s.outCols,     s.outRows};
        const GridExtent inExtent{s.inNorth, s.inSouth, s.inEast, s.inWest, s.inCols, s.inRows};
        int inside = 0;
        for (int r = 1; r <= s.outRows; ++r)
            for (int c = 1; c <= s.outCols; ++c) {
                const double x = sampleX(outExtent, c), y = sampleY(outExtent, r);
                double ix, iy;
                if (toUTM) {
                    double lat, lon;
                    // The oracle works in radians and the geographic grid in degrees, hence the
                    // conversion here and the opposite one in the other branch, where y is the
                    // latitude and x the longitude.
                    test::oracleUTMToLatLong(x, y, s.ellipsoid, s.zone, lat, lon);
                    ix = lon * kRadToDeg;
                    iy = lat * kRadToDeg;
                } else {
                    test::oracleLatLongToUTM(y * kDegToRad, x * kDegToRad, s.ellipsoid, s.zone, ix,
                                             iy);
                }
                bool placed;
                const float expected =
                    resamplePoint(reference, inExtent, method, -9999, ix, iy, placed);
                ASSERT_TRUE(placed);
                // The input values lie from -50 to 3000 apart from the 999999, so -9999 can only
                // mean background. A trial that was all background would compare nothing useful,
                // which the check after the loops rules out.
                if (expected != -9999) ++inside;
                ASSERT_EQ(std::memcmp(&expected, &out(c, r), 4), 0)
                    << "trial " << trial << " cell " << c << "," << r;
            }
        EXPECT_GT(inside, 0) << trial;
    }
}

TEST(ProjectionResampling, CaptionsAndProgress) {
    std::mt19937 gen(7);
    for (bool toUTM : {false, true}) {
        ProjectionRunState s = randomState(gen, toUTM, false, false);
        // With eight rows each step is 1/8, which float holds exactly, so the bar values can be
        // compared with ==.
        s.outRows = 8;
        std::vector<std::string> captions;
        std::vector<float> bar;
        s.caption = [&](const std::string& t) { captions.push_back(t); };
        s.progressBar = [&](float f) { bar.push_back(f); };
        BorderedGrid input = inputGrid(s.inCols, s.inRows, ramp(s.inCols * s.inRows));
        BorderedGrid out(1, s.outCols, 1, s.outRows, 0.0f);
        if (toUTM) {
            ASSERT_TRUE(resampleToUTMNearest(out, input, 0, s));
            EXPECT_EQ(captions, (std::vector<std::string>{"Running: Projection",
                                                          "Running: Projection (writing file)"}));
            EXPECT_EQ(bar, (std::vector<float>{0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f,
                                               1.0f}));
        } else {
            ASSERT_TRUE(resampleToLatLongBilinear(out, input, 0, s));
            std::vector<std::string> expected;
            // The percentages round half to even: 12.5 gives 12, 37.5 gives 38, 62.5 gives 62 and
            // 87.5 gives 88. The first, 0, comes before any row is done, so eight rows give nine
            // captions.
            for (const char* p : {"0", "12", "25", "38", "50", "62", "75", "88", "100"})
                expected.push_back(std::string("Running: Projection (") + p + "%)");
            expected.push_back("Running: Projection (writing file)");
            EXPECT_EQ(captions, expected);
            EXPECT_TRUE(bar.empty());
        }
    }
}

}  // namespace
}  // namespace kuv
