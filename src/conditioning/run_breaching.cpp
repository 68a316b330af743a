/*
 * Checks a breaching request, reads the DEM with its unit factor applied, lowers it in memory and
 * writes the result. Both public entry points reduce their options to one RunRequest and share
 * runBreachingTool, which picks between a single sweep guided by a filled copy and repeated
 * breaching passes. The same dem grid is changed in place throughout and finally moved into the
 * image writer or the flat-drainage worker, so it must not be read after that.
 */
#include "conditioning/run_breaching.h"

#include <filesystem>
#include <functional>
#include <string>
#include "conditioning/breaching.h"
#include "conditioning/flat_drainage.h"
#include "conditioning/flat_increment.h"
#include "conditioning/run_fill_worker.h"
#include "conditioning/run_flat_drainage.h"
#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kRunning = "Running: Depression Breaching";

}  // namespace

void warnPitsLeft(std::int32_t pitsLeft) {
    host().message(MessageIcon::Exclamation, kTitleWarning,
                   "The breaching passes stopped with " + std::to_string(pitsLeft) +
                       (pitsLeft == 1 ? " pit" : " pits") +
                       " left, so the output still holds depressions.");
}

namespace {

enum class Tool { Breaching, Constrained };

struct RunRequest {
    Tool tool;
    std::string demName, outputName;
    ElevationUnit unit;
    BreachingMethod method;
    bool fixFlats;
};

// Fast breaching of the DEM grid: fill a copy through the fill worker, and
// lower the DEM along the filled copy's flow paths.
bool fastBreach(const std::filesystem::path& demHeaderPath, BorderedGrid& dem, float gridRes,
                double conversionFactor, const std::filesystem::path& output) {
    const int cols = dem.cols(), rows = dem.rows();
    PointerGrid filledD8 = PointerGrid::withRing(cols, rows, 0);
    {
        // Scoped so that the filled grid is freed before the second pointer grid is allocated;
        // only its flow directions are needed later.
        BorderedGrid filled;
        // The worker fills the DEM file afresh, so its result is in the file's units, not those of
        // dem. Its inner run also clears the status, so the status text has to be set again
        // afterwards.
        if (!runFillWorker(demHeaderPath.string(), true, filled, output)) return false;
        if (filled.cols() != cols || filled.rows() != rows) return showFileNotRead();
        host().setStatus("Calcualting flow directions");
        // Brings the filled copy to dem's units: with a factor of 0.3048, an elevation of 100
        // becomes 30.48. The loops run from 1 to rows and cols, which leaves the ring at its
        // marker value.
        if (conversionFactor != 1.0)
            for (int r = 1; r <= rows; ++r) {
                float* f = filled.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    f[c] = static_cast<float>(static_cast<double>(f[c]) * conversionFactor);
            }
        calcD8Pointer(filled, {}, filledD8, 0, rows + 1, 0, cols + 1, gridRes, hostProgress());
    }
    PointerGrid demD8 = PointerGrid::withRing(cols, rows, 0);
    calcD8Pointer(dem, {}, demD8, 0, rows + 1, 0, cols + 1, gridRes, hostProgress());
    host().setStatusCaption(kRunning);
    fastBreachSweep(dem, demD8, filledD8, hostProgress());
    return true;
}

bool runBreachingTool(const RunRequest& request, const std::function<void()>& onAccepted) {
    Host& h = host();
    const std::filesystem::path demHeaderPath = resolveName(request.demName);
    if (!fileExists(demHeaderPath)) {
        showDemMissing();
        return false;
    }
    if (onAccepted) onAccepted();
    h.setStatus(kRunning);
    const double conversionFactor = conversionFactorFor(request.unit);
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(demHeaderPath, header, dem, kRingValue, conversionFactor)) return false;
        // Cells that reach the ring's value could not be told from the DEM's edge, and the flow
        // directions need a usable cell size.
        if (refuseRingValues(dem) || refuseCellSize(header)) return false;
        const float increment = flatIncrementForMax(header.max);

        BreachingPassOutcome outcome;
        if (request.tool == Tool::Breaching && request.method == BreachingMethod::Fast) {
            if (!fastBreach(demHeaderPath, dem, header.gridRes, conversionFactor,
                            resolveName(request.outputName)))
                return false;
        } else {
            // Regular and constrained breaching differ only in the work done per pass; the loop
            // reports how many pits it left.
            outcome =
                breachingPassLoop(dem, header.gridRes, increment,
                                  request.tool == Tool::Breaching ? PassWork(breachPits)
                                                                  : PassWork(breachPitsConstrained),
                                  hostStepHooks().caption, hostProgress());
        }

        // With fixFlats the worker writes the final output itself, so nothing is written here.
        if (request.fixFlats) {
            if (!flatDrainageWorker(std::move(dem), {demHeaderPath, header}, request.outputName))
                return false;
        } else {
            h.setStatusCaption(request.tool == Tool::Breaching
                                   ? "Running: Depression Breaching (writing file)"
                                   : "Running: ConstrainedDepression Breaching (writing file)");
            std::filesystem::path output = resolveName(request.outputName);
            if (!writeImage({demHeaderPath, header}, std::move(dem), output, 1, header.rows, 1,
                            header.cols, "float"))
                return false;
        }
        // Reached only after the output was written: pits left over bring up a warning, yet the
        // run still counts as a success.
        if (outcome.pitsLeft > 0) warnPitsLeft(outcome.pitsLeft);
        return true;
    });
    // Sits outside the guarded lambda so that its early returns also end with a cleared status.
    h.clearStatus();
    return written;
}

}  // namespace

bool runBreaching(BreachingOptions& options, const std::function<void()>& onAccepted) {
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    if (trimmed(options.breachLengthText).empty() || trimmed(options.maxDepthText).empty())
        return refuse(kTitleErrorLowerHas,
                      "It is necessary to enter a max breach length or max depth.");
    return runBreachingTool({Tool::Breaching, options.demName, options.outputName, options.unit,
                             options.method, options.fixFlats},
                            onAccepted);
}

bool runConstrainedBreaching(ConstrainedBreachingOptions& options,
                             const std::function<void()>& onAccepted) {
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    // The fast branch also requires Tool::Breaching, so the method given here does not affect the
    // run.
    return runBreachingTool({Tool::Constrained, options.demName, options.outputName, options.unit,
                             BreachingMethod::Regular, options.fixFlats},
                            onAccepted);
}

}  // namespace kuv
