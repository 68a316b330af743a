#pragma once
// Routing set-ups for the flow routing tests; the DEM builders are the
// shared ones of support/grid_builders.h.

#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/run_flow_routing.h"
#include "raster/grid.h"
#include "support/grid_builders.h"

namespace kuv::test {

// A routing context for a grid of the given size, with the flow routing
// tool's status texts and progress for the method.
inline RoutingContext routingFor(int cols, int rows, float gridRes = 1.0f, bool memory = true,
                                 FlowAlgorithm alg = FlowAlgorithm::D8) {
    RoutingContext ctx = routingContext(cols, rows, gridRes);
    ctx.optimizeForMemory = memory;
    ctx.hooks = flowRoutingHooks(alg, memory);
    return ctx;
}
inline RoutingContext routingFor(const BorderedGrid& dem, float gridRes = 1.0f, bool memory = true,
                                 FlowAlgorithm alg = FlowAlgorithm::D8) {
    return routingFor(dem.cols(), dem.rows(), gridRes, memory, alg);
}

// The texts of every status event the host recorded, in order.
inline std::vector<std::string> statusTexts(const RecordingHost& h) {
    std::vector<std::string> texts;
    for (const auto& e : h.statusEvents) texts.push_back(e.text);
    return texts;
}

}  // namespace kuv::test
