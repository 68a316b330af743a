// Stream networks of valley cells, marked from the DEM's elevations in a
// local window: Peuker and Douglas, Douglas, Johnston and Rosenfeld.

#include <utility>

#include "host/host.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Below every elevation, so a ring cell is never higher than a DEM cell.
constexpr float kValleyRing = -99999.0f;

enum class ValleyMethod { PeukerDouglas, Douglas, JohnstonRosenfeld };

bool deriveValleyNetwork(const fs::path& asciiDEM, fs::path& outputFile, ValleyMethod method) {
    return withMemoryGuard([&] {
        Host& h = host();
        h.setStatus("Running: Derive stream network (pre-processing)");
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(asciiDEM, header, dem, kValleyRing, 1.0)) return false;
        const int rows = header.rows;
        const int cols = header.cols;
        const bool peuker = method == ValleyMethod::PeukerDouglas;
        BorderedGrid valley = BorderedGrid::withRing(cols, rows, 0.0f);
        if (peuker)
            for (int r = 1; r <= rows; ++r) {
                float* row = valley.rowPtr(r);
                for (int c = 1; c <= cols; ++c) row[c] = 1.0f;
            }
        h.setStatus("Running: Derive stream network");

        const bool diagonals = method == ValleyMethod::Douglas;
        for (int r = 1; r <= rows; ++r) {
            const float* north = dem.rowPtr(r - 1);
            const float* here = dem.rowPtr(r);
            const float* south = dem.rowPtr(r + 1);
            float* out = valley.rowPtr(r);
            float* outNorth = valley.rowPtr(r - 1);
            for (int c = 1; c <= cols; ++c) {
                if (peuker) {
                    // The window (c, r), west, north-west, north: its one
                    // strictly highest cell, tried in that order, is no valley.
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
                    continue;
                }
                const float z = here[c];
                const bool valleyCell = (here[c - 1] > z && here[c + 1] > z) ||
                                        (north[c] > z && south[c] > z) ||
                                        (diagonals && ((north[c - 1] > z && south[c + 1] > z) ||
                                                       (north[c + 1] > z && south[c - 1] > z)));
                if (valleyCell) out[c] = 1.0f;
            }
            progressFraction = static_cast<float>(r) / static_cast<float>(rows);
            updateProgress(progressFraction);
        }
        dem.release();
        // The valley grid's ring stays 0 (Peuker and Douglas only clears
        // cells, and ring cells are never the highest of a window).
        if (!writeImage(asciiDEM, std::move(valley), outputFile, 1, rows, 1, cols, "float"))
            return false;
        h.clearStatus();
        return true;
    });
}

}  // namespace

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
