// The raster calculator's D8 contributing area.

#include "hydrology/run_calc_d8_contrib_area.h"
#include "raster/ring_value.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include "host/host.h"
#include "hydrology/routing_engine.h"
#include "hydrology/run_flow_routing.h"
#include "raster/d8_pointer.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The value written for a count v of contributing cells.
float outputValue(float v, const std::string& outputType, bool ln, float g) {
    const double gd = static_cast<double>(g);
    double value;
    if (outputType == "UCA")
        value = gd * gd * static_cast<double>(v);
    else if (outputType == "SCA")
        value = (gd * gd * static_cast<double>(v)) / gd;
    else if (outputType == "NUE")
        value = static_cast<double>(v);
    else
        return v;
    // Every cell counts at least itself, so the logarithm never meets 0.
    if (ln) value = std::log(value);
    return static_cast<float>(value);
}

// The calculator's status texts over the engine's D8 accumulation: speed
// mode one text before the pulls, memory mode one per level.
RoutingHooks calcHooks(bool optMemory) {
    RoutingHooks hooks;
    if (!optMemory)
        hooks.step = [](RoutingStep step) {
            if (step == RoutingStep::Accumulate)
                host().setStatusCaption("Running: D8 Contributing Area");
        };
    else
        hooks.level = [](int level, int levels) {
            host().setStatusCaption("Running: D8 Contributing Area (loop " + std::to_string(level) +
                                    "of " + std::to_string(levels) + ")");
        };
    hooks.progress = [](float fraction) { host().progress(fraction); };
    return hooks;
}

}  // namespace

bool calcD8ContribArea(const fs::path& asciiDEM, const fs::path& outputFile,
                       const std::string& outputType, float conversionFactor, bool optMemory,
                       bool Ln_Transformed) {
    host().setStatusCaption("Running: D8 Contributing Area (pre-processing)");
    try {
        ImageHeader header;
        if (!readInputHeader(asciiDEM, header)) return false;
        const int rows = header.rows;
        const int cols = header.cols;
        const float g = header.gridRes;
        if (refuseCellSize(header)) return false;

        Grid<std::uint8_t> matrixFlow;
        {
            BorderedGrid dem;
            if (!readInputData(asciiDEM, header, dem, kRingValue,
                               static_cast<double>(conversionFactor)))
                return false;
            // An edge cell at the ring's height could drain into the ring and
            // leave its whole tree uncounted.
            for (int r = 1; r <= rows; ++r) {
                const float* row = dem.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (reachesRingOrNotFinite(row[c])) return showRingReached();
            }
            matrixFlow.allocate(0, cols + 1, 0, rows + 1, 0);
            calcD8Pointer(dem, asciiDEM, matrixFlow, 0, rows + 1, 0, cols + 1, g, hostProgress());
        }  // the DEM is released once the pointer grid exists

        RoutingContext ctx = routingContext(cols, rows, g);
        ctx.optimizeForMemory = optMemory;
        ctx.levelDepthLimit = kCalcLevelDepthLimit;
        ctx.hooks = calcHooks(optMemory);
        BorderedGrid matrixCatchArea = D8CA(ctx, matrixFlow);
        matrixFlow.release();
        host().setStatusCaption("Running: D8 (writing file)");

        for (int r = 1; r <= rows; ++r) {
            float* row = matrixCatchArea.rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                row[c] = outputValue(row[c], outputType, Ln_Transformed, g);
        }
        fs::path out = outputFile;
        return writeImage({asciiDEM, header}, std::move(matrixCatchArea), out, 1, rows, 1, cols,
                          "float");
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
}

}  // namespace kuv
