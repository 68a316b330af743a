// Stream networks by thresholding a specific contributing area: the
// O'Callaghan and Mark area threshold and the Montgomery slope-area
// threshold.

#include <utility>

#include "host/host.h"
#include "hydrology/stream_network_derivation.h"
#include "hydrology/threshold_networks.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSizeMismatch = kRowsColsDiffer;

ProgressFn rowProgress() {
    return [](float fraction) {
        progressFraction = fraction;
        updateProgress(progressFraction);
    };
}

// Reads the DEM (which must have the SCA's rows and columns) and its header
// (the output's template), refuses one reaching the ring, and builds its D8
// pointer grid with the SCA's cell size. The DEM grid lives only inside
// this function.
bool pointerGridOf(const fs::path& asciiDEM, const ImageHeader& sca, float conversionFactor,
                   PointerGrid& pointer, ImageHeader& demHeader) {
    if (!readInputHeader(asciiDEM, demHeader)) return false;
    if (demHeader.rows != sca.rows || demHeader.cols != sca.cols)
        return refuse(kTitleError, kSizeMismatch);
    // The pointer and the stream lengths are measured in the SCA's cells.
    if (refuseCellSize(sca)) return false;
    BorderedGrid dem;
    if (!readInputData(asciiDEM, demHeader, dem, kRingValue, static_cast<double>(conversionFactor)))
        return false;
    // At the ring's height an edge cell could drain into the ring.
    if (refuseRingValues(dem)) return false;
    pointer.allocate(0, sca.cols + 1, 0, sca.rows + 1, 0);
    calcD8Pointer(dem, asciiDEM, pointer, 0, sca.rows + 1, 0, sca.cols + 1, sca.gridRes,
                  hostProgress());
    return true;
}

bool finish(const HeaderTemplate& templ, BorderedGrid&& streams, fs::path& outputFile, int rows,
            int cols) {
    if (!writeImage(templ, std::move(streams), outputFile, 1, rows, 1, cols, "float")) return false;
    host().clearStatus();
    return true;
}

}  // namespace

bool deriveNetOandM(const fs::path& asciiDEM, const fs::path& scaFile, fs::path& outputFile,
                    float conversionFactor, float scaThreshold, float minLength, bool scaIsLn) {
    return withMemoryGuard([&] {
        ImageHeader scaHeader;
        if (!readInputHeader(scaFile, scaHeader)) return false;
        const int rows = scaHeader.rows;
        const int cols = scaHeader.cols;
        // The SCA grid becomes the stream grid in place.
        BorderedGrid grid;
        if (!readInputData(scaFile, scaHeader, grid, kRingValue, 1.0)) return false;
        PointerGrid pointer;
        ImageHeader demHeader;
        if (!pointerGridOf(asciiDEM, scaHeader, conversionFactor, pointer, demHeader)) return false;

        host().setStatusCaption("Running: Derive stream network)");
        markAreaThreshold(grid, rows, cols, scaThreshold, scaIsLn, rowProgress());
        if (minLength > 0.0f)
            eraseShortStreams(grid, pointer, rows, cols, minLength, hostStepHooks());
        pointer.release();
        return finish({asciiDEM, demHeader}, std::move(grid), outputFile, rows, cols);
    });
}

bool deriveNetMontgomery(const fs::path& asciiDEM, const fs::path& scaFile,
                         const fs::path& slopeFile, fs::path& outputFile, float conversionFactor,
                         float threshold, float alpha, float minLength, bool scaIsLn) {
    return withMemoryGuard([&] {
        host().setStatusCaption("Running: Derive stream network");
        ImageHeader scaHeader;
        if (!readInputHeader(scaFile, scaHeader)) return false;
        const int rows = scaHeader.rows;
        const int cols = scaHeader.cols;
        BorderedGrid sca;
        if (!readInputData(scaFile, scaHeader, sca, kRingValue, 1.0)) return false;
        PointerGrid pointer;
        ImageHeader demHeader;
        if (!pointerGridOf(asciiDEM, scaHeader, conversionFactor, pointer, demHeader)) return false;

        ImageHeader slopeHeader;
        if (!readInputHeader(slopeFile, slopeHeader)) return false;
        if (slopeHeader.rows != rows || slopeHeader.cols != cols)
            return refuse(kTitleError, kSizeMismatch);
        BorderedGrid slope;
        if (!readInputData(slopeFile, slopeHeader, slope, kRingValue, 1.0)) return false;
        BorderedGrid streams = BorderedGrid::withRing(cols, rows, 0.0f);

        markSlopeAreaChannels(sca, slope, pointer, streams, rows, cols, threshold, alpha, scaIsLn,
                              rowProgress());
        sca.release();
        slope.release();
        if (minLength > 0.0f)
            eraseShortStreams(streams, pointer, rows, cols, minLength, hostStepHooks());
        pointer.release();
        return finish({asciiDEM, demHeader}, std::move(streams), outputFile, rows, cols);
    });
}

}  // namespace kuv
