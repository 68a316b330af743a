// D-infinity contributing area: each cell's area is 1 plus, for every
// neighbour whose azimuth sends part of its flow into the cell, that part of
// the neighbour's area. The part falls linearly from 1, when the azimuth
// points straight at the cell, to 0 at 45 degrees off.

#include <cmath>
#include <string>

#include "host/host.h"
#include "hydrology/flow_outputs.h"
#include "hydrology/flow_routing.h"
#include "hydrology/grid_passes.h"

namespace kuv {

namespace {

// The share w (single precision) that a neighbour in direction k (NE..N)
// with azimuth p passes to the centre cell, or 0 when p is outside the
// neighbour's receiving range. The south neighbour has two ranges because
// north is 360.
inline float share(int k, float p) {
    switch (k) {
        case 0:  // north-east, straight at the centre: 225
            if (p > 180.0f && p < 270.0f)
                return p <= 225.0f ? (p - 180.0f) / 45.0f : 1.0f - (p - 225.0f) / 45.0f;
            return 0.0f;
        case 1:  // east: 270
            if (p > 225.0f && p < 315.0f)
                return p <= 270.0f ? (p - 225.0f) / 45.0f : 1.0f - (p - 270.0f) / 45.0f;
            return 0.0f;
        case 2:  // south-east: 315
            if (p > 270.0f && p < 360.0f)
                return p <= 315.0f ? (p - 270.0f) / 45.0f : 1.0f - (p - 315.0f) / 45.0f;
            return 0.0f;
        case 3:  // south: 360 and 0
            if (p > 315.0f && p <= 360.0f) return (p - 315.0f) / 45.0f;
            if (p >= 0.0f && p < 45.0f) return (45.0f - p) / 45.0f;
            return 0.0f;
        case 4:  // south-west: 45
            if (p > 0.0f && p < 90.0f) return p <= 45.0f ? p / 45.0f : 1.0f - (p - 45.0f) / 45.0f;
            return 0.0f;
        case 5:  // west: 90
            if (p > 45.0f && p < 135.0f)
                return p <= 90.0f ? (p - 45.0f) / 45.0f : 1.0f - (p - 90.0f) / 45.0f;
            return 0.0f;
        case 6:  // north-west: 135
            if (p > 90.0f && p < 180.0f)
                return p <= 135.0f ? (p - 90.0f) / 45.0f : 1.0f - (p - 135.0f) / 45.0f;
            return 0.0f;
        default:  // north: 180
            if (p > 135.0f && p < 225.0f)
                return p <= 180.0f ? (p - 135.0f) / 45.0f : 1.0f - (p - 180.0f) / 45.0f;
            return 0.0f;
    }
}

// Whether a neighbour in direction k with azimuth p lies in its range.
inline bool inRange(int k, float p) {
    switch (k) {
        case 0:
            return p > 180.0f && p < 270.0f;
        case 1:
            return p > 225.0f && p < 315.0f;
        case 2:
            return p > 270.0f && p < 360.0f;
        case 3:
            return (p > 315.0f && p <= 360.0f) || (p >= 0.0f && p < 45.0f);
        case 4:
            return p > 0.0f && p < 90.0f;
        case 5:
            return p > 45.0f && p < 135.0f;
        case 6:
            return p > 90.0f && p < 180.0f;
        default:
            return p > 135.0f && p < 225.0f;
    }
}

struct DinfGraph {
    const float* flow;
    flow::Neighbours nb;

    std::uint8_t inflow(std::size_t cell) const {
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k)
            if (inRange(k, flow[cell + nb.off[k]])) m = static_cast<std::uint8_t>(m | (1u << k));
        return m;
    }
    // 1 plus the contributions NE .. N, each area × w in single precision,
    // added in that order.
    float total(std::size_t cell, const float* area) const {
        float a = 1.0f;
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = cell + nb.off[k];
            const float p = flow[n];
            if (inRange(k, p)) a += area[n] * share(k, p);
        }
        return a;
    }
};

}  // namespace

void FlowRouting::DinfScan(const BorderedGrid& matrixFlow, Grid<std::uint8_t>& visited,
                           Grid<std::int32_t>& depthSearch, std::int32_t depthNum, int row,
                           int col) {
    const DinfGraph g{matrixFlow.data(), neighbours()};
    if (walker_.scan(matrixFlow.index(col, row), kLevelDepthLimit, depthNum, depthSearch.data(),
                     visited.data(), g.nb, [&](std::size_t c) { return g.inflow(c); }))
        depthLimitHit = true;
    scanDepth = 0;
}

void FlowRouting::DinfAREA(const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea, int row,
                           int col) {
    const DinfGraph g{matrixFlow.data(), neighbours()};
    float* area = matrixCatchArea.data();
    walker_.pull(
        matrixFlow.index(col, row), area, g.nb, matrixFlow.size(),
        [&](std::size_t c) { return g.inflow(c); },
        [&](std::size_t c) {
            ++cellsDone;
            return g.total(c, area);
        });
}

void FlowRouting::dinfAccumulate(const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea) {
    host().setStatusCaption("Running: Dinf (pre-processing)");
    matrixCatchArea.allocate(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                             matrixFlow.rowHi(), 0.0f);
    const double cellCount = static_cast<double>(totalCol) * static_cast<double>(totalRow);
    const std::size_t width = static_cast<std::size_t>(totalCol) + 2;
    const float* flow = matrixFlow.data();
    auto isOutlet = [flow](std::size_t cell) { return flow[cell] == -1.0f; };
    // DinfScan and DinfAREA take the cell as (row, column).
    auto rowOf = [width](std::size_t cell) { return static_cast<int>(cell / width); };
    auto colOf = [width](std::size_t cell) { return static_cast<int>(cell % width); };
    auto pull = [&](std::size_t cell) {
        DinfAREA(matrixFlow, matrixCatchArea, rowOf(cell), colOf(cell));
    };
    if (options.optimizeForMemory) {
        scanDepth = 0;
        Grid<std::int32_t> depthSearch(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                                       matrixFlow.rowHi(), 0);
        Grid<std::uint8_t> visited(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                                   matrixFlow.rowHi(), 0);
        std::int32_t* level = depthSearch.data();
        flow::cutLevels(totalCol, totalRow, level, loopNum, depthLimitHit, isOutlet,
                        [&](std::size_t cell, std::int32_t depthNum) {
                            // DinfScan sets depthLimitHit itself when it cuts.
                            DinfScan(matrixFlow, visited, depthSearch, depthNum, rowOf(cell),
                                     colOf(cell));
                            return depthLimitHit;
                        });
        cellsDone = 0;
        host().setStatusCaption("Running: Dinf");
        flow::pullLevels(totalCol, totalRow, level, loopNum - 1, pull);
    } else {
        host().setStatusCaption("Running: Dinf");
        cellsDone = 0;
        // The percentage of cells done after each outlet; a text equal to
        // the one shown is not sent again.
        long long shown = -1;
        flow::forEachInterior(totalCol, totalRow, [&](std::size_t cell) {
            if (!isOutlet(cell)) return;
            pull(cell);
            const long long percent = static_cast<long long>(
                roundToDecimals(static_cast<double>(cellsDone) / cellCount * 100.0, 0));
            if (percent != shown) {
                shown = percent;
                host().setStatusCaption("Running: Dinf (" + std::to_string(percent) + "%)");
            }
        });
    }
    host().setStatusCaption("Running: Dinf (writing file)");
}

}  // namespace kuv
