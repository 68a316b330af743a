// Stream link numbers in the raster order of the channel heads.

#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_cell_grids.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

// Runs the three steps of a stream-cell tool without a statistics report: read the frame, number
// the links, write the grid. When the frame cannot be read nothing is written; otherwise the
// result is that of the write.
bool streamLinkIndex(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                     float streamValue, float conversionFactor) {
    return withMemoryGuard([&] {
        constexpr const char* kName = "Stream link index number";
        StreamCellFrame f;
        if (!readStreamCellFrame(kName, asciiDEM, streamFile, conversionFactor, streamValue, f))
            return false;
        const BorderedGrid link = linkIndexGrid(f, streamCellHooks());
        return writeStreamResult(kName, {asciiDEM, f.dem}, link, outputFile, f.rows, f.cols);
    });
}

}  // namespace kuv
