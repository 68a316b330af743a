// The one-pass accumulations against the walks they stand for: on random
// DEMs with pits, flats, plateaus and ties, on single-line DEMs and on the
// benchmarks' DEMs, every method in both modes gives the same bits as the
// explicit-stack pulls (the recursion's order, ctx.fastPass off), and its
// hooks hear the same steps, levels, start-cell counts and progress.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flow_fixtures.h"
#include "hydrology/routing_engine.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

// Every hook call, in order, as text.
RoutingHooks recorder(std::vector<std::string>& log, bool startCells) {
    RoutingHooks h;
    h.step = [&log](RoutingStep s) {
        log.push_back("step " + std::to_string(static_cast<int>(s)));
    };
    h.level = [&log](int level, int levels) {
        log.push_back("level " + std::to_string(level) + "/" + std::to_string(levels));
    };
    if (startCells)
        h.startCellDone = [&log](std::int32_t done, double count) {
            log.push_back("start " + std::to_string(done) + "/" + std::to_string(count));
        };
    h.progress = [&log](float f) { log.push_back("progress " + std::to_string(f)); };
    return h;
}

bool sameBits(const BorderedGrid& a, const BorderedGrid& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A random DEM of small whole numbers: ties everywhere, flats, pits and
// plateaus.
BorderedGrid tiedDem(std::mt19937& gen, int cols, int rows, int levels) {
    std::uniform_int_distribution<int> d(0, levels);
    std::vector<std::vector<float>> v(rows, std::vector<float>(cols));
    for (auto& row : v)
        for (float& z : row) z = static_cast<float>(d(gen));
    return test::gridFromRows(v);
}

// Plateaus of 4 × 4 cells at random heights, with single-cell pits cut
// into some of them.
BorderedGrid plateauDem(std::mt19937& gen, int cols, int rows) {
    std::uniform_int_distribution<int> d(0, 9);
    std::vector<std::vector<float>> v(rows, std::vector<float>(cols));
    std::vector<float> block(static_cast<std::size_t>((cols / 4 + 1) * (rows / 4 + 1)));
    for (float& b : block) b = static_cast<float>(d(gen));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            v[r][c] = block[static_cast<std::size_t>((r / 4) * (cols / 4 + 1) + c / 4)];
            if (d(gen) == 0) v[r][c] -= 0.5f;
        }
    return test::gridFromRows(v);
}

// A line of n cells rising from its first cell, with the given step.
BorderedGrid risingLine(int n, bool column, float step) {
    std::vector<std::vector<float>> v;
    for (int i = 0; i < n; ++i) {
        const float z = step * static_cast<float>(i);
        if (column)
            v.push_back({z});
        else if (v.empty())
            v.push_back({z});
        else
            v[0].push_back(z);
    }
    return test::gridFromRows(v);
}

struct Dem {
    std::string name;
    BorderedGrid grid;
};

std::vector<Dem> dems() {
    std::mt19937 gen(20261226);
    std::vector<Dem> out;
    out.push_back({"ties 0..2", tiedDem(gen, 37, 29, 2)});
    out.push_back({"ties 0..9", tiedDem(gen, 41, 23, 9)});
    out.push_back({"plateaus", plateauDem(gen, 45, 38)});
    out.push_back({"random tilted", test::randomDem(gen, 50, 40, 0.5f)});
    out.push_back({"rough", test::roughDem(61, 47, 7)});
    out.push_back({"flat", test::gridFromRows(
                               std::vector<std::vector<float>>(9, std::vector<float>(11, 3.0f)))});
    out.push_back({"one cell", test::gridFromRows({{5.0f}})});
    out.push_back({"row of ties", tiedDem(gen, 300, 1, 3)});
    out.push_back({"column of ties", tiedDem(gen, 1, 257, 3)});
    out.push_back({"rising row of 2500", risingLine(2500, false, 0.1f)});
    out.push_back({"rising column of 2100", risingLine(2100, true, 1.0f)});
    out.push_back({"serpentine", test::serpentineDem(61, 40)});
    // Drops of thousands of metres and of millimetres: powers of the slopes
    // that overflow and that underflow.
    {
        std::uniform_int_distribution<int> d(0, 6);
        std::vector<std::vector<float>> v(30, std::vector<float>(30));
        for (auto& row : v)
            for (float& z : row) {
                const int k = d(gen);
                z = k == 0 ? 90000.0f : k == 1 ? 0.0f : 500.0f + 0.001f * static_cast<float>(k);
            }
        out.push_back({"cliffs and steps", test::gridFromRows(v)});
    }
    out.push_back({"synthetic 160", bench::syntheticDem(160, 5)});
    out.push_back({"synthetic filled 300", bench::priorityFloodFill(bench::syntheticDem(300))});
    out.push_back(
        {"synthetic drained 300", bench::priorityFloodFill(bench::syntheticDem(300), true)});
    out.push_back({"benchmark filled 1000", bench::priorityFloodFill(bench::syntheticDem(1000))});
    return out;
}

// The random field of Rho8 and FRho8, drawn from a fixed seed.
Grid<float> fieldFor(const BorderedGrid& dem) {
    std::mt19937 gen(99);
    std::uniform_int_distribution<int> d(0, 999);
    Grid<float> f(1, dem.cols(), 1, dem.rows(), 0.0f);
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c)
            f(c, r) = static_cast<float>(static_cast<double>(d(gen)) / 1000.0);
    return f;
}

// One method: its areas (and, for ADRA, its channels after them).
struct Method {
    const char* name;
    std::function<std::vector<BorderedGrid>(RoutingContext&, const BorderedGrid&)> run;
};

std::vector<Method> methods() {
    auto one = [](BorderedGrid g) {
        std::vector<BorderedGrid> v;
        v.push_back(std::move(g));
        return v;
    };
    return {
        {"D8", [=](RoutingContext& c,
                   const BorderedGrid& z) { return one(D8CA(c, createPointerD8(c, z))); }},
        {"D8 bytes",
         [=](RoutingContext& c, const BorderedGrid& z) {
             const BorderedGrid p = createPointerD8(c, z);
             PointerGrid bytes(p.colLo(), p.colHi(), p.rowLo(), p.rowHi(), d8::Ring);
             for (int r = 1; r <= c.totalRow; ++r)
                 for (int col = 1; col <= c.totalCol; ++col)
                     bytes(col, r) = static_cast<std::uint8_t>(p(col, r));
             return one(D8CA(c, bytes));
         }},
        {"Rho8",
         [=](RoutingContext& c, const BorderedGrid& z) {
             const Grid<float> field = fieldFor(z);
             return one(D8CA(c, createPointerRho8(c, z, field)));
         }},
        {"FD8 p 6",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.pVal = 6.0f;
             return one(catchArea(c, z));
         }},
        {"FD8 p 1.1",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.pVal = 1.1f;
             return one(catchArea(c, z));
         }},
        {"FD8 p 100",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.pVal = 100.0f;
             return one(catchArea(c, z));
         }},
        {"FD8 p -2",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.pVal = -2.0f;
             return one(catchArea(c, z));
         }},
        {"FRho8 p 6",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.pVal = 6.0f;
             c.randomField = fieldFor(z);
             return one(catchArea(c, z));
         }},
        {"D-infinity",
         [=](RoutingContext& c, const BorderedGrid& z) {
             return one(DinfCA(c, createDinfPointer(c, z)));
         }},
        {"ADRA linear",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.LB = 0.0f;
             c.UB = 40.0f;
             c.createStreams = true;
             ProportionalArea a = adraArea(c, z, createPointerD8(c, z));
             std::vector<BorderedGrid> v;
             v.push_back(std::move(a.area));
             v.push_back(std::move(a.channels));
             return v;
         }},
        {"ADRA sigmoidal",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.LB = 5.0f;
             c.UB = 300.0f;
             c.sigmoidTransition = true;
             c.createStreams = true;
             ProportionalArea a = adraArea(c, z, createPointerD8(c, z));
             std::vector<BorderedGrid> v;
             v.push_back(std::move(a.area));
             v.push_back(std::move(a.channels));
             return v;
         }},
        {"ADRA without streams",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.LB = 0.0f;
             c.UB = 200.0f;
             return one(std::move(adraArea(c, z, createPointerD8(c, z)).area));
         }},
        {"FD8-Quinn",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.CIT = 400.0f;
             c.pVal = 3.0f;
             return one(std::move(quinnArea(c, z, createPointerD8(c, z)).area));
         }},
        {"FD8-Quinn p 60",
         [=](RoutingContext& c, const BorderedGrid& z) {
             c.CIT = 100000.0f;
             c.pVal = 60.0f;
             return one(std::move(quinnArea(c, z, createPointerD8(c, z)).area));
         }},
    };
}

// Runs every method in both modes, with and without a hook on the start
// cells, once by the one pass and once by the walks.
void expectFastPassesEqualTheWalks(const Dem& dem) {
    for (const Method& m : methods())
        for (bool memory : {false, true})
            for (bool startCells : {false, true}) {
                const std::string what = dem.name + ", " + m.name +
                                         (memory ? ", memory" : ", speed") +
                                         (startCells ? ", start-cell hook" : "");
                std::vector<std::string> logs[2];
                std::vector<BorderedGrid> results[2];
                int levels[2] = {0, 0};
                for (int fast : {0, 1}) {
                    RoutingContext ctx = routingContext(dem.grid.cols(), dem.grid.rows(), 2.0f);
                    ctx.optimizeForMemory = memory;
                    ctx.fastPass = fast != 0;
                    ctx.hooks = recorder(logs[fast], startCells);
                    results[fast] = m.run(ctx, dem.grid);
                    levels[fast] = ctx.loopNum;
                }
                ASSERT_EQ(results[0].size(), results[1].size()) << what;
                for (std::size_t i = 0; i < results[0].size(); ++i)
                    EXPECT_TRUE(sameBits(results[0][i], results[1][i])) << what << " grid " << i;
                EXPECT_EQ(logs[0], logs[1]) << what;
                EXPECT_EQ(levels[0], levels[1]) << what;
            }
}

TEST(FastPass, EveryMethodAndModeGivesTheBitsAndHooksOfTheWalks) {
    for (const Dem& dem : dems()) expectFastPassesEqualTheWalks(dem);
}

// The benchmarks' own DEMs at full size (minutes; run by hand with
// --gtest_also_run_disabled_tests).
TEST(FastPass, DISABLED_TheBenchmarkDemsAtFullSize) {
    expectFastPassesEqualTheWalks(
        {"benchmark filled 4000", bench::priorityFloodFill(bench::syntheticDem(4000))});
    expectFastPassesEqualTheWalks(
        {"benchmark drained 4000", bench::priorityFloodFill(bench::syntheticDem(4000), true)});
}

TEST(FastPass, PointerPathsThatMissEveryOutletAreLeftToTheWalks) {
    // A pointer into the ring, a value that is no D8 code and two cells
    // pointing at each other: the pulls never reach them or the cells
    // draining into them, and the one pass must not either.
    const BorderedGrid p = test::gridFromRows(
        {{2, 2, 2, 128, 0}, {0, 32, 2, 32, 0}, {1, 3, 8, 32, 0}, {0, 4, 128, 2, 32}}, kPointerRing);
    for (bool memory : {false, true}) {
        BorderedGrid areas[2];
        for (int fast : {0, 1}) {
            RoutingContext ctx = routingContext(p.cols(), p.rows(), 1.0f);
            ctx.optimizeForMemory = memory;
            ctx.fastPass = fast != 0;
            areas[fast] = D8CA(ctx, p);
        }
        EXPECT_TRUE(sameBits(areas[0], areas[1])) << memory;
        EXPECT_EQ(areas[1](4, 1), 0.0f);  // points into the ring
        EXPECT_EQ(areas[1](1, 1), 0.0f);  // drains into it
    }
}

}  // namespace
}  // namespace kuv
