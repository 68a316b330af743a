// Relative landscape position and elevation above target on small grids:
// the edge cases of each measure, and the kept walk ends, the stopped divide
// walks and the hashed watershed table against the rules as written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "raster/d8_pointer.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "support/grid_builders.h"
#include "terrain/landscape_position.h"

namespace kuv {
namespace {

using test::gridFromRows;
using Rows = std::vector<std::vector<float>>;

Rows cells(const BorderedGrid& ringless) {
    Rows out;
    for (int r = ringless.rowLo(); r <= ringless.rowHi(); ++r) {
        out.emplace_back();
        for (int c = ringless.colLo(); c <= ringless.colHi(); ++c)
            out.back().push_back(ringless(c, r));
    }
    return out;
}

bool sameBits(const BorderedGrid& a, const BorderedGrid& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(a.data() + i, b.data() + i, sizeof(float)) != 0) return false;
    }
    return true;
}

PointerGrid pointerOf(const BorderedGrid& dem, float cellSize) {
    PointerGrid p = PointerGrid::withRing(dem.cols(), dem.rows(), 99);
    calcD8Pointer(dem, {}, p, 0, dem.rows() + 1, 0, dem.cols() + 1, cellSize);
    return p;
}

// The move of a code as (dc, dr); false for 0.
bool moveOf(std::uint8_t code, int& dc, int& dr) {
    for (int k = 0; k < 8; ++k) {
        if (code == d8::code[k]) {
            dc = d8::dc[k];
            dr = d8::dr[k];
            return true;
        }
    }
    return false;
}

// Position relative to channel and divide, the passes as written: every
// cell walks its own path in pass 3, and a divide walk goes on over equal
// distances in pass 4.
BorderedGrid plainChannelDivide(const BorderedGrid& z, const BorderedGrid& ch, float cs) {
    const int cols = z.cols(), rows = z.rows();
    const PointerGrid p = pointerOf(z, cs);
    Grid<int> divide(0, cols + 1, 0, rows + 1, 0);
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            int in = 0;
            for (int k = 0; k < 8; ++k)
                if (p(c + d8::dc[k], r + d8::dr[k]) == d8::inflowCode[k]) ++in;
            divide(c, r) = in == 0;
        }
    }
    BorderedGrid A(1, cols, 1, rows, 0.0f), B(1, cols, 1, rows, 0.0f), D(1, cols, 1, rows, 1e8f);
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            if (ch(c, r) != 0.0f) continue;
            int x = c, y = r, dc, dr;
            while (moveOf(p(x, y), dc, dr)) {
                x += dc;
                y += dr;
                if (ch(x, y) != 0.0f) break;
            }
            A(c, r) = z(c, r) - z(x, y);
        }
    }
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            if (!divide(c, r)) continue;
            float d = 0.0f;
            B(c, r) = 0.0f;
            D(c, r) = 0.0f;
            int x = c, y = r, dc, dr;
            while (moveOf(p(x, y), dc, dr)) {
                d = static_cast<float>(d + ((dc != 0 && dr != 0) ? 1.4142 * cs : double(cs)));
                x += dc;
                y += dr;
                if (d < D(x, y)) {
                    D(x, y) = d;
                    B(x, y) = z(c, r) - z(x, y);
                } else if (d > D(x, y)) {
                    break;
                }
            }
        }
    }
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) {
            const float s = A(c, r) + B(c, r);
            out(c, r) = s == 0.0f ? 0.0f : A(c, r) / s * 100.0f;
        }
    return out;
}

// The watershed range as written, with an ordered map for the table.
BorderedGrid plainWatershedRange(const BorderedGrid& z, const BorderedGrid& w) {
    std::map<double, std::pair<float, float>> table;
    for (int c = 1; c <= z.cols(); ++c)
        for (int r = 1; r <= z.rows(); ++r) {
            auto [it, fresh] = table.try_emplace(roundHalfEven(w(c, r)), 9999999.0f, -100000000.0f);
            if (z(c, r) < it->second.first) it->second.first = z(c, r);
            if (z(c, r) > it->second.second) it->second.second = z(c, r);
        }
    BorderedGrid out(1, z.cols(), 1, z.rows(), 0.0f);
    for (int c = 1; c <= z.cols(); ++c)
        for (int r = 1; r <= z.rows(); ++r) {
            const auto [mn, mx] = table[roundHalfEven(w(c, r))];
            out(c, r) = mx == mn ? -9999.0f : (z(c, r) - mn) / (mx - mn) * 100.0f;
        }
    return out;
}

TEST(ChannelDivide, KeptEndsAndStoppedWalksEqualTheWalksAsWritten) {
    std::mt19937 gen(21);
    std::uniform_int_distribution<int> coin(0, 9);
    for (int round = 0; round < 12; ++round) {
        const int cols = 3 + round % 7, rows = 2 + round % 5;
        const BorderedGrid dem =
            round % 2 ? test::randomDem(gen, cols, rows, 1.0f) : test::roughDem(cols, rows, round);
        BorderedGrid ch = BorderedGrid::withRing(cols, rows, 999999.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                ch(c, r) = coin(gen) == 0 ? -3.0f : (coin(gen) == 1 ? 1.0f : 0.0f);
        for (const float cs : {1.0f, 2.0f, 2.8284f, 30.0f, 12345.67f, 3.3e6f}) {
            EXPECT_TRUE(sameBits(channelDivideGrid(dem, ch, cs), plainChannelDivide(dem, ch, cs)))
                << "round " << round << " cell size " << cs;
        }
    }
}

TEST(ChannelDivide, LongPathsAndFarDividesEqualTheWalksAsWritten) {
    // Long winding paths and rough terrain with many divides; with the
    // large cell sizes, distances reach the start value 1e8 and single sums
    // of unequal distances meet.
    std::mt19937 gen(8);
    const std::vector<BorderedGrid> dems = {
        test::serpentineDem(30, 24, 1.0f), test::roughDem(70, 50, 3),
        test::randomDem(gen, 64, 48, 0.5f), test::serpentineDem(300, 200, 0.5f)};
    for (const BorderedGrid& dem : dems) {
        BorderedGrid ch = BorderedGrid::withRing(dem.cols(), dem.rows(), 999999.0f);
        for (int r = 1; r <= dem.rows(); ++r)
            for (int c = 1; c <= dem.cols(); ++c)
                ch(c, r) = (c * 7 + r * 3) % 41 == 0 ? 1.0f : 0.0f;
        for (const float cs : {1.0f, 0.7071f, 1.4142f, 99999.9f, 2.5e6f}) {
            const BorderedGrid plain = plainChannelDivide(dem, ch, cs);
            for (const int threads : {1, 2, 0}) {
                const speed::ScopedThreadCount count(threads);
                EXPECT_TRUE(sameBits(channelDivideGrid(dem, ch, cs), plain))
                    << dem.cols() << "x" << dem.rows() << " cell size " << cs << " threads "
                    << threads;
            }
        }
    }
}

// With more than one thread the divides' walks go by groups of cells that
// drain to one cell, and the walks that leave a group go on below in column
// order: 1, 2 and all threads give the bits of the walks as written.
TEST(ChannelDivide, KeptEndsAndStoppedWalksEqualTheWalksAsWrittenOnThinGridsCliffsAndFlats) {
    std::mt19937 gen(69);
    std::uniform_int_distribution<int> coin(0, 30);
    std::uniform_int_distribution<int> level(0, 3);
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 30}, {30, 1}, {300, 200}};
    for (const auto& [cols, rows] : sizes) {
        for (int kind = 0; kind < 4; ++kind) {
            BorderedGrid dem = kind == 0   ? test::roughDem(cols, rows, 7 + cols)
                               : kind == 1 ? test::randomDem(gen, cols, rows, 1.0f)
                                           : BorderedGrid::withRing(cols, rows, test::kDemRing);
            for (int r = 1; r <= rows && kind >= 2; ++r) {
                for (int c = 1; c <= cols; ++c) {
                    // Flats of whole numbers, or a cliff of 500 across the
                    // middle column over a gentle slope.
                    dem(c, r) = kind == 2 ? static_cast<float>(level(gen))
                                          : (c > cols / 2 ? 500.0f : 0.0f) + 0.01f * (c + 2 * r);
                }
            }
            BorderedGrid ch = BorderedGrid::withRing(cols, rows, 999999.0f);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) ch(c, r) = coin(gen) == 0 ? 1.0f : 0.0f;
            for (const float cs : {1.0f, 2.8284f, 30.0f}) {
                const BorderedGrid plain = plainChannelDivide(dem, ch, cs);
                for (const int threads : {1, 2, 0}) {
                    const speed::ScopedThreadCount count(threads);
                    EXPECT_TRUE(sameBits(channelDivideGrid(dem, ch, cs), plain))
                        << cols << "x" << rows << " kind " << kind << " cell size " << cs
                        << " threads " << threads;
                }
            }
        }
    }
}

TEST(ChannelDivide, EdgeCases) {
    // Two divides at distance 2 from (3, 1): the western one keeps it.
    const BorderedGrid dem = gridFromRows({{10, 8, 6, 8, 12}, {11, 9, 5.5f, 9, 13}});
    BorderedGrid none = BorderedGrid::withRing(5, 2, 999999.0f);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 5; ++c) none(c, r) = 0.0f;
    const BorderedGrid out = channelDivideGrid(dem, none, 1.0f);
    EXPECT_EQ(out(3, 1), 0.5f / (0.5f + 4.0f) * 100.0f);
    EXPECT_EQ(out(1, 1), 100.0f);  // a divide with a lower neighbour
    EXPECT_EQ(out(3, 2), 0.0f);    // the pit
    // A channel cell gives 0; a negative value marks a channel.
    BorderedGrid channel = none;
    channel(3, 1) = -1.0f;
    const BorderedGrid withChannel = channelDivideGrid(dem, channel, 1.0f);
    EXPECT_EQ(withChannel(3, 1), 0.0f);
    EXPECT_EQ(withChannel(2, 1), (8.0f - 6.0f) / ((8.0f - 6.0f) + (10.0f - 8.0f)) * 100.0f);
    // A flat DEM: every cell a divide without a lower neighbour.
    BorderedGrid flat = BorderedGrid::withRing(3, 3, 999999.0f);
    BorderedGrid flatChannels = BorderedGrid::withRing(3, 3, 999999.0f);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) flat(c, r) = 4.0f, flatChannels(c, r) = 0.0f;
    for (const auto& row : cells(channelDivideGrid(flat, flatChannels, 1.0f)))
        for (const float v : row) EXPECT_EQ(v, 0.0f);
}

TEST(ChannelDivide, ReportsItsFivePassesInOrder) {
    const BorderedGrid dem = gridFromRows({{3, 2, 1}});
    const BorderedGrid ch = gridFromRows({{0, 0, 0}});
    std::vector<int> passes;
    channelDivideGrid(dem, ch, 1.0f, {}, [&](int n, int m) {
        EXPECT_EQ(m, 5);
        passes.push_back(n);
    });
    EXPECT_EQ(passes, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(WatershedRange, HashedAndSpanTablesEqualTheRuleAsWritten) {
    std::mt19937 gen(5);
    for (int round = 0; round < 6; ++round) {
        const BorderedGrid dem = test::randomDem(gen, 7, 6, 0.5f);
        BorderedGrid w = BorderedGrid::withRing(7, 6, 999999.0f);
        std::uniform_int_distribution<int> pick(0, 4);
        const float values[5] = {0.0f, 2.5f, 3.5f, -1.5f, 7.0f};
        // Signed zeros at a watershed's extremes in some rounds: their order
        // decides which one the minimum keeps.
        BorderedGrid z = dem;
        if (round % 2)
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 7; ++c)
                    if ((c * r) % 3 == 0) z(c, r) = (c + r) % 2 ? 0.0f : -0.0f;
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 7; ++c) w(c, r) = values[pick(gen)];
        const BorderedGrid plain = plainWatershedRange(z, w);
        for (const auto table : {RangeTable::Auto, RangeTable::Span, RangeTable::Hash})
            EXPECT_TRUE(sameBits(watershedRangeGrid(z, w, {}, {}, table), plain)) << round;
    }
}

TEST(WatershedRange, NoReliefGivesMinus9999AndFarValuesCostNothing) {
    const BorderedGrid dem = gridFromRows({{1, 2, 3, 4}, {5, 5, 9, 10}});
    // Watershed 0 ranged like any other; 1e9 alone is a one-cell watershed;
    // -32768 holds two cells of equal elevation.
    const BorderedGrid w = gridFromRows({{0, 0, 0, 1e9f}, {-32768, -32768, 0, 0}});
    const Rows out = cells(watershedRangeGrid(dem, w));
    EXPECT_EQ(out[0][3], -9999.0f);
    EXPECT_EQ(out[1][0], -9999.0f);
    EXPECT_EQ(out[1][1], -9999.0f);
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[1][3], 100.0f);
    EXPECT_EQ(out[0][2], (3.0f - 1.0f) / (10.0f - 1.0f) * 100.0f);
}

TEST(DemRange, TenToTwentyAndAFlatDem) {
    const Rows out = cells(demRangeGrid(gridFromRows({{10, 15, 20}})));
    EXPECT_EQ(out[0], (std::vector<float>{0, 50, 100}));
    const Rows flat = cells(demRangeGrid(gridFromRows({{3, 3}, {3, 3}})));
    for (const float v : flat[0]) EXPECT_EQ(v, 0.0f);
}

TEST(AbovePitAndPitsAndPeaks, EdgeCases) {
    // A flat DEM.
    const BorderedGrid flat = gridFromRows({{2, 2, 2}});
    EXPECT_EQ(cells(elevationAbovePitGrid(flat, 1.0f))[0], (std::vector<float>(3, 0.0f)));
    EXPECT_EQ(cells(pitsAndPeaksGrid(flat, 1.0f))[0], (std::vector<float>(3, 0.0f)));
    // A single pit and a single peak.
    const BorderedGrid pit = gridFromRows({{5, 5, 5}, {5, 1, 5}, {5, 5, 7}});
    const Rows above = cells(elevationAbovePitGrid(pit, 1.0f));
    EXPECT_EQ(above[1][1], 0.0f);
    EXPECT_EQ(above[0][0], 4.0f);
    EXPECT_EQ(above[2][2], 6.0f);
    EXPECT_EQ(cells(pitsAndPeaksGrid(pit, 1.0f))[1][1], 0.0f);
    const BorderedGrid peak = gridFromRows({{5, 5, 5}, {5, 9, 5}, {5, 5, 5}});
    EXPECT_EQ(cells(pitsAndPeaksGrid(peak, 1.0f))[1][1], 100.0f);
    // The tie of east and west goes to the east (NE..N order).
    EXPECT_EQ(cells(elevationAbovePitGrid(gridFromRows({{0, 5, 10, 5, 3}}), 1.0f))[0],
              (std::vector<float>{0, 5, 7, 2, 0}));
}

TEST(PitsAndPeaks, NegativeEdgeElevationsEqualTheRaisedDem) {
    std::mt19937 gen(9);
    for (int round = 0; round < 5; ++round) {
        BorderedGrid dem = test::randomDem(gen, 6, 5, 1.0f);
        float lowest = 1e30f;
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 6; ++c) lowest = std::min(lowest, dem(c, r));
        BorderedGrid sunk = dem, raised = dem;
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 6; ++c) {
                sunk(c, r) = std::round(dem(c, r) - lowest) - 40.0f;  // whole, below 0
                raised(c, r) = sunk(c, r) + 1000.0f;
            }
        EXPECT_TRUE(sameBits(pitsAndPeaksGrid(sunk, 1.0f), pitsAndPeaksGrid(raised, 1.0f)))
            << round;
    }
}

TEST(TraceToPit, ResolvesEveryCellToItsPathEnd) {
    const BorderedGrid dem = test::serpentineDem(9, 9, 1.0f);
    const PointerGrid p = pointerOf(dem, 1.0f);
    BorderedGrid result;
    std::vector<float> progress;
    traceToPit(dem, p, result, [&](float f) { progress.push_back(f); });
    EXPECT_EQ(progress.size(), 9u);
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 9; ++c) {
            int x = c, y = r, dc, dr;
            while (moveOf(p(x, y), dc, dr)) x += dc, y += dr;
            EXPECT_EQ(result(c, r), dem(c, r) - (dem(x, y) - 0.0f)) << c << "," << r;
        }
}

TEST(ElevationAboveTarget, EdgeCases) {
    const BorderedGrid line = gridFromRows({{5, 4, 3, 2, 1}});
    EXPECT_EQ(cells(elevationAboveTargetGrid(line, gridFromRows({{0, 0, 1, 0, 0}}), 1.0f, 1.0f))[0],
              (std::vector<float>{2, 1, 0, -999, -999}));
    // A value found nowhere.
    EXPECT_EQ(cells(elevationAboveTargetGrid(line, gridFromRows({{0, 0, 1, 0, 0}}), 7.0f, 1.0f))[0],
              (std::vector<float>(5, -999.0f)));
    // Two targets on one path: the first one met.
    EXPECT_EQ(cells(elevationAboveTargetGrid(line, gridFromRows({{0, 1, 0, 1, 0}}), 1.0f, 1.0f))[0],
              (std::vector<float>{1, 0, 1, 0, -999}));
    // A target pit and the cells draining into it.
    const BorderedGrid pit = gridFromRows({{5, 5, 5}, {5, 1, 5}, {5, 5, 7}});
    const Rows above = cells(
        elevationAboveTargetGrid(pit, gridFromRows({{0, 0, 0}, {0, 3, 0}, {0, 0, 0}}), 3.0f, 1.0f));
    EXPECT_EQ(above[1][1], 0.0f);
    EXPECT_EQ(above[0][1], 4.0f);
    EXPECT_EQ(above[2][2], 6.0f);
    // No -99 is left, and every other value is 0, -999 or positive.
    std::mt19937 gen(2);
    for (int round = 0; round < 5; ++round) {
        const BorderedGrid dem = test::randomDem(gen, 8, 7, 1.0f);
        BorderedGrid target = BorderedGrid::withRing(8, 7, 999999.0f);
        for (int r = 1; r <= 7; ++r)
            for (int c = 1; c <= 8; ++c) target(c, r) = (c * r) % 5 == 0 ? 1.0f : 0.0f;
        for (const auto& row : cells(elevationAboveTargetGrid(dem, target, 1.0f, 1.0f)))
            for (const float v : row) EXPECT_TRUE(v == 0.0f || v == -999.0f || v > 0.0f) << v;
    }
}

}  // namespace
}  // namespace kuv
