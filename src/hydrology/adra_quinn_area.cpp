// The ADRA and FD8-Quinn contributing-area drivers of the flow routing tool:
// the D8 pointer grid the share rules read, the accumulation in the run's
// mode, the conversion to the output type and the images, all in the
// working directory.

#include <utility>

#include "hydrology/flow_outputs.h"
#include "hydrology/flow_routing.h"
#include "raster/image_io.h"

namespace kuv {

namespace {

bool writeInWorkingDirectory(const RoutingContext& ctx, const std::filesystem::path& asciiDEM,
                             BorderedGrid&& grid, const std::string& suffix) {
    std::filesystem::path out = flowOutputPath(asciiDEM, suffix);
    return writeImage(asciiDEM, std::move(grid), out, 1, ctx.totalRow, 1, ctx.totalCol, "float");
}

// The D8 pointer grid, written as "_D8_pntr" too when the pointer box is
// ticked. Empty when that write failed.
BorderedGrid pointerD8(const RoutingContext& ctx, const BorderedGrid& matrixB,
                       const std::filesystem::path& asciiDEM, bool pointerFile) {
    BorderedGrid matFlow = createPointerD8(ctx, matrixB);
    if (pointerFile) {
        BorderedGrid copy = matFlow;
        if (!writeInWorkingDirectory(ctx, asciiDEM, std::move(copy),
                                     pointerSuffix(FlowAlgorithm::D8)))
            return {};
    }
    return matFlow;
}

}  // namespace

bool catchArea_ADRA(RoutingContext& ctx, const BorderedGrid& matrixB,
                    const std::filesystem::path& asciiDEM, bool pointerFile) {
    BorderedGrid matFlow = pointerD8(ctx, matrixB, asciiDEM, pointerFile);
    if (matFlow.empty()) return false;
    ProportionalArea result = adraArea(ctx, matrixB, std::move(matFlow));
    convertAreas(ctx, result.area);
    if (!writeInWorkingDirectory(ctx, asciiDEM, std::move(result.area),
                                 areaSuffix(FlowAlgorithm::ADRA, ctx.outputType, false)))
        return false;
    return !ctx.createStreams ||
           writeInWorkingDirectory(ctx, asciiDEM, std::move(result.channels), "_ADRA_Streams.dep");
}

bool catchArea_Quinn(RoutingContext& ctx, const BorderedGrid& matrixB,
                     const std::filesystem::path& asciiDEM, bool pointerFile) {
    BorderedGrid matFlow = pointerD8(ctx, matrixB, asciiDEM, pointerFile);
    if (matFlow.empty()) return false;
    ProportionalArea result = quinnArea(ctx, matrixB, std::move(matFlow));
    convertAreas(ctx, result.area);
    return writeInWorkingDirectory(ctx, asciiDEM, std::move(result.area),
                                   areaSuffix(FlowAlgorithm::FD8Quinn, ctx.outputType, false));
}

}  // namespace kuv
