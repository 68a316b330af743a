// The D-infinity facet rule, and the in-memory D-infinity area of the
// secondary terrain attributes built on it.

#include "hydrology/dinf_facet.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/run_secondary_attributes.h"
#include "hydrology/secondary_attributes.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

using test::gridFromRows;

// The azimuth of the centre of a 3 x 3 block given north row first.
float centreAzimuth(const std::vector<std::vector<float>>& rows, float gridRes = 1.0f) {
    const BorderedGrid dem = gridFromRows(rows);
    const d8::Offsets nb(dem.width());
    return dinf::facetAzimuth(dem.data(), nb, dem.index(2, 2), gridRes);
}

TEST(DinfFacet, AzimuthsOfTheEdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        float azimuth;
    };
    const Case cases[] = {
        // Facet 1: s1 = 1, s2 = 0.5, r = atan 0.5, 26.57 degrees, rounded
        // 26.6; 450 - 26.6 - 360.
        {"worked example", {{11, 11, 8.5f}, {11, 10, 9}, {11, 11, 11}}, 63.4f},
        {"only north lower", {{11, 9, 11}, {11, 10, 11}, {11, 11, 11}}, 360},
        {"only east lower: facet 8 wins the tie with facet 1",
         {{11, 11, 11}, {11, 10, 9}, {11, 11, 11}},
         90},
        {"east and west equally lower: facet 8 after facets 4 and 5",
         {{11, 11, 11}, {9, 10, 9}, {11, 11, 11}},
         90},
        {"north and south equally lower", {{11, 9, 11}, {11, 10, 11}, {11, 9, 11}}, 180},
        // A plane falling 1 to the north and 1 to the east: r = atan 1 is
        // not clamped and facet 2 wins the tie with facet 1.
        {"plane falling north and east", {{9, 8, 7}, {10, 9, 8}, {11, 10, 9}}, 45},
        {"only north-east lower", {{11, 11, 9}, {11, 10, 11}, {11, 11, 11}}, 45},
        {"only south-east lower", {{11, 11, 11}, {11, 10, 11}, {11, 11, 9}}, 135},
        {"only south-west lower", {{11, 11, 11}, {11, 10, 11}, {9, 11, 11}}, 225},
        {"only north-west lower", {{9, 11, 11}, {11, 10, 11}, {11, 11, 11}}, 315},
        {"r below 0 is clamped to the cardinal", {{11, 11, 9.5f}, {11, 10, 9}, {11, 11, 11}}, 90},
        {"r above 45 degrees is clamped to the diagonal",
         {{11, 11, 8}, {11, 10, 9.5f}, {11, 11, 11}},
         45},
        {"pit", {{11, 11, 11}, {11, 10, 11}, {11, 11, 11}}, -1},
        {"flat", {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}, -1},
        // s1, s2 and s2 / s1 are single-precision quotients: here they put
        // the angle just below a half tenth, where double quotients give
        // 95.0.
        {"single-precision quotients",
         {{103.419373f, 102.098061f, 103.00885f},
          {103.615524f, 103.538315f, 102.069595f},
          {102.947418f, 102.632919f, 101.94239f}},
         94.9f},
    };
    for (const Case& c : cases) EXPECT_EQ(centreAzimuth(c.rows), c.azimuth) << c.name;
    // A single cell: every neighbour is the ring.
    const BorderedGrid one = gridFromRows({{5}});
    EXPECT_EQ(dinf::facetAzimuth(one.data(), d8::Offsets(one.width()), one.index(1, 1), 1.0f),
              -1.0f);
}

// The tool's run object in one mode.
SecondaryAttributesRun dinfRun(const BorderedGrid& dem, bool memory, float gridRes = 1.0f) {
    SecondaryAttributesRun run;
    run.routing = routingContext(dem.cols(), dem.rows(), gridRes);
    run.routing.optimizeForMemory = memory;
    return run;
}

BorderedGrid dinfArea(const BorderedGrid& dem, bool memory) {
    SecondaryAttributesRun run = dinfRun(dem, memory);
    BorderedGrid area;
    run.createDinfPointer(dem, area, "dem.dep");
    return area;
}

// The flow routing tool's pointer grid is the facet rule cell by cell, -99
// on the ring: random quantised DEMs whose steps make equal facet slopes,
// ratios of exactly 0, 1 and beyond, flats, huge and infinite values, NaN
// cells and high, low and NaN rings, single rows and columns.
TEST(DinfFacet, PointerGridIsTheRuleCellByCellOnRandomDems) {
    RecordingHost h;
    ScopedHost scope(h);
    std::mt19937 gen(28);
    const float cellSizes[] = {1.0f, 0.3f, 10.0f, 30.5f, 1e-3f, 1e30f};
    const float steps[] = {0.1f, 1.0f, 1.4142f, 7.0f, 1e-38f};
    for (int trial = 0; trial < 400; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 45), rows = 1 + static_cast<int>(gen() % 20);
        const float ring = trial % 3 == 0 ? -1e30f : trial % 3 == 1 ? 1e30f : NAN;
        BorderedGrid dem = BorderedGrid::withRing(cols, rows, ring);
        const float step = steps[trial % 5];
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                float v = step * static_cast<float>(gen() % 7);
                const unsigned odd = gen() % 200;
                if (odd == 0) v = NAN;
                if (odd == 1) v = INFINITY;
                if (odd == 2) v = -INFINITY;
                if (odd == 3) v = 3e38f;
                dem(c, r) = v;
            }
        const float g = cellSizes[trial % 6];
        RoutingContext f = test::routingFor(dem, g);
        const BorderedGrid fast = createDinfPointer(f, dem);
        const d8::Offsets nb(dem.width());
        for (int r = 0; r <= rows + 1; ++r)
            for (int c = 0; c <= cols + 1; ++c) {
                const bool ringCell = r == 0 || c == 0 || r == rows + 1 || c == cols + 1;
                const float plain = ringCell
                                        ? kPointerRing
                                        : dinf::facetAzimuth(dem.data(), nb, dem.index(c, r), g);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fast(c, r)),
                          std::bit_cast<std::uint32_t>(plain))
                    << "trial " << trial << " cell " << c << ", " << r;
            }
    }
}

// The pointer grid of the benchmark DEMs against the rule (slow: run by
// hand with --gtest_also_run_disabled_tests).
TEST(DinfFacet, DISABLED_TheBenchmarkDemsAtFullSizeFollowTheRule) {
    RecordingHost h;
    ScopedHost scope(h);
    for (bool drained : {false, true}) {
        const BorderedGrid dem = bench::priorityFloodFill(bench::syntheticDem(4000), drained);
        RoutingContext f = test::routingFor(dem, 10.0f);
        const BorderedGrid fast = createDinfPointer(f, dem);
        const d8::Offsets nb(dem.width());
        for (int r = 1; r <= 4000; ++r)
            for (int c = 1; c <= 4000; ++c)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fast(c, r)),
                          std::bit_cast<std::uint32_t>(
                              dinf::facetAzimuth(dem.data(), nb, dem.index(c, r), 10.0f)))
                    << c << ", " << r;
    }
}

TEST(DinfInMemory, AreasOfTheEdgeCasesInBothModes) {
    RecordingHost h;
    ScopedHost scope{h};
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory);
        EXPECT_EQ(test::rowsOf(dinfArea(gridFromRows({{5}}), memory)),
                  (std::vector<std::vector<float>>{{1}}));
        // Flat: every cell its own outlet.
        EXPECT_EQ(test::rowsOf(dinfArea(gridFromRows({{2, 2, 2}, {2, 2, 2}}), memory)),
                  (std::vector<std::vector<float>>{{1, 1, 1}, {1, 1, 1}}));
        // A plane falling east: 90 everywhere, the east column -1, areas 1..4.
        const BorderedGrid east = gridFromRows({{4, 3, 2, 1}, {4, 3, 2, 1}});
        EXPECT_EQ(test::rowsOf(dinfArea(east, memory)),
                  (std::vector<std::vector<float>>{{1, 2, 3, 4}, {1, 2, 3, 4}}));
        // Only the northern neighbour lower: it receives the whole area.
        EXPECT_EQ(test::rowsOf(dinfArea(gridFromRows({{1}, {2}, {3}}), memory)),
                  (std::vector<std::vector<float>>{{3}, {2}, {1}}));
        // A plane falling equally north and east: the south-west cell gets
        // 45 and passes everything to the north-east, none to its east or
        // north neighbour.
        EXPECT_EQ(test::rowsOf(dinfArea(gridFromRows({{2, 1}, {3, 2}}), memory)),
                  (std::vector<std::vector<float>>{{1, 4}, {1, 1}}));
        // The worked example's cell: its azimuth on the run's own pointer.
        const BorderedGrid worked = gridFromRows({{11, 11, 8.5f}, {11, 10, 9}, {11, 11, 11}});
        EXPECT_EQ(createDinfPointer(dinfRun(worked, memory).routing, worked)(2, 2), 63.4f);
    }
}

// A cell of the given azimuth at the centre of a 3 x 3 grid of outlets
// passes its one cell of area to its two receivers.
TEST(DinfInMemory, SharesOfTheWorkedExamples) {
    RecordingHost h;
    ScopedHost scope{h};
    struct Case {
        float azimuth;
        int col1, row1;
        float share1;
        int col2, row2;
        float share2;
    };
    const Case cases[] = {
        // 63.4: (63.4 - 45) / 45 to the east, the rest to the north-east.
        {63.4f, 3, 2, static_cast<float>(1.0 - (90.0 - 63.4f) / 45.0), 3, 1,
         static_cast<float>(1.0 - (63.4f - 45.0) / 45.0)},
        {22.5f, 2, 1, 0.5f, 3, 1, 0.5f},
        {100.0f, 3, 2, 7.0f / 9.0f, 3, 3, 2.0f / 9.0f},
        {360.0f, 2, 1, 1.0f, 3, 1, 0.0f},
        {135.0f, 3, 3, 1.0f, 3, 2, 0.0f},
    };
    for (const Case& c : cases)
        for (bool memory : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.azimuth << " memory " << memory);
            BorderedGrid pointer = BorderedGrid::withRing(3, 3, -1.0f);
            pointer.setRing(-99.0f);
            pointer(2, 2) = c.azimuth;
            SecondaryAttributesRun run = dinfRun(pointer, memory);
            BorderedGrid area;
            run.DinfCA("dem.dep", area, pointer);
            EXPECT_FLOAT_EQ(area(c.col1, c.row1), 1.0f + c.share1);
            EXPECT_FLOAT_EQ(area(c.col2, c.row2), 1.0f + c.share2);
            EXPECT_EQ(area(2, 2), 1.0f);
        }
}

// Memory mode on a column rising northward from its southern cell: every
// cell 180, levels every 999 cells, the same areas as speed mode.
TEST(DinfInMemory, AColumnIsCutIntoLevelsWithTheSpeedModeAreas) {
    RecordingHost h;
    ScopedHost scope{h};
    std::vector<std::vector<float>> rows;
    for (int r = 0; r < 2500; ++r) rows.push_back({static_cast<float>(2500 - r)});
    const BorderedGrid column = gridFromRows(rows);
    SecondaryAttributesRun speed = dinfRun(column, false), memory = dinfRun(column, true);
    BorderedGrid a, b;
    speed.createDinfPointer(column, a, "dem.dep");
    memory.createDinfPointer(column, b, "dem.dep");
    EXPECT_EQ(memory.routing.loopNum, 4);
    EXPECT_TRUE(test::sameCells(a, b));
    EXPECT_EQ(b(1, 1), 1.0f);
    EXPECT_EQ(b(1, 2500), 2500.0f);
}

}  // namespace
}  // namespace kuv
