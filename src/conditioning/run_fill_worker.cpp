#include "conditioning/run_fill_worker.h"

#include <filesystem>

#include "host/host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/scratch_files.h"
#include "raster/tool_input.h"

namespace kuv {

bool runFillWorker(const std::string& demName, bool fixFlats, BorderedGrid& filled,
                   const std::filesystem::path& output) {
    filled.release();
    // Beside the caller's output, which the run must be able to write
    // anyway: a working folder that cannot be written does not stop a run
    // whose output goes elsewhere. A killed run's scratch pairs there go
    // first.
    sweepScratchStems(output.parent_path(),
                      [](std::string_view base) { return base == "tmpFill"; });
    const ScratchStem stem(output.parent_path(), "tmpFill", ".dep");
    const std::filesystem::path& scratch = stem.path();
    FillOptions options;
    options.demName = demName;
    options.outputName = scratch.string();
    options.fixFlats = fixFlats;
    if (!runFill(options)) return false;
    return withMemoryGuard([&] {
        ImageHeader header;
        return readInputImage(scratch, header, filled, kRingValue, 1.0);
    });
}

}  // namespace kuv
