/*
 * Labels connected areas in three scans. The first hands out provisional ids, which can split one
 * area into several; the second records in disjoint sets which ids touch; the third resolves each
 * id to its set and writes the final number. Ids live in a grid of their own, so the cell values
 * stay readable until the last pass overwrites them.
 */
#include "hydrology/hillslope_groups.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "raster/disjoint_sets.h"
#include "raster/file_tests.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

// Ring cells keep this value throughout; real ids start at 0, so the two cannot collide.
constexpr std::int32_t kNoId = -99;

void rowProgress(const StepHooks& hooks, int row, int rows) {
    if (hooks.progress) hooks.progress(static_cast<float>(row) / static_cast<float>(rows));
}

}  // namespace

void groupHillslopes(BorderedGrid& grid, const StepHooks& hooks) {
    const auto status = [&](const char* text) {
        if (hooks.caption) hooks.caption(text);
    };
    const int cols = grid.cols(), rows = grid.rows();
    const d8::Offsets off(grid.width());
    const float* v = grid.data();
    Grid<std::int32_t> ids(grid.colLo(), grid.colHi(), grid.rowLo(), grid.rowHi(), kNoId);
    std::int32_t* id = ids.data();

    // Offsets of the orthogonal cells that flank diagonal direction k.
    auto gateOpen = [&](std::ptrdiff_t i, int k) {
        // NE (0) is flanked by N (7) and E (1), SE (2) by E and S, and so on.
        return diagonalGateOpen(v[i + off[(k + 7) & 7]], v[i + off[(k + 1) & 7]]);
    };

    status("Running: Group (Pass 1 of 3)");
    std::int32_t nextId = 1;
    constexpr int kPassedOrder[4] = {0, 5, 6, 7};  // NE, W, NW, N
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(grid.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t i = rowStart + c;
            if (r == 1 && c == 1) {
                id[i] = 0;
                continue;
            }
            std::int32_t found = kNoId;
            for (int k : kPassedOrder) {
                const std::ptrdiff_t j = i + off[k];
                // The id test drops ring cells before the gate is tried. A diagonal between two
                // interior cells has interior flanks, so the gate never reads the ring.
                if (v[j] != v[i] || id[j] == kNoId) continue;
                if (d8::isDiagonal(k) && !gateOpen(i, k)) continue;
                found = id[j];
                break;
            }
            // With rows 5 3 5 and 5 5 5, the first row gets ids 0 1 2 and the second 0 2 2, as the
            // middle cell takes its NE neighbour before looking west. Ids 0 and 2 are one area,
            // which pass 2 joins.
            id[i] = found != kNoId ? found : nextId++;
        }
        rowProgress(hooks, r, rows);
    }

    status("Running: Group (Pass 2 of 3)");
    // nextId is one past the highest id given, so there is one set for each id.
    DisjointSets sets(static_cast<std::size_t>(nextId));
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(grid.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t i = rowStart + c;
            for (int k = 0; k < 8; ++k) {
                const std::ptrdiff_t j = i + off[k];
                if (v[j] != v[i] || id[j] == id[i] || id[j] == kNoId) continue;
                if (d8::isDiagonal(k) && !gateOpen(i, k)) continue;
                sets.unite(id[i], id[j]);
                break;  // one pair per cell
            }
        }
        rowProgress(hooks, r, rows);
    }

    status("Running: Group (Pass 3 of 3)");
    std::vector<std::int32_t> finalNumber(static_cast<std::size_t>(nextId), -1);
    std::int32_t groups = 0;
    float* out = grid.data();
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(grid.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t i = rowStart + c;
            // The number belongs to the set's representative, so joined ids share it; -1 means not
            // met yet. In the example of pass 1 the 5s become 0 and the 3 becomes 1.
            std::int32_t& n = finalNumber[static_cast<std::size_t>(sets.find(id[i]))];
            if (n < 0) n = groups++;
            out[i] = static_cast<float>(n);
        }
        rowProgress(hooks, r, rows);
    }
}

}  // namespace kuv
