// Secondary terrain attributes: the two slopes, the indices, the in-memory
// areas of the seven routings and the run.

#include "hydrology/secondary_attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/run_secondary_attributes.h"
#include "raster/image_header.h"
#include "raster/message_texts.h"
#include "raster/row_strips.h"
#include "strip_dems.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.141592654;
double tanOf(float degrees) {
    return std::tan(static_cast<double>(degrees) * kPi / 180.0);
}

// The tool's run object for a DEM of the given size, in speed or memory
// mode.
SecondaryAttributesRun runFor(int cols, int rows, float gridRes, bool memory) {
    SecondaryAttributesRun run;
    run.routing = routingContext(cols, rows, gridRes);
    run.routing.optimizeForMemory = memory;
    return run;
}

// A 5 x 4 plane falling 1 m per column eastward (5, 4, 3, 2, 1).
BorderedGrid eastwardPlane() {
    std::vector<std::vector<float>> rows(4, std::vector<float>{5, 4, 3, 2, 1});
    return test::gridFromRows(rows);
}

TEST(LocalSlope, CentralInsideOneSidedOverTwoCellsAtTheRing) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        int col, row;
        double tanS;
    };
    const Case cases[] = {
        // gx = (6 - 2) / 2, gy = (north 1 - south 9) / 2
        {"interior", {{0, 1, 0}, {2, 5, 6}, {0, 9, 0}}, 2, 2, std::hypot(2.0, -4.0)},
        // north is the ring: gy = (z - south) / 2
        {"north edge", {{2, 5, 6}, {0, 9, 0}}, 2, 1, std::hypot(2.0, (5.0 - 9.0) / 2)},
        // west is the ring: gx = (east - z) / 2
        {"west edge", {{1, 0}, {5, 6}, {9, 0}}, 1, 2, std::hypot(0.5, -4.0)},
        // north-west corner: both one-sided
        {"corner", {{5, 6}, {9, 0}}, 1, 1, std::hypot(0.5, -2.0)},
        // one cell wide: east-west component 0
        {"one column", {{1}, {5}, {9}}, 1, 2, 4.0},
        {"one cell", {{7}}, 1, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost h;
        ScopedHost scope{h};
        const BorderedGrid s = localSlope(test::gridFromRows(c.rows), 1.0f);
        const float expected = static_cast<float>(std::atan(c.tanS) * 180.0 / kPi);
        EXPECT_EQ(s(c.col, c.row), expected);
    }
}

TEST(FlowPathSlope, PitLowerNeighboursAndInflow) {
    RecordingHost h;
    ScopedHost scope{h};
    // A pit: every neighbour higher.
    EXPECT_EQ(flowPathSlope(test::gridFromRows({{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}), 1.0f)(2, 2),
              0.0f);
    // Lower neighbours, no inflow: (zmin - z) / g.
    const BorderedGrid top = flowPathSlope(test::gridFromRows({{9, 8, 7}}), 2.0f);
    EXPECT_EQ(top(1, 1), static_cast<float>(std::atan(0.5) * 180.0 / kPi));
    // The F2 row 0, -1, -3: the middle cell has one inflowing neighbour of
    // elevation 0, so x = (-3 - 0) / 2.
    const BorderedGrid f2 = flowPathSlope(test::gridFromRows({{0, -1, -3}}), 1.0f);
    EXPECT_EQ(f2(2, 1), static_cast<float>(std::atan(1.5) * 180.0 / kPi));
}

// The flow-path slope as the rule states it, each neighbour's own 3 x 3
// searched, for comparison with the grid of lowest neighbours.
BorderedGrid plainFlowPathSlope(const BorderedGrid& z, float g) {
    BorderedGrid out = BorderedGrid::withRing(z.cols(), z.rows());
    auto lowestAround = [&](int c, int r) {
        float m = std::numeric_limits<float>::infinity();
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                if (dr || dc) m = std::min(m, z(c + dc, r + dr));
        return m;
    };
    for (int r = 1; r <= z.rows(); ++r)
        for (int c = 1; c <= z.cols(); ++c) {
            const float z0 = z(c, r), zmin = lowestAround(c, r);
            double x = 0;
            if (!(zmin > z0)) {
                double sum = 0;
                int n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (!dr && !dc) continue;
                        const float zn = z(c + dc, r + dr);
                        if (zn != 999999.0f && zn > z0 && lowestAround(c + dc, r + dr) == z0) {
                            sum += zn;
                            ++n;
                        }
                    }
                x = n == 0 ? (zmin - z0) / static_cast<double>(g)
                           : (zmin - sum / n) / (2.0 * static_cast<double>(g));
            }
            out(c, r) = x < 0 ? static_cast<float>(std::atan(std::fabs(x)) * 180.0 / kPi) : 0.0f;
        }
    return out;
}

TEST(FlowPathSlope, EqualsThePlainRuleOnRoughDems) {
    RecordingHost h;
    ScopedHost scope{h};
    std::mt19937 gen(11);
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // Rough DEMs, and random ones with whole-metre steps, rich in ties
        // and flats.
        for (const BorderedGrid& dem :
             {test::roughDem(23, 17, seed), test::randomDem(gen, 19, 26)}) {
            std::string where;
            EXPECT_TRUE(
                test::sameCells(flowPathSlope(dem, 5.0f), plainFlowPathSlope(dem, 5.0f), &where))
                << where;
        }
    }
}

// The index grids hold, cell for cell, the values of the one-cell rules,
// on D8 areas (whole cell counts, which the LS grid remembers) and on FD8
// areas, with the default exponent and another.
TEST(Indices, GridsEqualTheCellRules) {
    RecordingHost h;
    ScopedHost scope{h};
    for (std::uint32_t seed : {4u, 5u}) {
        const BorderedGrid dem = test::roughDem(37, 29, seed);
        for (FlowAlgorithm a : {FlowAlgorithm::D8, FlowAlgorithm::FD8}) {
            BorderedGrid As = runFor(37, 29, 2.5f, false).contributingArea(a, dem);
            toSpecificArea(As, 2.5f);
            const BorderedGrid s = localSlope(dem, 2.5f);
            const BorderedGrid fp = flowPathSlope(dem, 2.5f);
            bool tooLarge = false;
            const BorderedGrid wi = wetnessIndexGrid(As, s, tooLarge);
            const BorderedGrid rsp1 = streamPowerGrid(As, fp, 1.0, tooLarge);
            const BorderedGrid rsp = streamPowerGrid(As, fp, 1.7, tooLarge);
            const BorderedGrid ls = lsFactorGrid(As, s, tooLarge);
            for (int r = 1; r <= 29; ++r)
                for (int c = 1; c <= 37; ++c) {
                    bool t = false;
                    ASSERT_EQ(wi(c, r), wetnessIndexValue(As(c, r), s(c, r), t));
                    ASSERT_EQ(rsp1(c, r), static_cast<float>(std::tan(fp(c, r) * kPi / 180.0) *
                                                             std::pow(As(c, r), 1.0)) *
                                              (fp(c, r) != 0.0f));
                    ASSERT_EQ(rsp(c, r), streamPowerValue(As(c, r), fp(c, r), 1.7, t));
                    ASSERT_EQ(ls(c, r), lsFactorValue(As(c, r), s(c, r), t));
                }
            EXPECT_FALSE(tooLarge);
        }
    }
}

TEST(Indices, FlatCellsAndValuesTooLarge) {
    bool tooLarge = false;
    EXPECT_EQ(wetnessIndexValue(10.0f, 0.0f, tooLarge), 999999.0f);
    EXPECT_EQ(lsFactorValue(10.0f, 0.0f, tooLarge), 0.0f);
    EXPECT_EQ(streamPowerValue(10.0f, 0.0f, 1.0, tooLarge), 0.0f);
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(streamPowerValue(1000.0f, 10.0f, 1000.0, tooLarge), 0.0f);
    EXPECT_TRUE(tooLarge);
}

TEST(Indices, EastwardPlaneWithD8) {
    RecordingHost h;
    ScopedHost scope{h};
    const BorderedGrid dem = eastwardPlane();
    BorderedGrid as = runFor(5, 4, 10.0f, false).contributingArea(FlowAlgorithm::D8, dem);
    toSpecificArea(as, 10.0f);
    const BorderedGrid s = localSlope(dem, 10.0f);
    const BorderedGrid fp = flowPathSlope(dem, 10.0f);
    const double tanS[] = {0.05, 0.1, 0.1, 0.1, 0.05};
    const double wi[] = {std::log(200.0), std::log(200.0), std::log(300.0), std::log(400.0),
                         std::log(1000.0)};
    const double rsp[] = {1, 2, 3, 4, 2.5};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) {
            SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
            bool tooLarge = false;
            EXPECT_EQ(as(c, r), 10.0f * c);
            EXPECT_NEAR(tanOf(s(c, r)), tanS[c - 1], 1e-6);
            EXPECT_NEAR(wetnessIndexValue(as(c, r), s(c, r), tooLarge), wi[c - 1], 1e-5);
            EXPECT_NEAR(streamPowerValue(as(c, r), fp(c, r), 1.0, tooLarge), rsp[c - 1], 1e-5);
            EXPECT_FALSE(tooLarge);
        }
}

// Ties and diagonals of the two pointers the run object builds: D8 keeps
// the first of equal slopes and divides diagonals by 1.4142, Rho8 keeps the
// last and divides them by (2 - r); the centre of a 3 x 3 block at 10.
TEST(Pointers, TiesAndDiagonalsOfD8AndRho8) {
    RecordingHost h;
    ScopedHost scope{h};
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        bool rho8;
        float r;
        float code;
    };
    const Case cases[] = {
        {"D8 equal drops east and north: east",
         {{11, 9, 11}, {11, 10, 9}, {11, 11, 11}},
         false,
         0,
         2},
        {"Rho8 equal drops east and north: north",
         {{11, 9, 11}, {11, 10, 9}, {11, 11, 11}},
         true,
         0.5f,
         128},
        {"D8 equal drops north-east and east: east",
         {{11, 11, 9}, {11, 10, 9}, {11, 11, 11}},
         false,
         0,
         2},
        // r = 0: the diagonal step is 2 cells, so a drop of 1.99 is gentler
        // than the east drop of 1, and one of 2.2 is steeper.
        {"Rho8 r = 0, north-east drop 1.99",
         {{11, 11, 8.01f}, {11, 10, 9}, {11, 11, 11}},
         true,
         0,
         2},
        {"Rho8 r = 0, north-east drop 2.2",
         {{11, 11, 7.8f}, {11, 10, 9}, {11, 11, 11}},
         true,
         0,
         1},
        // r = 0.999: the diagonal step is 1.001 cells.
        {"Rho8 r = 0.999, north-east drop 1.01",
         {{11, 11, 8.99f}, {11, 10, 9}, {11, 11, 11}},
         true,
         0.999f,
         1},
        {"Rho8 r = 0.999, north-east drop 0.99",
         {{11, 11, 9.01f}, {11, 10, 9}, {11, 11, 11}},
         true,
         0.999f,
         2},
        {"D8, north-east drop 1.01", {{11, 11, 8.99f}, {11, 10, 9}, {11, 11, 11}}, false, 0, 2},
        {"pit", {{11, 11, 11}, {11, 10, 11}, {11, 11, 11}}, true, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BorderedGrid dem = test::gridFromRows(c.rows);
        SecondaryAttributesRun run = runFor(3, 3, 1.0f, false);
        BorderedGrid matrixFlow;
        if (c.rho8) {
            Grid<float> field(1, 3, 1, 3);
            field(2, 2) = c.r;
            run.createPointerRho8(dem, field, "dem.dep", matrixFlow);
        } else {
            run.createPointerD8(dem, "dem.dep", matrixFlow);
        }
        EXPECT_EQ(matrixFlow(2, 2), c.code);
        EXPECT_EQ(matrixFlow(0, 2), -99.0f);
    }
}

TEST(SecondaryArea, SpeedEqualsMemoryForEveryRouting) {
    RecordingHost h;
    ScopedHost scope{h};
    const FlowAlgorithm algorithms[] = {
        FlowAlgorithm::D8,        FlowAlgorithm::Rho8,     FlowAlgorithm::FD8, FlowAlgorithm::FRho8,
        FlowAlgorithm::DInfinity, FlowAlgorithm::FD8Quinn, FlowAlgorithm::ADRA};
    std::mt19937 gen(7);
    for (int trial = 0; trial < 3; ++trial) {
        const BorderedGrid dem = test::randomDem(gen, 31, 23);
        const Grid<float> field = drawRandomField(31, 23, host().random());
        for (FlowAlgorithm a : algorithms) {
            SCOPED_TRACE(static_cast<int>(a));
            BorderedGrid areas[2];
            for (int memory = 0; memory < 2; ++memory) {
                SecondaryAttributesRun run = runFor(31, 23, 5.0f, memory == 1);
                run.routing.levelDepthLimit = 4;  // many levels on a small DEM
                run.txtMaxMu = a == FlowAlgorithm::FD8Quinn ? "3" : "6";
                run.txtCIT = "500";
                if (a == FlowAlgorithm::Rho8 || a == FlowAlgorithm::FRho8)
                    run.routing.randomField = field;
                areas[memory] = run.contributingArea(a, dem);
            }
            std::string where;
            EXPECT_TRUE(test::sameCells(areas[0], areas[1], &where)) << where;
            for (int r = 1; r <= 23; ++r)
                for (int c = 1; c <= 31; ++c) ASSERT_GE(areas[0](c, r), 1.0f);
        }
    }
}

// The local slope as written: the central differences over 2 x g, one-sided
// at the ring, and the degrees of atan of their root.
BorderedGrid plainLocalSlope(const BorderedGrid& z, float g) {
    BorderedGrid out = BorderedGrid::withRing(z.cols(), z.rows());
    const double twoCells = 2.0 * static_cast<double>(g);
    auto axis = [&](float ahead, float behind, float z0) {
        if (ahead == 999999.0f && behind == 999999.0f) return 0.0;
        if (ahead == 999999.0f) return static_cast<double>(z0 - behind) / twoCells;
        if (behind == 999999.0f) return static_cast<double>(ahead - z0) / twoCells;
        return static_cast<double>(ahead - behind) / twoCells;
    };
    for (int r = 1; r <= z.rows(); ++r)
        for (int c = 1; c <= z.cols(); ++c) {
            const double gx = axis(z(c + 1, r), z(c - 1, r), z(c, r));
            const double gy = axis(z(c, r - 1), z(c, r + 1), z(c, r));
            out(c, r) = static_cast<float>(std::atan(std::sqrt(gx * gx + gy * gy)) * 180.0 / kPi);
        }
    return out;
}

// Both slopes and the three index grids in row strips, with 1, 2 and all
// threads, give the bits of the plain slope rules and of the one-cell index
// rules on every strip DEM (D8 areas; the cliffs' values too large for the
// format among them), the same tooLarge flag, and progress r / rows for
// every row in order.
TEST(Strips, SlopesAndIndicesEqualTheirPlainRulesWithAnyThreadCount) {
    RecordingHost h;
    ScopedHost scope{h};
    for (const test::StripDem& d : test::stripDems()) {
        const int cols = d.dem.cols(), rows = d.dem.rows();
        BorderedGrid As =
            runFor(cols, rows, 2.5f, false).contributingArea(FlowAlgorithm::D8, d.dem);
        toSpecificArea(As, 2.5f);
        const BorderedGrid s = plainLocalSlope(d.dem, 2.5f);
        // The plain flow-path rule above takes its lowest neighbour in
        // another order than the tool, which for a NaN neighbour gives
        // another lowest: on that DEM the tool's own one-thread grid is the
        // reference.
        const bool hasNaN = d.name == "with NaN cells";
        BorderedGrid fp;
        {
            speed::ScopedThreadCount one(1);
            fp = hasNaN ? flowPathSlope(d.dem, 2.5f) : plainFlowPathSlope(d.dem, 2.5f);
        }
        BorderedGrid wi = BorderedGrid::withRing(cols, rows), rsp = wi, rspP = wi, ls = wi;
        bool expectTooLarge = false;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                wi(c, r) = wetnessIndexValue(As(c, r), s(c, r), expectTooLarge);
                rsp(c, r) = streamPowerValue(As(c, r), fp(c, r), 1.0, expectTooLarge);
                rspP(c, r) = streamPowerValue(As(c, r), fp(c, r), 40.0, expectTooLarge);
                ls(c, r) = lsFactorValue(As(c, r), s(c, r), expectTooLarge);
            }
        std::vector<float> everyRow;
        for (int r = 1; r <= rows; ++r)
            everyRow.push_back(static_cast<float>(r) / static_cast<float>(rows));
        for (int threads : test::kStripThreads) {
            SCOPED_TRACE(d.name + ", threads " + std::to_string(threads));
            speed::ScopedThreadCount count(threads);
            std::vector<std::vector<float>> steps(6);
            auto into = [&](int k) { return [&steps, k](float f) { steps[k].push_back(f); }; };
            const BorderedGrid gotS = localSlope(d.dem, 2.5f, into(0));
            const BorderedGrid gotFp = flowPathSlope(d.dem, 2.5f, into(1));
            bool tooLarge = false;
            const BorderedGrid gotWi = wetnessIndexGrid(As, gotS, tooLarge, into(2));
            const BorderedGrid gotRsp = streamPowerGrid(As, gotFp, 1.0, tooLarge, into(3));
            const BorderedGrid gotRspP = streamPowerGrid(As, gotFp, 40.0, tooLarge);
            const BorderedGrid gotLs = lsFactorGrid(As, gotS, tooLarge, into(4));
            BorderedGrid specific =
                runFor(cols, rows, 2.5f, false).contributingArea(FlowAlgorithm::D8, d.dem);
            toSpecificArea(specific, 2.5f);
            std::string where;
            EXPECT_TRUE(test::sameAllCells(gotS, s, &where)) << "local slope " << where;
            EXPECT_TRUE(test::sameAllCells(gotFp, fp, &where)) << "flow-path slope " << where;
            EXPECT_TRUE(test::sameAllCells(gotWi, wi, &where)) << "wetness " << where;
            EXPECT_TRUE(test::sameAllCells(gotRsp, rsp, &where)) << "stream power " << where;
            EXPECT_TRUE(test::sameAllCells(gotRspP, rspP, &where))
                << "stream power, p 40 " << where;
            EXPECT_TRUE(test::sameAllCells(gotLs, ls, &where)) << "LS " << where;
            EXPECT_TRUE(test::sameAllCells(specific, As, &where)) << "specific area " << where;
            EXPECT_EQ(tooLarge, expectTooLarge);
            for (int k = 0; k < 5; ++k) EXPECT_EQ(steps[k], everyRow) << k;
        }
    }
}

// The areas of D8 and Rho8 the run takes (from the engine's byte codes)
// are those of the tool's pointer and area operations on single-precision
// codes, with the same status texts, in both modes.
TEST(SecondaryArea, D8AndRho8FromByteCodesEqualThePointerOperations) {
    for (const test::StripDem& d : test::stripDems())
        for (FlowAlgorithm a : {FlowAlgorithm::D8, FlowAlgorithm::Rho8})
            for (bool memory : {false, true}) {
                SCOPED_TRACE(d.name + (a == FlowAlgorithm::D8 ? ", D8" : ", Rho8") +
                             (memory ? ", memory" : ", speed"));
                const int cols = d.dem.cols(), rows = d.dem.rows();
                std::mt19937 gen(5);
                const Grid<float> field = drawRandomField(cols, rows, gen);
                RecordingHost h1;
                BorderedGrid viaCodes;
                {
                    ScopedHost scope{h1};
                    SecondaryAttributesRun run = runFor(cols, rows, 3.0f, memory);
                    run.routing.randomField = field;
                    viaCodes = run.contributingArea(a, d.dem);
                }
                RecordingHost h2;
                BorderedGrid viaOperations, pointer;
                {
                    ScopedHost scope{h2};
                    SecondaryAttributesRun run = runFor(cols, rows, 3.0f, memory);
                    if (a == FlowAlgorithm::D8)
                        run.createPointerD8(d.dem, {}, pointer);
                    else
                        run.createPointerRho8(d.dem, field, {}, pointer);
                    run.D8CA({}, viaOperations, pointer);
                }
                std::string where;
                EXPECT_TRUE(test::sameAllCells(viaCodes, viaOperations, &where)) << where;
                EXPECT_EQ(test::statusTexts(h1), test::statusTexts(h2));
            }
}

TEST(SecondaryArea, FRho8WithAZeroFieldEqualsFD8) {
    RecordingHost h;
    ScopedHost scope{h};
    std::mt19937 gen(3);
    const BorderedGrid dem = test::randomDem(gen, 20, 15);
    SecondaryAttributesRun fd8 = runFor(20, 15, 1.0f, true);
    SecondaryAttributesRun frho8 = runFor(20, 15, 1.0f, true);
    frho8.routing.randomField = Grid<float>(1, 20, 1, 15);
    EXPECT_TRUE(test::sameCells(fd8.contributingArea(FlowAlgorithm::FD8, dem),
                                frho8.contributingArea(FlowAlgorithm::FRho8, dem)));
}

// Slopes of 90000 to the power 100 overflow the sum of powers: the shares
// are then taken from the slopes scaled by the steepest, so the areas stay
// finite and the peak's one cell of area is passed on whole, almost all of
// it to the four cardinal neighbours.
TEST(SecondaryArea, OverflowingPowersStillShareTheWholeArea) {
    RecordingHost h;
    ScopedHost scope{h};
    const BorderedGrid dem = test::gridFromRows({{0, 0, 0}, {0, 90000, 0}, {0, 0, 0}});
    for (FlowAlgorithm a : {FlowAlgorithm::FD8, FlowAlgorithm::FRho8})
        for (bool memory : {false, true}) {
            SecondaryAttributesRun run = runFor(3, 3, 1.0f, memory);
            run.txtMaxMu = "100";
            if (a == FlowAlgorithm::FRho8) run.routing.randomField = Grid<float>(1, 3, 1, 3);
            const BorderedGrid area = run.contributingArea(a, dem);
            double sum = 0.0;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) {
                    ASSERT_TRUE(std::isfinite(area(c, r)));
                    if (c != 2 || r != 2) sum += area(c, r);
                }
            EXPECT_NEAR(sum, 9.0, 1e-5);
            EXPECT_NEAR(area(2, 1), 1.25f, 1e-5);
            EXPECT_NEAR(area(1, 1), 1.0f, 1e-5);
        }
}

// The exponent of FD8 and FRho8 from txtMaxMu: empty gives 10, above 100
// gives 100, 0 gives every strictly lower neighbour an equal share; where
// every power underflows the plain slopes share (p = 1).
TEST(SecondaryArea, TheExponentRuleOfFD8) {
    RecordingHost h;
    ScopedHost scope{h};
    std::mt19937 gen(9);
    const BorderedGrid dem = test::randomDem(gen, 17, 13);
    auto area = [&](const char* p, const BorderedGrid& d, float g = 1.0f) {
        SecondaryAttributesRun run = runFor(d.cols(), d.rows(), g, false);
        run.txtMaxMu = p;
        return run.contributingArea(FlowAlgorithm::FD8, d);
    };
    EXPECT_TRUE(test::sameCells(area("", dem), area("10", dem)));
    EXPECT_TRUE(test::sameCells(area("250", dem), area("100", dem)));
    EXPECT_FALSE(test::sameCells(area("6", dem), area("10", dem)));
    // The cell at 5 has three lower neighbours, one of them diagonal: p 0
    // gives each a third.
    const BorderedGrid three = test::gridFromRows({{5, 1}, {1, 3}});
    EXPECT_FLOAT_EQ(area("0", three)(2, 2), 1.0f + 1.0f / 3.0f);
    // Drops of 3 and 1 mm over 10 m cells with p = 100: every power
    // underflows, so (1, 1) and (2, 2) each give a quarter to (1, 2).
    const BorderedGrid gentle = test::gridFromRows({{0.003f, 0.0f}, {0.002f, 0.003f}});
    EXPECT_NEAR(area("100", gentle, 10.0f)(1, 2), 1.5f, 1e-5);
}

// FD8-Quinn: with CIT at or below 0 every cell is a channel and passes
// everything to one neighbour, so the areas are whole numbers whatever p
// is; p 0 gives the exponent 1, the shares of the plain slopes.
TEST(SecondaryArea, FD8QuinnThresholdAndExponent) {
    RecordingHost h;
    ScopedHost scope{h};
    std::mt19937 gen(13);
    std::uniform_real_distribution<float> u(0.0f, 50.0f);
    BorderedGrid dem = BorderedGrid::withRing(19, 15, 999999.0f);
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 19; ++c) dem(c, r) = u(gen) + 3.0f * c;
    auto quinn = [&](const char* p, const char* cit) {
        SecondaryAttributesRun run = runFor(19, 15, 1.0f, true);
        run.txtMaxMu = p;
        run.txtCIT = cit;
        return run.contributingArea(FlowAlgorithm::FD8Quinn, dem);
    };
    const BorderedGrid channels = quinn("3", "0");
    EXPECT_TRUE(test::sameCells(channels, quinn("50", "-5")));
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 19; ++c) ASSERT_EQ(channels(c, r), std::floor(channels(c, r)));
    // p 0 and a threshold no cell reaches: FD8 with p = 1.
    SecondaryAttributesRun fd8 = runFor(19, 15, 1.0f, true);
    fd8.txtMaxMu = "1";
    const BorderedGrid plain = fd8.contributingArea(FlowAlgorithm::FD8, dem);
    const BorderedGrid q = quinn("0", "1e30");
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 19; ++c) ASSERT_NEAR(q(c, r), plain(c, r), 1e-4 * plain(c, r));
}

// A path of 2,500 cells cut at depth 1,000: levels 1 to 3, loopNum 4, and
// the same areas as speed mode.
TEST(SecondaryArea, APathOf2500CellsIsCutIntoThreeLevels) {
    RecordingHost h;
    ScopedHost scope{h};
    const BorderedGrid line = test::fallingLine(2500);
    SecondaryAttributesRun speed = runFor(2500, 1, 1.0f, false);
    SecondaryAttributesRun memory = runFor(2500, 1, 1.0f, true);
    const BorderedGrid a = speed.contributingArea(FlowAlgorithm::D8, line);
    const BorderedGrid b = memory.contributingArea(FlowAlgorithm::D8, line);
    EXPECT_EQ(memory.routing.loopNum, 4);
    EXPECT_TRUE(test::sameCells(a, b));
    EXPECT_EQ(b(1, 1), 2500.0f);
}

TEST(SecondaryArea, ALongLineDoesNotOverflowTheStack) {
    RecordingHost h;
    ScopedHost scope{h};
    const BorderedGrid line = test::fallingLine(100000);
    for (bool memory : {false, true}) {
        EXPECT_EQ(runFor(100000, 1, 1.0f, memory).contributingArea(FlowAlgorithm::D8, line)(1, 1),
                  100000.0f);
    }
}

// The texts of each driver and mode, with the recording host. Rho8 shows
// D8's texts and FRho8 FD8's; D8 and FD8-Quinn leave their last percentage
// standing; memory mode adds "(pre-processing)" for FD8, ADRA and
// FD8-Quinn, D-infinity shows it in both modes. No driver moves the
// progress bar.
TEST(StatusTexts, EachDriverAndMode) {
    using A = FlowAlgorithm;
    struct Case {
        A algorithm;
        const char* name;
        bool preprocessingInSpeed, preprocessingInMemory, closesWithName;
    };
    const Case cases[] = {
        {A::D8, "D8", false, false, false},
        {A::Rho8, "D8", false, false, false},
        {A::FD8, "FD8", false, true, true},
        {A::FRho8, "FD8", false, true, true},
        {A::DInfinity, "Dinf", true, true, true},
        {A::ADRA, "ADRA", false, true, true},
        {A::FD8Quinn, "FD8-Quinn", false, true, false},
    };
    // Eight flat cells, each its own outlet: the shares 12.5, 25, ..., 100
    // per cent, halves to the even number.
    const BorderedGrid flat = test::gridFromRows({{3, 3, 3, 3, 3, 3, 3, 3}});
    for (const Case& c : cases)
        for (bool memory : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(c.algorithm) << " memory " << memory);
            RecordingHost h;
            ScopedHost scope{h};
            SecondaryAttributesRun run = runFor(8, 1, 1.0f, memory);
            run.routing.randomField = Grid<float>(1, 8, 1, 1);
            run.contributingArea(c.algorithm, flat);
            const std::string head = std::string("Running: ") + c.name;
            std::vector<std::string> expected;
            if (memory ? c.preprocessingInMemory : c.preprocessingInSpeed)
                expected.push_back(head + " (pre-processing)");
            for (const char* p : {"0", "12", "25", "38", "50", "62", "75", "88", "100"})
                expected.push_back(head + " (" + p + "%)");
            if (c.closesWithName) expected.push_back(head);
            EXPECT_EQ(test::statusTexts(h), expected);
            EXPECT_TRUE(h.progressValues.empty());
        }
}

// A percentage shown again only when its whole number changes; a seed
// that a higher level already computed is not counted again, so memory
// mode ends at 100 as speed mode does.
TEST(StatusTexts, RepeatsAreDroppedAndNoTextPasses100) {
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory);
        RecordingHost h;
        ScopedHost scope{h};
        // 300 flat cells: a third of a per cent per outlet.
        const BorderedGrid flat = test::gridFromRows({std::vector<float>(300, 1.0f)});
        runFor(300, 1, 1.0f, memory).contributingArea(FlowAlgorithm::D8, flat);
        const std::vector<std::string> texts = test::statusTexts(h);
        ASSERT_EQ(texts.size(), 101u);
        for (int p = 0; p <= 100; ++p)
            EXPECT_EQ(texts[p], "Running: D8 (" + std::to_string(p) + "%)");
        h.clear();
        // A path cut into levels at depth 4: every level seed above level 1
        // is reached again from below.
        SecondaryAttributesRun run = runFor(30, 1, 1.0f, memory);
        run.routing.levelDepthLimit = 4;
        run.contributingArea(FlowAlgorithm::FD8, test::fallingLine(30));
        EXPECT_EQ(test::statusTexts(h).back(), "Running: FD8");
        EXPECT_EQ(test::statusTexts(h).end()[-2], "Running: FD8 (100%)");
    }
}

TEST(StatusTexts, LargeCountsAreFormedWithoutOverflow) {
    RecordingHost h;
    ScopedHost scope{h};
    const RoutingHooks hooks = secondaryAttributesHooks(FlowAlgorithm::D8, false);
    hooks.step(RoutingStep::Accumulate);
    hooks.startCellDone(21474837, 25000000.0);
    EXPECT_EQ(test::statusTexts(h).back(), "Running: D8 (86%)");
}

// Each driver forms its percentage as it is written: 100 x 23 / 40 is 57.5
// exactly and goes to 58, while D-infinity's 23 / 40 x 100 falls just
// below and gives 57.
TEST(StatusTexts, EachDriverFormsItsPercentageItsOwnWay) {
    RecordingHost h;
    ScopedHost scope{h};
    for (auto [algorithm, text] : {std::pair{FlowAlgorithm::D8, "Running: D8 (58%)"},
                                   {FlowAlgorithm::FD8, "Running: FD8 (58%)"},
                                   {FlowAlgorithm::DInfinity, "Running: Dinf (57%)"}}) {
        const RoutingHooks hooks = secondaryAttributesHooks(algorithm, false);
        hooks.step(RoutingStep::Accumulate);
        hooks.startCellDone(23, 40.0);
        EXPECT_EQ(test::statusTexts(h).back(), text);
    }
}

// ---- The run ----

struct StaRun : ::testing::Test {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    SecondaryAttributesOptions options;
    int accepted = 0;

    StaRun() {
        h.setWorkingDirectory(dir.path());
        test::writeImageFile(dir / "dem.dep", 5, 4,
                             {5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1}, 10.0);
        options.demName = "dem";
        options.wetnessIndex = options.streamPower = options.lsFactor = true;
    }
    bool run() {
        return calcSecondaryAttributes(options, [this] { ++accepted; });
    }
    std::set<std::string> outputs() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n != "dem.dep" && n != "dem.kuv") names.insert(n);
        }
        return names;
    }
    std::vector<float> data(const std::string& header) const {
        return test::readDataFile(dataPathOf(dir / header));
    }
};

TEST_F(StaRun, WritesTheThreeIndicesForEveryRoutingAndMode) {
    const FlowAlgorithm algorithms[] = {
        FlowAlgorithm::D8,        FlowAlgorithm::Rho8,     FlowAlgorithm::FD8, FlowAlgorithm::FRho8,
        FlowAlgorithm::DInfinity, FlowAlgorithm::FD8Quinn, FlowAlgorithm::ADRA};
    for (FlowAlgorithm a : algorithms)
        for (bool memory : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(a) << " memory " << memory);
            options.algorithm = a;
            options.optimizeForMemory = memory;
            ASSERT_TRUE(run());
            EXPECT_EQ(outputs(),
                      (std::set<std::string>{"dem_LS.dep", "dem_LS.kuv", "dem_RSP.dep",
                                             "dem_RSP.kuv", "dem_WI.dep", "dem_WI.kuv"}));
            EXPECT_TRUE(h.messages.empty());
            EXPECT_FALSE(h.statusVisible());
        }
    // The last run (ADRA) routes the plane like D8: WI ln 200 on the west.
    EXPECT_NEAR(data("dem_WI.dep")[0], std::log(200.0), 1e-4);
}

TEST_F(StaRun, D8OutputsOfThePlane) {
    ASSERT_TRUE(run());
    EXPECT_EQ(accepted, 1);
    const std::vector<float> rsp = data("dem_RSP.dep");
    const float expected[] = {1, 2, 3, 4, 2.5};
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(rsp[i], expected[i % 5], 1e-5) << i;
    ImageHeader out;
    ASSERT_TRUE(readHeader(dir / "dem_WI.dep", out));
    EXPECT_EQ(out.cols, 5);
    EXPECT_EQ(out.rows, 4);
    EXPECT_EQ(test::statusTexts(h).front(), "Running: Secondary Terrain Attributes");
}

TEST_F(StaRun, FeetAreScaledBeforeTheSlopes) {
    options.unitFactor = kFeet;
    options.streamPower = options.lsFactor = false;
    ASSERT_TRUE(run());
    // tan S on the west column: 0.305 / 20; As 10.
    EXPECT_NEAR(data("dem_WI.dep")[0], std::log(10.0 / (0.305 / 20.0)), 1e-4);
}

TEST_F(StaRun, NoOutputTickedWritesNothing) {
    options.wetnessIndex = options.streamPower = options.lsFactor = false;
    EXPECT_TRUE(run());
    EXPECT_TRUE(outputs().empty());
    EXPECT_EQ(accepted, 1);
}

TEST_F(StaRun, APathWritesToTheWorkingDirectory) {
    test::TempDir other;
    test::writeImageFile(other / "hill.dep", 5, 4,
                         {5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1}, 10.0);
    options.demName = "  " + (other / "hill.dep").string() + " ";
    options.streamPower = options.lsFactor = false;
    ASSERT_TRUE(run());
    EXPECT_EQ(outputs(), (std::set<std::string>{"hill_WI.dep", "hill_WI.kuv"}));
}

TEST_F(StaRun, RefusalsBeforeAnythingIsDone) {
    struct Case {
        const char* name;
        std::function<void(SecondaryAttributesOptions&)> set;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"empty name", [](auto& o) { o.demName = " "; }, kTitleErrorLowerHas, statext::kNoDemName},
        {"missing", [](auto& o) { o.demName = "nothere"; }, kTitleError, kDemMissing},
        {"rsp", [](auto& o) { o.rspExponentText = "x"; }, kTitleErrorLowerHas,
         statext::kBadRspExponent},
        {"fd8 p",
         [](auto& o) {
             o.algorithm = FlowAlgorithm::FD8;
             o.exponentText = "p";
         },
         kTitleErrorLowerHas, flowtext::kBadExponent},
        // Beyond single precision: refused as FD8-Quinn and mass
        // accumulation refuse it (it was taken as 100).
        {"fd8 p 1e40",
         [](auto& o) {
             o.algorithm = FlowAlgorithm::FD8;
             o.exponentText = "1e40";
         },
         kTitleErrorLowerHas, flowtext::kBadExponent},
        {"quinn p 1e40",
         [](auto& o) {
             o.algorithm = FlowAlgorithm::FD8Quinn;
             o.exponentText = "1e40";
         },
         kTitleErrorLowerHas, flowtext::kBadExponent},
        {"quinn cit",
         [](auto& o) {
             o.algorithm = FlowAlgorithm::FD8Quinn;
             o.channelThresholdText = "";
         },
         kTitleErrorLowerHas, flowtext::kBadThreshold},
        {"adra bounds",
         [](auto& o) {
             o.algorithm = FlowAlgorithm::ADRA;
             o.upperBoundText = "a";
         },
         kTitleErrorLowerHas, flowtext::kBadBounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.clear();
        SecondaryAttributesOptions o = options;
        c.set(o);
        EXPECT_FALSE(calcSecondaryAttributes(o, [this] { ++accepted; }));
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].title, c.title);
        EXPECT_EQ(h.messages[0].text, c.text);
        EXPECT_TRUE(h.statusEvents.empty());
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(StaRun, EmptyExponentOfFD8MeansTen) {
    options.algorithm = FlowAlgorithm::FD8;
    options.exponentText = "";
    EXPECT_TRUE(run());
}

TEST_F(StaRun, ARingDemIsRefusedAndNothingWritten) {
    // A cell that is not finite is refused as the ring value is (a -inf cell
    // gave stream powers of -1e11 around it).
    const float inf = std::numeric_limits<float>::infinity();
    for (float odd : {999999.0f, std::numeric_limits<float>::quiet_NaN(), -inf, inf}) {
        SCOPED_TRACE(odd);
        h.clear();
        test::writeImageFile(dir / "dem.dep", 3, 2, {1, odd, 3, 4, 5, 6}, 10.0);
        EXPECT_FALSE(run());
        EXPECT_EQ(h.messageTexts(), (std::vector<std::string>{kRingReached}));
        EXPECT_TRUE(outputs().empty());
        EXPECT_FALSE(h.statusVisible());
    }
}

TEST_F(StaRun, ValuesTooLargeAreWrittenAsZeroWithOneWarning) {
    options.wetnessIndex = options.lsFactor = false;
    options.rspExponentText = "1000";
    EXPECT_TRUE(run());
    EXPECT_EQ(h.messageTexts(), (std::vector<std::string>{statext::kTooLarge}));
    EXPECT_EQ(h.messages[0].title, kTitleWarning);
    for (float v : data("dem_RSP.dep")) EXPECT_EQ(v, 0.0f);
}

// The sample DEM through every routing and mode: each index is finite, WI
// lies in a plausible band (flat cells aside), RSP and LS are not negative,
// and speed and memory mode write the same D8 values.
TEST_F(StaRun, TheSampleDemThroughEveryRouting) {
    fs::copy_file(fs::path(KUV_SAMPLES_DIR) / "sample_dem.dep", dir / "sample_dem.dep");
    fs::copy_file(fs::path(KUV_SAMPLES_DIR) / "sample_dem.kuv", dir / "sample_dem.kuv");
    options.demName = "sample_dem";
    const FlowAlgorithm algorithms[] = {
        FlowAlgorithm::D8,        FlowAlgorithm::Rho8,     FlowAlgorithm::FD8, FlowAlgorithm::FRho8,
        FlowAlgorithm::DInfinity, FlowAlgorithm::FD8Quinn, FlowAlgorithm::ADRA};
    for (FlowAlgorithm a : algorithms)
        for (bool memory : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(a) << " memory " << memory);
            options.algorithm = a;
            options.optimizeForMemory = memory;
            ASSERT_TRUE(run());
            EXPECT_TRUE(h.messages.empty());
            for (float v : data("sample_dem_WI.dep")) {
                ASSERT_TRUE(std::isfinite(v));
                if (v != 999999.0f) {
                    ASSERT_TRUE(v > -5.0f && v < 40.0f) << v;
                }
            }
            for (const char* out : {"sample_dem_RSP.dep", "sample_dem_LS.dep"})
                for (float v : data(out)) ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << out;
        }
    std::vector<float> byMode[2];
    for (int memory = 0; memory < 2; ++memory) {
        options.algorithm = FlowAlgorithm::D8;
        options.optimizeForMemory = memory == 1;
        ASSERT_TRUE(run());
        byMode[memory] = data("sample_dem_WI.dep");
    }
    EXPECT_EQ(byMode[0], byMode[1]);
}

}  // namespace
}  // namespace kuv
