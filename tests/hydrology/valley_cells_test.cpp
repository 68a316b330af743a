// The valley cells of Douglas and of Johnston and Rosenfeld, marked in place
// in row strips, against the cell-by-cell rule on a copy.

#include <gtest/gtest.h>

#include <vector>

#include "hydrology/stream_network_derivation.h"
#include "raster/row_strips.h"
#include "strip_dems.h"

namespace kuv {
namespace {

// The rule as written: a cell is a valley cell when it is strictly lower
// than both of its west and east, north and south or (with diagonals)
// diagonal neighbours, the ring read as elevations.
BorderedGrid plainValleyCells(const BorderedGrid& dem, bool diagonals) {
    BorderedGrid out = dem;
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c) {
            const float z = dem(c, r);
            const bool valley = (dem(c - 1, r) > z && dem(c + 1, r) > z) ||
                                (dem(c, r - 1) > z && dem(c, r + 1) > z) ||
                                (diagonals && ((dem(c - 1, r - 1) > z && dem(c + 1, r + 1) > z) ||
                                               (dem(c + 1, r - 1) > z && dem(c - 1, r + 1) > z)));
            out(c, r) = valley ? 1.0f : 0.0f;
        }
    return out;
}

TEST(ValleyCells, InPlaceStripsEqualTheCellRuleWithAnyThreadCount) {
    for (const test::StripDem& d : test::stripDems())
        for (float ring : {-99999.0f, 999999.0f})
            for (bool diagonals : {true, false})
                for (int threads : test::kStripThreads) {
                    SCOPED_TRACE(d.name + (diagonals ? ", Douglas" : ", Johnston and Rosenfeld") +
                                 ", ring " + std::to_string(ring) + ", threads " +
                                 std::to_string(threads));
                    BorderedGrid dem = d.dem;
                    dem.setRing(ring);
                    const BorderedGrid expected = plainValleyCells(dem, diagonals);
                    speed::ScopedThreadCount count(threads);
                    std::vector<int> rowsSeen;
                    markValleyCells(dem, diagonals, [&](int r) { rowsSeen.push_back(r); });
                    std::string where;
                    // The ring keeps its values too.
                    EXPECT_TRUE(test::sameAllCells(dem, expected, &where)) << where;
                    std::vector<int> inOrder(static_cast<std::size_t>(dem.rows()));
                    for (int r = 1; r <= dem.rows(); ++r) inOrder[r - 1] = r;
                    EXPECT_EQ(rowsSeen, inOrder);
                }
}

}  // namespace
}  // namespace kuv
