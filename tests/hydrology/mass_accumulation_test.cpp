// Mass accumulation: the three routings over grids and the run procedure.

#include "hydrology/mass_accumulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/run_mass_accumulation.h"
#include "raster/d8_pointer.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "strip_dems.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::gridFromRows;
using Rows = std::vector<std::vector<float>>;

// Size and cell size must match the grids handed over with the context. At the default cell size
// of 1 the slope to a side neighbour is simply the drop, which keeps the worked numbers easy to
// follow.
MassContext contextFor(const BorderedGrid& dem, float p = 1.1f, float gridRes = 1.0f) {
    MassContext ctx;
    ctx.cols = dem.cols();
    ctx.rows = dem.rows();
    ctx.gridRes = gridRes;
    ctx.p = p;
    return ctx;
}

// Takes only the size from the other grid, not its values. The ring is set after the fill, so it
// holds 999999 whatever the value inside.
BorderedGrid filled(const BorderedGrid& like, float value) {
    BorderedGrid g = BorderedGrid::withRing(like.cols(), like.rows(), value);
    g.setRing(999999.0f);
    return g;
}

// Hands over a copy of the DEM, so the caller's grid can serve again for the next method or
// loading.
BorderedGrid accumulate(MassMethod method, const BorderedGrid& dem, const BorderedGrid& loading,
                        const BorderedGrid& efficiency, float p = 1.1f) {
    return massAccumulation(contextFor(dem, p), method, BorderedGrid(dem), loading, efficiency);
}

TEST(MassAccumulation, WorkedExamples) {
    RecordingHost h;
    ScopedHost scope{h};
    // The D8 chain A -> B -> C, loadings 8, 0, 0 at efficiency 50.
    const BorderedGrid chain = gridFromRows({{3, 2, 1}});
    // Each cell passes on half of what it holds: 8 * 0.5 = 4 reaches B, and 4 * 0.5 = 2 reaches C.
    EXPECT_EQ(test::rowsOf(
                  accumulate(MassMethod::D8, chain, gridFromRows({{8, 0, 0}}), filled(chain, 50))),
              (Rows{{8, 4, 2}}));
    // A D-infinity cell of azimuth 100 with mass 9 at efficiency 50 passes
    // 3.5 east and 1.0 south-east.
    BorderedGrid pointer = BorderedGrid::withRing(3, 3, -1.0f);
    // The same ring value that DinfPointer gives its own grids, as checked further down; the cells
    // at -1 pass nothing on.
    pointer.setRing(-99.0f);
    // Azimuth 100 lies between east (90) and south-east (135). Of the 9 * 0.5 = 4.5 that leave,
    // (100 - 90) / 45 = 2/9 goes south-east, which is 1.0, and the remaining 3.5 goes east.
    pointer(2, 2) = 100.0f;
    BorderedGrid loading = filled(pointer, 0.0f);
    loading(2, 2) = 9.0f;
    BorderedGrid mass = BorderedGrid::withRing(3, 3, kMassPending);
    const MassContext ctx = contextFor(pointer);
    // The pairs are column and row, but the function takes the row first. The donor (2, 2) is not
    // asked for directly: its 9.0 below shows that a call for a receiver also fills the pending
    // cells upslope of it.
    for (auto [c, r] : {std::pair{3, 2}, {3, 3}, {2, 1}})
        DinfMassAccum(ctx, pointer, mass, loading, filled(pointer, 50), r, c);
    EXPECT_FLOAT_EQ(mass(3, 2), 3.5f);
    EXPECT_FLOAT_EQ(mass(3, 3), 1.0f);
    EXPECT_EQ(mass(2, 2), 9.0f);
    EXPECT_EQ(mass(2, 1), 0.0f);  // the north neighbour gets nothing
    // The facet example: 63.4, 18.4 / 45 of what passes to the east.
    const BorderedGrid worked = gridFromRows({{11, 11, 8.5f}, {11, 10, 9}, {11, 11, 11}});
    // The drop to the east is 10 - 9 = 1 and from there to the north-east corner 9 - 8.5 = 0.5.
    // The steepest direction is atan(0.5) = 26.57 degrees north of east, azimuth 63.43, which is
    // stored rounded to 63.4.
    BorderedGrid azimuths = BorderedGrid::withRing(3, 3);
    DinfPointer(contextFor(worked), worked, azimuths);
    EXPECT_EQ(azimuths(2, 2), 63.4f);
    EXPECT_EQ(azimuths(0, 0), -99.0f);
    BorderedGrid only = BorderedGrid::withRing(3, 3, -1.0f);
    only.setRing(-99.0f);
    only(2, 2) = 63.4f;
    BorderedGrid m2 = BorderedGrid::withRing(3, 3, kMassPending);
    BorderedGrid one = filled(only, 0.0f);
    one(2, 2) = 1.0f;
    // Row 2, column 3 is the east neighbour and row 1, column 3 the north-east one. The azimuth
    // 63.4 lies 18.4 past north-east (45), so 18.4 / 45 = 0.409 of the unit goes east and 0.591
    // north-east.
    DinfMassAccum(ctx, only, m2, one, filled(only, 100), 2, 3);
    DinfMassAccum(ctx, only, m2, one, filled(only, 100), 1, 3);
    EXPECT_FLOAT_EQ(m2(3, 2), static_cast<float>((63.4f - 45.0) / 45.0));
    EXPECT_FLOAT_EQ(m2(3, 1), static_cast<float>(1.0 - (63.4f - 45.0) / 45.0));
}

TEST(MassAccumulation, EdgeCasesOfEveryMethod) {
    RecordingHost h;
    ScopedHost scope{h};
    const MassMethod methods[] = {MassMethod::D8, MassMethod::FD8, MassMethod::DInfinity};
    // On these small grids a cell has at most one lower neighbour, so the three routings must
    // agree and one expected result serves them all.
    for (MassMethod m : methods) {
        SCOPED_TRACE(static_cast<int>(m));
        // Flat: every cell an outlet; its mass is its loading, 0 where
        // the loading is negative.
        const BorderedGrid flat = gridFromRows({{5, 5}, {5, 5}});
        EXPECT_EQ(
            test::rowsOf(accumulate(m, flat, gridFromRows({{1, -2}, {3, 4}}), filled(flat, 100))),
            (Rows{{1, 0}, {3, 4}}));
        // A line falling east: efficiency 100 passes everything, 0 nothing,
        // a negative loading is absorbed; nothing leaves across the edge.
        const BorderedGrid line = gridFromRows({{4, 3, 2, 1}});
        EXPECT_EQ(
            test::rowsOf(accumulate(m, line, gridFromRows({{1, 1, 1, 1}}), filled(line, 100))),
            (Rows{{1, 2, 3, 4}}));
        // The second cell receives 1 and holds 2 but passes nothing, so the third starts again
        // from its own loading of 1 and the fourth gets 1 + 1 = 2.
        EXPECT_EQ(test::rowsOf(accumulate(m, line, gridFromRows({{1, 1, 1, 1}}),
                                          gridFromRows({{100, 0, 100, 100}}))),
                  (Rows{{1, 2, 1, 2}}));
        // The second cell would hold 5 - 7 = -2 and is held at 0. The shortfall is not carried on:
        // the third cell still has its full loading of 1.
        EXPECT_EQ(
            test::rowsOf(accumulate(m, line, gridFromRows({{5, -7, 1, 1}}), filled(line, 100))),
            (Rows{{5, 0, 1, 2}}));
    }
}

TEST(MassAccumulation, FD8Shares) {
    RecordingHost h;
    ScopedHost scope{h};
    const BorderedGrid dem = gridFromRows({{10, 10, 10}, {10, 12, 9}, {10, 11, 10}});
    const MassContext ctx = contextFor(dem, 1.1f);
    // (2, 2) at 12: lower neighbours are all but none higher; a neighbour
    // of equal height gets nothing, one lower neighbour gets everything.
    const BorderedGrid two = gridFromRows({{10, 10}});
    // Direction 6 is east, and the row comes before the column. Without a lower neighbour there
    // are no slopes to share among, and the result must be 0, not a NaN from dividing by a sum of
    // 0.
    EXPECT_EQ(fracFlowMass(contextFor(two), 6, 1, 1, two), 0.0f);
    const BorderedGrid step = gridFromRows({{10, 9}});
    EXPECT_EQ(fracFlowMass(contextFor(step, 80.0f), 6, 1, 1, step), 1.0f);
    // p 0: equal shares among the eight lower neighbours.
    EXPECT_EQ(fracFlowMass(contextFor(dem, 0.0f), 6, 2, 2, dem), 0.125f);
    // p 80: nearly all down the steepest (east, drop 3).
    EXPECT_GT(fracFlowMass(contextFor(dem, 80.0f), 6, 2, 2, dem), 0.999f);
    // The shares of a donor add up to 1.
    double sum = 0.0;
    for (int d = 1; d <= 8; ++d) sum += fracFlowMass(ctx, d, 2, 2, dem);
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

// Sub-millimetre drops over 10 m cells with p = 80: every power underflows,
// and the shares come from the slopes scaled by the steepest, so the
// donor's whole mass still passes on, nearly all down the steepest drop.
TEST(MassAccumulation, UnderflowingPowersStillPassTheWholeMass) {
    RecordingHost h;
    ScopedHost scope{h};
    // The centre drops about 0.0006 to the east and 0.0005 to the other neighbours. Scaled by the
    // steepest, the east slope is 1 and the next ones 5/6; (5/6)^80 is about 5e-7, so the east
    // share stays above 0.999.
    const BorderedGrid dem = gridFromRows(
        {{100.0f, 100.0f, 100.0f}, {100.0f, 100.0005f, 99.9999f}, {100.0f, 100.0f, 100.0f}});
    const MassContext ctx = contextFor(dem, 80.0f, 10.0f);
    // Confirms the premise: (5e-5)^80 is about 1e-344, below the smallest double, so plain powers
    // would sum to 0. If this did not hold, the checks below would no longer reach the scaled
    // shares.
    ASSERT_EQ(std::pow(0.0005 / 10.0, 80.0), 0.0);
    double sum = 0.0;
    for (int d = 1; d <= 8; ++d) {
        const float share = fracFlowMass(ctx, d, 2, 2, dem);
        // Dividing 0 by 0 would give a NaN, and one NaN would spoil the sum; this stops at the
        // first one.
        ASSERT_TRUE(std::isfinite(share));
        sum += share;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_GT(fracFlowMass(ctx, 6, 2, 2, dem), 0.999f);
    // Through the run's accumulation: the one unit of loading reaches the
    // outlets whole.
    BorderedGrid loading = filled(dem, 0.0f);
    loading(2, 2) = 1.0f;
    const BorderedGrid mass =
        massAccumulation(ctx, MassMethod::FD8, BorderedGrid(dem), loading, filled(dem, 100));
    // The east cell has no loading of its own and the efficiency is 100, so its mass is just the
    // share it receives.
    EXPECT_NEAR(mass(3, 2), 1.0f, 1e-5);
}

// The whole-DEM FD8 run works out each donor's sum of slope powers once;
// the public per-cell FD8MassAccum forms every share anew with
// fracFlowMass. Both give the same bits, including where the powers
// underflow or overflow and on flats, plateaus and ties.
TEST(MassAccumulation, FD8WithEachDonorsSumOnceEqualsThePlainForm) {
    RecordingHost h;
    ScopedHost scope{h};
    // One generator with a fixed seed runs through all shapes and trials. Adding, removing or
    // reordering draws therefore changes each DEM and loading that follows.
    std::mt19937 gen(20261226);
    struct Shape {
        int cols, rows;
        float step, p, gridRes;
    };
    // The shapes include a single column and a single row, where no diagonal neighbour lies inside
    // the grid. A drop of 1000 over cells of 0.01 is a slope of 1e5, and its 80th power, 1e400,
    // exceeds the range of a double. The exponents 0 and -1 cover equal shares and shares that
    // favour gentle slopes.
    const Shape shapes[] = {{40, 30, 1.0f, 1.1f, 1.0f},      {1, 50, 0.5f, 1.1f, 10.0f},
                            {60, 1, 2.0f, 4.0f, 1.0f},       {25, 25, 0.25f, 80.0f, 30.0f},
                            {30, 20, 1000.0f, 80.0f, 0.01f}, {35, 35, 1.0f, 0.0f, 1.0f},
                            {20, 40, 3.0f, -1.0f, 5.0f}};
    for (const Shape& sh : shapes) {
        for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE(testing::Message()
                         << sh.cols << "x" << sh.rows << " p " << sh.p << " trial " << trial);
            const BorderedGrid dem = test::randomDem(gen, sh.cols, sh.rows, sh.step);
            MassContext ctx = contextFor(dem, sh.p, sh.gridRes);
            BorderedGrid loading = filled(dem, 0.0f);
            BorderedGrid efficiency = filled(dem, 0.0f);
            std::uniform_real_distribution<float> u(0.0f, 10.0f), e(50.0f, 100.0f);
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c) {
                    loading(c, r) = u(gen);
                    efficiency(c, r) = e(gen);
                }
            const BorderedGrid fast =
                massAccumulation(ctx, MassMethod::FD8, BorderedGrid(dem), loading, efficiency);
            // Pending marks the cells not yet worked out. A call fills the cells upslope that it
            // draws on, so later cells of the scan may already be done and are skipped.
            BorderedGrid plain = BorderedGrid::withRing(dem.cols(), dem.rows(), kMassPending);
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c)
                    if (plain(c, r) == kMassPending)
                        FD8MassAccum(ctx, dem, plain, loading, efficiency, r, c);
            std::string where;
            EXPECT_TRUE(test::sameCells(fast, plain, &where)) << where;
        }
    }
}

// The D8 accumulation as written: the pointer of calcD8Pointer, then the
// pull of D8MassAccum from every outlet (code 0) in row order.
BorderedGrid plainD8Mass(const MassContext& ctx, const BorderedGrid& dem,
                         const BorderedGrid& loading, const BorderedGrid& efficiency) {
    // Serves as the reference for the threaded walks. Starting only from cells of code 0 matters:
    // a cell whose path leaves over the ring is not reached from any of them and keeps
    // kMassPending, and the walks must leave the same cells pending.
    PointerGrid pointer = PointerGrid::withRing(ctx.cols, ctx.rows);
    calcD8Pointer(dem, {}, pointer, 0, ctx.rows + 1, 0, ctx.cols + 1, ctx.gridRes);
    BorderedGrid mass = BorderedGrid::withRing(ctx.cols, ctx.rows, kMassPending);
    for (int r = 1; r <= ctx.rows; ++r)
        for (int c = 1; c <= ctx.cols; ++c)
            if (pointer(c, r) == 0) D8MassAccum(ctx, pointer, mass, loading, efficiency, r, c);
    return mass;
}

// The walks down the flow paths, on one thread and on several, give the
// pull's bits (ring included), on every strip DEM with random loadings
// (some negative, some NaN) and efficiencies, and with a ring below the DEM
// (moves onto the ring: the cells draining there stay pending). Progress
// comes in row order: the pointer's r / (rows + 1), then each row.
TEST(MassAccumulation, D8WalksEqualThePullWithAnyThreadCount) {
    std::mt19937 gen(72);
    std::uniform_real_distribution<float> load(-2.0f, 10.0f), eff(0.0f, 100.0f);
    for (const test::StripDem& d : test::stripDems())
        for (float ring : {999999.0f, -5.0f}) {
            BorderedGrid dem = d.dem;
            // With 999999 no edge cell drains outwards; with -5 the ring can be the steepest way
            // down.
            dem.setRing(ring);
            BorderedGrid loading = filled(dem, 0.0f), efficiency = filled(dem, 0.0f);
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c) {
                    // Puts a NaN wherever r * 7 + c is a multiple of 23, for instance at row 3,
                    // column 2 (21 + 2). The fixed pattern spreads them over the larger grids.
                    loading(c, r) = (r * 7 + c) % 23 == 0 ? std::nanf("") : load(gen);
                    efficiency(c, r) = eff(gen);
                }
            for (float gridRes : {1.0f, 7.5f}) {
                MassContext ctx = contextFor(dem, 1.1f, gridRes);
                // The reference does not depend on the thread count, so one per cell size is
                // enough for the loop below.
                const BorderedGrid plain = plainD8Mass(ctx, dem, loading, efficiency);
                for (int threads : test::kStripThreads) {
                    SCOPED_TRACE(d.name + ", ring " + std::to_string(ring) + ", cell " +
                                 std::to_string(gridRes) + ", threads " + std::to_string(threads));
                    // Holds for the rest of this pass of the loop, so it must be created before
                    // the accumulation starts.
                    speed::ScopedThreadCount count(threads);
                    std::vector<float> pointerSteps;
                    std::vector<int> rowsSeen;
                    // The two callbacks push into plain vectors without a lock, so they rely on
                    // being called one at a time, also when several threads do the walks.
                    const BorderedGrid mass = massAccumulation(
                        ctx, MassMethod::D8, BorderedGrid(dem), loading, efficiency,
                        [&](int r) { rowsSeen.push_back(r); },
                        [&](float f) { pointerSteps.push_back(f); });
                    std::string where;
                    // Compares the ring as well as the inner cells, since a walk that moves onto
                    // the ring must not leave a mass there that the pull does not.
                    EXPECT_TRUE(test::sameAllCells(mass, plain, &where)) << where;
                    std::vector<float> steps;
                    std::vector<int> rows;
                    // Two rows give 0, 1/3, 2/3 and 1. The division is done in double and then
                    // narrowed, because the values are compared exactly and a division in float
                    // could differ in the last bit.
                    for (int r = 0; r <= dem.rows() + 1; ++r)
                        steps.push_back(static_cast<float>(static_cast<double>(r) /
                                                           static_cast<double>(dem.rows() + 1)));
                    for (int r = 1; r <= dem.rows(); ++r) rows.push_back(r);
                    EXPECT_EQ(pointerSteps, steps);
                    EXPECT_EQ(rowsSeen, rows);
                }
            }
        }
}

TEST(MassAccumulation, ALineOf100000CellsDoesNotOverflowTheStack) {
    RecordingHost h;
    ScopedHost scope{h};
    // The line falls towards column 1, so the mass of the outlet depends on a chain of 100000
    // donors. A function calling itself once per cell would need as many stack frames. The total
    // is far below 2^24, so a float counts it exactly.
    const BorderedGrid line = test::fallingLine(100000);
    for (MassMethod m : {MassMethod::D8, MassMethod::FD8, MassMethod::DInfinity}) {
        const BorderedGrid mass = accumulate(m, line, filled(line, 1.0f), filled(line, 100));
        EXPECT_EQ(mass(1, 1), 100000.0f) << static_cast<int>(m);
    }
}

// The sample DEM with a loading of 1 and an efficiency of 100 everywhere:
// D8 mass is the D8 contributing area in cells and D-infinity mass the
// D-infinity area (to rounding); FD8 loses and makes no mass, so the
// outlets hold the whole loading.
TEST(MassAccumulation, TheSampleDemAgainstTheContributingAreas) {
    RecordingHost h;
    ScopedHost scope{h};
    const fs::path sample = fs::path(KUV_SAMPLES_DIR) / "sample_dem.dep";
    ImageHeader header;
    ASSERT_TRUE(readHeader(sample, header));
    BorderedGrid dem = BorderedGrid::withRing(header.cols, header.rows);
    // The ring gets 999999, higher than the sample's cells, so nothing drains over the edge and
    // the outlet sum further down can be complete.
    ASSERT_TRUE(readImage(sample, dem, 999999.0f, 1.0));
    MassContext ctx = contextFor(dem, 1.1f, header.gridRes);
    const BorderedGrid ones = filled(dem, 1.0f), all = filled(dem, 100.0f);
    // Uses the cell size of the header, as the mass context does, so both sides derive their flow
    // directions from the same slopes.
    RoutingContext routing = routingContext(dem.cols(), dem.rows(), header.gridRes);
    routing.optimizeForMemory = false;

    const BorderedGrid d8 = massAccumulation(ctx, MassMethod::D8, BorderedGrid(dem), ones, all);
    EXPECT_TRUE(test::sameCells(d8, D8CA(routing, createPointerD8(routing, dem))));

    const BorderedGrid dinf =
        massAccumulation(ctx, MassMethod::DInfinity, BorderedGrid(dem), ones, all);
    const BorderedGrid area = DinfCA(routing, createDinfPointer(routing, dem));
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c)
            ASSERT_NEAR(dinf(c, r), area(c, r), 1e-4 * area(c, r)) << c << "," << r;

    const BorderedGrid fd8 = massAccumulation(ctx, MassMethod::FD8, BorderedGrid(dem), ones, all);
    // The offsets need the stored row length, ring included, because they are added to an index
    // into the raw cells.
    const d8::Offsets nb(dem.width());
    double outlets = 0.0;
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c) {
            // A cell holds at least its own loading of 1, whatever reaches it from above.
            ASSERT_GE(fd8(c, r), 1.0f);
            bool lower = false;
            for (int k = 0; k < 8; ++k)
                lower = lower || dem.data()[dem.index(c, r) + nb.off[k]] < dem(c, r);
            // A cell without a lower neighbour passes nothing on. At efficiency 100 all mass ends
            // up in such cells, so their sum is one unit per cell of the DEM; the tolerance of 1
            // allows for float rounding along the paths.
            if (!lower) outlets += fd8(c, r);
        }
    EXPECT_NEAR(outlets, static_cast<double>(dem.cols()) * dem.rows(), 1.0);
}

// ---- The run ----

struct MassFixture {
    // The order of the members matters: the host must exist before the scope that installs it, and
    // is destroyed after it.
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    MassAccumulationOptions o;
    int accepted = 0;

    MassFixture() {
        h.setWorkingDirectory(dir.path());
        // A 3 x 1 chain falling east with cells of 10: the same 8, 4, 2 as the D8 example, here
        // read from files.
        test::writeImageFile(dir / "dem.dep", 3, 1, {3, 2, 1}, 10.0);
        test::writeImageFile(dir / "load.dep", 3, 1, {8, 0, 0}, 10.0);
        test::writeImageFile(dir / "eff.dep", 3, 1, {50, 50, 50}, 10.0);
        o.demName = "dem";
        o.loadingName = "load";
        o.efficiencyName = "eff";
        o.outputName = "out";
    }
    bool run() {
        // The callback counts the runs whose inputs were accepted.
        return runMassAccumulation(o, [this] { ++accepted; });
    }
};

// The fixture is kept apart from the test class so that a test can also build fresh ones of its
// own, as ChecksInOrder does for each case.
struct MassRun : ::testing::Test, MassFixture {};

TEST_F(MassRun, WritesTheMassWithTheDemsHeader) {
    for (MassMethod m : {MassMethod::D8, MassMethod::FD8, MassMethod::DInfinity}) {
        o.method = m;
        ASSERT_TRUE(run());
        // Each cell of the chain has one lower neighbour at most, so the three routings write the
        // same masses, each run replacing the output of the last.
        EXPECT_EQ(test::readDataFile(dir / "out.kuv"), (std::vector<float>{8, 4, 2}));
    }
    EXPECT_EQ(accepted, 3);
    EXPECT_TRUE(h.messages.empty());
    const std::string header = test::readTextFile(dir / "out.dep");
    // Three columns of 10 put the east edge at 30, which shows that the extent comes from the
    // DEM's header.
    EXPECT_NE(header.find("east:\t30"), std::string::npos) << header;
    EXPECT_TRUE(h.progressValues.size() >= 1 && h.progressValues.back() == 1.0f);
    ASSERT_FALSE(h.statusEvents.empty());
    EXPECT_EQ(h.statusEvents.front().text, masstext::kPreprocessing);
}

TEST_F(MassRun, ChecksInOrder) {
    struct Case {
        const char* name;
        std::function<void(MassAccumulationOptions&, const fs::path&)> change;
        const char* title;
        const char* text;
    };
    // Each case changes one thing in an otherwise valid set of inputs, so the single message
    // expected can only come from that change.
    const Case cases[] = {
        {"blank output", [](auto& o, auto&) { o.outputName = "  "; }, kTitleErrorLowerHas,
         masstext::kNames},
        {"no DEM", [](auto& o, auto&) { o.demName = "none"; }, kTitleError, kDemMissing},
        {"no loading", [](auto& o, auto&) { o.loadingName = "none"; }, kTitleError,
         masstext::kLoadingMissing},
        {"no efficiency", [](auto& o, auto&) { o.efficiencyName = "none"; }, kTitleError,
         masstext::kEfficiencyMissing},
        {"blank p",
         [](auto& o, auto&) {
             // The method is set along with the text because p belongs to the FD8 routing.
             o.method = MassMethod::FD8;
             o.pText = " ";
         },
         kTitleError, masstext::kNoP},
        {"p not a number",
         [](auto& o, auto&) {
             o.method = MassMethod::FD8;
             o.pText = "1,5";
         },
         kTitleError, masstext::kBadP},
        {"loading of other size",
         [](auto&, const fs::path& d) {
             // Three cells as before, but 1 x 3 instead of 3 x 1: comparing only the number of
             // cells would not notice the difference.
             test::writeImageFile(d / "load.dep", 1, 3, {1, 1, 1});
         },
         kTitleError, masstext::kDimensions},
        {"efficiency of other size",
         [](auto&, const fs::path& d) {
             test::writeImageFile(d / "eff.dep", 1, 3, {1, 1, 1});
         },
         kTitleError, masstext::kDimensions},
        {"efficiency header above 100",
         [](auto&, const fs::path& d) {
             test::writeImageFile(d / "eff.dep", 3, 1, {50, 50, 50});
             // Written after the image, whose own header it replaces. The cells all stay at 50, so
             // the refusal rests on the 100.5 in the header alone.
             test::writeHeaderFile(d / "eff.dep", 3, 1, 1, 0, 3, 0, 0, 100.5f);
         },
         kTitleError, masstext::kEfficiencyRange},
        {"DEM reaching the ring",
         [](auto&, const fs::path& d) {
             // A cell of 999999 could not be told from the ring around the DEM, which the routing
             // takes as the end of the grid.
             test::writeImageFile(d / "dem.dep", 3, 1, {1, 999999, 1});
         },
         kTitleError, kRingReached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder, host and set of options for each case, so neither changed files nor
        // messages carry over to the next.
        MassFixture fresh;
        c.change(fresh.o, fresh.dir.path());
        EXPECT_FALSE(fresh.run());
        ASSERT_EQ(fresh.h.messages.size(), 1u);
        EXPECT_EQ(fresh.h.messages[0].title, c.title);
        EXPECT_EQ(fresh.h.messages[0].text, c.text);
        EXPECT_FALSE(fs::exists(fresh.dir / "out.dep"));
        // The last status event must be a clear, so no running text stays on show after a refusal.
        EXPECT_EQ(fresh.h.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
    }
}

TEST_F(MassRun, PIsCappedAt80AndZeroPasses) {
    o.method = MassMethod::FD8;
    // On this chain p has no effect on the masses, since each donor has one receiver. What is
    // checked is that a value above the cap, zero and a negative one do not stop the run.
    for (const char* p : {"100", "0", "-2"}) {
        o.pText = p;
        EXPECT_TRUE(run()) << p;
    }
}

TEST_F(MassRun, AFailedReadWritesNothing) {
    // The header still says 3 x 1, so the checks pass and the run fails only when it reads the
    // loading cells.
    fs::resize_file(dir / "load.kuv", 4);
    EXPECT_FALSE(run());
    EXPECT_FALSE(fs::exists(dir / "out.dep"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, kFileNotRead);
}

// The DEM's cells and header must be read before the output is written. The edge at 30 shows that
// the replaced header kept the extent.
TEST_F(MassRun, AnOutputNamingTheDemReplacesIt) {
    o.outputName = "dem";
    ASSERT_TRUE(run());
    EXPECT_EQ(test::readDataFile(dir / "dem.kuv"), (std::vector<float>{8, 4, 2}));
    EXPECT_NE(test::readTextFile(dir / "dem.dep").find("east:\t30"), std::string::npos);
}

TEST_F(MassRun, NamesAreTrimmed) {
    o.demName = " dem ";
    o.loadingName = "load ";
    // The leading blank must not become part of the file name: the output is looked for as
    // out.dep.
    o.outputName = " out";
    ASSERT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "out.dep"));
}

}  // namespace
}  // namespace kuv
