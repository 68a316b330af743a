/*
 * Derives a network index or re-infiltration zones from a DEM, a wetness index and an optional
 * mask. Names, files and the background value are checked before onAccepted; headers, sizes and
 * cells are checked afterwards, inside the memory guard. The DEM serves only to build the D8
 * pointer and as the output's template, so the chosen walk works from the pointer, wetness and
 * mask grids. Grids are released as soon as the next step can do without them.
 */
#include "hydrology/run_network_index.h"

#include <filesystem>
#include <functional>
#include "host/host.h"
#include "hydrology/network_index.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Kept set by RunGuard while a run is under way, because showStatus lets the host process events
// and the tool could be started again from there.
bool runActive = false;

void showStatus(const char* text) {
    host().setStatus(text);
    host().processEvents();
}

// Reads an image of the DEM's cols and rows; false (after the message)
// when its size differs or it cannot be read.
bool readSameSize(const fs::path& path, int cols, int rows, const char* dimensionsText,
                  BorderedGrid& grid) {
    ImageHeader header;
    if (!readInputHeader(path, header)) return false;
    // The size is compared before the cells are read, so an image of the wrong size costs no grid
    // memory.
    if (header.cols != cols || header.rows != rows)
        return refuse(networktext::kDimensionsTitle, dimensionsText);
    return readInputData(path, header, grid, kRingValue, 1.0);
}

}  // namespace

bool calcNetworkIndex(NetworkIndexOptions& options, const std::function<void()>& onAccepted) {
    RunGuard guard(runActive);
    if (!guard.entered()) return false;

    const std::string demName = trimmed(options.demName);
    const std::string outputName = trimmed(options.outputName);
    const std::string wetnessName = trimmed(options.wetnessIndexName);
    if (demName.empty() || outputName.empty() || wetnessName.empty())
        return refuse(kTitleErrorLowerHas, networktext::kNoNames);
    const fs::path demPath = resolveName(demName, ".dep");
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    const fs::path wetnessPath = resolveName(wetnessName, ".dep");
    if (!fileExists(wetnessPath)) return refuse(kTitleError, networktext::kWetnessMissing);
    fs::path maskPath;
    // Stays in force when no mask is used, and is handed to the walk together with the grid made
    // in place of the mask image.
    float background = kNoMaskBackground;
    if (options.useMask) {
        maskPath = resolveName(trimmed(options.maskName), ".dep");
        if (!fileExists(maskPath)) return refuse(kTitleError, networktext::kMaskMissing);
        const std::string value = trimmed(options.backgroundText);
        if (value.empty()) return refuse(kTitleError, networktext::kNoMaskValue);
        const std::optional<double> v = parseNumber(value);
        // Checked as a float because the walk receives a float: 1e39 parses as a double but does
        // not fit, so it is refused.
        if (!v || !std::isfinite(static_cast<float>(*v)))
            return refuse(kTitleError, networktext::kInvalidValue);
        background = static_cast<float>(*v);
    }
    if (onAccepted) onAccepted();
    // Created after the checks, so a refused entry returns without this run having set a status
    // text.
    StatusForRun status;
    showStatus(networktext::kRunning);

    return withMemoryGuard([&] {
        ImageHeader header;
        if (!readInputHeader(demPath, header) || refuseCellSize(header)) return false;
        const int cols = header.cols, rows = header.rows;
        BorderedGrid dem;
        if (!readInputData(demPath, header, dem, kRingValue, 1.0)) return false;
        if (refuseRingValues(dem)) return false;
        BorderedGrid wetness, mask;
        if (!readSameSize(wetnessPath, cols, rows, networktext::kWetnessDimensions, wetness))
            return false;
        if (options.useMask) {
            if (!readSameSize(maskPath, cols, rows, networktext::kMaskDimensions, mask))
                return false;
        } else {
            // Both walks take a mask grid in either case, so one of the DEM's size is supplied
            // when there is no image to read.
            mask = BorderedGrid::withRing(cols, rows);
        }
        showStatus(networktext::kPreprocessing);
        PointerGrid pointer = PointerGrid::withRing(cols, rows);
        // The range from 0 to rows + 1 and 0 to cols + 1 includes the ring cells, which the final
        // write leaves out.
        calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                      hostProgress());
        dem.release();
        showStatus(networktext::kRunning);
        // Counted in columns, not rows: with 400 columns, column 100 reports 0.25.
        auto progress = [&](int c) {
            host().progress(static_cast<float>(c) / static_cast<float>(cols));
        };
        // The two walks take the same arguments and return the same kind of grid, so the release
        // and write steps below serve both.
        BorderedGrid out = options.reinfiltrationZones
                               ? reinfiltrationZones(pointer, wetness, mask, background, progress)
                               : networkIndex(pointer, wetness, mask, background, progress);
        pointer.release();
        wetness.release();
        mask.release();
        fs::path outPath = resolveName(outputName, ".dep");
        return writeImage({demPath, header}, std::move(out), outPath, 1, rows, 1, cols, "float");
    });
}

}  // namespace kuv
