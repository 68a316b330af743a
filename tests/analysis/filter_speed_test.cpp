// The moving-window kernels' fast forms (row strips over the cores, sliding
// counts over ranks, the Gaussian's shared shares) against the one-cell frame,
// bit for bit, on grids of every shape, and their progress from the calling
// thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/filter_kernels.h"
#include "analysis/filter_oracles.h"
#include "analysis/filter_rank_counts.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

using Kernel = BorderedGrid (*)(const BorderedGrid&, const FilterWindow&, const FilterProgress&);

struct Pair {
    const char* name;
    Kernel fast, oracle;
    int largestSizeOnBigGrids;  // the one-cell modal is quartic in h, the sorts costly
};

const Pair kPairs[] = {
    {"mean", meanFilter, plain::meanFilter, 31},
    {"nonzero", numZeroValues, plain::numZeroValues, 31},
    {"highpass", highPass, plain::highPass, 31},
    {"minimum", minFilter, plain::minFilter, 31},
    {"maximum", maxFilter, plain::maxFilter, 31},
    {"modal", modeFilter, plain::modeFilter, 11},
    {"median", medianFilter, plain::medianFilter, 25},
    {"diversity", diversityFilter, plain::diversityFilter, 25},
    {"percentile", percentileFilter, plain::percentileFilter, 31},
    {"gaussian", gaussianWindowFilter, plain::gaussianWindowFilter, 31},
};

std::vector<std::uint32_t> bits(const BorderedGrid& g) {
    std::vector<std::uint32_t> b(g.size());
    for (std::size_t k = 0; k < g.size(); ++k) b[k] = std::bit_cast<std::uint32_t>(g.data()[k]);
    return b;
}

enum class Values {
    Plateaus,    // a few whole values, negative ones among them, in blocks
    Continuous,  // many distinct values, negative ones and 999999 among them
    Special,     // plateaus and continuous values with NaN, −0 and +0 cells
    Sparse,      // as Special with one such cell in about 600, so that windows
                 // with and without them meet in one grid
};

BorderedGrid randomGrid(int cols, int rows, Values kind, std::uint32_t seed) {
    std::mt19937 gen(seed);
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    const int block = 1 + static_cast<int>(gen() % 4);
    std::vector<float> blockValue(
        static_cast<std::size_t>((cols / block + 1) * (rows / block + 1)));
    for (float& v : blockValue) v = static_cast<float>(static_cast<int>(gen() % 7) - 3);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const unsigned u = gen();
            float v = blockValue[static_cast<std::size_t>(((r - 1) / block) * (cols / block + 1) +
                                                          (c - 1) / block)];
            if (kind == Values::Plateaus && u % 5 == 0) v = static_cast<float>(u % 3);
            if (kind != Values::Plateaus && u % 2 == 0)
                v = static_cast<float>(static_cast<int>(u % 200000) - 100000) / 37.0f;
            if (kind != Values::Plateaus && u % 97 == 1) v = 999999.0f;
            if ((kind == Values::Special && u % 13 == 3) ||
                (kind == Values::Sparse && u % 601 == 3))
                v = u % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
                    : u % 3 == 1 ? -0.0f
                                 : 0.0f;
            g(c, r) = v;
        }
    return g;
}

// One kernel, both shapes, with 1, 2 and all threads, against its oracle.
void expectEqual(const Pair& pair, const BorderedGrid& in, const std::vector<int>& sizes,
                 bool bigGrid, const std::string& what) {
    for (const int size : sizes)
        for (const bool square : {true, false}) {
            const FilterWindow w = makeFilterWindow(size, square);
            if (pair.fast == gaussianWindowFilter && w.h == 0) continue;
            if (bigGrid && size > pair.largestSizeOnBigGrids) continue;
            const std::vector<std::uint32_t> expected = bits(pair.oracle(in, w, {}));
            for (const int threads : {1, 2, 0}) {
                const speed::ScopedThreadCount count(threads);
                ASSERT_EQ(bits(pair.fast(in, w, {})), expected)
                    << what << " " << pair.name << " size " << size << " square " << square
                    << " threads " << threads;
            }
        }
}

// Every kernel.
void expectAllEqual(const BorderedGrid& in, const std::vector<int>& sizes, bool bigGrid,
                    const std::string& what) {
    for (const Pair& pair : kPairs) expectEqual(pair, in, sizes, bigGrid, what);
}

// 1 to 25, and larger windows, where the percentile slides its counts.
std::vector<int> sizesOneTo25() {
    std::vector<int> s;
    for (int k = 1; k <= 25; ++k) s.push_back(k);
    for (const int k : {31, 41, 60}) s.push_back(k);
    return s;
}

// The long tables run a kernel (and a grid) each, so that their cases
// spread over the cores.
class FilterFastFormsOnLinesAndSmallGrids : public ::testing::TestWithParam<Pair> {};

TEST_P(FilterFastFormsOnLinesAndSmallGrids, EqualTheOneCellFrame) {
    const std::pair<int, int> shapes[] = {{1, 1}, {37, 1}, {1, 41}, {23, 17}};
    std::uint32_t seed = 66;
    for (const auto& [cols, rows] : shapes)
        for (const Values kind :
             {Values::Plateaus, Values::Continuous, Values::Special, Values::Sparse}) {
            const BorderedGrid in = randomGrid(cols, rows, kind, ++seed);
            expectEqual(GetParam(), in, sizesOneTo25(), false,
                        std::to_string(cols) + "x" + std::to_string(rows) + " kind " +
                            std::to_string(static_cast<int>(kind)));
        }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FilterFastFormsOnLinesAndSmallGrids, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                             return std::string(info.param.name);
                         });

// Grids of several tiles of the sliding counts, down and across.
struct BigGrid {
    const char* name;
    int cols, rows;
    Values kind;
    std::uint32_t seed;
    std::vector<int> sizes;
};

const BigGrid kBigGrids[] = {
    {"plateaus", 200, 150, Values::Plateaus, 167, {1, 2, 3, 4, 5, 7, 10, 11, 25, 31}},
    {"continuous", 200, 150, Values::Continuous, 168, {1, 2, 3, 4, 5, 7, 10, 11, 25, 31}},
    {"sparse", 200, 150, Values::Sparse, 169, {3, 4, 11, 31}},
    {"special", 200, 150, Values::Special, 170, {2, 3, 5}},
    {"wide_plateaus", 530, 45, Values::Plateaus, 171, {3, 4, 11, 25}},
    {"wide_sparse", 530, 45, Values::Sparse, 172, {3, 4, 11, 25}},
};

class FilterFastFormsOnBigGrids : public ::testing::TestWithParam<std::tuple<Pair, BigGrid>> {};

TEST_P(FilterFastFormsOnBigGrids, EqualTheOneCellFrame) {
    const auto& [pair, grid] = GetParam();
    expectEqual(pair, randomGrid(grid.cols, grid.rows, grid.kind, grid.seed), grid.sizes, true,
                std::to_string(grid.cols) + "x" + std::to_string(grid.rows) + " " + grid.name);
}

INSTANTIATE_TEST_SUITE_P(Kernels, FilterFastFormsOnBigGrids,
                         ::testing::Combine(::testing::ValuesIn(kPairs),
                                            ::testing::ValuesIn(kBigGrids)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A window that holds the whole grid and more: the largest size for a
// small grid.
TEST(FilterFastForms, EqualTheOneCellFrameWithTheLargestWindow) {
    const BorderedGrid plateaus = randomGrid(9, 7, Values::Plateaus, 7);
    const BorderedGrid special = randomGrid(7, 9, Values::Special, 8);
    expectAllEqual(plateaus, {19, 18}, false, "largest plateaus");
    expectAllEqual(special, {19, 18}, false, "largest special");
}

// Progress once a row, in order, r / rows, from the calling thread only.
TEST(FilterFastForms, ProgressOnceARowFromTheCallingThread) {
    const BorderedGrid in = randomGrid(31, 97, Values::Special, 9);
    const std::thread::id caller = std::this_thread::get_id();
    for (const int threads : {1, 2, 0}) {
        const speed::ScopedThreadCount count(threads);
        for (const Pair& pair : kPairs) {
            std::vector<float> seen;
            bool otherThread = false;
            const FilterProgress progress = [&](float f) {
                otherThread = otherThread || std::this_thread::get_id() != caller;
                seen.push_back(f);
            };
            pair.fast(in, makeFilterWindow(5, true), progress);
            ASSERT_EQ(seen.size(), 97u) << pair.name;
            for (int r = 1; r <= 97; ++r)
                EXPECT_EQ(seen[static_cast<std::size_t>(r - 1)],
                          static_cast<float>(static_cast<double>(r) / 97))
                    << pair.name << " row " << r;
            EXPECT_FALSE(otherThread) << pair.name;
        }
    }
}

// Windows about as wide as the grid give every strip scratch of the grid's
// size: fewer threads then, so that together they hold no more than the
// grids again or 64 MB.
TEST(FilterFastForms, ThreadsFewerWhereTheScratchIsLarge) {
    const speed::ScopedThreadCount eight(8);
    const int n = speed::threadCount();  // 1 on the plain paths
    EXPECT_EQ(filter_ranks::threadsForScratch(2.0e6, 1.6e7), std::min(n, 8)) << "a few MB a thread";
    EXPECT_EQ(filter_ranks::threadsForScratch(3.2e7, 1.6e7), std::min(n, 4)) << "128 MB over 32 MB";
    EXPECT_EQ(filter_ranks::threadsForScratch(4.0e9, 1.0e8), 1) << "never none";
    EXPECT_EQ(filter_ranks::threadsForScratch(3.0e7, 1.0e4), std::min(n, 2)) << "64 MB at least";
}

}  // namespace
}  // namespace kuv::test
