/*
 * Traces paths from the cells of a destination image across a cost surface and writes them as an
 * image. The surface is first turned into a grid of flow directions, and the trace then needs only
 * those directions and the destinations. Each large grid is dropped as soon as the next step can
 * do without it. The output takes its header from the destination image.
 */
#include "analysis/run_cost_path.h"

#include <cstdint>
#include <filesystem>

#include "analysis/cost_paths.h"
#include "analysis/run_spread.h"
#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runCostPath(CostPathOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.txtDEM).empty() || trimmed(o.txtOutput).empty())
        return refuse(kTitleErrorLowerHas, kNoInputOrOutputName);
    const std::filesystem::path destination = resolveName(o.txtDEM);
    if (!fileExists(destination)) {
        showDemMissing();
        return false;
    }
    if (trimmed(o.txtFriction).empty()) return refuse(kTitleErrorLowerHas, kNoFrictionName);
    const std::filesystem::path surface = resolveName(o.txtFriction);
    if (!fileExists(surface)) return refuse(kTitleError, kFrictionMissing);
    std::filesystem::path output = resolveName(o.txtOutput);
    ImageHeader header{}, surfaceInfo{};
    if (!readInputHeader(destination, header) || !readInputHeader(surface, surfaceInfo))
        return false;
    // Destination, directions and paths are used together cell by cell, so the two inputs must
    // have the same size.
    if (surfaceInfo.cols != header.cols || surfaceInfo.rows != header.rows) {
        host().message(MessageIcon::None, kTitleError, kCostSurfaceSizeDiffers);
        return false;
    }

    if (onAccepted) onAccepted();
    const StatusForRun status("Running: Cost Pathway Analysis");
    return withMemoryGuard([&] {
        const int cols = header.cols, rows = header.rows;
        BorderedGrid dest;
        if (!readCheckedInputImage(destination, header, dest, kRingValue, 1.0)) return false;
        // One byte per cell is enough for a direction, which keeps this grid far smaller than the
        // surface it comes from.
        Grid<std::uint8_t> pointer = Grid<std::uint8_t>::withRing(cols, rows);
        {
            // The surface lives only in this block, so its memory is free again before the paths
            // grid is allocated.
            BorderedGrid z;
            if (!readInputData(surface, surfaceInfo, z, kRingValue, 1.0)) return false;
            // The bounds take in the ring: for 3 rows they run from 0 to 4, so border cells are
            // covered as well.
            calcD8Pointer(z, destination, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                          hostProgress());
        }
        // Starts at 0 throughout, so cells that the trace leaves alone are written as 0.
        BorderedGrid paths = BorderedGrid::withRing(cols, rows, 0.0f);
        traceCostPaths(dest, pointer, paths, [](float f) { updateProgress(f); });
        dest.release();
        pointer.release();
        return writeImage({destination, header}, std::move(paths), output, 1, rows, 1, cols,
                          "float");
    });
}

}  // namespace kuv
