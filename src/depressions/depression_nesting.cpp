#include "depressions/depression_nesting.h"

#include <algorithm>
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

std::size_t nestedDepChecker(MorphometricsRun& run, DepressInfoTable& matrixDepressInfo) {
    const std::int32_t depressNum = run.depressNum;
    std::int32_t newId = depressNum;
    for (std::int32_t i = 1; i < depressNum; ++i)
        if (!matrixDepressInfo[i].mergedFlag) matrixDepressInfo[i].nestedIn = NestedLink{};
    const auto unresolved = [&](std::int32_t i) {
        return matrixDepressInfo[i].nestedIn.kind == NestedLink::Kind::Unresolved;
    };
    // The depression the chain goes on to from depression i; 0 where a
    // chain ends: at an exterior depression, off the DEM, and at a link
    // that names no depression of the table.
    const auto next = [&](std::int32_t i) -> std::int32_t {
        const DepressInfo& d = matrixDepressInfo[i];
        const DrainLink link = d.drainsTo;
        if (d.edgeType == EdgeType::Exterior || link.kind != DrainLink::Kind::Depression ||
            link.id < 1 || link.id >= depressNum)
            return 0;
        return link.id;
    };

    // The links do not change during the step, so where the chain of a
    // depression ends is settled by the first walk through it: end[i] is 0
    // while no walk has passed i, kNoCycle when its chain ends without
    // coming back to itself, or 1 + the index of the cycle it runs into.
    // A later walk stops at a settled depression, and the outcome for a
    // start follows from where its chain ends:
    // - a chain without a cycle resolves only its start;
    // - a start on a cycle merges the cycle; a start off it merges it only
    //   when every member is still unresolved (a cycle's members change
    //   only when it is merged, so that is known when it is found), and
    //   resolves the depressions from the start up to the cycle as
    //   themselves, which stay so: a later walk over them stops there.
    // This gives what following every chain to its end gives, with the new
    // ids in the same order, in steps bounded by a few times the
    // depressions.
    constexpr std::int32_t kNoCycle = -1;
    enum Role : std::uint8_t { Open, OnCycle, Resolved };
    struct Cycle {
        std::int32_t member;  // one member; the others follow by the links
        bool fresh;           // every member unresolved when it was found
        bool merged = false;
    };
    const auto n = static_cast<std::size_t>(std::max<std::int32_t>(depressNum, 1));
    std::vector<std::int32_t> end(n, 0);
    std::vector<Role> role(n, Open);
    // position[i]: 1 + the entry of depression i in the current chain, 0
    // when it is not in it.
    std::vector<std::int32_t> position(n, 0);
    std::vector<Cycle> cycles;
    std::vector<std::int32_t> chain;
    std::size_t steps = 0;
    for (std::int32_t s = 1; s < depressNum; ++s) {
        if (!unresolved(s)) continue;
        if (end[s] == 0) {
            chain.assign(1, s);
            position[s] = 1;
            std::int32_t ends = kNoCycle;
            for (std::int32_t cur = s;;) {
                ++steps;
                const std::int32_t to = next(cur);
                if (to == 0) break;
                if (end[to] != 0) {
                    ends = end[to];
                    break;
                }
                if (position[to] != 0) {
                    // Entries from `to` on form a cycle no walk has met.
                    Cycle cycle{to, true};
                    for (std::size_t e = position[to] - 1; e < chain.size(); ++e, ++steps) {
                        role[chain[e]] = OnCycle;
                        cycle.fresh &= unresolved(chain[e]);
                    }
                    cycles.push_back(cycle);
                    ends = static_cast<std::int32_t>(cycles.size());
                    break;
                }
                chain.push_back(to);
                position[to] = static_cast<std::int32_t>(chain.size());
                cur = to;
            }
            for (const std::int32_t e : chain) {
                end[e] = ends;
                position[e] = 0;
            }
        }
        if (end[s] == kNoCycle) {
            matrixDepressInfo[s].nestedIn = NestedLink::in(s);
            continue;
        }
        Cycle& cycle = cycles[static_cast<std::size_t>(end[s] - 1)];
        if (!cycle.merged && (role[s] == OnCycle || cycle.fresh)) {
            std::int32_t m = cycle.member;
            do {
                matrixDepressInfo[m].mergedFlag = true;
                matrixDepressInfo[m].nestedIn = NestedLink::in(newId);
                m = next(m);
                ++steps;
            } while (m != cycle.member);
            cycle.merged = true;
            ++newId;
        }
        for (std::int32_t e = s; role[e] == Open; e = next(e), ++steps) {
            matrixDepressInfo[e].nestedIn = NestedLink::in(e);
            role[e] = Resolved;
        }
    }
    run.previousDepressNum = depressNum;
    run.depressNum = newId;
    return steps;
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
