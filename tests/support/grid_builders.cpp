/*
 * Fills and reads grids through (column, row) coordinates that start at 1, with row 1 in the
 * north, so that the builders leave the ring at the `border` value given to withRing. The random
 * builders use one generator in a fixed order of draws: adding, removing or moving a draw changes
 * the DEM that a given seed yields. The two comparisons work on bits rather than on float equality
 * and stop at the first difference.
 */
#include "support/grid_builders.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace kuv::test {

BorderedGrid gridFromRows(const std::vector<std::vector<float>>& rows, float border) {
    const int r = static_cast<int>(rows.size());
    // The first row sets the width for the whole grid. Each later row must hold at least as many
    // values, as the copy below indexes it without a check, and extra values are ignored. An empty
    // list gives a grid of 0 × 0 data cells.
    const int c = r ? static_cast<int>(rows[0].size()) : 0;
    BorderedGrid g = BorderedGrid::withRing(c, r, border);
    for (int y = 1; y <= r; ++y)
        for (int x = 1; x <= c; ++x) g(x, y) = rows[y - 1][x - 1];
    return g;
}

BorderedGrid gridFromValues(int cols, int rows, const std::vector<float>& values, float border) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, border);
    // With cols = 3, cell (2, 2) reads values[1 * 3 + 1], the fifth value. The list must hold at
    // least cols × rows values.
    for (int y = 1; y <= rows; ++y)
        for (int x = 1; x <= cols; ++x)
            g(x, y) = values[static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(cols) +
                             static_cast<std::size_t>(x - 1)];
    return g;
}

std::vector<std::vector<float>> rowsOf(const BorderedGrid& grid) {
    std::vector<std::vector<float>> out;
    for (int y = 1; y <= grid.rows(); ++y) {
        out.emplace_back();
        for (int x = 1; x <= grid.cols(); ++x) out.back().push_back(grid(x, y));
    }
    return out;
}

// Cells come out in the order gridFromValues takes them, so the list can be turned back into the
// same data cells.
std::vector<float> interior(const BorderedGrid& grid) {
    std::vector<float> cells;
    for (int y = 1; y <= grid.rows(); ++y)
        for (int x = 1; x <= grid.cols(); ++x) cells.push_back(grid(x, y));
    return cells;
}

// Draws run in this order: shape, slope, noise strength, one value per cell, then the plateaus.
// `step` must be above zero, as the heights are divided by it.
BorderedGrid randomDem(std::mt19937& gen, int cols, int rows, float step, float border) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int shape = static_cast<int>(gen() % 3);
    // The slope lies between 0 and 0.6 per cell and the noise range between 1 and 5, so at the
    // default step of 1 the noise often decides which level a cell falls on.
    const double slope = u(gen) * 0.6, noise = 1.0 + u(gen) * 4.0;
    BorderedGrid g = BorderedGrid::withRing(cols, rows, border);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            double base = 0.0;
            if (shape == 0) base = slope * (r + c);  // tilted plane
            if (shape == 1) {                        // bowl: depressions inside
                // Distance is taken from the middle of the data cells: with 5 columns the centre
                // is column 3, with 4 it lies at 2.5, between two cells.
                const double dx = c - (cols + 1) / 2.0, dy = r - (rows + 1) / 2.0;
                base = slope * std::sqrt(dx * dx + dy * dy);
            }
            if (shape == 2) base = slope * std::abs(c - cols / 3.0);  // valley
            const double z = 20.0 + base + noise * u(gen);
            // Rounds down to a multiple of `step`: 23.7 becomes 23 at step 1 and 23.5 at step 0.5.
            // Neighbours that land on the same multiple form the ties and flats.
            g(c, r) = static_cast<float>(std::floor(z / step) * step);
        }
    }
    // Plateaus: blocks of one value.
    const int blocks = static_cast<int>(gen() % 3);
    // There are zero to two blocks, and none when the grid has fewer than three columns or rows. A
    // later block may overlap an earlier one.
    for (int b = 0; b < blocks && cols > 2 && rows > 2; ++b) {
        // For 10 columns the width is 1 + (0 to 5), so a block spans at most 6 of them before it
        // is cut off at the grid's edge.
        const int w = 1 + static_cast<int>(gen() % (cols / 2 + 1));
        const int h = 1 + static_cast<int>(gen() % (rows / 2 + 1));
        const int c0 = 1 + static_cast<int>(gen() % cols), r0 = 1 + static_cast<int>(gen() % rows);
        // The level is copied from the block's north-west cell before the block is filled, so it
        // is a height already present in the DEM.
        const float v = g(c0, r0);
        for (int r = r0; r < r0 + h && r <= rows; ++r)
            for (int c = c0; c < c0 + w && c <= cols; ++c) g(c, r) = v;
    }
    return g;
}

BorderedGrid roughDem(int cols, int rows, std::uint32_t seed, float border) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> noise(0.0f, 3.0f);
    BorderedGrid g = BorderedGrid::withRing(cols, rows, border);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The ripple takes one of eleven levels from 0 to 40/11, and repeats every 11 cells
            // along a row or column. Cell (1, 1) has remainder 10, which gives 50 + 0.6 + 3.64
            // plus its noise.
            const float z = 50.0f + 0.3f * static_cast<float>(r + c) +
                            4.0f * static_cast<float>((c * 7 + r * 3) % 11) / 11.0f + noise(gen);
            // The cast cuts off the decimals, which is the same as rounding down because z is at
            // least 50 here: 57.38 becomes 573, then 57.3.
            g(c, r) = static_cast<float>(static_cast<int>(z * 10.0f)) / 10.0f;
        }
    return g;
}

BorderedGrid fallingLine(int n, float border) {
    BorderedGrid dem = BorderedGrid::withRing(n, 1, border);
    for (int c = 1; c <= n; ++c) dem(c, 1) = static_cast<float>(c);
    return dem;
}

BorderedGrid flatDem(int cols, int rows, float level, float border) {
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, border);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) dem(c, r) = level;
    return dem;
}

BorderedGrid cliffDem(std::mt19937& gen, int cols, int rows, float border) {
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, border);
    std::uniform_int_distribution<int> d(0, 6);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // Of seven equally likely draws, 0 gives the cliff top, 1 the bottom, and 2 to 6 give
            // 500.002 to 500.006. Floats near 500 lie about 0.00003 apart, so these millimetre
            // steps stay distinct.
            const int k = d(gen);
            dem(c, r) = k == 0 ? 90000.0f : k == 1 ? 0.0f : 500.0f + 0.001f * static_cast<float>(k);
        }
    return dem;
}

BorderedGrid serpentineDem(int cols, int rows, float drop, float border) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, border);
    // Walls on every odd row but one opening at alternating ends; the path
    // runs along the even rows.
    std::vector<std::pair<int, int>> path;
    // The path is listed from its outlet upwards. It fills rows 1, 3, 5 and so on, and takes one
    // cell of each even row to reach the next. For 3 × 3 cells it is (1,1), (2,1), (3,1), (3,2),
    // (3,3), (2,3), (1,3).
    for (int r = 1; r <= rows; r += 2) {
        // Rows 1, 5, 9 are listed eastwards and rows 3, 7, 11 westwards, so each row starts
        // beneath the opening that the previous one ended at.
        const bool east = ((r - 1) / 2) % 2 == 0;
        for (int i = 0; i < cols; ++i) path.push_back({east ? 1 + i : cols - i, r});
        if (r + 1 <= rows) path.push_back({east ? cols : 1, r + 1});
    }
    // The walls must be laid before the path, which then overwrites its own cells.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(c, r) = 100000.0f;  // walls
    float z = 0.0f;
    // Heights climb from 0 at (1, 1) by `drop` per cell, so with a positive `drop` water runs back
    // along the list to that corner. The top of the path has to stay below the wall height.
    for (auto [c, r] : path) {
        g(c, r) = z;
        z += drop;
    }
    return g;
}

namespace {
// Comparing bytes makes two NaNs with the same bits equal, and 0.0 and -0.0 different, the reverse
// of what == says.
bool same(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

bool sameCells(const BorderedGrid& a, const BorderedGrid& b, std::string* where) {
    if (a.cols() != b.cols() || a.rows() != b.rows()) {
        if (where) *where = "sizes differ";
        return false;
    }
    for (int r = 1; r <= a.rows(); ++r)
        for (int c = 1; c <= a.cols(); ++c)
            if (!same(a(c, r), b(c, r))) {
                // `where` may be null and is written only on a mismatch. std::to_string prints six
                // decimals, so two values that differ by less can look alike in the message.
                if (where)
                    *where = "cell (" + std::to_string(c) + ", " + std::to_string(r) +
                             "): " + std::to_string(a(c, r)) + " vs " + std::to_string(b(c, r));
                return false;
            }
    return true;
}

bool sameAllCells(const BorderedGrid& a, const BorderedGrid& b, std::string* where) {
    if (a.width() != b.width() || a.height() != b.height()) {
        if (where) *where = "sizes differ";
        return false;
    }
    // Ring cells are included here, so two grids with equal data but different `border` values
    // differ, although sameCells accepts them.
    for (int r = a.rowLo(); r <= a.rowHi(); ++r)
        for (int c = a.colLo(); c <= a.colHi(); ++c)
            if (!same(a(c, r), b(c, r))) {
                if (where)
                    *where = "cell (" + std::to_string(c) + ", " + std::to_string(r) +
                             "): " + std::to_string(a(c, r)) + " vs " + std::to_string(b(c, r));
                return false;
            }
    return true;
}

}  // namespace kuv::test
