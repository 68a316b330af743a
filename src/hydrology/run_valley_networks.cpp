// Stream networks of valley cells, marked from the DEM's elevations in a
// local window: Peuker and Douglas, Douglas, Johnston and Rosenfeld.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "host/host.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/row_blocks.h"
#include "raster/row_strips.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Below every elevation, so a ring cell is never higher than a DEM cell.
constexpr float kValleyRing = -99999.0f;

enum class ValleyMethod { PeukerDouglas, Douglas, JohnstonRosenfeld };

// One row of the valley rule: out[c] = 1 where here[c] is strictly lower
// than both cells on a line through it, for c in 1..cols. The tests are
// combined without branches, so that the loop runs on vectors; a NaN
// compares false as in the cell-by-cell form.
template <bool Diagonals>
void valleyRow(const float* __restrict north, const float* __restrict here,
               const float* __restrict south, int cols, float* __restrict out) {
    for (int c = 1; c <= cols; ++c) {
        const float z = here[c];
        bool valley = ((here[c - 1] > z) & (here[c + 1] > z)) | ((north[c] > z) & (south[c] > z));
        if constexpr (Diagonals)
            valley = valley | ((north[c - 1] > z) & (south[c + 1] > z)) |
                     ((north[c + 1] > z) & (south[c - 1] > z));
        out[c] = valley ? 1.0f : 0.0f;
    }
}

// The valley grid of Peuker and Douglas: 1 everywhere, then in every window
// of four cells (c, r), west, north-west and north, its one strictly highest
// cell, tried in that order, is cleared. The ring stays 0 (ring cells are
// never the highest of a window).
BorderedGrid peukerDouglasCells(const BorderedGrid& dem, const std::function<void(int)>& afterRow) {
    const int rows = dem.rows(), cols = dem.cols();
    BorderedGrid valley = BorderedGrid::withRing(cols, rows, 0.0f);
    for (int r = 1; r <= rows; ++r) {
        float* row = valley.rowPtr(r);
        for (int c = 1; c <= cols; ++c) row[c] = 1.0f;
    }
    for (int r = 1; r <= rows; ++r) {
        const float* north = dem.rowPtr(r - 1);
        const float* here = dem.rowPtr(r);
        float* out = valley.rowPtr(r);
        float* outNorth = valley.rowPtr(r - 1);
        for (int c = 1; c <= cols; ++c) {
            const float z[4] = {here[c], here[c - 1], north[c - 1], north[c]};
            float* cell[4] = {&out[c], &out[c - 1], &outNorth[c - 1], &outNorth[c]};
            for (int k = 0; k < 4; ++k) {
                bool highest = true;
                for (int j = 0; j < 4 && highest; ++j)
                    if (j != k && !(z[k] > z[j])) highest = false;
                if (highest) {
                    *cell[k] = 0.0f;
                    break;
                }
            }
        }
        afterRow(r);
    }
    return valley;
}

bool deriveValleyNetwork(const fs::path& asciiDEM, fs::path& outputFile, ValleyMethod method) {
    return withMemoryGuard([&] {
        Host& h = host();
        h.setStatus("Running: Derive stream network (pre-processing)");
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(asciiDEM, header, dem, kValleyRing, 1.0)) return false;
        const int rows = header.rows;
        const int cols = header.cols;
        h.setStatus("Running: Derive stream network");
        auto rowProgress = [&](int r) {
            progressFraction = static_cast<float>(r) / static_cast<float>(rows);
            updateProgress(progressFraction);
        };
        if (method == ValleyMethod::PeukerDouglas) {
            dem = peukerDouglasCells(dem, rowProgress);
        } else {
            // The network takes the DEM's place: no second grid.
            markValleyCells(dem, method == ValleyMethod::Douglas, rowProgress);
        }
        if (!writeImage(asciiDEM, std::move(dem), outputFile, 1, rows, 1, cols, "float"))
            return false;
        h.clearStatus();
        return true;
    });
}

}  // namespace

void markValleyCells(BorderedGrid& dem, bool diagonals,
                     const std::function<void(int row)>& afterRow) {
    const int rows = dem.rows(), cols = dem.cols();
    if (rows <= 0 || cols <= 0) return;
    const std::size_t width = static_cast<std::size_t>(dem.width());
    // Strips of rows fixed beforehand, a few a thread; each keeps the
    // elevations of the row above it and of the row below it, which the
    // neighbouring strips overwrite.
    const int strips = std::min(rows, speed::threadCount() <= 1 ? 1 : 4 * speed::threadCount());
    auto firstRow = [&](int s) {
        return 1 + static_cast<int>(static_cast<long long>(rows) * s / strips);
    };
    std::vector<float> edges(2 * static_cast<std::size_t>(strips) * width);
    for (int s = 0; s < strips; ++s) {
        std::memcpy(&edges[2 * s * width], dem.rowPtr(firstRow(s) - 1), width * sizeof(float));
        std::memcpy(&edges[(2 * s + 1) * width], dem.rowPtr(firstRow(s + 1)),
                    width * sizeof(float));
    }
    const auto rule = diagonals ? valleyRow<true> : valleyRow<false>;
    speed::forEachStripInOrder(
        strips,
        [&](long long first, long long end) {
            std::vector<float> above(width), here(width);
            for (long long s = first; s < end; ++s) {
                const int a = firstRow(static_cast<int>(s)), b = firstRow(static_cast<int>(s) + 1);
                std::memcpy(above.data(), &edges[2 * s * width], width * sizeof(float));
                for (int r = a; r < b; ++r) {
                    float* row = dem.rowPtr(r);
                    std::memcpy(here.data(), row, width * sizeof(float));
                    const float* below =
                        r + 1 == b ? &edges[(2 * s + 1) * width] : dem.rowPtr(r + 1);
                    rule(above.data(), here.data(), below, cols, row);
                    std::swap(above, here);
                }
            }
        },
        [&](long long first, long long end) {
            if (afterRow)
                for (int r = firstRow(static_cast<int>(first)); r < firstRow(static_cast<int>(end));
                     ++r)
                    afterRow(r);
            return true;
        });
}

bool deriveNetPandD(const fs::path& asciiDEM, fs::path& outputFile) {
    return deriveValleyNetwork(asciiDEM, outputFile, ValleyMethod::PeukerDouglas);
}

bool deriveNetDouglas(const fs::path& asciiDEM, fs::path& outputFile) {
    return deriveValleyNetwork(asciiDEM, outputFile, ValleyMethod::Douglas);
}

bool deriveNetJandR(const fs::path& asciiDEM, fs::path& outputFile) {
    return deriveValleyNetwork(asciiDEM, outputFile, ValleyMethod::JohnstonRosenfeld);
}

}  // namespace kuv
