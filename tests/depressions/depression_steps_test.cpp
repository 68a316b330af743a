// The steps of the morphometrics run on small grids: pit filling, the glyph
// pointer, the bottoms, the watersheds, the outlets, the measures, the
// overflow links and the nesting; the fast forms against the plain
// transcriptions of morphometrics_oracle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

#include "depressions/depression_bottoms.h"
#include "depressions/depression_info.h"
#include "depressions/depression_measures.h"
#include "depressions/depression_nesting.h"
#include "depressions/depression_watersheds.h"
#include "depressions/glyph_pointer.h"
#include "depressions/pit_fill.h"
#include "morphometrics_oracle.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

using velm::createPointer;
using velm::depBottom;
using LabelRows = std::vector<std::vector<std::int32_t>>;

// ---- pitFill ----

struct PitCase {
    const char* name;
    Rows dem;
    Rows expected;
};

TEST(PitFill, RaisesOnlyCellsBelowAllNeighbours) {
    const std::vector<PitCase> cases = {
        {"equal to one neighbour",
         {{5, 5, 5}, {5, 1, 1}, {5, 5, 5}},
         {{5, 5, 5}, {5, 1, 1}, {5, 5, 5}}},
        {"raised to the lowest",
         {{5, 5, 5}, {5, 1, 5}, {3, 5, 5}},
         {{5, 5, 5}, {5, 3, 5}, {3, 5, 5}}},
        {"two adjacent low cells",
         {{5, 5, 5, 5}, {5, 1, 2, 5}, {5, 5, 5, 5}},
         {{5, 5, 5, 5}, {5, 2, 2, 5}, {5, 5, 5, 5}}},
        {"an edge pit", {{1, 5}, {5, 6}}, {{5, 5}, {5, 6}}},
        {"a one-cell DEM", {{7}}, {{7}}},
        {"no pits", {{1, 1, 3}, {2, 3, 4}, {3, 4, 5}}, {{1, 1, 3}, {2, 3, 4}, {3, 4, 5}}},
    };
    for (const PitCase& pc : cases) {
        ElevationGrid g = elevationsOf(pc.dem);
        pitFill(g);
        const ElevationGrid want = elevationsOf(pc.expected);
        for (int r = 0; r <= g.rows() + 1; ++r)
            for (int c = 0; c <= g.cols() + 1; ++c)
                EXPECT_EQ(g(r, c), want(r, c)) << pc.name << " at " << r << "," << c;
    }
}

// ---- createPointer ----

GlyphGrid pointerOf(const ElevationGrid& dem, float gridRes = 1.0f) {
    const MorphometricsRun run = runFor(dem.rows(), dem.cols(), gridRes);
    GlyphGrid flow;
    createPointer(run, dem, flow);
    return flow;
}

TEST(GlyphPointer, EqualSlopesGoToTheLaterDirection) {
    // North-east and north fall with the same slope: north wins.
    ElevationGrid ne = elevationsOf({{9, 9, 9}, {9, 0, 9}, {9, 9, 9}});
    ne(1, 3) = -1.4142;
    ne(1, 2) = -1;
    EXPECT_EQ(pointerOf(ne)(2, 2), '^');
    // East and west fall alike: west wins.
    const ElevationGrid ew = elevationsOf({{9, 9, 9}, {4, 5, 4}, {9, 9, 9}});
    EXPECT_EQ(pointerOf(ew)(2, 2), '<');
    // A single-cell pit stays '0'; the ring is '?'.
    const GlyphGrid pit = pointerOf(elevationsOf({{9, 9, 9}, {9, 1, 9}, {9, 9, 9}}));
    EXPECT_EQ(pit(2, 2), '0');
    EXPECT_EQ(pit(0, 0), '?');
    EXPECT_EQ(pit(4, 2), '?');
}

// Follows the glyphs from every cell: true when every path ends at a '0'
// cell or the ring within as many steps as there are cells.
bool pathsEnd(const GlyphGrid& flow, const ElevationGrid& dem, bool* pointsBack = nullptr) {
    const int rows = flow.rows(), cols = flow.cols();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            int k = -1;
            for (int j = 0; j < 8; ++j)
                if (flow(r, c) == kGlyph[j]) k = j;
            if (k >= 0 && pointsBack) {
                const char there = flow(r + d8::dr[k], c + d8::dc[k]);
                if (there == kGlyph[d8::opposite(k)] &&
                    dem(r, c) == dem(r + d8::dr[k], c + d8::dc[k]))
                    *pointsBack = true;
            }
            int rr = r, cc = c, steps = 0;
            for (;;) {
                const char g = flow(rr, cc);
                if (g == '0' || g == '?') break;
                int d = 0;
                while (kGlyph[d] != g) ++d;
                rr += d8::dr[d];
                cc += d8::dc[d];
                if (++steps > rows * cols) return false;
            }
        }
    return true;
}

TEST(GlyphPointer, FlatsDrainThroughTheirLowerCellAndClosedFlatsStay) {
    // A 4 × 4 flat of 10 in a rim of 20 with one rim cell at 5.
    Rows rows(6, std::vector<float>(6, 20));
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) rows[r][c] = 10;
    rows[5][3] = 5;
    const ElevationGrid drained = elevationsOf(rows);
    const GlyphGrid flow = pointerOf(drained);
    for (int r = 2; r <= 5; ++r)
        for (int c = 2; c <= 5; ++c) EXPECT_NE(flow(r, c), '0') << r << "," << c;
    bool back = false;
    EXPECT_TRUE(pathsEnd(flow, drained, &back));
    EXPECT_FALSE(back);
    // Without the lower cell the flat is closed: every cell stays '0'.
    rows[5][3] = 20;
    const GlyphGrid closed = pointerOf(elevationsOf(rows));
    for (int r = 2; r <= 5; ++r)
        for (int c = 2; c <= 5; ++c) EXPECT_EQ(closed(r, c), '0') << r << "," << c;
    // Edge cells carry ordinary glyphs: the rim falls into the flat.
    EXPECT_EQ(closed(1, 1), '\\');
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(closed(1, c), 'v') << c;
}

TEST(GlyphPointer, EventDrivenLevelPassEqualsRepeatedPasses) {
    std::mt19937 gen(55);
    for (int trial = 0; trial < 60; ++trial) {
        const int rows = 3 + trial % 17, cols = 2 + (trial * 7) % 23;
        const ElevationGrid dem = elevationsOf(randomFlatDem(gen, rows, cols, 2 + trial % 4));
        const MorphometricsRun run = runFor(rows, cols, trial % 3 ? 1.0f : 2.5f);
        GlyphGrid fast;
        createPointer(run, dem, fast);
        const GlyphGrid plain = plainPointer(run, dem);
        ASSERT_EQ(glyphRows(fast), glyphRows(plain)) << "trial " << trial;
        bool back = false;
        EXPECT_TRUE(pathsEnd(fast, dem, &back)) << "trial " << trial;
        EXPECT_FALSE(back) << "trial " << trial;
    }
}

// The first pass over row strips with one thread, two and all: a row, a
// column, a grid flat as a whole, depressions nested ten deep (rings of
// rims each lower than the one outside) and random flats of many rows.
TEST(GlyphPointer, OneTwoAndAllThreadsEqualRepeatedPasses) {
    std::mt19937 gen(56);
    std::vector<std::pair<const char*, Rows>> dems;
    dems.emplace_back("one row", randomFlatDem(gen, 1, 300, 3));
    dems.emplace_back("one column", randomFlatDem(gen, 300, 1, 3));
    dems.emplace_back("flat as a whole", Rows(50, std::vector<float>(40, 3.0f)));
    Rows nested(43, std::vector<float>(43));
    for (int r = 0; r < 43; ++r)
        for (int c = 0; c < 43; ++c) {
            const int ring = std::max(std::abs(r - 21), std::abs(c - 21));
            nested[r][c] = ring % 2 == 0 ? 20.0f - ring / 2 : 9.0f - ring / 2;
        }
    dems.emplace_back("nested ten deep", nested);
    dems.emplace_back("random flats, many rows", randomFlatDem(gen, 160, 70, 3));
    for (const auto& [name, rows] : dems) {
        const ElevationGrid dem = elevationsOf(rows);
        const MorphometricsRun run = runFor(dem.rows(), dem.cols(), 2.0f);
        const GlyphGrid plain = plainPointer(run, dem);
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            GlyphGrid fast;
            createPointer(run, dem, fast);
            EXPECT_EQ(glyphRows(fast), glyphRows(plain)) << name << ", threads " << threads;
        }
    }
}

// ---- depBottom ----

LabelRows bottomsOf(const std::vector<const char*>& glyphs, MorphometricsRun* out = nullptr) {
    const GlyphGrid flow = glyphsOf(glyphs);
    MorphometricsRun run = runFor(flow.rows(), flow.cols());
    DepressionLabels dep;
    depBottom(run, dep, flow);
    if (out) *out = run;
    return labelRows(dep);
}

TEST(DepressionBottoms, NumbersBySurvivingLabel) {
    // The 3 × 4 example: (1,2) opens label 2, (1,4) and (2,4) label 3, the
    // south row label 1, which merges into 3; ids follow labels 2 and 3.
    MorphometricsRun run;
    EXPECT_EQ(bottomsOf({">0>0", ">>>0", "000>"}, &run),
              (LabelRows{{0, 1, 0, 2}, {0, 0, 0, 2}, {2, 2, 2, 0}}));
    EXPECT_EQ(run.depressNum, 3);
    EXPECT_EQ(run.previousDepressNum, 0);
    EXPECT_EQ(run.totalDepressNum, 2);
    // An L, a U and two cells touching at a corner are one bottom each.
    EXPECT_EQ(bottomsOf({"0>>>", "0>>>", "000>"}),
              (LabelRows{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}}));
    EXPECT_EQ(bottomsOf({"0>0", "0>0", "000"}), (LabelRows{{1, 0, 1}, {1, 0, 1}, {1, 1, 1}}));
    EXPECT_EQ(bottomsOf({"0>", ">0"}), (LabelRows{{1, 0}, {0, 1}}));
    // Bottoms on the outer rows and columns.
    EXPECT_EQ(bottomsOf({"0>0", ">>>", "0>0"}), (LabelRows{{1, 0, 3}, {0, 0, 0}, {2, 0, 4}}));
    EXPECT_EQ(bottomsOf({">0<"}), (LabelRows{{0, 1, 0}}));
}

TEST(DepressionBottoms, DisjointSetsEqualWholeInteriorRelabelling) {
    std::mt19937 gen(18105);
    for (int trial = 0; trial < 200; ++trial) {
        const int rows = 1 + trial % 13, cols = 1 + (trial * 5) % 19;
        std::bernoulli_distribution zero(0.2 + 0.1 * (trial % 6));
        GlyphGrid flow(rows, cols, kRingGlyph);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) flow(r, c) = zero(gen) ? '0' : '>';
        MorphometricsRun fast = runFor(rows, cols), plain = runFor(rows, cols);
        fast.totalDepressNum = plain.totalDepressNum = 4;
        DepressionLabels dep;
        depBottom(fast, dep, flow);
        const DepressionLabels want = relabellingBottoms(plain, flow);
        ASSERT_EQ(labelRows(dep), labelRows(want)) << "trial " << trial;
        EXPECT_EQ(fast.depressNum, plain.depressNum);
        EXPECT_EQ(fast.previousDepressNum, 4);
        EXPECT_EQ(fast.totalDepressNum, plain.totalDepressNum);
    }
}

// ---- watersheds ----

struct Level1 {
    MorphometricsRun run;
    ElevationGrid dem;
    GlyphGrid flow;
    DepressionLabels dep, ws, ndc;
    DepressInfoTable info;
};

// Pointer, bottoms, watersheds, edges, records, exterior marks and outlets
// of level 1.
Level1 level1(const ElevationGrid& dem, float gridRes = 1.0f) {
    Level1 l;
    l.dem = dem;
    l.run = runFor(dem.rows(), dem.cols(), gridRes);
    createPointer(l.run, l.dem, l.flow);
    depBottom(l.run, l.dep, l.flow);
    velm::labelWatersheds(l.run, l.ws, l.flow, l.dep);
    velm::watershedEdge(l.run, l.ndc, l.ws);
    depressInfoFile(l.run, l.info);
    velm::interiorDep(l.dep, l.info);
    velm::findOutlet(l.run, l.ndc, l.dem, l.info);
    return l;
}

TEST(DepressionWatersheds, EveryCellTakesTheBottomItsPathEndsAt) {
    const Level1 one = level1(elevationsOf({{5, 4, 5}, {4, 1, 4}, {5, 4, 6}}));
    EXPECT_EQ(labelRows(one.ws), (LabelRows{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    // A flat bottom of two cells labels the union of their upslope areas.
    const Level1 two =
        level1(elevationsOf({{5, 5, 5, 5}, {4, 1, 1, 4}, {9, 9, 2, 9}, {8, 8, 8, 8}}));
    EXPECT_EQ(two.run.depressNum, 2);
    EXPECT_EQ(labelRows(two.ws),
              (LabelRows{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}));
    std::mt19937 gen(18106);
    for (int trial = 0; trial < 40; ++trial) {
        const int rows = 2 + trial % 11, cols = 3 + trial % 9;
        const Level1 l = level1(elevationsOf(randomFlatDem(gen, rows, cols, 5)));
        EXPECT_EQ(labelRows(l.ws), labelRows(frontierWatersheds(l.run, l.flow, l.dep)))
            << "trial " << trial;
    }
}

TEST(DepressionWatersheds, EdgesAreCellsBesideAnotherLabel) {
    const Level1 l = level1(elevationsOf({{9, 9, 9, 9, 9, 9, 9},
                                          {9, 8, 8, 8, 8, 8, 9},
                                          {9, 8, 1, 7, 5, 8, 9},
                                          {9, 8, 8, 8, 8, 8, 9},
                                          {9, 9, 9, 9, 9, 9, 9}}));
    EXPECT_EQ(l.ndc(3, 3), 0);  // all eight neighbours in its own watershed
    EXPECT_EQ(l.ndc(3, 4), l.ws(3, 4));
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(l.ndc(1, c), l.ws(1, c));
}

// ---- outlets (pour points) ----

struct OutletCase {
    const char* name;
    Rows dem;
    int bottomRow, bottomCol;  // a bottom cell naming the depression
    int row, col;
    double elevation;
    EdgeType edge;
};

TEST(DepressionOutlets, PourPointIsTheLowestPassOutOfTheWatershed) {
    const Rows twoBasins = {{9, 9, 9, 9, 9, 9, 9},
                            {9, 8, 8, 8, 8, 8, 9},
                            {9, 8, 1, 7, 5, 8, 9},
                            {9, 8, 8, 8, 8, 8, 9},
                            {9, 9, 9, 9, 9, 9, 9}};
    const Rows enclosed = {{9, 9, 9, 9, 9, 9, 9}, {9, 0, 0, 0, 0, 0, 9}, {9, 0, 7, 7, 7, 0, 9},
                           {9, 0, 7, 5, 7, 0, 9}, {9, 0, 7, 7, 7, 0, 9}, {9, 0, 0, 0, 0, 0, 9},
                           {9, 9, 9, 9, 9, 9, 9}};
    const Rows edgeOutlet = {{9, 9, 7, 9, 9}, {9, 8, 6, 8, 9}, {9, 8, 1, 8, 9}, {9, 8, 8, 8, 9}};
    const std::vector<OutletCase> cases = {
        // The divide cell (3,4) drains west; it is also the pass.
        {"the candidate at the pour level", twoBasins, 3, 3, 3, 4, 7, EdgeType::Interior},
        // The eastern basin's lowest pass is the divide cell across: its own
        // bottom at 5 spills at 7 (the first rule found only 8 at (2,5)).
        {"the higher cell across the divide", twoBasins, 3, 5, 3, 5, 7, EdgeType::Interior},
        // A pit whose neighbours all drain away: the pass is its lowest
        // neighbour.
        {"divide cells all of the neighbours", enclosed, 4, 4, 4, 4, 7, EdgeType::Interior},
        // The ring of zeros spills into the pit at 7 from every ring cell:
        // the first in row-major order.
        {"equal pass levels", enclosed, 2, 2, 3, 3, 7, EdgeType::Interior},
        {"an outlet on the DEM edge", edgeOutlet, 3, 3, 1, 3, 7, EdgeType::Interior},
        {"an exterior depression",
         {{5, 6, 7}, {6, 7, 8}, {7, 8, 9}},
         1,
         1,
         1,
         1,
         5,
         EdgeType::Exterior},
    };
    for (const OutletCase& oc : cases) {
        const Level1 l = level1(elevationsOf(oc.dem));
        const std::int32_t id = l.dep(oc.bottomRow, oc.bottomCol);
        ASSERT_GT(id, 0) << oc.name;
        const DepressInfo& d = l.info[id];
        EXPECT_EQ(d.outletRow, oc.row) << oc.name;
        EXPECT_EQ(d.outletColumn, oc.col) << oc.name;
        EXPECT_EQ(d.outletElevation, oc.elevation) << oc.name;
        EXPECT_EQ(d.edgeType, oc.edge) << oc.name;
    }
}

// ---- extent, catchment, depth and volume ----

Level1 measured(const ElevationGrid& dem, float gridRes = 1.0f) {
    Level1 l = level1(dem, gridRes);
    DepressionLabels extent;
    velm::markDepExtent(l.run, extent, l.dem, l.ws, l.info);
    velm::catchmentArea(l.run, l.ws, l.info);
    velm::depressVol(l.run, extent, l.dem, l.info);
    l.ndc = extent;
    return l;
}

TEST(DepressionMeasures, ExtentDepthAndVolume) {
    // Outlet (1,3) at 7; (2,2) lies exactly at 7 and belongs to the extent.
    const Level1 atOutlet = measured(
        elevationsOf({{9, 9, 7, 9, 9}, {9, 7, 6, 8, 9}, {9, 8, 1, 8, 9}, {9, 8, 8, 8, 9}}));
    const DepressInfo& d = atOutlet.info[1];
    EXPECT_EQ(d.depressionArea, 4);
    EXPECT_EQ(atOutlet.ndc(2, 2), 1);
    EXPECT_EQ(atOutlet.ndc(2, 4), 0);
    EXPECT_EQ(d.maxDepth, 6);
    EXPECT_EQ(d.depressionVolume, 7);
    EXPECT_EQ(d.watershedArea, 20);

    // An exterior depression: a watershed area, no extent.
    const Level1 exterior = measured(elevationsOf({{5, 6, 7}, {6, 7, 8}, {7, 8, 9}}), 2.0f);
    EXPECT_EQ(exterior.info[1].watershedArea, 36);
    EXPECT_EQ(exterior.info[1].depressionArea, 0);
    EXPECT_EQ(exterior.info[1].depressionVolume, 0);
    EXPECT_EQ(exterior.info[1].maxDepth, 0);
    EXPECT_EQ(exterior.ndc(1, 1), 0);

    // Two cells 0.04 below the outlet at 5: the volume keeps 0.08 (0.1).
    ElevationGrid shallow = elevationsOf({{9, 5, 9, 9}, {9, 0, 0, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}});
    shallow(2, 2) = shallow(2, 3) = 4.96;
    const Level1 s = measured(shallow);
    EXPECT_EQ(s.info[1].outletElevation, 5);
    EXPECT_EQ(s.info[1].depressionVolume, 0.1);
    EXPECT_EQ(s.info[1].maxDepth, 0.04);
    // 0.125 deep: maxDepth 0.12 and volume 0.2, halves to even.
    shallow(2, 2) = shallow(2, 3) = 4.875;
    const Level1 h = measured(shallow);
    EXPECT_EQ(h.info[1].maxDepth, 0.12);
    EXPECT_EQ(h.info[1].depressionVolume, 0.2);
}

// ---- overflow links ----

TEST(DrainWhere, FirstNeighbourNotAboveTheOutletInAnotherWatershed) {
    const MorphometricsRun run = runFor(3, 3);
    const ElevationGrid dem = elevationsOf({{4, 5, 6}, {7, 5, 5}, {8, 8, 8}});
    const auto linksOf = [&](const LabelRows& labels, const LabelRows& first, int row, int col) {
        DepressionLabels ws(3, 3, kRingLabel), fo(3, 3, kRingLabel);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                ws(r, c) = labels[r - 1][c - 1];
                fo(r, c) = first[r - 1][c - 1];
            }
        DepressInfoTable info(10);
        for (int i = 1; i < 10; ++i) info[i] = newDepressInfo(i, 1);
        DepressInfo& d = info[labels[row - 1][col - 1]];
        d.outletRow = row;
        d.outletColumn = col;
        d.outletElevation = dem(row, col);
        velm::drainWhere(run, fo, ws, dem, info);
        return std::pair{d.drainsTo, d.drainsToFirstOrder};
    };
    // An outlet on the DEM edge drains off it.
    EXPECT_EQ(linksOf({{1, 2, 3}, {1, 1, 1}, {1, 1, 1}}, {{1, 2, 3}, {1, 1, 1}, {1, 1, 1}}, 1, 2),
              std::pair(DrainLink::exterior(), DrainLink::exterior()));
    // Outlet (2,2) at 5: east (5, equal) comes before north (5) and north-
    // east (6, higher); the lower north-west cell in its own watershed does
    // not count.
    EXPECT_EQ(linksOf({{1, 3, 2}, {1, 1, 4}, {1, 1, 1}}, {{1, 3, 2}, {1, 1, 4}, {1, 1, 1}}, 2, 2),
              std::pair(DrainLink::to(4), DrainLink::to(4)));
    // After B (4) and C merged into N (7): A drains to N and keeps B first.
    EXPECT_EQ(linksOf({{1, 3, 2}, {1, 1, 7}, {1, 1, 1}}, {{1, 3, 2}, {1, 1, 4}, {1, 1, 1}}, 2, 2),
              std::pair(DrainLink::to(7), DrainLink::to(4)));
    // Eight neighbours of its own: -999, the first-order link unchanged.
    EXPECT_EQ(linksOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 2, 2),
              std::pair(DrainLink::enclosed(), DrainLink{}));
    // Every other watershed higher: the links stay as they were.
    EXPECT_EQ(linksOf({{1, 1, 2}, {1, 1, 1}, {1, 1, 1}}, {{1, 1, 2}, {1, 1, 1}, {1, 1, 1}}, 2, 2),
              std::pair(DrainLink{}, DrainLink{}));
}

// ---- nesting ----

struct Nested {
    DepressInfoTable info;
    MorphometricsRun run;
};

Nested nestOf(const std::vector<DrainLink>& links, std::set<int> exterior = {}) {
    Nested n;
    n.run = runFor(1, 1);
    n.run.depressNum = static_cast<std::int32_t>(links.size()) + 1;
    n.info.assign(1, DepressInfo{});
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto id = static_cast<std::int32_t>(i + 1);
        n.info.push_back(newDepressInfo(id, 1));
        n.info.back().drainsTo = links[i];
        if (exterior.count(id)) n.info.back().edgeType = EdgeType::Exterior;
    }
    velm::nestedDepChecker(n.run, n.info);
    return n;
}

std::vector<std::int32_t> nestedIds(const Nested& n) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 1; i < n.info.size(); ++i) out.push_back(n.info[i].nestedIn.id);
    return out;
}

TEST(NestedDepChecker, CyclesBecomeNestedDepressions) {
    using L = DrainLink;
    // 1 -> 2, 2 -> 1, 3 -> 1, 4 -> 5, 5 -> exterior.
    const Nested five = nestOf({L::to(2), L::to(1), L::to(1), L::to(5), L::exterior()});
    EXPECT_EQ(nestedIds(five), (std::vector<std::int32_t>{6, 6, 3, 4, 5}));
    EXPECT_TRUE(five.info[1].mergedFlag && five.info[2].mergedFlag);
    EXPECT_FALSE(five.info[3].mergedFlag || five.info[4].mergedFlag || five.info[5].mergedFlag);
    EXPECT_EQ(five.run.previousDepressNum, 6);
    EXPECT_EQ(five.run.depressNum, 7);
    // A ring of three, and a fourth spilling into it with a lower or a
    // higher id.
    EXPECT_EQ(nestedIds(nestOf({L::to(3), L::to(4), L::to(2), L::to(3)})),
              (std::vector<std::int32_t>{1, 5, 5, 5}));
    EXPECT_EQ(nestedIds(nestOf({L::to(2), L::to(3), L::to(1), L::to(2)})),
              (std::vector<std::int32_t>{5, 5, 5, 4}));
    // A chain through an exterior depression resolves only its start.
    EXPECT_EQ(nestedIds(nestOf({L::to(2), L::to(1)}, {2})), (std::vector<std::int32_t>{1, 2}));
    // Links that name no depression end a chain.
    const Nested ends = nestOf({L::to(2), L{}, L::to(4), L::enclosed(), L::to(99)});
    EXPECT_EQ(nestedIds(ends), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ends.run.depressNum, 6);
    // A chain of 150 ending in a cycle of its last two.
    std::vector<L> chain;
    for (int i = 1; i < 150; ++i) chain.push_back(L::to(i + 1));
    chain.push_back(L::to(149));
    const Nested longChain = nestOf(chain);
    EXPECT_EQ(longChain.info[149].nestedIn, NestedLink::in(151));
    EXPECT_EQ(longChain.info[150].nestedIn, NestedLink::in(151));
    for (int i = 1; i < 149; ++i) EXPECT_EQ(longChain.info[i].nestedIn, NestedLink::in(i));
    EXPECT_EQ(longChain.run.depressNum, 152);
}

// The first entry whose nesting differs between two tables, or "".
std::string firstDifference(const DepressInfoTable& want, const DepressInfoTable& got) {
    if (want.size() != got.size()) return "table sizes " + std::to_string(got.size());
    for (std::size_t i = 1; i < want.size(); ++i)
        if (!(got[i].nestedIn == want[i].nestedIn) || got[i].mergedFlag != want[i].mergedFlag)
            return "depression " + std::to_string(i);
    return "";
}

// Both walks on copies of one table: the same nesting, the same new ids
// and counters; returns the bounded walk's steps.
std::size_t expectPlainNesting(MorphometricsRun& run, DepressInfoTable& info,
                               const std::string& what) {
    MorphometricsRun plainRun = run;
    DepressInfoTable plain = info;
    plainNestedDepChecker(plainRun, plain);
    const std::size_t steps = velm::nestedDepChecker(run, info);
    EXPECT_EQ(firstDifference(plain, info), "") << what;
    EXPECT_EQ(run.depressNum, plainRun.depressNum) << what;
    EXPECT_EQ(run.previousDepressNum, plainRun.previousDepressNum) << what;
    return steps;
}

// New drain links for the unmerged depressions of a table (and for a few
// merged ones, whose links a walk can still reach): cycles of 1 to 40
// depressions, chains in a random order, links to random depressions,
// "exterior", -999 and unset links, self links and ids outside the table.
void linkAtRandom(std::mt19937& gen, DepressInfoTable& info, std::int32_t depressNum) {
    std::uniform_int_distribution<int> percent(0, 99), cycleLength(1, 40);
    std::uniform_int_distribution<std::int32_t> anyId(1, std::max(depressNum - 1, 1));
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 1; i < depressNum; ++i)
        if (!info[i].mergedFlag || percent(gen) < 10) ids.push_back(i);
    std::shuffle(ids.begin(), ids.end(), gen);
    const std::size_t inCycles = ids.size() * static_cast<std::size_t>(percent(gen)) / 100;
    std::size_t k = 0;
    while (k < inCycles) {
        const std::size_t n = std::min<std::size_t>(cycleLength(gen), inCycles - k);
        for (std::size_t j = 0; j < n; ++j)
            info[ids[k + j]].drainsTo = DrainLink::to(ids[k + (j + 1) % n]);
        k += n;
    }
    const std::int32_t bad[] = {0, -1, depressNum, depressNum + 7};
    for (; k < ids.size(); ++k) {
        DrainLink& link = info[ids[k]].drainsTo;
        const int p = percent(gen);
        if (p < 45)
            link = DrainLink::to(anyId(gen));
        else if (p < 70)
            link = DrainLink::to(k + 1 < ids.size() ? ids[k + 1] : ids[0]);
        else if (p < 80)
            link = DrainLink::exterior();
        else if (p < 84)
            link = DrainLink::enclosed();
        else if (p < 88)
            link = DrainLink{};
        else if (p < 93)
            link = DrainLink::to(ids[k]);
        else
            link = DrainLink::to(bad[p % 4]);
    }
}

// The bounded walk against the plain one on random tables nested level
// after level, so that later levels run into depressions merged before
// (and into stale links of merged ones); merged depressions of every
// nesting state, exterior depressions, and every kind of chain end.
TEST(NestedDepChecker, BoundedWalkEqualsThePlainWalkOnRandomDrainGraphs) {
    std::mt19937 gen(1813);
    std::uniform_int_distribution<int> percent(0, 99), size(1, 250);
    for (int graph = 0; graph < 600; ++graph) {
        MorphometricsRun run = runFor(1, 1);
        const int first = size(gen);
        run.depressNum = first + 1;
        DepressInfoTable info(1);
        for (std::int32_t id = 1; id <= first; ++id) {
            info.push_back(newDepressInfo(id, 1));
            if (percent(gen) < 5) info.back().edgeType = EdgeType::Exterior;
            // Merged before, in the run's state or in one it never leaves.
            if (graph % 4 == 0 && percent(gen) < 15) {
                info.back().mergedFlag = true;
                const int p = percent(gen);
                info.back().nestedIn = p < 70   ? NestedLink::in(1 + p % first)
                                       : p < 85 ? NestedLink{}
                                                : NestedLink::notApplicable();
            }
        }
        for (int level = 1; level <= 4; ++level) {
            linkAtRandom(gen, info, run.depressNum);
            const std::int32_t depressions = run.depressNum - 1;
            const std::size_t steps = expectPlainNesting(
                run, info, "graph " + std::to_string(graph) + ", level " + std::to_string(level));
            EXPECT_LE(steps, 4u * static_cast<std::size_t>(depressions)) << graph;
            if (HasFailure()) return;
            for (std::int32_t id = run.previousDepressNum; id < run.depressNum; ++id)
                info.push_back(newDepressInfo(id, level + 1));
        }
    }
}

// The level-1 table of a DEM with its overflow links, by the whole-grid
// steps.
DepressInfoTable firstLevelLinks(MorphometricsRun& run, const ElevationGrid& dem) {
    GlyphGrid flow;
    createPointer(run, dem, flow);
    DepressionLabels dep, ws, edges;
    depBottom(run, dep, flow);
    velm::labelWatersheds(run, ws, flow, dep);
    velm::watershedEdge(run, edges, ws);
    DepressInfoTable info;
    depressInfoFile(run, info);
    velm::interiorDep(dep, info);
    velm::findOutlet(run, edges, dem, info);
    velm::drainWhere(run, ws, ws, dem, info);
    return info;
}

// A staircase of pits, each draining into the next: the plain walk follows
// the rest of the staircase again from every pit; the bounded walk gives
// the same nesting in steps of a few times the pits.
TEST(NestedDepChecker, AStaircaseOfPitsIsWalkedOnce) {
    using L = DrainLink;
    const int pits = 3000;
    struct Case {
        const char* name;
        std::vector<L> links;  // of depressions 1 ..
        std::set<int> exterior;
    };
    std::vector<L> down;  // i -> i + 1
    for (int i = 1; i <= pits; ++i) down.push_back(L::to(i + 1));
    const auto footed = [&](L foot) {
        std::vector<L> links = down;
        links.back() = foot;
        return links;
    };
    std::vector<L> up{L::exterior()};
    for (int i = 2; i <= pits; ++i) up.push_back(L::to(i - 1));
    std::vector<L> intoMerged = down;  // on into a cycle of two merged before
    intoMerged.push_back(L::to(pits + 2));
    intoMerged.push_back(L::to(pits + 1));
    // Half the pits a trunk down into a cycle at its foot, each of the
    // others draining into one pit of the trunk.
    std::vector<L> comb;
    for (int i = 1; i <= pits / 2; ++i) comb.push_back(L::to(i == pits / 2 ? i - 1 : i + 1));
    for (int i = 1; i <= pits / 2; ++i) comb.push_back(L::to(i));
    const std::vector<Case> cases = {
        {"down to the edge", footed(L::exterior()), {}},
        {"down to an exterior depression", footed(L::to(1)), {pits}},
        {"into a cycle at its foot", footed(L::to(pits - 1)), {}},
        {"up to the edge", up, {}},
        {"into a cycle merged before", intoMerged, {}},
        {"branches into a trunk", comb, {}},
    };
    for (const Case& c : cases) {
        MorphometricsRun run = runFor(1, 1);
        run.depressNum = static_cast<std::int32_t>(c.links.size()) + 1;
        DepressInfoTable info(1);
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            const auto id = static_cast<std::int32_t>(i + 1);
            info.push_back(newDepressInfo(id, 1));
            info.back().drainsTo = c.links[i];
            if (c.exterior.count(id)) info.back().edgeType = EdgeType::Exterior;
            if (id > pits) {
                info.back().mergedFlag = true;
                info.back().nestedIn = NestedLink::in(pits + 5);
            }
        }
        EXPECT_LE(expectPlainNesting(run, info, c.name), 3u * c.links.size()) << c.name;
    }

    // The staircase as a DEM, through the level-1 steps.
    const ElevationGrid dem = elevationsOf(eastStaircase(300));
    MorphometricsRun run = runFor(dem.rows(), dem.cols());
    DepressInfoTable info = firstLevelLinks(run, dem);
    ASSERT_EQ(run.depressNum, 301);
    for (std::int32_t i = 1; i < 300; ++i) ASSERT_EQ(info[i].drainsTo, L::to(i + 1)) << i;
    ASSERT_EQ(info[300].drainsTo, L::exterior());
    EXPECT_LE(expectPlainNesting(run, info, "the DEM"), 3u * 300u);
}

TEST(NestedDepChecker, RelabelsOnlyMergedWatersheds) {
    using L = DrainLink;
    Nested five = nestOf({L::to(2), L::to(1), L::to(1), L::to(5), L::exterior()});
    five.run = runFor(1, 5);
    DepressionLabels ws(1, 5, kRingLabel);
    for (int c = 1; c <= 5; ++c) ws(1, c) = c;
    velm::relabelNestedWatersheds(five.run, ws, five.info);
    EXPECT_EQ(labelRows(ws), (LabelRows{{6, 6, 3, 4, 5}}));
}

}  // namespace
}  // namespace kuv::test
