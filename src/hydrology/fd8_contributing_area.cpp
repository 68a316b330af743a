// FD8 and FRho8 contributing area: every cell passes its area to all of its
// strictly lower neighbours, in shares proportional to the slope to each
// neighbour raised to the exponent p. FRho8 differs only in the diagonal
// distance, sqrt(2 - r) cells with r the giving cell's random number.
//
// Slopes are formed from single-precision elevation differences and divided
// in double precision; powers, sums and shares are double; a cell's area is
// 1 plus its eight shares, added in neighbour order, stored in single
// precision.

#include <cmath>

#include "host/host.h"
#include "hydrology/flow_routing.h"

namespace kuv {

namespace {

void progressAfterRow(int row, int totalRow) {
    host().progress(static_cast<float>(row) / static_cast<float>(totalRow));
}

// The shares of one giving cell.
struct FD8Graph {
    const float* z;
    const Grid<float>* field;  // null or empty: r = 0 everywhere
    int width;
    flow::Neighbours nb;
    double cardinal;       // gridRes
    double fd8Diagonal;    // 2^0.5 × gridRes
    double mu;

    // Neighbours strictly higher than the cell (and not the ring value).
    std::uint8_t higher(std::size_t cell) const {
        const float zc = z[cell];
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k) {
            const float zn = z[cell + nb.off[k]];
            if (zn != kFlowRing && zn > zc) m = static_cast<std::uint8_t>(m | (1u << k));
        }
        return m;
    }
    bool isOutlet(std::size_t cell) const {
        const float zc = z[cell];
        for (int k = 0; k < 8; ++k)
            if (z[cell + nb.off[k]] < zc) return false;
        return true;
    }
    double diagonal(std::size_t cell) const {
        if (field == nullptr || field->empty()) return fd8Diagonal;
        const int r = static_cast<int>(cell / static_cast<std::size_t>(width));
        const int c = static_cast<int>(cell % static_cast<std::size_t>(width));
        const float rv = (*field)(c, r);
        return std::pow(static_cast<double>(2.0f - rv), 0.5) * cardinal;
    }
    // The part of the giving cell's area that goes to its neighbour in
    // direction `towards` (0..7, NE..N as seen from the giving cell).
    double proportion(std::size_t giver, int towards) const {
        const float zc = z[giver];
        const double diag = diagonal(giver);
        double s[8];
        for (int j = 0; j < 8; ++j)
            s[j] = static_cast<double>(z[giver + nb.off[j]] - zc) /
                   (flow::isDiagonal(j) ? diag : cardinal);
        const double t = std::fabs(s[towards]);
        double sum = 0.0;
        for (int j = 0; j < 8; ++j)
            if (s[j] < 0.0) sum += std::pow(std::fabs(s[j]), mu);
        if (sum > 0.0) return std::pow(t, mu) / sum;
        // Every power underflowed: plain slope proportions.
        sum = 0.0;
        for (int j = 0; j < 8; ++j)
            if (s[j] < 0.0) sum += std::fabs(s[j]);
        return t / sum;
    }
    float total(std::size_t cell, const float* area) const {
        const std::uint8_t m = higher(cell);
        double a = 1.0;
        for (int k = 0; k < 8; ++k) {
            if ((m >> k) & 1u) {
                const std::size_t n = cell + nb.off[k];
                a += proportion(n, flow::opposite(k)) * static_cast<double>(area[n]);
            }
        }
        return static_cast<float>(a);
    }
};

FD8Graph makeGraph(const BorderedGrid& matrixB, const Grid<float>& field, int totalCol,
                   float gridRes, float mu) {
    FD8Graph g{matrixB.data(),
               &field,
               totalCol + 2,
               flow::Neighbours(totalCol + 2),
               static_cast<double>(gridRes),
               std::pow(2.0, 0.5) * static_cast<double>(gridRes),
               static_cast<double>(mu)};
    return g;
}

}  // namespace

void FlowRouting::fracFlow(const BorderedGrid& matrixB, int X, int Y, int direction,
                           const BorderedGrid& matrixCatchmentArea, float mu) {
    const FD8Graph g = makeGraph(matrixB, randomField, totalCol, gridRes, mu);
    const std::size_t giver = matrixB.index(Y, X);
    proportion = g.proportion(giver, flow::opposite(direction - 1));
    flowProportion = proportion * static_cast<double>(matrixCatchmentArea.data()[giver]);
}

void FlowRouting::DfracAREA(int row, int col, BorderedGrid& matrixCatchArea,
                            const BorderedGrid& matrixB, float mu) {
    const FD8Graph g = makeGraph(matrixB, randomField, totalCol, gridRes, mu);
    float* area = matrixCatchArea.data();
    walker_.pull(
        matrixB.index(col, row), area, g.nb, matrixB.size(),
        [&](std::size_t c) { return g.higher(c); },
        [&](std::size_t c) { return g.total(c, area); });
}

void FlowRouting::FD8Scan(int row, int col, Grid<std::int32_t>& depthSearch,
                          const BorderedGrid& matrixB, std::int32_t depthNum,
                          Grid<std::uint8_t>& visited) {
    const FD8Graph g = makeGraph(matrixB, randomField, totalCol, gridRes, 0.0f);
    if (walker_.scan(matrixB.index(col, row), kLevelDepthLimit, depthNum, depthSearch.data(),
                     visited.data(), g.nb, [&](std::size_t c) { return g.higher(c); }))
        depthLimitHit = true;
    scanDepth = 0;
}

void FlowRouting::fd8Accumulate(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                                float mu) {
    matrixCatchArea.allocate(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi(),
                             0.0f);
    const FD8Graph g = makeGraph(matrixB, randomField, totalCol, gridRes, mu);
    const int width = totalCol + 2;
    auto at = [width](int c, int r) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(c);
    };
    scanDepth = 0;
    if (!options.optimizeForMemory) {
        host().setStatusCaption("Running: FD8");
        for (int r = 1; r <= totalRow; ++r) {
            for (int c = 1; c <= totalCol; ++c)
                if (g.isOutlet(at(c, r))) DfracAREA(r, c, matrixCatchArea, matrixB, mu);
            progressAfterRow(r, totalRow);
        }
        return;
    }
    host().setStatusCaption("Running: FD8 (pre-processing)");
    Grid<std::int32_t> depthSearch(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(),
                                   matrixB.rowHi(), 0);
    Grid<std::uint8_t> visited(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi(),
                               0);
    std::int32_t* level = depthSearch.data();
    for (int r = 1; r <= totalRow; ++r) {
        for (int c = 1; c <= totalCol; ++c) level[at(c, r)] = g.isOutlet(at(c, r)) ? 1 : 0;
        progressAfterRow(r, totalRow);
    }
    loopNum = 1;
    do {
        depthLimitHit = false;
        for (int r = 1; r <= totalRow; ++r) {
            for (int c = 1; c <= totalCol; ++c)
                if (level[at(c, r)] == loopNum)
                    FD8Scan(r, c, depthSearch, matrixB, loopNum + 1, visited);
            progressAfterRow(r, totalRow);
        }
        ++loopNum;
    } while (depthLimitHit);
    host().setStatusCaption("Running: FD8");
    for (int L = loopNum - 1; L >= 1; --L) {
        for (int r = 1; r <= totalRow; ++r) {
            for (int c = 1; c <= totalCol; ++c)
                if (level[at(c, r)] == L) DfracAREA(r, c, matrixCatchArea, matrixB, mu);
            progressAfterRow(r, totalRow);
        }
    }
}

}  // namespace kuv
