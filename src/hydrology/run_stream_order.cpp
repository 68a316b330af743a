// Strahler stream order and its network statistics.

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_cell_grids.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

// Each stage depends on the one before: the order grid needs the frame, and the statistics need
// the order grid. A failure in reading or writing returns false before the report.
bool streamOrder(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                 float streamValue, bool optStats, float conversionFactor) {
    return withMemoryGuard([&] {
        constexpr const char* kName = "Stream order";
        StreamCellFrame f;
        if (!readStreamCellFrame(kName, asciiDEM, streamFile, conversionFactor, streamValue, f))
            return false;
        const StepHooks hooks = streamCellHooks();
        const BorderedGrid order = strahlerOrderGrid(f, hooks);
        if (!writeStreamResult(kName, {asciiDEM, f.dem}, order, outputFile, f.rows, f.cols))
            return false;
        if (optStats) {
            // Set by hand because strahlerTable gets just the progress hook.
            host().setStatusCaption("Running: Stream order (calculating stats)");
            const auto table = strahlerTable(f, order, hooks.progress);
            // The flag is true here and false in the magnitude tool, which shares this report
            // function.
            host().showReport(reportCaption(asciiDEM), networkStatisticsText(table, true));
        }
        return true;
    });
}

}  // namespace kuv
