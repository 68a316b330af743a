// Shreve stream magnitude and its network statistics.

#include "host/host.h"
#include "hydrology/run_stream_cell_frame.h"
#include "hydrology/stream_cell_grids.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

// The image is written before any statistics, so a failed write returns false and shows no report.
bool streamMagnitude(const fs::path& asciiDEM, const fs::path& streamFile, fs::path& outputFile,
                     float streamValue, bool optStats, float conversionFactor) {
    return withMemoryGuard([&] {
        constexpr const char* kName = "Stream magnitude";
        StreamCellFrame f;
        if (!readStreamCellFrame(kName, asciiDEM, streamFile, conversionFactor, streamValue, f))
            return false;
        // One set of hooks serves both passes; the table pass gets only the progress part and no
        // caption hook.
        const StepHooks hooks = streamCellHooks();
        const BorderedGrid mag = shreveMagnitudeGrid(f, hooks);
        if (!writeStreamResult(kName, {asciiDEM, f.dem}, mag, outputFile, f.rows, f.cols))
            return false;
        if (optStats) {
            host().setStatusCaption("Running: Stream magnitude (calculating stats)");
            // The table is worked out from the magnitude grid still in memory, not from the
            // written file. The false passed to networkStatisticsText is what differs from the
            // stream order tool.
            const auto table = shreveTable(f, mag, hooks.progress);
            host().showReport(reportCaption(asciiDEM), networkStatisticsText(table, false));
        }
        return true;
    });
}

}  // namespace kuv
