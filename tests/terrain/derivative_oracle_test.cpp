// The fast passes (interior cells without edge tests, edge cells by the
// edge rules) give the plain cell-by-cell transcriptions' results bit for
// bit, on random DEMs with flats, plateaus and ties, of every shape down to
// a single cell.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "oracles.h"
#include "support/grid_builders.h"
#include "terrain/curvature.h"
#include "terrain/shaded_relief.h"
#include "terrain/slope_aspect.h"

namespace kuv {
namespace {

// Whether two ring-less grids hold the same bits; `where` names the first
// difference.
::testing::AssertionResult sameBits(const BorderedGrid& fast, const BorderedGrid& plain) {
    if (fast.colLo() != plain.colLo() || fast.colHi() != plain.colHi() ||
        fast.rowLo() != plain.rowLo() || fast.rowHi() != plain.rowHi())
        return ::testing::AssertionFailure() << "bounds differ";
    for (int r = fast.rowLo(); r <= fast.rowHi(); ++r)
        for (int c = fast.colLo(); c <= fast.colHi(); ++c) {
            const float a = fast(c, r), b = plain(c, r);
            if (std::memcmp(&a, &b, sizeof a) != 0)
                return ::testing::AssertionFailure()
                       << "cell (" << c << ", " << r << "): " << a << " vs " << b;
        }
    return ::testing::AssertionSuccess();
}

struct Shape {
    int cols, rows;
};

// Shapes that put every cell on an edge or corner, and larger ones with a
// real interior.
const Shape kShapes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 7},   {7, 1},  {2, 2},  {3, 2},  {2, 3},
                         {3, 3}, {4, 5}, {9, 6}, {17, 13}, {40, 3}, {3, 40}, {64, 48}};
const float kCellSizes[] = {1.0f, 0.5f, 2.5f, 30.0f, 0.3f};
const float kSteps[] = {1.0f, 0.5f, 0.1f, 5.0f};
const double kSunAngles[] = {45.0, 1.5, 30.25, 89.9};

TEST(DerivativeFastPaths, MatchTheCellByCellOracles) {
    std::mt19937 gen(20261226);
    int dem = 0;
    for (int round = 0; round < 12; ++round) {
        for (const Shape& shape : kShapes) {
            const float g = kCellSizes[(round + dem) % 5];
            const float step = kSteps[(round * 3 + dem) % 4];
            const double sun = kSunAngles[(round + 2 * dem) % 4];
            ++dem;
            const BorderedGrid z = test::randomDem(gen, shape.cols, shape.rows, step);
            const std::string what = std::to_string(shape.cols) + " x " +
                                     std::to_string(shape.rows) + ", g " + std::to_string(g) +
                                     ", step " + std::to_string(step);
            EXPECT_TRUE(sameBits(slopeGrid(z, g, SlopeUnits::Degrees), oracle::slope(z, g, true)))
                << "slope degrees, " << what;
            EXPECT_TRUE(sameBits(slopeGrid(z, g, SlopeUnits::Percent), oracle::slope(z, g, false)))
                << "slope percent, " << what;
            EXPECT_TRUE(sameBits(aspectGrid(z, g), oracle::aspect(z, g))) << "aspect, " << what;
            EXPECT_TRUE(sameBits(slopeD8Grid(z, g), oracle::slopeD8(z, g)))
                << "maximum downward slope, " << what;
            EXPECT_TRUE(sameBits(shadedReliefGrid(z, g, sun), oracle::shadedRelief(z, g, sun)))
                << "shaded relief, sun " << sun << ", " << what;
            for (Curvature kind : {Curvature::Plan, Curvature::Profile, Curvature::Tangential}) {
                BorderedGrid replicated = z;
                replicateEdges(replicated);
                EXPECT_TRUE(
                    sameBits(curvatureGrid(replicated, g, kind), oracle::curvature(z, g, kind)))
                    << "curvature " << static_cast<int>(kind) << ", " << what;
            }
        }
    }
}

// Level ground, single-step terraces and exact ties between the cardinal
// and diagonal drops of the maximum downward slope.
TEST(DerivativeFastPaths, MatchTheOraclesOnTerracesAndTies) {
    const std::vector<std::vector<std::vector<float>>> dems = {
        {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}},
        {{3, 3, 3, 3, 3}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}},
        {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}},
        // 1.4142 / 1 drops: the diagonal neighbour 1.4142 lower ties the
        // cardinal one 1 lower.
        {{10, 10, 10}, {10, 10, 9}, {8.5858f, 10, 10}},
        {{-2, -1, 0}, {-1, 0, 1}, {0, 1, 2}}};
    for (const auto& rows : dems) {
        const BorderedGrid z = test::gridFromRows(rows);
        for (float g : {1.0f, 0.7f}) {
            EXPECT_TRUE(sameBits(slopeGrid(z, g, SlopeUnits::Degrees), oracle::slope(z, g, true)));
            EXPECT_TRUE(sameBits(aspectGrid(z, g), oracle::aspect(z, g)));
            EXPECT_TRUE(sameBits(slopeD8Grid(z, g), oracle::slopeD8(z, g)));
            EXPECT_TRUE(sameBits(shadedReliefGrid(z, g, 45.0), oracle::shadedRelief(z, g, 45.0)));
            for (Curvature kind : {Curvature::Plan, Curvature::Profile, Curvature::Tangential}) {
                BorderedGrid replicated = z;
                replicateEdges(replicated);
                EXPECT_TRUE(
                    sameBits(curvatureGrid(replicated, g, kind), oracle::curvature(z, g, kind)));
            }
        }
    }
}

}  // namespace
}  // namespace kuv
