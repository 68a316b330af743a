// Grids below and above the size from which their cells lie in huge-page
// blocks: the cells hold their values through copies, moves, reallocation
// and release, and the large blocks are aligned to a huge page.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "raster/grid.h"

namespace kuv::test {
namespace {

TEST(GridMemory, CellsSurviveCopiesMovesAndResizesOnBothSidesOfTheThreshold) {
    // With their rings, 1,023² floats lie just below 4 MiB, 1,024² at it.
    for (const int side : {3, 1021, 1022, 1500}) {
        BorderedGrid g = BorderedGrid::withRing(side, side, 7.0f);
        g(side, side) = -1.5f;
        BorderedGrid copy = g;
        EXPECT_EQ(copy(1, 1), 7.0f) << side;
        EXPECT_EQ(copy(side, side), -1.5f) << side;
        BorderedGrid moved = std::move(copy);
        EXPECT_EQ(moved(side, side), -1.5f) << side;
        if (g.size() * sizeof(float) >= grid_memory::kHugeFrom) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g.data()) % grid_memory::kHugePage, 0u)
                << side;
        }
        // Across the threshold both ways in one grid.
        moved.allocate(0, 2, 0, 2, 3.0f);
        EXPECT_EQ(moved(1, 1), 3.0f);
        moved.allocate(0, side + 1, 0, side + 1, 4.0f);
        EXPECT_EQ(moved(side, 1), 4.0f);
        moved.release();
        EXPECT_TRUE(moved.empty());
    }
    LegacyGrid<double> legacy(800, 800, 2.0);  // 5 MB of doubles
    EXPECT_EQ(legacy(800, 800), 2.0);
}

}  // namespace
}  // namespace kuv::test
