// Basin flow directions, longest flow paths and the shape and relief
// indices: the directions and lengths on small fixtures and against a
// whole-grid sweep oracle of the flat treatment on random DEMs, the records
// and the report, and the run procedure with the recording host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "hydrology/basin_flow_paths.h"
#include "hydrology/basin_metrics.h"
#include "hydrology/run_shape_indices.h"
#include "raster/message_texts.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

using basin::BasinFrame;
using Codes = std::vector<std::vector<int>>;
using Lengths = std::vector<std::vector<double>>;
using Lines = std::vector<std::string>;

LegacyGrid<double> legacy(const Rows& rows) {
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
    LegacyGrid<double> g(nr, nc, 999999.0);
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c) g(r, c) = rows[r - 1][c - 1];
    return g;
}

BasinFrame frameOf(const Rows& rows, float cellSize, double background = -99999999.0) {
    return {static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), cellSize, background};
}

Codes codesOf(const Rows& dem, const Rows& mask, float cellSize, double background) {
    const BasinFrame f = frameOf(dem, cellSize, background);
    LegacyGrid<std::uint8_t> flow;
    basin::createPointer(legacy(dem), flow, legacy(mask), f);
    Codes out(f.rows, std::vector<int>(f.cols));
    for (int r = 1; r <= f.rows; ++r)
        for (int c = 1; c <= f.cols; ++c) out[r - 1][c - 1] = flow(r, c);
    for (int r = 0; r <= f.rows + 1; ++r) {
        EXPECT_EQ(flow(r, 0), basin::kRingMark);
        EXPECT_EQ(flow(r, f.cols + 1), basin::kRingMark);
    }
    return out;
}

Lengths lengthsOf(const Rows& dem, const Rows& mask, float cellSize,
                  double background = -99999999.0) {
    const BasinFrame f = frameOf(dem, cellSize, background);
    LegacyGrid<double> sm(f.rows, f.cols, 0.0);
    basin::maxFlowpath(legacy(dem), sm, legacy(mask), f);
    Lengths out(f.rows, std::vector<double>(f.cols));
    for (int r = 1; r <= f.rows; ++r)
        for (int c = 1; c <= f.cols; ++c) out[r - 1][c - 1] = sm(r, c);
    return out;
}

Rows filled(int rows, int cols, float v) {
    return Rows(rows, std::vector<float>(cols, v));
}

TEST(BasinFlowPaths, StepLengthsInMapUnits) {
    EXPECT_EQ(lengthsOf({{2, 9}, {9, 1}}, filled(2, 2, 1), 10.0f), (Lengths{{0, 0}, {0, 14.14}}))
        << "one diagonal step at cell size 10";
    EXPECT_EQ(lengthsOf({{4, 3, 2, 1}}, filled(1, 4, 1), 30.0f), (Lengths{{0, 30, 60, 90}}))
        << "three side steps at cell size 30";
}

TEST(BasinFlowPaths, TheLaterOfEqualSteepestNeighboursWins) {
    const Rows mask = {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(codesOf({{9, 3, 9}, {3, 5, 3}, {9, 3, 9}}, mask, 1.0f, 0.0)[1][1], 128)
        << "north over east, south and west";
    EXPECT_EQ(codesOf({{3, 9, 3}, {9, 5, 9}, {3, 9, 3}}, mask, 1.0f, 0.0)[1][1], 64)
        << "north-west over the other diagonals";
    EXPECT_EQ(codesOf({{9, 9, 9}, {9, 5, 3}, {9, 9, 9}}, mask, 1.0f, 0.0)[1][0], 254)
        << "a background cell has no code";
}

TEST(BasinFlowPaths, FlatsAndEdges) {
    // A flat on the outer rows drains over the edge: its cells keep 0, the
    // ring never drains in, so each is its own head.
    EXPECT_EQ(codesOf({{5, 5, 5}}, filled(1, 3, 1), 1.0f, -99999999.0), (Codes{{0, 0, 0}}));
    EXPECT_EQ(lengthsOf({{5, 5, 5}}, filled(1, 3, 1), 1.0f), (Lengths{{0, 0, 0}}));

    // One flat enclosed by higher background: no way down, every cell code 0.
    const Rows dem = {
        {9, 9, 9, 9, 9}, {9, 5, 5, 5, 9}, {9, 5, 5, 5, 9}, {9, 5, 5, 5, 9}, {9, 9, 9, 9, 9}};
    const Rows mask = {
        {0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};
    const Codes enclosed = codesOf(dem, mask, 1.0f, 0.0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(enclosed[r][c], 0) << r << "," << c;
    const Lengths l = lengthsOf(dem, mask, 1.0f, 0.0);
    for (const auto& row : l)
        for (double v : row) EXPECT_EQ(v, 0.0);

    // A flat beside lower terrain: every flat cell drains, towards the cells
    // that touch the low column, and the traces reach it.
    const Rows beside = {{9, 9, 9, 9, 9, 9},
                         {9, 5, 5, 5, 5, 1},
                         {9, 5, 5, 5, 5, 1},
                         {9, 5, 5, 5, 5, 1},
                         {9, 9, 9, 9, 9, 9}};
    const Codes drained = codesOf(beside, filled(5, 6, 1), 1.0f, -99999999.0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            const int code = drained[r][c];
            EXPECT_NE(code, 0) << r << "," << c;
        }
    EXPECT_GE(lengthsOf(beside, filled(5, 6, 1), 1.0f)[2][5], 4.0)
        << "at least four steps from the far side of the flat to the low column";
}

TEST(BasinFlowPaths, TracesRunOnIntoOtherBasinsAndStopAtBackground) {
    // Basin 7 drains into basin -3: the lengths run on. Ids 0 and negative
    // are basin cells when the background is something else.
    EXPECT_EQ(lengthsOf({{5, 4, 3, 2, 1}}, {{7, 7, -3, 0, 0}}, 1.0f, 99.0),
              (Lengths{{0, 1, 2, 3, 4}}));
    // A trace that enters background stores its length there and ends.
    EXPECT_EQ(lengthsOf({{5, 4, 3, 2, 1}}, {{7, 7, 9, 7, 7}}, 1.0f, 9.0),
              (Lengths{{0, 1, 2, 0, 1}}));
    // A one-cell basin drained into from another basin holds the length
    // arriving there.
    EXPECT_EQ(lengthsOf({{3, 2, 1}}, {{1, 1, 2}}, 1.0f), (Lengths{{0, 1, 2}}));
}

// The flat treatment with the whole-grid sweeps, level by level, and the
// per-head traces: the oracle of the breadth-first layers.
Codes sweepCodes(const Rows& demRows, const Rows& maskRows, double background) {
    const LegacyGrid<double> mask = legacy(maskRows);
    LegacyGrid<double> z = legacy(demRows);
    const int rows = static_cast<int>(demRows.size()), cols = static_cast<int>(demRows[0].size());
    const int dr[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    const int code[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    auto basinCell = [&](int r, int c) {
        return r >= 1 && r <= rows && c >= 1 && c <= cols && std::isfinite(mask(r, c)) &&
               mask(r, c) != background;
    };
    LegacyGrid<double> lower(rows, cols, 0.0), higher(rows, cols, 0.0);
    int count = 0, hcount = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(r, c)) continue;
            bool eq = false, lo = false, hi = false;
            for (int n = 0; n < 8; ++n) {
                const double v = z(r + dr[n], c + dc[n]);
                eq |= v == z(r, c);
                lo |= v < z(r, c);
                hi |= v > z(r, c);
            }
            const bool edge = r == 1 || r == rows || c == 1 || c == cols;
            lower(r, c) = !eq ? -99 : (lo || edge) ? 1 : 0;
            if (lower(r, c) == 1) ++count;
            higher(r, c) = !eq ? 99 : !hi ? 0 : !lo ? -1 : 99;
            if (higher(r, c) == -1) ++hcount;
        }
    for (int k = 2; count > 0; ++k) {
        count = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (!basinCell(r, c) || lower(r, c) != 0) continue;
                for (int n = 0; n < 8; ++n)
                    if (z(r + dr[n], c + dc[n]) == z(r, c) &&
                        lower(r + dr[n], c + dc[n]) == k - 1) {
                        lower(r, c) = k;
                        ++count;
                        break;
                    }
            }
    }
    int depth = hcount > 0 ? 1 : 0;
    for (int k = 2; hcount > 0; ++k) {
        hcount = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (!basinCell(r, c) || higher(r, c) != 0) continue;
                for (int n = 0; n < 8; ++n)
                    if (z(r + dr[n], c + dc[n]) == z(r, c) &&
                        higher(r + dr[n], c + dc[n]) == -(k - 1)) {
                        higher(r, c) = -k;
                        ++hcount;
                        depth = k;
                        break;
                    }
            }
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            higher(r, c) = higher(r, c) >= 0 ? -1 : depth + 1 + higher(r, c);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (basinCell(r, c) && lower(r, c) > 1)
                z(r, c) = z(r, c) + (lower(r, c) - 1) * 0.00002 + higher(r, c) * 0.00001;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(r, c) || lower(r, c) <= 1) continue;
            double m = 1e300;
            for (int n = 0; n < 8; ++n) m = std::min(m, z(r + dr[n], c + dc[n]));
            if (m == z(r, c))
                z(r, c) += 0.000005;
            else if (m > z(r, c))
                z(r, c) = m + 0.000005;
        }
    Codes out(rows, std::vector<int>(cols, 254));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(r, c)) continue;
            double s[8], m = 999;
            for (int n = 0; n < 8; ++n) {
                s[n] = (z(r + dr[n], c + dc[n]) - z(r, c)) / (n % 2 == 0 ? 1.4142 : 1.0);
                if (s[n] < m) m = s[n];
            }
            int k = 0;
            if (m < 0)
                for (int n = 0; n < 8; ++n)
                    if (s[n] == m) k = code[n];
            out[r - 1][c - 1] = k;
        }
    return out;
}

TEST(BasinFlowPaths, BreadthFirstLayersMatchTheSweeps) {
    std::mt19937 gen(47);
    for (int trial = 0; trial < 60; ++trial) {
        const int rows = 4 + static_cast<int>(gen() % 12), cols = 4 + static_cast<int>(gen() % 12);
        Rows dem(rows, std::vector<float>(cols)), mask(rows, std::vector<float>(cols));
        // Few levels make flats and plateaus; a few basins and background.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                dem[r][c] = static_cast<float>(gen() % 4) + (gen() % 5 == 0 ? 0.5f : 0.0f);
                mask[r][c] = static_cast<float>((c * 3 / cols) + (gen() % 9 == 0 ? 5 : 0));
            }
        EXPECT_EQ(codesOf(dem, mask, 1.0f, 5.0), sweepCodes(dem, mask, 5.0)) << "trial " << trial;
    }
}

// The longest flow paths by a trace from every head, each keeping the
// greatest length reached in each cell: the oracle of the upslope-first pass.
Lengths tracedLengths(const Rows& demRows, const Rows& maskRows, float cellSize,
                      double background) {
    const BasinFrame f = frameOf(demRows, cellSize, background);
    const LegacyGrid<double> mask = legacy(maskRows);
    LegacyGrid<std::uint8_t> flow;
    basin::createPointer(legacy(demRows), flow, mask, f);
    const int dr[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    const int code[8] = {1, 2, 4, 8, 16, 32, 64, 128}, in[8] = {16, 32, 64, 128, 1, 2, 4, 8};
    LegacyGrid<double> sm(f.rows, f.cols, 0.0);
    for (int r = 1; r <= f.rows; ++r)
        for (int c = 1; c <= f.cols; ++c) {
            if (!basin::isBasinCell(mask, f, r, c)) continue;
            bool head = true;
            for (int n = 0; n < 8; ++n) head = head && flow(r + dr[n], c + dc[n]) != in[n];
            if (!head) continue;
            double l = 0;
            int tr = r, tc = c;
            while (basin::isBasinCell(mask, f, tr, tc)) {
                int n = 0;
                while (n < 8 && code[n] != flow(tr, tc)) ++n;
                if (n == 8) break;
                tr += dr[n];
                tc += dc[n];
                if (tr < 1 || tr > f.rows || tc < 1 || tc > f.cols) break;
                l += n % 2 == 0 ? std::sqrt(2.0) : 1.0;
                if (l > sm(tr, tc)) sm(tr, tc) = l;
            }
        }
    Lengths out(f.rows, std::vector<double>(f.cols));
    for (int r = 1; r <= f.rows; ++r)
        for (int c = 1; c <= f.cols; ++c)
            out[r - 1][c - 1] = nearestEven(sm(r, c) * cellSize * 100.0) / 100.0;
    return out;
}

TEST(BasinFlowPaths, UpslopeFirstLengthsMatchTheTraces) {
    std::mt19937 gen(4747);
    for (int trial = 0; trial < 60; ++trial) {
        const int rows = 4 + static_cast<int>(gen() % 14), cols = 4 + static_cast<int>(gen() % 14);
        Rows dem(rows, std::vector<float>(cols)), mask(rows, std::vector<float>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                dem[r][c] = static_cast<float>(gen() % 6) + static_cast<float>(r + c) * 0.25f;
                mask[r][c] = static_cast<float>((r * 2 / rows) * 2 + (c * 2 / cols) +
                                                (gen() % 11 == 0 ? 7 : 0));
            }
        const float cellSize = trial % 2 ? 10.0f : 3.0f;
        EXPECT_EQ(lengthsOf(dem, mask, cellSize, 7.0), tracedLengths(dem, mask, cellSize, 7.0))
            << "trial " << trial;
    }
}

// Grids wider than the strip of 256 cells the codes are found in, and the
// shape run's form (a single-precision watershed grid, the DEM grid as the
// working copy) against the public one and the oracles.
TEST(BasinFlowPaths, WideGridsAndTheInPlaceFormMatchTheOracles) {
    std::mt19937 gen(4748);
    for (int trial = 0; trial < 6; ++trial) {
        const int rows = 3 + trial, cols = 257 + 61 * trial;
        Rows dem(rows, std::vector<float>(cols)), mask(rows, std::vector<float>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                dem[r][c] = static_cast<float>(gen() % 4) + (trial % 2 ? 0.0f : c * 0.125f);
                mask[r][c] = static_cast<float>((c * 3 / cols) + (gen() % 9 == 0 ? 5 : 0));
            }
        EXPECT_EQ(codesOf(dem, mask, 1.0f, 5.0), sweepCodes(dem, mask, 5.0)) << "trial " << trial;
        const Lengths traced = tracedLengths(dem, mask, 2.0f, 5.0);
        EXPECT_EQ(lengthsOf(dem, mask, 2.0f, 5.0), traced) << "trial " << trial;
        const BasinFrame f = frameOf(dem, 2.0f, 5.0);
        LegacyGrid<double> z = legacy(dem), sm;
        LegacyGrid<float> single(f.rows, f.cols, 999999.0f);
        for (int r = 1; r <= f.rows; ++r)
            for (int c = 1; c <= f.cols; ++c) single(r, c) = mask[r - 1][c - 1];
        basin::maxFlowpathInPlace(z, sm, single, f);
        for (int r = 1; r <= f.rows; ++r)
            for (int c = 1; c <= f.cols; ++c)
                ASSERT_EQ(sm(r, c), traced[r - 1][c - 1]) << trial << " at " << r << "," << c;
    }
}

// The passes that split their rows over the cores, with one thread, two and
// all: a row, a column, a grid flat as a whole, terraces nested ten deep
// around a pit, random reliefs of many rows with flats, several basins and
// background cells, fronts large enough to split, a drained relief, a cliff
// and flats where the settling lifts cells (from the first rows, and from
// the last rows only), in the public form and in the shape run's.
TEST(BasinFlowPaths, OneTwoAndAllThreadsMatchTheOracles) {
    std::mt19937 gen(4749);
    struct Shape {
        const char* name;
        Rows dem, mask;
    };
    std::vector<Shape> shapes;
    const auto add = [&](const char* name, int rows, int cols, auto z, auto m) {
        Rows dem(rows, std::vector<float>(cols)), mask(rows, std::vector<float>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                dem[r][c] = z(r, c);
                mask[r][c] = m(r, c);
            }
        shapes.push_back({name, dem, mask});
    };
    const auto oneBasin = [](int, int) { return 1.0f; };
    add(
        "one row", 1, 300, [&](int, int c) { return static_cast<float>(gen() % 3) + c * 0.5f; },
        oneBasin);
    add(
        "one column", 300, 1, [&](int r, int) { return static_cast<float>(gen() % 3) + r * 0.5f; },
        oneBasin);
    add(
        "flat as a whole", 40, 50, [](int, int) { return 5.0f; }, oneBasin);
    add(
        "terraces ten deep", 41, 41,
        [](int r, int c) {
            const int ring = std::max(std::abs(r - 20), std::abs(c - 20));
            return static_cast<float>(ring / 2) + (ring % 2 == 1 && c == 40 ? -0.5f : 0.0f);
        },
        [](int r, int c) { return static_cast<float>(r < 20) + (c < 20 ? 2.0f : 0.0f); });
    add(
        "random, many rows", 120, 90,
        [&](int r, int c) { return static_cast<float>(gen() % 4) + (r + c) * 0.25f; },
        [&](int r, int c) {
            return static_cast<float>((r * 3 / 120) * 3 + (c * 3 / 90) + (gen() % 13 == 0 ? 9 : 0));
        });
    add(
        "random flats", 150, 80, [&](int, int) { return static_cast<float>(gen() % 3); },
        [&](int, int c) { return static_cast<float>(c * 2 / 80 + (gen() % 17 == 0 ? 9 : 0)); });
    // Fronts of tens of thousands of cells, which split over the cores: a
    // flat with a pit every six cells (lower levels) and one with a bump
    // every six cells (higher levels).
    add(
        "a pit every six cells", 400, 400,
        [](int r, int c) { return r % 6 == 3 && c % 6 == 3 ? 4.0f : 5.0f; }, oneBasin);
    // A pit every four cells with a band of sloping rows and no flat, whose
    // chunks of rows hold no seed of the large first front.
    add(
        "pits and a sloping band", 400, 400,
        [](int r, int c) {
            if (r >= 150 && r < 230) return 100.0f + static_cast<float>(r) + c * 0.5f;
            return r % 4 == 2 && c % 4 == 2 ? 4.0f : 5.0f;
        },
        oneBasin);
    add(
        "a bump every six cells", 400, 400,
        [](int r, int c) { return r % 6 == 3 && c % 6 == 3 ? 6.0f : 5.0f; }, oneBasin);
    // Scattered pits on a wide flat: the growths from the pits meet all
    // over the flat, in pieces on different threads.
    add(
        "scattered pits on a wide flat", 300, 300,
        [&](int, int) { return gen() % 450 == 0 ? 4.0f : 5.0f; }, oneBasin);
    // Drained: a tilted plane with noise and no flat; a cliff between two
    // flats, the upper draining over it; flats high above the datum, where
    // the raises round to the same values and the settling lifts cells.
    add(
        "drained", 70, 60,
        [&](int r, int c) { return static_cast<float>(r * 0.75 + c * 0.5) + (gen() % 7) * 0.01f; },
        oneBasin);
    add(
        "a cliff", 60, 80, [](int, int c) { return c < 40 ? 50.0f : 2.0f; },
        [](int r, int) { return static_cast<float>(r / 20); });
    add(
        "flats high above the datum", 90, 70,
        [&](int r, int c) {
            return 1.0e11f + static_cast<float>(((r / 9 + c / 7) % 3) * 65536 * (gen() % 5 == 0));
        },
        [&](int, int c) { return static_cast<float>(c * 2 / 70 + (gen() % 23 == 0 ? 9 : 0)); });
    add(
        "high flats in the last rows only", 200, 40,
        [&](int r, int c) {
            return r < 150 ? 2.0e11f + static_cast<float>(r * 65536 + c * 4096)
                           : 1.0e11f + static_cast<float>(((r / 9 + c / 7) % 3) * 65536 *
                                                          (gen() % 5 == 0));
        },
        oneBasin);
    for (const Shape& sh : shapes) {
        const Codes sweep = sweepCodes(sh.dem, sh.mask, 9.0);
        std::optional<Lengths> first;
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            EXPECT_EQ(codesOf(sh.dem, sh.mask, 1.0f, 9.0), sweep)
                << sh.name << ", threads " << threads;
            const Lengths traced = tracedLengths(sh.dem, sh.mask, 2.0f, 9.0);
            EXPECT_EQ(lengthsOf(sh.dem, sh.mask, 2.0f, 9.0), traced)
                << sh.name << ", threads " << threads;
            if (!first) first = traced;
            EXPECT_EQ(traced, *first) << sh.name << ", threads " << threads;
            const BasinFrame f = frameOf(sh.dem, 2.0f, 9.0);
            LegacyGrid<double> z = legacy(sh.dem), sm;
            LegacyGrid<float> single(f.rows, f.cols, 999999.0f);
            for (int r = 1; r <= f.rows; ++r)
                for (int c = 1; c <= f.cols; ++c) single(r, c) = sh.mask[r - 1][c - 1];
            basin::maxFlowpathInPlace(z, sm, single, f);
            for (int r = 1; r <= f.rows; ++r)
                for (int c = 1; c <= f.cols; ++c)
                    ASSERT_EQ(sm(r, c), traced[r - 1][c - 1])
                        << sh.name << ", threads " << threads << " at " << r << "," << c;
        }
    }
}

// The four passes as plain row loops in scan order, each basin's sums
// taken cell by cell: the rule the strips of basinMetrics must give.
basin::BasinTable plainMetrics(const LegacyGrid<float>& mask, LegacyGrid<double>& dem,
                               const BasinFrame& frame, const basin::BasinPassHooks& hooks) {
    const int rows = frame.rows, cols = frame.cols;
    const double g = static_cast<double>(frame.gridRes);
    const auto basinCell = [&](int r, int c) {
        const double v = mask(r, c);
        return std::isfinite(v) && v != frame.background;
    };
    const auto divide = [&](int r, int c) {
        const double own = mask(r, c);
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const double v = mask(r + dr, c + dc);
                if ((dr || dc) && v != 999999.0 && v != own) return true;
            }
        return false;
    };
    const auto progress = [&](int r) {
        if (hooks.progress) hooks.progress(static_cast<float>(r) / static_cast<float>(rows));
    };
    basin::BasinTable table;
    hooks.pass(1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(r, c)) continue;
            basin::BasinMetrics& b = table[basin::basinKey(mask(r, c))];
            b.area += g * g;
            if (!divide(r, c)) continue;
            const double z = dem(r, c);
            b.perimeter += g;
            b.divideZSum += z;
            b.divideCount += 1.0;
            if (z < b.outletZ) {
                b.outletZ = z;
                b.outletRow = r;
                b.outletCol = c;
            }
            if (z > b.divideMaxZ) {
                b.divideMaxZ = z;
                b.divideMaxRow = r;
                b.divideMaxCol = c;
            }
        }
        progress(r);
    }
    if (table.empty()) return table;
    hooks.pass(2);
    LegacyGrid<double> lengths;
    basin::maxFlowpathInPlace(dem, lengths, mask, frame, hooks.progress);
    hooks.pass(3);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(r, c)) continue;
            basin::BasinMetrics& b = table[basin::basinKey(mask(r, c))];
            if (lengths(r, c) > b.flowLength) b.flowLength = lengths(r, c);
        }
        progress(r);
    }
    hooks.pass(4);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(r, c) || !divide(r, c)) continue;
            basin::BasinMetrics& b = table[basin::basinKey(mask(r, c))];
            const double dy = g * std::abs(r - b.outletRow);
            const double dx = g * std::abs(c - b.outletCol);
            const double d = std::sqrt(dy * dy + dx * dx);
            if (d > b.length) b.length = d;
        }
        progress(r);
    }
    return table;
}

// The records as bits, field by field.
std::vector<std::uint64_t> bitsOf(const basin::BasinTable& table) {
    std::vector<std::uint64_t> out;
    const auto put = [&](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        out.push_back(u);
    };
    for (const auto& [key, b] : table) {
        put(key);
        for (double v : {b.area, b.perimeter, b.length, b.flowLength, b.outletZ, b.divideMaxZ,
                         b.divideZSum, b.divideCount})
            put(v);
        for (int v : {b.outletRow, b.outletCol, b.divideMaxRow, b.divideMaxCol})
            out.push_back(static_cast<std::uint64_t>(v));
    }
    return out;
}

// The passes over strips of rows with one thread, two and all against the
// plain loops: the same records to the bit, the same captions and progress
// in order, on a row, a column, a flat grid, a cliff, a drained relief and
// random basins with background; cell sizes whose repeated sums are exact
// (1, 30) and not (0.1, 1/3).
TEST(BasinMetricsStrips, OneTwoAndAllThreadsMatchThePlainPasses) {
    std::mt19937 gen(4750);
    struct Shape {
        const char* name;
        Rows dem, mask;
    };
    std::vector<Shape> shapes;
    const auto add = [&](const char* name, int rows, int cols, auto z, auto m) {
        Rows dem(rows, std::vector<float>(cols)), mask(rows, std::vector<float>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                dem[r][c] = z(r, c);
                mask[r][c] = m(r, c);
            }
        shapes.push_back({name, dem, mask});
    };
    add(
        "one row", 1, 500, [&](int, int c) { return static_cast<float>(gen() % 9) + c * 0.5f; },
        [&](int, int c) { return static_cast<float>(c / 70 + (gen() % 11 == 0 ? 9 : 0)); });
    add(
        "one column", 500, 1, [&](int r, int) { return static_cast<float>(gen() % 9) + r * 0.5f; },
        [&](int r, int) { return static_cast<float>(r / 90); });
    add(
        "flat", 60, 70, [](int, int) { return 4.0f; },
        [](int r, int c) { return static_cast<float>(r / 20 * 4 + c / 20); });
    add(
        "a cliff", 80, 90, [](int, int c) { return c < 45 ? 40.0f : 3.0f; },
        [](int r, int c) { return static_cast<float>(r / 27 * 3 + c / 31); });
    add(
        "drained", 90, 80,
        [&](int r, int c) { return static_cast<float>(r * 0.7 + c * 0.3) + (gen() % 5) * 0.1f; },
        [](int r, int c) { return static_cast<float>((r / 30) * 3 + c / 27) - 2.5f; });
    add(
        "random basins and background", 150, 80,
        [&](int r, int c) { return static_cast<float>(gen() % 4) + (r + c) * 0.25f; },
        [&](int r, int c) {
            return static_cast<float>((r * 3 / 150) * 3 + (c * 3 / 80) + (gen() % 13 == 0 ? 9 : 0));
        });
    for (const Shape& sh : shapes)
        for (const float cellSize : {1.0f, 30.0f, 0.1f, 1.0f / 3.0f}) {
            const BasinFrame f = frameOf(sh.dem, cellSize, 9.0);
            LegacyGrid<float> mask(f.rows, f.cols, 999999.0f);
            for (int r = 1; r <= f.rows; ++r)
                for (int c = 1; c <= f.cols; ++c) mask(r, c) = sh.mask[r - 1][c - 1];
            std::vector<std::string> plainCalls;
            basin::BasinPassHooks plainHooks{
                [&](int p) { plainCalls.push_back("pass " + std::to_string(p)); },
                [&](float v) { plainCalls.push_back(std::to_string(v)); }};
            LegacyGrid<double> plainDem = legacy(sh.dem);
            const auto plain = bitsOf(plainMetrics(mask, plainDem, f, plainHooks));
            ASSERT_FALSE(plain.empty()) << sh.name;
            for (const int threads : {1, 2, 0}) {
                speed::ScopedThreadCount count(threads);
                std::vector<std::string> calls;
                basin::BasinPassHooks hooks{
                    [&](int p) { calls.push_back("pass " + std::to_string(p)); },
                    [&](float v) { calls.push_back(std::to_string(v)); }};
                LegacyGrid<double> dem = legacy(sh.dem);
                EXPECT_EQ(bitsOf(basin::basinMetrics(mask, dem, f, hooks)), plain)
                    << sh.name << ", cell size " << cellSize << ", threads " << threads;
                EXPECT_EQ(calls, plainCalls) << sh.name << ", threads " << threads;
            }
        }
}

class ShapeIndices : public ::testing::Test, public AnalysisFixture {
  protected:
    // The report's data rows.
    Lines rows(const Rows& mask, const Rows& dem, const std::string& background = "",
               double cellSize = 1.0) {
        image("ws", mask, cellSize);
        image("dem", dem, cellSize);
        ShapeIndexOptions o{"ws", background, "dem"};
        rec.clear();
        EXPECT_TRUE(runShapeIndices(o));
        EXPECT_EQ(rec.reports.size(), 1u);
        if (rec.reports.empty()) return {};
        EXPECT_EQ(rec.reports[0].title, "dem.dep");
        const std::string text = rec.reports[0].text;
        Lines lines;
        for (std::size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
            lines.push_back(text.substr(p, q - p));
        EXPECT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Basin Shape & Relief Indicies");
        return Lines(lines.begin() + 2, lines.end());
    }
};

std::size_t columnsOf(const std::string& line) {
    std::size_t n = 1;
    for (char ch : line) n += ch == '\t';
    return n;
}

TEST_F(ShapeIndices, TheReportRows) {
    // Basin 1 drains into basin 2; neither has a divide along the grid's
    // edge, each has one divide cell, its outlet: L = 0.
    const Lines a = rows({{1, 1, 2, 2}}, {{4, 3, 2, 1}});
    EXPECT_EQ(a, (Lines{"1\t2.0\t1.0\t0.0\tn/a\t0.000\t2.122\t25.133\tn/a\t0.000\t0.000\t0.000\t0."
                        "000\t0.000",
                        "2\t2.0\t1.0\t0.0\tn/a\t0.000\t2.122\t25.133\tn/a\t0.000\t0.000\t0.000\t0."
                        "000\t0.000"}));
    const std::string header = rec.reports[0].text.substr(rec.reports[0].text.find("\r\n") + 2);
    EXPECT_EQ(columnsOf(header.substr(0, header.find("\r\n"))), 14u);
    for (const std::string& line : a) EXPECT_EQ(columnsOf(line), 14u);
}

TEST_F(ShapeIndices, DividesOutletsAndLengths) {
    // Basin 5 in the middle of background 0: every cell a divide cell but
    // the centre; the outlet is the lowest, the first in scan order on ties.
    const Rows mask = {
        {0, 0, 0, 0, 0}, {0, 5, 5, 5, 0}, {0, 5, 5, 5, 0}, {0, 5, 5, 5, 0}, {0, 0, 0, 0, 0}};
    const Rows dem = {
        {9, 9, 9, 9, 9}, {9, 8, 7, 8, 9}, {9, 6, 5, 6, 9}, {9, 4, 4, 7, 9}, {9, 9, 9, 9, 9}};
    const Lines l = rows(mask, dem, "0", 10.0);
    ASSERT_EQ(l.size(), 1u);
    // Area 900, perimeter 8 × 10; outlet (4,2) (z 4, west of the tie), the
    // farthest divide cell (2,4): L = √(20² + 20²) = 28.28; maximum relief
    // 8 − 4 = 4; divide average (8+7+8+6+6+4+4+7)/8 − 4 = 2.25.
    const std::string& row = l[0];
    EXPECT_EQ(row.substr(0, row.find('\t', 17)), "5\t900.0\t80.0\t28.3");
    EXPECT_NE(row.find("\t4.000\t2.250\t"), std::string::npos) << row;
}

TEST_F(ShapeIndices, BasinValuesAndBackground) {
    EXPECT_EQ(rows({{3, 7, 3}}, {{1, 2, 3}}, "").size(), 2u) << "values 3 and 7 only";
    const Lines withZero = rows({{0, 0, 1}}, {{3, 2, 1}}, "");
    ASSERT_EQ(withZero.size(), 2u) << "a blank background: 0 is a basin";
    EXPECT_EQ(withZero[0].substr(0, 2), "0\t");
    const Lines oneCell = rows({{0, 2, 0}}, {{3, 2, 1}}, "0");
    ASSERT_EQ(oneCell.size(), 1u);
    EXPECT_EQ(oneCell[0].substr(0, oneCell[0].find('\t', 12)), "2\t1.0\t1.0\t0.0")
        << "a one-cell basin";
    EXPECT_NE(oneCell[0].find("n/a"), std::string::npos);
    // A basin filling the grid has no divide cell: L and all but
    // Length-area are n/a, P is 0.0.
    const Lines whole = rows({{4, 4}, {4, 4}}, {{1, 2}, {3, 4}}, "");
    EXPECT_EQ(whole,
              (Lines{"4\t4.0\t0.0\tn/a\tn/a\tn/a\t3.216\tn/a\tn/a\tn/a\tn/a\tn/a\tn/a\tn/a"}));
}

TEST_F(ShapeIndices, Refusals) {
    image("ws", {{1, 1}});
    image("dem", {{1, 2}});
    image("tall", {{1}, {2}});
    image("ring", {{1, 999999}});
    image("holed", {{1, std::numeric_limits<float>::quiet_NaN()}});
    image("sunk", {{-std::numeric_limits<float>::infinity(), 2}});
    image("none", {{0, 0}});
    struct Case {
        ShapeIndexOptions options;
        std::string message;
        std::string title;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{"", "", "dem"},
         "It is necessary to enter a watershed image name.",
         kTitleErrorLowerHas,
         false},
        {{"ws", "", " "},
         "It is necessary to enter a watershed image name.",
         kTitleErrorLowerHas,
         false},
        {{"ws", "", "nodem"}, kDemMissing, kTitleError, false},
        {{"ws", "1x", "dem"}, "Invalid value", kTitleError, false},
        {{"nows", "", "dem"}, "Watershed file does not exist.", kTitleError, false},
        {{"ws", "", "tall"}, kDimensionsDiffer, kTitleError, false},
        {{"ws", "", "ring"}, kRingReached, kTitleError, true},
        // A NaN or infinite cell would put "NaN" and "Infinity" in the report.
        {{"ws", "", "holed"}, kRingReached, kTitleError, true},
        {{"ws", "", "sunk"}, kRingReached, kTitleError, true},
        {{"ws", "nan", "dem"}, "Invalid value", kTitleError, false},
        {{"none", "0", "dem"}, kNoBasin, kTitleError, true},
    };
    for (const Case& c : cases) {
        rec.clear();
        ShapeIndexOptions o = c.options;
        bool accepted = false;
        EXPECT_FALSE(runShapeIndices(o, [&] { accepted = true; })) << c.message;
        EXPECT_EQ(accepted, c.accepted) << c.message;
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        if (!rec.messages.empty()) {
            EXPECT_EQ(rec.messages[0].title, c.title);
        }
        EXPECT_TRUE(rec.reports.empty());
        EXPECT_FALSE(rec.statusVisible());
    }
}

TEST_F(ShapeIndices, AShortDataFileIsNotRead) {
    image("ws", {{1, 1}});
    image("dem", {{1, 2}});
    std::filesystem::resize_file(wd / "dem.kuv", 4);
    ShapeIndexOptions o{"ws", "", "dem"};
    EXPECT_FALSE(runShapeIndices(o));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kFileNotRead});
    EXPECT_TRUE(rec.reports.empty());
}

TEST_F(ShapeIndices, StatusTextsOfThePasses) {
    rows({{1, 2}}, {{2, 1}});
    const std::vector<std::string> s = statusTexts();
    EXPECT_EQ(s, (std::vector<std::string>{"Running: Basin Shape Indicies",
                                           "Running: Basin Shape Indicies (Pass 1 of 4)",
                                           "Running: Basin Shape Indicies (Pass 2 of 4)",
                                           "Running: Basin Shape Indicies (Pass 3 of 4)",
                                           "Running: Basin Shape Indicies (Pass 4 of 4)"}));
}

}  // namespace
}  // namespace kuv::test
