// The priority flood over row strips against the plain rules: the
// water-surface scans without increments and the one-queue flood (one
// thread), bit for bit, with 1, 2 and all threads and with strip counts
// from two rows a strip up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conditioning/fill_planchon_darboux.h"
#include "raster/row_strips.h"
#include "support/filled_dem.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

using bench::drainedDemWithPits;
using test::cliffDem;
using test::flatDem;

struct NamedDem {
    std::string name;
    BorderedGrid dem;
};

std::vector<NamedDem> dems() {
    std::mt19937 gen(72);
    std::vector<NamedDem> out;
    for (int i = 0; i < 40; ++i) {
        const int cols = 1 + static_cast<int>(gen() % 40), rows = 1 + static_cast<int>(gen() % 40);
        out.push_back(
            {"random " + std::to_string(i), test::randomDem(gen, cols, rows, i % 3 ? 1.0f : 0.1f)});
    }
    out.push_back({"random 130 x 170", test::randomDem(gen, 130, 170, 0.5f)});
    out.push_back({"rough 150 x 90", test::roughDem(150, 90, 5)});
    out.push_back({"serpentine", test::serpentineDem(41, 60)});
    out.push_back({"drained", drainedDemWithPits(gen, 120)});
    out.push_back({"flat", flatDem(50, 40, 12.5f)});
    out.push_back({"flat zero", flatDem(30, 30, 0.0f)});
    out.push_back({"cliffs", cliffDem(gen, 45, 64)});
    out.push_back({"1 x N", test::randomDem(gen, 1, 300)});
    out.push_back({"N x 1", test::randomDem(gen, 300, 1)});
    out.push_back({"2 x N", test::randomDem(gen, 2, 300)});
    out.push_back({"N x 3", test::randomDem(gen, 300, 3)});
    out.push_back({"N x 4", test::randomDem(gen, 300, 4)});
    out.push_back({"3 x N", test::randomDem(gen, 3, 300)});
    {
        // Infinities among the values order as they compare.
        BorderedGrid dem = test::randomDem(gen, 60, 50);
        for (int i = 0; i < 40; ++i)
            dem(1 + (i * 7) % 60, 1 + (i * 11) % 50) = i % 2 ? HUGE_VALF : -HUGE_VALF;
        out.push_back({"infinities", std::move(dem)});
    }
    return out;
}

bool sameBits(const BorderedGrid& a, const BorderedGrid& b, std::string* where) {
    if (a.size() != b.size()) return false;
    for (int r = 0; r <= a.rows() + 1; ++r)
        for (int c = 0; c <= a.cols() + 1; ++c)
            if (std::memcmp(&a(c, r), &b(c, r), sizeof(float)) != 0) {
                *where = "cell (" + std::to_string(c) + ", " + std::to_string(r) +
                         "): " + std::to_string(a(c, r)) + " against " + std::to_string(b(c, r));
                return false;
            }
    return true;
}

TEST(PriorityFloodStrips, EqualsTheScansWithAnyThreadsAndStrips) {
    for (const NamedDem& d : dems()) {
        BorderedGrid scans = d.dem;
        planchonDarbouxScans(scans, 0.0f);
        for (int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            BorderedGrid fast = d.dem;
            priorityFloodFill(fast);
            std::string where;
            ASSERT_TRUE(sameBits(fast, scans, &where))
                << d.name << ", threads " << threads << ": " << where;
            for (int strips : {2, 3, 7, d.dem.rows() / 2, d.dem.rows()}) {
                BorderedGrid inStrips = d.dem;
                priorityFloodFillInStrips(inStrips, strips);
                ASSERT_TRUE(sameBits(inStrips, scans, &where))
                    << d.name << ", threads " << threads << ", " << strips << " strips: " << where;
            }
        }
    }
}

// The benchmark DEM, too large for the scans here, against the one-queue
// flood.
TEST(PriorityFloodStrips, EqualsTheOneQueueFloodOnTheBenchmarkDem) {
    const BorderedGrid dem = bench::syntheticDem(600);
    BorderedGrid one = dem;
    {
        speed::ScopedThreadCount count(1);
        priorityFloodFill(one);
    }
    for (int threads : {2, 0}) {
        speed::ScopedThreadCount count(threads);
        BorderedGrid fast = dem;
        priorityFloodFill(fast);
        std::string where;
        ASSERT_TRUE(sameBits(fast, one, &where)) << "threads " << threads << ": " << where;
    }
}

// -0 beside 0 and NaN: the one queue decides which reaches a cell first, so
// the strips leave such a DEM to it.
TEST(PriorityFloodStrips, SignedZerosAndNaNTakeTheOneQueue) {
    // Zeros of both signs, with pits below them and ridges above.
    std::mt19937 gen(5);
    BorderedGrid dem = flatDem(40, 60, 0.0f);
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 40; ++c) {
            const unsigned k = gen() % 8;
            dem(c, r) = k < 3 ? -0.0f : k < 5 ? 0.0f : k < 7 ? -1.0f : 2.0f;
        }
    BorderedGrid withNaN = dem;
    withNaN(20, 30) = std::nanf("");
    for (const BorderedGrid* g : {&dem, &withNaN}) {
        BorderedGrid one = *g;
        {
            speed::ScopedThreadCount count(1);
            priorityFloodFill(one);
        }
        speed::ScopedThreadCount count(0);
        BorderedGrid fast = *g;
        priorityFloodFillInStrips(fast, 8);
        std::string where;
        EXPECT_TRUE(sameBits(fast, one, &where)) << where;
    }
}

}  // namespace
}  // namespace kuv
