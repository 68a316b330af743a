#include "depressions/depression_nesting.h"

#include <vector>

#include "raster/neighbours.h"

namespace kuv::velm {

void drainWhere(const MorphometricsRun& run, const DepressionLabels& firstOrderLabels,
                const DepressionLabels& matrixWtSd, const ElevationGrid& matrixB,
                DepressInfoTable& matrixDepressInfo) {
    const int rows = run.totalRow, cols = run.totalCol;
    const d8::Offsets off(cols + 2);
    for (std::size_t id = 1; id < matrixDepressInfo.size(); ++id) {
        DepressInfo& d = matrixDepressInfo[id];
        if (d.mergedFlag || d.edgeType != EdgeType::Interior) continue;
        const int r = d.outletRow, c = d.outletColumn;
        if (r < 1 || r > rows || c < 1 || c > cols) continue;
        if (r == 1 || r == rows || c == 1 || c == cols) {
            d.drainsTo = DrainLink::exterior();
            d.drainsToFirstOrder = DrainLink::exterior();
            continue;
        }
        const std::size_t i = matrixWtSd.index(r, c);
        const std::int32_t own = matrixWtSd.data()[i];
        bool allOwn = true;
        bool found = false;
        for (int k = 0; k < 8 && !found; ++k) {
            const std::size_t n = i + off[k];
            const std::int32_t other = matrixWtSd.data()[n];
            if (other == own) continue;
            allOwn = false;
            if (d.outletElevation - matrixB.data()[n] >= 0) {
                d.drainsTo = DrainLink::to(other);
                d.drainsToFirstOrder = DrainLink::to(firstOrderLabels.data()[n]);
                found = true;
            }
        }
        if (!found && allOwn) d.drainsTo = DrainLink::enclosed();
    }
}

void nestedDepChecker(MorphometricsRun& run, DepressInfoTable& matrixDepressInfo) {
    const std::int32_t depressNum = run.depressNum;
    std::int32_t newId = depressNum;
    for (std::int32_t i = 1; i < depressNum; ++i)
        if (!matrixDepressInfo[i].mergedFlag) matrixDepressInfo[i].nestedIn = NestedLink{};
    const auto unresolved = [&](std::int32_t i) {
        return matrixDepressInfo[i].nestedIn.kind == NestedLink::Kind::Unresolved;
    };

    // position[i]: 1 + the entry of depression i in the current chain, 0
    // when it is not in it.
    std::vector<std::int32_t> position(static_cast<std::size_t>(depressNum), 0);
    std::vector<std::int32_t> chain;
    for (std::int32_t s = 1; s < depressNum; ++s) {
        if (!unresolved(s)) continue;
        chain.assign(1, s);
        position[s] = 1;
        std::int32_t cur = s;
        for (;;) {
            const DepressInfo& d = matrixDepressInfo[cur];
            const DrainLink next = d.drainsTo;
            // A chain ends off the DEM, at an exterior depression, and at a
            // link that names no depression of the table.
            if (d.edgeType == EdgeType::Exterior || next.kind != DrainLink::Kind::Depression ||
                next.id < 1 || next.id >= depressNum) {
                matrixDepressInfo[s].nestedIn = NestedLink::in(s);
                break;
            }
            const std::int32_t at = position[next.id];
            if (at == 0) {
                chain.push_back(next.id);
                position[next.id] = static_cast<std::int32_t>(chain.size());
                cur = next.id;
                continue;
            }
            // The chain has come back to entry `at`: entries at..end form a
            // cycle, merged unless an earlier start merged it already.
            const std::size_t first = static_cast<std::size_t>(at - 1);
            bool fresh = true;
            for (std::size_t e = first; e < chain.size(); ++e) fresh &= unresolved(chain[e]);
            if (at == 1 || fresh) {
                for (std::size_t e = first; e < chain.size(); ++e) {
                    matrixDepressInfo[chain[e]].mergedFlag = true;
                    matrixDepressInfo[chain[e]].nestedIn = NestedLink::in(newId);
                }
                ++newId;
            }
            for (std::size_t e = 0; e < first; ++e)
                matrixDepressInfo[chain[e]].nestedIn = NestedLink::in(chain[e]);
            break;
        }
        for (std::int32_t e : chain) position[e] = 0;
    }
    run.previousDepressNum = depressNum;
    run.depressNum = newId;
}

void relabelNestedWatersheds(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                             const DepressInfoTable& matrixDepressInfo) {
    // The new label of every id once, then one pass over the cells.
    std::vector<std::int32_t> to(matrixDepressInfo.size(), 0);
    for (std::size_t w = 1; w < to.size(); ++w) {
        const NestedLink& n = matrixDepressInfo[w].nestedIn;
        to[w] = n.kind == NestedLink::Kind::Depression ? n.id : static_cast<std::int32_t>(w);
    }
    for (int r = 1; r <= run.totalRow; ++r) {
        std::int32_t* ws = matrixWtSd.data() + matrixWtSd.index(r, 1);
        for (int c = 0; c < run.totalCol; ++c)
            if (ws[c] > 0 && static_cast<std::size_t>(ws[c]) < to.size()) ws[c] = to[ws[c]];
    }
}

}  // namespace kuv::velm
