/*
 * Rotates or reflects an image held whole in memory. The header is checked before onAccepted; the
 * cells are then read, moved into a second grid and written under a header rebuilt for the new
 * orientation.
 */
#include "analysis/run_transform.h"

#include <filesystem>

#include "analysis/transforms_run_support.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runTransform(TransformOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    const std::filesystem::path input = resolveName(o.demName);
    if (!fileExists(input)) return refuse(kTitleError, kImageFileMissing);
    if (trimmed(o.outputName).empty()) return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    ImageHeader header;
    if (!readInputHeader(input, header) || refuseHeaderExtent(input, header)) return false;
    std::filesystem::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Rotate and Reflect");
    return withMemoryGuard([&] {
        BorderedGrid grid;
        if (!readCheckedInputImage(input, header, grid, kRingValue, 1.0)) return false;
        // Both grids exist during the move; the source is released straight after, before writing
        // starts.
        const BorderedGrid moved = rotateReflect(grid, o.kind, hostRowProgress());
        grid.release();
        // Sizes for writing must come from this header: a quarter turn makes 3 rows by 5 columns
        // into 5 by 3. The write ranges start at 0, so they end at the count minus 1.
        const ImageHeader out = transformHeader(header, o.kind);
        h.setStatus("Running: Rotate and Reflect (writing file)");
        h.processEvents();
        return writeImageWhole(
            headerLines(out.north, out.south, out.east, out.west, out.cols, out.rows), moved,
            output, 0, out.rows - 1, 0, out.cols - 1);
    });
}

}  // namespace kuv
