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
        if (!writeImage({asciiDEM, header}, std::move(dem), outputFile, 1, rows, 1, cols, "float"))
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
