#pragma once
// Routing set-ups for the flow routing tests; the DEM builders are the
// shared ones of support/grid_builders.h.

#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/run_flow_routing.h"
#include "raster/grid.h"
#include "raster/neighbours.h"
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

// The pointer rule cell by cell: of the strictly lower neighbours, NE..N,
// the first of the steepest (cardinal slope: single-precision drop / g,
// diagonal: double drop / (1.4142 g)); 0 when none is lower or the steepest
// slope is not below 0; -99 on the ring.
inline BorderedGrid plainPointerD8(const BorderedGrid& dem, float g) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid p = BorderedGrid::withRing(cols, rows, kPointerRing);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            double lowest = 999.0;
            float code = 0.0f;
            for (int k = 0; k < 8; ++k) {
                const float diff = dem(c + d8::dc[k], r + d8::dr[k]) - dem(c, r);
                if (!(diff < 0.0f)) continue;
                const double s = d8::isDiagonal(k) ? static_cast<double>(diff) / (1.4142 * g)
                                                   : static_cast<double>(diff / g);
                if (s < lowest) {
                    lowest = s;
                    code = d8::code[k];
                }
            }
            p(c, r) = lowest < 0.0 ? code : 0.0f;
        }
    return p;
}

}  // namespace kuv::test
