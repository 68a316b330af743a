// The accumulations of every method against the recursion they stand for:
// on random DEMs with pits, flats, plateaus and ties, on single-line DEMs and
// on the benchmarks' DEMs, each method's area grid in both modes holds the
// same bits as the per-cell pulls (D8AREA, DfracAREA, DinfAREA, the
// recursion's explicit-stack transcription) started at every start cell in
// grid order, and both modes tell their hooks the same start-cell counts.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flow_fixtures.h"
#include "hydrology/level_cut.h"
#include "hydrology/routing_engine.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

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
    out.push_back({"cliffs and steps", test::cliffDem(gen, 30, 30)});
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

// One method: the area grid of its driver, and the oracle: the per-cell
// pull started at every start cell in grid order.
struct Method {
    const char* name;
    std::function<BorderedGrid(RoutingContext&, const BorderedGrid&)> run;
    std::function<BorderedGrid(RoutingContext&, const BorderedGrid&)> oracle;
};

BorderedGrid emptyLike(const BorderedGrid& g) {
    return BorderedGrid(g.colLo(), g.colHi(), g.rowLo(), g.rowHi(), 0.0f);
}

// D8AREA at every cell whose pointer is 0.
BorderedGrid d8Oracle(RoutingContext& c, const BorderedGrid& pointer) {
    BorderedGrid area = emptyLike(pointer);
    for (int r = 1; r <= c.totalRow; ++r)
        for (int col = 1; col <= c.totalCol; ++col)
            if (pointer(col, r) == 0.0f) D8AREA(c, r, col, area, pointer);
    return area;
}

// DfracAREA at every cell with no lower neighbour.
BorderedGrid fd8Oracle(RoutingContext& c, const BorderedGrid& z, float mu) {
    BorderedGrid area = emptyLike(z);
    const flow::Neighbours nb = c.neighbours();
    for (int r = 1; r <= c.totalRow; ++r)
        for (int col = 1; col <= c.totalCol; ++col)
            if (isFD8Outlet(z, nb, z.index(col, r))) DfracAREA(c, r, col, area, z, mu);
    return area;
}

std::vector<Method> methods() {
    std::vector<Method> out = {
        {"D8",
         [](RoutingContext& c, const BorderedGrid& z) { return D8CA(c, createPointerD8(c, z)); },
         [](RoutingContext& c, const BorderedGrid& z) {
             return d8Oracle(c, createPointerD8(c, z));
         }},
        {"D8 bytes",
         [](RoutingContext& c, const BorderedGrid& z) {
             const BorderedGrid p = createPointerD8(c, z);
             PointerGrid bytes(p.colLo(), p.colHi(), p.rowLo(), p.rowHi(), d8::Ring);
             for (int r = 1; r <= c.totalRow; ++r)
                 for (int col = 1; col <= c.totalCol; ++col)
                     bytes(col, r) = static_cast<std::uint8_t>(p(col, r));
             return D8CA(c, bytes);
         },
         [](RoutingContext& c, const BorderedGrid& z) {
             return d8Oracle(c, createPointerD8(c, z));
         }},
        {"Rho8",
         [](RoutingContext& c, const BorderedGrid& z) {
             return D8CA(c, createPointerRho8(c, z, fieldFor(z)));
         },
         [](RoutingContext& c, const BorderedGrid& z) {
             return d8Oracle(c, createPointerRho8(c, z, fieldFor(z)));
         }},
        {"D-infinity",
         [](RoutingContext& c, const BorderedGrid& z) {
             return DinfCA(c, createDinfPointer(c, z));
         },
         [](RoutingContext& c, const BorderedGrid& z) {
             const BorderedGrid p = createDinfPointer(c, z);
             BorderedGrid area = emptyLike(p);
             for (int r = 1; r <= c.totalRow; ++r)
                 for (int col = 1; col <= c.totalCol; ++col)
                     if (p(col, r) == -1.0f) DinfAREA(c, p, area, r, col);
             return area;
         }},
    };
    // FD8 with exponents whose powers overflow, underflow or favour gentle
    // slopes; FRho8 with a random field.
    for (float mu : {6.0f, 1.1f, 100.0f, -2.0f})
        out.push_back(
            {"FD8",
             [mu](RoutingContext& c, const BorderedGrid& z) {
                 c.pVal = mu;
                 return catchArea(c, z);
             },
             [mu](RoutingContext& c, const BorderedGrid& z) { return fd8Oracle(c, z, mu); }});
    out.push_back({"FRho8",
                   [](RoutingContext& c, const BorderedGrid& z) {
                       c.pVal = 6.0f;
                       c.randomField = fieldFor(z);
                       return catchArea(c, z);
                   },
                   [](RoutingContext& c, const BorderedGrid& z) {
                       c.randomField = fieldFor(z);
                       return fd8Oracle(c, z, 6.0f);
                   }});
    // A random number off the thousandths, whose diagonal is not looked up.
    for (float odd : {0.0005f})
        out.push_back({"FRho8, odd field",
                       [odd](RoutingContext& c, const BorderedGrid& z) {
                           c.pVal = 2.0f;
                           c.randomField = fieldFor(z);
                           c.randomField(1, 1) = odd;
                           return catchArea(c, z);
                       },
                       [odd](RoutingContext& c, const BorderedGrid& z) {
                           c.randomField = fieldFor(z);
                           c.randomField(1, 1) = odd;
                           return fd8Oracle(c, z, 2.0f);
                       }});
    return out;
}

// Runs every method in both modes against its oracle; the start-cell
// counts the hook hears in speed mode add up to the cells computed.
void expectDriversEqualTheRecursion(const Dem& dem) {
    for (const Method& m : methods()) {
        RoutingContext o = routingContext(dem.grid.cols(), dem.grid.rows(), 2.0f);
        const BorderedGrid want = m.oracle(o, dem.grid);
        for (bool memory : {false, true}) {
            const std::string what = dem.name + ", " + m.name + (memory ? ", memory" : ", speed");
            RoutingContext ctx = routingContext(dem.grid.cols(), dem.grid.rows(), 2.0f);
            ctx.optimizeForMemory = memory;
            std::int32_t last = 0;
            ctx.hooks.startCellDone = [&last](std::int32_t done, double) { last = done; };
            const BorderedGrid got = m.run(ctx, dem.grid);
            EXPECT_TRUE(sameBits(got, want)) << what;
            if (!memory) {
                EXPECT_EQ(last, o.cellsDone) << what;
            }
        }
    }
}

TEST(RoutingOracle, EveryMethodAndModeGivesTheBitsOfTheRecursion) {
    for (const Dem& dem : dems()) expectDriversEqualTheRecursion(dem);
}

// The benchmarks' own DEMs at full size (minutes; run by hand with
// --gtest_also_run_disabled_tests).
TEST(RoutingOracle, DISABLED_TheBenchmarkDemsAtFullSize) {
    expectDriversEqualTheRecursion(
        {"benchmark filled 4000", bench::priorityFloodFill(bench::syntheticDem(4000))});
    expectDriversEqualTheRecursion(
        {"benchmark drained 4000", bench::priorityFloodFill(bench::syntheticDem(4000), true)});
}

}  // namespace
}  // namespace kuv
