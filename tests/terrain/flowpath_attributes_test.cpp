// The flow-path attributes on small pointer grids and DEMs: the upslope
// lengths and means against plain head traces, edge contamination, inflow
// counts, valley bottoms, the distance to the outlet, the drainage network's
// lines, and walks along one line of 100,000 cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "host/recording_host.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "support/grid_builders.h"
#include "terrain/flowpath_attributes.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::rowsOf;
using Rows = std::vector<std::vector<float>>;
using Codes = std::vector<std::vector<int>>;

// Tests per-cell flow attributes and network lines on pointer grids that are either written out as
// D8 codes or computed from a DEM. Small grids are compared with values worked out by hand. Larger
// generated DEMs are compared with slow reference walks, which follow the codes from each head, a
// cell nothing drains into, until a code is no move. Grids are indexed column first, from 1, with
// row 1 in the north, while the nested row vectors count from 0. The reference walks and the line
// checks share the same helpers for finding heads and decoding moves, so a mistake there shows up
// in several tests at once.
constexpr std::uint8_t NE = d8::NE, E = d8::E, SE = d8::SE, S = d8::S, SW = d8::SW, W = d8::W,
                       NW = d8::NW, N = d8::N;

// Places rows[r - 1][c - 1] at cell (c, r) and leaves the ring as withRing made it. The column
// count comes from the first row, so the input needs at least one row, and the later rows must be
// no shorter.
PointerGrid pointerFromRows(const Codes& rows) {
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
    PointerGrid p = PointerGrid::withRing(nc, nr, d8::Ring);
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c) p(c, r) = static_cast<std::uint8_t>(rows[r - 1][c - 1]);
    return p;
}

// The pointer grid takes over the DEM's own bounds, because the reference walks address both with
// the same column and row. The cell size must be the one later given to the attribute under test.
PointerGrid pointerOf(const BorderedGrid& dem, float gridRes = 1.0f) {
    PointerGrid p(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0);
    calcD8Pointer(dem, "", p, dem.rowLo(), dem.rowHi(), dem.colLo(), dem.colHi(), gridRes);
    return p;
}

// The cells of a ring-less result, row by row from the north.
Rows cellsOf(const BorderedGrid& g) {
    Rows out;
    for (int r = g.rowLo(); r <= g.rowHi(); ++r) {
        out.emplace_back();
        for (int c = g.colLo(); c <= g.colHi(); ++c) out.back().push_back(g(c, r));
    }
    return out;
}

Rows filled(int cols, int rows, float v) {
    return Rows(static_cast<std::size_t>(rows),
                std::vector<float>(static_cast<std::size_t>(cols), v));
}

// ---- Plain head traces: every head walks to the end of its path ----

struct Traced {
    // Cell sizes are already multiplied in. The order of the fields matters, since traceLengths
    // fills them by position.
    BorderedGrid longest, shortest, mean;
};

// True if one of the eight neighbours holds the code that points back at (c, r). For cells on the
// edge this reads the ring, so p must have one. A cell that gives false is a head.
bool drainsInto(const PointerGrid& p, int c, int r) {
    for (int k = 0; k < 8; ++k)
        if (p(c + d8::dc[k], r + d8::dr[k]) == d8::inflowCode[k]) return true;
    return false;
}

// Turns a code into its index in the d8 tables. The result is -1 for 0 and for values that are no
// move, and the walks use that as their stopping sign.
int directionOf(std::uint8_t code) {
    for (int k = 0; k < 8; ++k)
        if (d8::code[k] == code) return k;
    return -1;
}

// Walks from each head to the end of its path and updates the cells it passes, so a long shared
// channel is walked once per head above it. Paths must be free of loops and must end inside the
// grid: a loop would never stop, and the result grids and sums have no room for a step onto the
// ring.
Traced traceLengths(const PointerGrid& p, float gridRes) {
    const int cols = p.cols(), rows = p.rows();
    // The shortest length starts far above the path lengths in these tests, so the first arrival
    // replaces it. Without loops a cell is either a head, set to 0 below, or lies under one, so
    // the starting value does not survive.
    BorderedGrid mx(1, cols, 1, rows, 0.0f), mn(1, cols, 1, rows, 999999.0f);
    std::vector<double> sum(static_cast<std::size_t>(cols * rows), 0.0);
    std::vector<int> count(sum.size(), 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // Cells with inflow start no walk of their own; the walks from the heads above pass
            // through them.
            if (drainsInto(p, c, r)) continue;
            mx(c, r) = 0.0f;
            mn(c, r) = 0.0f;
            double run = 0.0;
            int cc = c, cr = r;
            // The code is looked up again after each move, so the last cell of a path is updated
            // before its own code ends the loop.
            for (int k; (k = directionOf(p(cc, cr))) >= 0;) {
                cc += d8::dc[k];
                cr += d8::dr[k];
                run += d8::isDiagonal(k) ? std::sqrt(2.0) : 1.0;
                // The double run is compared with a stored float. A second path of equal length
                // may therefore pass the test again, but it then stores the same float.
                if (run > mx(cc, cr)) mx(cc, cr) = static_cast<float>(run);
                if (run < mn(cc, cr)) mn(cc, cr) = static_cast<float>(run);
                // Row-major position counted from 0: with 3 columns, cell (3, 2) is (2 - 1) * 3 +
                // 3 - 1 = 5.
                const std::size_t i = static_cast<std::size_t>((cr - 1) * cols + cc - 1);
                // Only cells after the head are added to, so a head keeps a count of 0.
                sum[i] += run;
                count[i] += 1;
            }
        }
    BorderedGrid mean(1, cols, 1, rows, 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The lengths are gathered in cell units and scaled once at the end, on the value
            // already rounded to float.
            mx(c, r) *= gridRes;
            mn(c, r) *= gridRes;
            const std::size_t i = static_cast<std::size_t>((r - 1) * cols + c - 1);
            // A head has no arrivals. Its mean stays 0, and the division by a zero count is
            // avoided.
            if (count[i] != 0) mean(c, r) = static_cast<float>(gridRes * sum[i] / count[i]);
        }
    return {mx, mn, mean};
}

// The mean of `value` (bordered) over the heads draining through each cell.
BorderedGrid traceMeans(const PointerGrid& p, const BorderedGrid& value) {
    const int cols = p.cols(), rows = p.rows();
    std::vector<double> sum(static_cast<std::size_t>(cols * rows), 0.0);
    std::vector<int> count(sum.size(), 0);
    const auto at = [&](int c, int r) { return static_cast<std::size_t>((r - 1) * cols + c - 1); };
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (drainsInto(p, c, r)) continue;
            const double v = value(c, r);
            // Unlike in traceLengths, the head counts itself, so its own mean is its own value.
            // Cells further down collect only the values of heads and never their own.
            sum[at(c, r)] = v;
            count[at(c, r)] = 1;
            int cc = c, cr = r;
            for (int k; (k = directionOf(p(cc, cr))) >= 0;) {
                cc += d8::dc[k];
                cr += d8::dr[k];
                sum[at(cc, cr)] += v;
                count[at(cc, cr)] += 1;
            }
        }
    // The division below needs a count above 0, which holds in a grid without loops because a cell
    // is a head or lies below one. The quotient is rounded to two decimals before it becomes a
    // float.
    BorderedGrid mean(1, cols, 1, rows, 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            mean(c, r) = static_cast<float>(roundTo(sum[at(c, r)] / count[at(c, r)], 2));
    return mean;
}

// Accepts equal floats and direct neighbours on either side. Sums of the same lengths added in a
// different order can differ in their last bit, and that can move the rounded float by one step.
bool withinOneUlp(float a, float b) {
    return a == b || std::nextafter(a, std::numeric_limits<float>::infinity()) == b ||
           std::nextafter(a, -std::numeric_limits<float>::infinity()) == b;
}

class FlowpathAttributes : public ::testing::Test {
  protected:
    FlowpathAttributes() : scope_(host) {}
    // Must stay declared before scope_, which is built from it: members are constructed in this
    // order and destroyed in reverse.
    RecordingHost host;

  private:
    ScopedHost scope_;
};

// Without a drop no cell gets a move, so each cell is a head with path length 0. Its mean
// elevation is its own value to two decimals, 12.345 becoming 12.35.
TEST_F(FlowpathAttributes, ALevelDemIsAllHeads) {
    const Rows level = filled(4, 3, 12.345f);
    const BorderedGrid dem = gridFromRows(level);
    const PointerGrid p = pointerOf(dem);
    const Rows zeros = filled(4, 3, 0.0f);
    for (UpslopeLength which :
         {UpslopeLength::Longest, UpslopeLength::Shortest, UpslopeLength::Mean})
        EXPECT_EQ(cellsOf(upslopeLengthGrid(p, 1.0f, which)), zeros);
    EXPECT_EQ(cellsOf(meanUpslopeSlopeGrid(dem, p, 1.0f)), zeros);
    EXPECT_EQ(cellsOf(meanUpslopeElevGrid(dem, p)), filled(4, 3, 12.35f));
    EXPECT_EQ(cellsOf(edgeContaminationGrid(p)), zeros);
    EXPECT_EQ(cellsOf(inflowingGrid(p)), zeros);
    EXPECT_EQ(cellsOf(valleyGrid(dem, p, 1.0f)), zeros);
    EXPECT_EQ(cellsOf(distToOutletGrid(p, 1.0f, nullptr, 0.0f)), zeros);
}

TEST_F(FlowpathAttributes, TwoPathsIntoOneCellGiveTheirLongestShortestAndMean) {
    // Two east moves from (1,2) and one south-east move from (2,1) reach (3,2).
    const PointerGrid p = pointerFromRows({{0, SE, 0}, {E, E, 0}});
    const float g = 2.5f;
    // The runs into (3,2) are 2 and 1.41421 cells. With g = 2.5 that makes 5 for the longest,
    // 3.53553 for the shortest and 4.26777 for the mean.
    const BorderedGrid mx = upslopeLengthGrid(p, g, UpslopeLength::Longest);
    const BorderedGrid mn = upslopeLengthGrid(p, g, UpslopeLength::Shortest);
    const BorderedGrid mean = upslopeLengthGrid(p, g, UpslopeLength::Mean);
    EXPECT_EQ(mx(3, 2), 2.0f * g);
    EXPECT_EQ(mn(3, 2), static_cast<float>(std::sqrt(2.0)) * g);
    EXPECT_FLOAT_EQ(mean(3, 2), static_cast<float>((2.0 + std::sqrt(2.0)) / 2.0 * g));
    // A cell reached by one path holds that path's length in all three.
    for (const BorderedGrid* out : {&mx, &mn, &mean}) {
        EXPECT_EQ((*out)(2, 2), g);
        EXPECT_EQ((*out)(1, 2), 0.0f) << "a head";
        EXPECT_EQ((*out)(1, 1), 0.0f) << "an isolated head";
    }
}

// Both ends drain into the middle, which gets (100 + 110) / 2 = 105. Its own 50 plays no part
// because it is not a head.
TEST_F(FlowpathAttributes, TheMeanElevationIsTheMeanOfTheHeadsAbove) {
    const PointerGrid p = pointerFromRows({{E, 0, W}});
    const BorderedGrid dem = gridFromRows({{100, 50, 110}});
    EXPECT_EQ(cellsOf(meanUpslopeElevGrid(dem, p)), (Rows{{100, 105, 110}}));
}

TEST_F(FlowpathAttributes, UpslopeSlopesUseOneSidedEdgeDifferencesOverTwoCells) {
    // A plane rising 2 a cell to the east: inner cells (2 + 2) / 2 = 2, the
    // edge cells one-sided 2 / 2 = 1.
    const BorderedGrid plane = gridFromRows({{0, 2, 4}, {0, 2, 4}});
    // The expected angles carry the rounding to one decimal: atan(2) is 63.43 degrees and gives
    // 63.4, atan(1) gives 45.0.
    const float inner = static_cast<float>(roundTo(std::atan(2.0) * 180.0 / 3.141592654, 1));
    const float edge = static_cast<float>(roundTo(std::atan(1.0) * 180.0 / 3.141592654, 1));
    EXPECT_EQ(rowsOf(upslopeSlopeGrid(plane, 1.0f)),
              (Rows{{edge, inner, edge}, {edge, inner, edge}}));
    // One column: east and west both outside give no east-west difference.
    const BorderedGrid column = gridFromRows({{5}, {5}, {5}});
    EXPECT_EQ(rowsOf(upslopeSlopeGrid(column, 1.0f)), (Rows{{0}, {0}, {0}}));
    // With no neighbour on either axis both differences are 0, and so is the slope.
    const BorderedGrid single = gridFromRows({{7}});
    EXPECT_EQ(rowsOf(upslopeSlopeGrid(single, 1.0f)), (Rows{{0}}));
}

// The drop to the east is 10 over one cell, against 10 / 1.414 = 7.07 on the diagonals, so each
// row drains straight east. The west edge cells then feed the whole of their rows, and each cell
// but the first of a row has exactly one inflow.
TEST_F(FlowpathAttributes, APlaneSlopingEastIsContaminatedEverywhere) {
    Rows plane;
    for (int r = 0; r < 4; ++r) plane.push_back({50, 40, 30, 20, 10});
    const PointerGrid p = pointerOf(gridFromRows(plane));
    EXPECT_EQ(cellsOf(edgeContaminationGrid(p)), filled(5, 4, 1.0f));
    Rows inflow;
    for (int r = 0; r < 4; ++r) inflow.push_back({0, 1, 1, 1, 1});
    EXPECT_EQ(cellsOf(inflowingGrid(p)), inflow);
    // Distance to the east column, which has no lower neighbour.
    Rows dist;
    for (int r = 0; r < 4; ++r) dist.push_back({4, 3, 2, 1, 0});
    EXPECT_EQ(cellsOf(distToOutletGrid(p, 1.0f, nullptr, 0.0f)), dist);
}

TEST_F(FlowpathAttributes, ADomeIsCleanInsideAndABowlIsContaminatedToItsBottom) {
    Rows dome, bowl;
    for (int r = 0; r < 7; ++r) {
        dome.emplace_back();
        bowl.emplace_back();
        for (int c = 0; c < 7; ++c) {
            // Squared distance from the centre, which is cell (4, 4) of the result: 0 there and 9
            // + 9 = 18 in the corners. Subtracted from 100 it sheds water outwards, and taken as
            // it is it gathers water at the centre.
            const float d = static_cast<float>((c - 3) * (c - 3) + (r - 3) * (r - 3));
            dome.back().push_back(100.0f - d);
            bowl.back().push_back(d);
        }
    }
    const BorderedGrid domeResult = edgeContaminationGrid(pointerOf(gridFromRows(dome)));
    // Only columns and rows 2 to 6 are checked. The claim is that nothing inside receives flow
    // from the edge, not that the edge cells themselves are unmarked.
    for (int r = 2; r <= 6; ++r)
        for (int c = 2; c <= 6; ++c) EXPECT_EQ(domeResult(c, r), 0.0f) << c << "," << r;
    const BorderedGrid bowlResult = edgeContaminationGrid(pointerOf(gridFromRows(bowl)));
    EXPECT_EQ(bowlResult(4, 4), 1.0f) << "the bottom";
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(bowlResult(c, 1), 1.0f) << c;
}

TEST_F(FlowpathAttributes, AnEdgeCellWithoutALowerNeighbourIsMarkedOnlyWhenATraceEndsThere) {
    // The west edge cell (1,2) has no lower neighbour but receives (1,1);
    // the other edge cells have none and receive nothing.
    const PointerGrid p = pointerFromRows({{S, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    const BorderedGrid out = edgeContaminationGrid(p);
    // (1,1) drains and is marked along with (1,2), where its path stops. Cells such as (2,1) and
    // (3,3) lie on the edge too but have neither outflow nor inflow, so they stay 0.
    EXPECT_EQ(cellsOf(out), (Rows{{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
}

TEST_F(FlowpathAttributes, TheValleyFloorBetweenTwoPlanesIsMarked) {
    const int cols = 5, rows = 6;
    // The floor is column 3, falling from 5 in row 1 to 0 in row 6, with sides rising 10 a column.
    // The floor's last cell (3,6) has no lower neighbour and is expected to stay unmarked.
    Rows dem;
    for (int r = 1; r <= rows; ++r) {
        dem.emplace_back();
        for (int c = 1; c <= cols; ++c)
            dem.back().push_back(static_cast<float>(10 * std::abs(c - 3) + (rows - r)));
    }
    const BorderedGrid g = gridFromRows(dem);
    const BorderedGrid out = valleyGrid(g, pointerOf(g), 1.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            EXPECT_EQ(out(c, r), c == 3 && r < rows ? 1.0f : 0.0f) << c << "," << r;
}

TEST_F(FlowpathAttributes, TheValleyPointerAimsAtTheGentlestRiseButNeverTheSteepest) {
    // The code expected at the centre of a 3 x 3 DEM, where 0 means that no neighbour qualifies.
    // In the first case the rises are 1 to the east and 2 / 1.414 = 1.41 to the south-east, so
    // east wins. In the last case 20000 is not the largest rise, so only the limit of 9999 rules
    // it out.
    struct Case {
        const char* what;
        Rows dem;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"the gentlest of three rises", {{9, 9, 9}, {9, 5, 6}, {9, 9, 7}}, E},
        {"equal rises: the first in the order", {{9, 6, 9}, {9, 5, 6}, {9, 9, 9}}, E},
        {"a single higher neighbour is the largest rise", {{5, 5, 5}, {5, 5, 6}, {5, 5, 5}}, 0},
        {"a rise of 9999 or more never qualifies",
         {{-1, 30000, -1}, {-1, 0, 20000}, {-1, -1, -1}},
         0},
    };
    for (const Case& c : cases) {
        const BorderedGrid g = gridFromRows(c.dem, -1e9f);
        EXPECT_EQ(valleyPointerGrid(g, 1.0f)(2, 2), c.expected) << c.what;
    }
}

TEST_F(FlowpathAttributes, TheDistanceToTheOutletStopsAtZonesAndStreams) {
    // One diagonal step to a cell without a lower neighbour.
    EXPECT_EQ(distToOutletGrid(pointerFromRows({{SE, 0}, {0, 0}}), 1.0f, nullptr, 0.0f)(1, 1),
              1.41f);
    // A row draining east across a zone boundary (zones 1 | 2) into a
    // stream cell (value 5).
    const PointerGrid p = pointerFromRows({{E, E, E, E, E, 0}});
    // Cell 1 takes one step of 2 to cell 2 and stops there, because cell 3 lies in another zone.
    // Cell 2 cannot move at all and gets 0. Cell 3 reaches cell 4 and stops before the stream cell
    // 5, which itself gets 0.
    const BorderedGrid mask = gridFromRows({{1, 1, 2, 2, 5, 2}});
    EXPECT_EQ(cellsOf(distToOutletGrid(p, 2.0f, &mask, 5.0f)), (Rows{{2, 0, 2, 0, 0, 0}}));
    // Without a stream value in the mask, the zones alone end the walks.
    EXPECT_EQ(cellsOf(distToOutletGrid(p, 1.0f, &mask, -99999.0f)), (Rows{{1, 0, 1, 0, 0, 0}}));
}

TEST_F(FlowpathAttributes, TheFastPassesEqualThePlainHeadTraces) {
    std::mt19937 gen(7);
    std::vector<BorderedGrid> dems;
    for (std::uint32_t seed : {1u, 2u, 3u}) dems.push_back(test::roughDem(37, 23, seed));
    dems.push_back(test::randomDem(gen, 41, 29, 1.0f));
    dems.push_back(test::randomDem(gen, 30, 30, 5.0f));
    dems.push_back(test::serpentineDem(21, 15));
    for (std::size_t d = 0; d < dems.size(); ++d) {
        for (float g : {1.0f, 30.0f, 0.7f}) {
            // The pointer, the attributes and the reference walks all use the same g, since the
            // scaled lengths could not agree otherwise.
            const PointerGrid p = pointerOf(dems[d], g);
            const Traced t = traceLengths(p, g);
            std::string where;
            EXPECT_TRUE(test::sameAllCells(upslopeLengthGrid(p, g, UpslopeLength::Longest),
                                           t.longest, &where))
                << d << " longest " << where;
            EXPECT_TRUE(test::sameAllCells(upslopeLengthGrid(p, g, UpslopeLength::Shortest),
                                           t.shortest, &where))
                << d << " shortest " << where;
            const BorderedGrid mean = upslopeLengthGrid(p, g, UpslopeLength::Mean);
            for (int r = 1; r <= p.rows(); ++r)
                for (int c = 1; c <= p.cols(); ++c)
                    EXPECT_TRUE(withinOneUlp(mean(c, r), t.mean(c, r)))
                        << d << " mean " << c << "," << r << " " << mean(c, r) << " "
                        << t.mean(c, r);
            // The means of head values, equal after rounding to two
            // decimals but for a tie on the last bit of a sum.
            const BorderedGrid elev = meanUpslopeElevGrid(dems[d], p);
            const BorderedGrid elevTraced = traceMeans(p, dems[d]);
            const BorderedGrid slope = meanUpslopeSlopeGrid(dems[d], p, g);
            // The values averaged here are the slopes at the heads as upslopeSlopeGrid returns
            // them, so both sides start from the same per-cell slopes.
            const BorderedGrid slopeTraced = traceMeans(p, upslopeSlopeGrid(dems[d], g));
            for (int r = 1; r <= p.rows(); ++r)
                for (int c = 1; c <= p.cols(); ++c) {
                    // Two results in whole hundredths may fall on either side of a rounding tie,
                    // such as 12.34 and 12.35. The tolerance is therefore just over one hundredth.
                    EXPECT_NEAR(elev(c, r), elevTraced(c, r), 0.0100001)
                        << d << " " << c << "," << r;
                    EXPECT_NEAR(slope(c, r), slopeTraced(c, r), 0.0100001)
                        << d << " " << c << "," << r;
                }
        }
    }
}

TEST_F(FlowpathAttributes, TheInflowCountsSumToTheCellsThatDrain) {
    std::mt19937 gen(11);
    for (int n = 0; n < 4; ++n) {
        const BorderedGrid dem = test::randomDem(gen, 25 + n, 19, 1.0f + n);
        const PointerGrid p = pointerOf(dem);
        const BorderedGrid in = inflowingGrid(p);
        double total = 0.0;
        int draining = 0;
        for (int r = 1; r <= p.rows(); ++r)
            for (int c = 1; c <= p.cols(); ++c) {
                // A draining cell points at exactly one neighbour and is counted there once, so
                // the sum over the grid equals the number of nonzero codes. This needs paths that
                // stay off the ring, where a count would be lost.
                total += in(c, r);
                draining += p(c, r) != 0;
            }
        EXPECT_EQ(total, draining);
    }
}

// The cell of a vertex in map units of a DEM cols × rows with cell size 1
// and its lower-left corner at the origin.
std::pair<int, int> cellOf(const VectorVertex& v, int rows) {
    // Undoes the cell centres x = c - 0.5 and y = rows - r + 0.5. With 3 rows, (0.5, 2.5) gives
    // column 1 and row 3 - 2 = 1. Rounding absorbs small float errors in the vertices.
    return {static_cast<int>(std::lround(v.x + 0.5)),
            static_cast<int>(std::lround(rows - (v.y - 0.5)))};
}

// With a cell size of 1 and the origin in the south-west corner, vertices come out as
// half-integers that can be written down exactly.
ImageHeader unitHeader(int cols, int rows) {
    ImageHeader h;
    h.cols = cols;
    h.rows = rows;
    h.west = 0;
    h.east = cols;
    h.south = 0;
    h.north = rows;
    h.gridRes = 1.0f;
    return h;
}

std::vector<std::vector<VectorVertex>> linesOf(const PointerGrid& p) {
    std::vector<std::vector<VectorVertex>> lines;
    // The vertices are copied because they arrive by reference. The lines keep the order in which
    // they are handed over, and the tests below index them by it.
    traceFlowNetwork(p, unitHeader(p.cols(), p.rows()),
                     [&](const std::vector<VectorVertex>& v) { lines.push_back(v); });
    return lines;
}

TEST_F(FlowpathAttributes, NetworkLinesKeepTheirBendsAndEnds) {
    using V = std::vector<VectorVertex>;
    struct Case {
        const char* what;
        Codes codes;
        // Only the line of the first head in row order is compared. Codes of 0 without inflow
        // elsewhere in the grid are heads as well and give lines of their own.
        V first;
    };
    const std::vector<Case> cases = {
        {"a head of code 0: its centre twice", {{0}}, {{0.5f, 0.5f}, {0.5f, 0.5f}}},
        {"a run east to a cell of code 0: that cell once",
         {{E, E, E, 0}},
         {{0.5f, 0.5f}, {3.5f, 0.5f}}},
        {"a run west", {{0, W, W, W}}, {{3.5f, 0.5f}, {0.5f, 0.5f}}},
        {"a diagonal run", {{SE, 0, 0}, {0, SE, 0}, {0, 0, 0}}, {{0.5f, 2.5f}, {2.5f, 0.5f}}},
        {"a run south keeps every cell and its end twice",
         {{S}, {S}, {S}, {0}},
         {{0.5f, 3.5f}, {0.5f, 2.5f}, {0.5f, 1.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
        {"a bend", {{E, SE, 0}, {0, 0, 0}, {0, 0, 0}}, {{0.5f, 2.5f}, {1.5f, 2.5f}, {2.5f, 1.5f}}},
    };
    for (const Case& c : cases) {
        const auto lines = linesOf(pointerFromRows(c.codes));
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines[0], c.first) << c.what;
    }
    // A line that joins an earlier one ends at the junction cell.
    const auto lines = linesOf(pointerFromRows({{S, 0, 0}, {S, W, W}, {0, 0, 0}}));
    // The heads in row order are (1,1), (2,1), (3,1), (3,2), (2,3) and (3,3), so index 3 is the
    // line from (3,2). The line from (1,1) came first and already holds (1,2).
    ASSERT_EQ(lines.size(), 6u) << "one line a head";
    EXPECT_EQ(lines[3], (V{{2.5f, 1.5f}, {0.5f, 1.5f}})) << "from (3,2) to the junction (1,2)";
}

TEST_F(FlowpathAttributes, EveryCellLiesOnExactlyOneNetworkLine) {
    std::mt19937 gen(5);
    for (int n = 0; n < 4; ++n) {
        const BorderedGrid dem =
            n == 3 ? test::roughDem(33, 27, 9) : test::randomDem(gen, 31, 22, 1.0f);
        const PointerGrid p = pointerOf(dem);
        const int cols = p.cols(), rows = p.rows();
        int heads = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) heads += !drainsInto(p, c, r);
        const auto lines = linesOf(p);
        EXPECT_EQ(static_cast<int>(lines.size()), heads);
        // The line that claimed each cell, or -1 while it is unclaimed.
        std::vector<int> owner(static_cast<std::size_t>(cols * rows), -1);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            // The cells between kept vertices are straight D8 runs.
            std::vector<std::pair<int, int>> cells;
            for (std::size_t k = 0; k < lines[l].size(); ++k) {
                const auto [c, r] = cellOf(lines[l][k], rows);
                if (cells.empty()) {
                    cells.push_back({c, r});
                    continue;
                }
                // A copy, not a reference, because push_back below may move the vector's storage.
                auto [pc, pr] = cells.back();
                while (pc != c || pr != r) {
                    // Moves one cell towards the next vertex on each axis that still differs. A
                    // repeated end vertex adds nothing, as there is no difference left.
                    pc += (c > pc) - (c < pc);
                    pr += (r > pr) - (r < pr);
                    cells.push_back({pc, pr});
                }
            }
            const auto [ec, er] = cells.back();
            // Has to be read before this line claims its cells, or the line would look like an
            // earlier owner of its own end.
            const int endOwner = owner[static_cast<std::size_t>((er - 1) * cols + ec - 1)];
            // The last cell is an earlier line's (a junction) or this
            // line's end, which has code 0.
            if (endOwner >= 0) {
                // The junction belongs to the earlier line and is dropped here, so that it is not
                // counted twice.
                cells.pop_back();
            } else {
                EXPECT_EQ(p(ec, er), 0) << l;
            }
            for (const auto& [c, r] : cells) {
                int& o = owner[static_cast<std::size_t>((r - 1) * cols + c - 1)];
                // Finding this line's own number is allowed; a cell claimed by another line means
                // that two lines overlap.
                EXPECT_TRUE(o == -1 || o == static_cast<int>(l)) << c << "," << r;
                o = static_cast<int>(l);
            }
        }
        // Together with the check above, this shows that the lines cover the grid without gaps.
        for (int o : owner) EXPECT_GE(o, 0);
    }
}

// The line drains from (n,1) to (1,1), a path of 99,999 steps. A walk that called itself for each
// cell would need a stack frame per step. The expected values are whole numbers below 2^24, so
// float holds them exactly.
TEST_F(FlowpathAttributes, WalksAlongALineOf100000CellsDoNotRecurse) {
    const int n = 100000;
    const BorderedGrid dem = test::fallingLine(n);
    const PointerGrid p = pointerOf(dem);
    const BorderedGrid mx = upslopeLengthGrid(p, 1.0f, UpslopeLength::Longest);
    EXPECT_EQ(mx(1, 1), static_cast<float>(n - 1));
    EXPECT_EQ(upslopeLengthGrid(p, 1.0f, UpslopeLength::Mean)(1, 1), static_cast<float>(n - 1));
    EXPECT_EQ(meanUpslopeElevGrid(dem, p)(1, 1), static_cast<float>(n));
    EXPECT_EQ(distToOutletGrid(p, 1.0f, nullptr, 0.0f)(n, 1), static_cast<float>(n - 1));
    EXPECT_EQ(edgeContaminationGrid(p)(1, 1), 1.0f);
    const auto lines = linesOf(p);
    ASSERT_EQ(lines.size(), 1u);
    // A straight run keeps only its two ends, however many cells it crosses.
    EXPECT_EQ(lines[0].size(), 2u);
}

TEST_F(FlowpathAttributes, WalksEndAtCodesThatAreNoMoveAndAtTheRing) {
    // Codes onto the ring and codes that are no move end every walk.
    const PointerGrid p = pointerFromRows({{N, 3, W}, {E, 99, 0}});
    // This call and the two like it are only required to return without a fatal failure; their
    // results are not compared.
    EXPECT_NO_FATAL_FAILURE(upslopeLengthGrid(p, 1.0f, UpslopeLength::Mean));
    EXPECT_EQ(cellsOf(edgeContaminationGrid(p)), (Rows{{1, 1, 1}, {1, 1, 0}}));
    EXPECT_NO_FATAL_FAILURE(distToOutletGrid(p, 1.0f, nullptr, 0.0f));
    EXPECT_NO_FATAL_FAILURE(linesOf(p));
}

}  // namespace
}  // namespace kuv
