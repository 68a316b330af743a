// The ADRA and FD8-Quinn contributing-area drivers of the flow routing tool:
// the D8 pointer grid the share rules read, the accumulation in the run's
// mode, the conversion to the output type and the images, all in the
// working directory.

#include <optional>
#include <utility>

#include "hydrology/flow_outputs.h"
#include "hydrology/run_flow_routing.h"
#include "raster/image_io.h"

namespace kuv {

namespace {

bool writeInWorkingDirectory(const RoutingContext& ctx, const std::filesystem::path& asciiDEM,
                             const ImageHeader& demHeader, BorderedGrid&& grid,
                             const std::string& suffix) {
    std::filesystem::path out = flowOutputPath(asciiDEM, suffix);
    return writeImage({asciiDEM, demHeader}, std::move(grid), out, 1, ctx.totalRow, 1, ctx.totalCol,
                      "float");
}

// The area of `rule` from the D8 pointer: written as "_D8_pntr" too when the
// pointer box is ticked (nullopt when that write failed); otherwise the
// codes are made as bytes only.
template <class Area>
std::optional<ProportionalArea> areaWithPointer(RoutingContext& ctx, const BorderedGrid& matrixB,
                                                const std::filesystem::path& asciiDEM,
                                                const ImageHeader& demHeader, bool pointerFile,
                                                Area&& rule) {
    if (!pointerFile) return rule(createPointerD8Codes(ctx, matrixB));
    BorderedGrid matFlow = createPointerD8(ctx, matrixB);
    BorderedGrid copy = matFlow;
    if (!writeInWorkingDirectory(ctx, asciiDEM, demHeader, std::move(copy),
                                 pointerSuffix(FlowAlgorithm::D8)))
        return std::nullopt;
    return rule(std::move(matFlow));
}

}  // namespace

bool catchArea_ADRA(RoutingContext& ctx, const BorderedGrid& matrixB,
                    const std::filesystem::path& asciiDEM, const ImageHeader& demHeader,
                    bool pointerFile) {
    std::optional<ProportionalArea> area =
        areaWithPointer(ctx, matrixB, asciiDEM, demHeader, pointerFile,
                        [&](auto&& pointer) { return adraArea(ctx, matrixB, std::move(pointer)); });
    if (!area) return false;
    ProportionalArea& result = *area;
    convertAreas(ctx, result.area);
    if (!writeInWorkingDirectory(ctx, asciiDEM, demHeader, std::move(result.area),
                                 areaSuffix(FlowAlgorithm::ADRA, ctx.outputType, false)))
        return false;
    return !ctx.createStreams ||
           writeInWorkingDirectory(ctx, asciiDEM, demHeader, std::move(result.channels),
                                   "_ADRA_Streams.dep");
}

bool catchArea_Quinn(RoutingContext& ctx, const BorderedGrid& matrixB,
                     const std::filesystem::path& asciiDEM, const ImageHeader& demHeader,
                     bool pointerFile) {
    std::optional<ProportionalArea> area = areaWithPointer(
        ctx, matrixB, asciiDEM, demHeader, pointerFile,
        [&](auto&& pointer) { return quinnArea(ctx, matrixB, std::move(pointer)); });
    if (!area) return false;
    ProportionalArea& result = *area;
    convertAreas(ctx, result.area);
    return writeInWorkingDirectory(ctx, asciiDEM, demHeader, std::move(result.area),
                                   areaSuffix(FlowAlgorithm::FD8Quinn, ctx.outputType, false));
}

}  // namespace kuv
