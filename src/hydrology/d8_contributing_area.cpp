// D8 and Rho8 contributing area: the number of cells whose flow path passes
// through each cell, the cell itself included, pulled from a pointer grid.

#include <bit>
#include <vector>

#include "host/host.h"
#include "hydrology/flow_routing.h"
#include "hydrology/grid_passes.h"

namespace kuv {

namespace {

// The code a neighbour in direction k holds when it drains into the cell.
constexpr float kInflow[8] = {16, 32, 64, 128, 1, 2, 4, 8};

struct D8Graph {
    const float* flow;
    float* area;
    flow::Neighbours nb;

    std::uint8_t inflow(std::size_t cell) const {
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k)
            if (flow[cell + nb.off[k]] == kInflow[k]) m = static_cast<std::uint8_t>(m | (1u << k));
        return m;
    }
    // 1 plus the areas of the draining neighbours, added in neighbour order
    // in single precision.
    float total(std::size_t cell) const {
        float a = 1.0f;
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = cell + nb.off[k];
            if (flow[n] == kInflow[k]) a += area[n];
        }
        return a;
    }
};

}  // namespace

void FlowRouting::D8Scan(int row, int col, Grid<std::int32_t>& depthSearch,
                         const BorderedGrid& matrixFlow, std::int32_t depthNum) {
    const D8Graph g{matrixFlow.data(), nullptr, neighbours()};  // the scan reads no areas
    if (walker_.scan(matrixFlow.index(col, row), kLevelDepthLimit, depthNum, depthSearch.data(),
                     nullptr, g.nb, [&](std::size_t c) { return g.inflow(c); }))
        depthLimitHit = true;
    scanDepth = 0;
}

void FlowRouting::D8AREA(int row, int col, BorderedGrid& matrixCatchArea,
                         const BorderedGrid& matrixFlow) {
    D8Graph g{matrixFlow.data(), matrixCatchArea.data(), neighbours()};
    walker_.pull(
        matrixFlow.index(col, row), g.area, g.nb, matrixFlow.size(),
        [&](std::size_t c) { return g.inflow(c); }, [&](std::size_t c) { return g.total(c); });
}

void FlowRouting::d8Accumulate(const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea) {
    matrixCatchArea.allocate(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                             matrixFlow.rowHi(), 0.0f);
    const int width = totalCol + 2;
    const flow::Neighbours nb = neighbours();
    const float* flow = matrixFlow.data();
    float* area = matrixCatchArea.data();
    // The draining neighbours of every interior cell, found once; the walks
    // below read them instead of testing eight pointers per visit.
    std::vector<std::uint8_t> inflow(matrixFlow.size(), 0);
    for (int r = 1; r <= totalRow; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        std::uint8_t* m = inflow.data() + row;
        for (int k = 0; k < 8; ++k) {
            const float* p = flow + row + nb.off[k];
            const float code = kInflow[k];
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << k);
            for (int c = 1; c <= totalCol; ++c)
                m[c] = static_cast<std::uint8_t>(m[c] | (p[c] == code ? bit : 0));
        }
    }
    const std::uint8_t* mask = inflow.data();
    auto climb = [mask](std::size_t cell) { return mask[cell]; };
    auto total = [&](std::size_t cell) {
        float a = 1.0f;
        for (unsigned m = mask[cell]; m != 0; m &= m - 1)
            a += area[cell + nb.off[std::countr_zero(m)]];
        return a;
    };
    auto pull = [&](std::size_t cell) {
        walker_.pull(cell, area, nb, matrixFlow.size(), climb, total);
    };

    if (!options.optimizeForMemory) {
        host().setStatusCaption("Running: D8");
        flow::forEachInterior(totalCol, totalRow, [&](std::size_t cell) {
            if (flow[cell] == 0.0f) pull(cell);
        });
    } else {
        scanDepth = 0;
        Grid<std::int32_t> depthSearch(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                                       matrixFlow.rowHi(), 0);
        std::int32_t* level = depthSearch.data();
        flow::cutLevels(
            totalCol, totalRow, level, loopNum, depthLimitHit,
            [&](std::size_t cell) { return flow[cell] == 0.0f; },
            [&](std::size_t cell, std::int32_t depthNum) {
                return walker_.scan(cell, kLevelDepthLimit, depthNum, level, nullptr, nb, climb);
            });
        host().setStatusCaption("Running: D8");
        flow::pullLevels(totalCol, totalRow, level, loopNum - 1, pull);
    }
    host().setStatusCaption("Running: D8 (writing file)");
}

}  // namespace kuv
