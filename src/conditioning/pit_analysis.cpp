#include "conditioning/pit_analysis.h"

#include <cmath>
#include <limits>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/disjoint_sets.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"

namespace kuv {

const float kNotAPit = std::numeric_limits<float>::quiet_NaN();

bool sameGroupValue(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

namespace {

void rowProgress(const ProgressFn& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
}

}  // namespace

std::int32_t groupPitCells(const BorderedGrid& pitGrid, LabelGrid& groupGrid,
                           const ProgressFn& progress) {
    const int cols = pitGrid.cols(), rows = pitGrid.rows(), width = pitGrid.width();
    groupGrid.allocate(pitGrid.colLo(), pitGrid.colHi(), pitGrid.rowLo(), pitGrid.rowHi(),
                       kNoLabel);
    if (cols <= 0 || rows <= 0) return 0;
    const d8::Offsets off(width);
    const float* P = pitGrid.data();
    std::int32_t* G = groupGrid.data();

    // First scan: the labelled neighbours north-east, west, north-west, north.
    constexpr int kEarlier[4] = {0, 5, 6, 7};
    std::int32_t counter = 1;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = groupGrid.index(c, r);
            if (c == 1 && r == 1) {
                G[i] = 0;
                continue;
            }
            std::int32_t label = kNoLabel;
            for (int k : kEarlier) {
                const std::size_t n = i + off[k];
                if (G[n] != kNoLabel && sameGroupValue(P[n], P[i])) {
                    label = G[n];
                    break;
                }
            }
            G[i] = label != kNoLabel ? label : counter++;
        }
        rowProgress(progress, r, rows);
    }

    // Second scan: each cell links its label with the first neighbour of the
    // same value and another label. Chains of links join labels.
    const std::int32_t ringNode = counter;
    // The last element stands for the ring's label -99.
    DisjointSets sets(static_cast<std::size_t>(counter) + 1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = groupGrid.index(c, r);
            for (int k = 0; k < 8; ++k) {
                const std::size_t n = i + off[k];
                if (G[n] != G[i] && sameGroupValue(P[n], P[i])) {
                    sets.unite(G[i], G[n] == kNoLabel ? ringNode : G[n]);
                    break;
                }
            }
        }
        rowProgress(progress, r, rows);
    }

    // Numbers 0.. in the order the groups are first met.
    std::vector<std::int32_t> number(static_cast<std::size_t>(counter) + 1, kNoLabel);
    std::int32_t groups = 0;
    for (int r = 1; r <= rows; ++r) {
        std::int32_t* g = groupGrid.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            std::int32_t& n = number[sets.find(g[c])];
            if (n == kNoLabel) n = groups++;
            g[c] = n;
        }
    }
    return groups;
}

void labelPitWatersheds(const PointerGrid& d8Codes, LabelGrid& groupGrid,
                        const ProgressFn& progress) {
    const int cols = groupGrid.cols(), rows = groupGrid.rows(), width = groupGrid.width();
    if (cols <= 0 || rows <= 0) return;
    const d8::Offsets off(width);
    // The step of each code; codes other than the eight directions (0, and 99
    // on the ring) move nowhere.
    std::ptrdiff_t step[256] = {};
    for (int k = 0; k < 8; ++k) step[d8::code[k]] = off[k];
    const std::uint8_t* D = d8Codes.data();
    std::int32_t* G = groupGrid.data();
    // A walk descends strictly in the grid the codes came from, so it ends
    // within as many steps as there are cells; the bound only guards codes
    // that were not made that way.
    const std::size_t maxSteps = groupGrid.size();

    auto walk = [&](std::size_t start) {
        // Trace to the first numbered cell, or to a cell that moves nowhere.
        std::int32_t label = kNoLabel;
        std::size_t p = start;
        for (std::size_t s = 0; s <= maxSteps; ++s) {
            const std::ptrdiff_t d = step[D[p]];
            if (d == 0) {
                label = G[p] != 0 ? G[p] : kNoLabel;
                break;
            }
            p += d;
            if (G[p] != 0) {
                label = G[p];
                break;
            }
        }
        // Paint the path with the label.
        p = start;
        for (std::size_t s = 0; s <= maxSteps; ++s) {
            G[p] = label;
            const std::ptrdiff_t d = step[D[p]];
            if (d == 0) break;
            p += d;
            if (G[p] != 0) break;
        }
    };

    for (int r = 1; r <= rows; ++r) {
        const std::uint8_t* up = d8Codes.rowPtr(r - 1);
        const std::uint8_t* row = d8Codes.rowPtr(r);
        const std::uint8_t* down = d8Codes.rowPtr(r + 1);
        const std::size_t i0 = groupGrid.index(0, r);
        for (int c = 1; c <= cols; ++c) {
            // Whether a neighbour drains into the cell, NE..N.
            const bool inflow = up[c + 1] == d8::SW || row[c + 1] == d8::W ||
                                down[c + 1] == d8::NW || down[c] == d8::N ||
                                down[c - 1] == d8::NE || row[c - 1] == d8::E ||
                                up[c - 1] == d8::SE || up[c] == d8::S;
            if (!inflow && G[i0 + c] == 0) walk(i0 + c);
        }
        rowProgress(progress, r, rows);
    }
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = groupGrid.index(c, r);
            if (G[i] == 0) walk(i);
        }
        rowProgress(progress, r, rows);
    }
    for (int r = 1; r <= rows; ++r) {
        std::int32_t* g = groupGrid.rowPtr(r);
        for (int c = 1; c <= cols; ++c)
            if (g[c] == kNoLabel) g[c] = 0;
    }
}

PourPointTable makePourPointTable(std::int32_t pitCount) {
    return PourPointTable(static_cast<std::size_t>(pitCount < 0 ? 0 : pitCount) + 1,
                          PourPointRow{});
}

void findPourPoints(const PitWatershedGrid& watersheds, const BorderedGrid& dem,
                    PourPointTable& table, EdgeCells edgeCells, const ProgressFn& progress) {
    const auto count = static_cast<std::int32_t>(table.size()) - 1;
    for (std::size_t k = 1; k < table.size(); ++k) table[k][3] = 9999999.0f;
    const int cols = watersheds.cols(), rows = watersheds.rows(), width = watersheds.width();
    if (cols <= 0 || rows <= 0) return;
    const d8::Offsets off(width);
    const std::int32_t* G = watersheds.data();
    const float* Z = dem.data();
    const bool edgeOwnLevel = edgeCells == EdgeCells::OfferOwnLevel;
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = watersheds.index(c, r);
            const std::int32_t g = G[i];
            if (g <= 0 || g > count) continue;
            const float z = Z[i];
            float m;
            if (edgeOwnLevel && (edgeRow || c == 1 || c == cols)) {
                // Water that reaches an edge cell can leave the DEM there,
                // whatever its neighbours in other watersheds are: the cell
                // offers its own elevation, which no neighbour can undercut.
                m = z;
            } else {
                bool boundary = false;
                for (int k = 0; k < 8 && !boundary; ++k) boundary = G[i + off[k]] != g;
                if (!boundary) continue;
                m = kRingValue;
                for (int k = 0; k < 8; ++k) {
                    const std::size_t n = i + off[k];
                    if (G[n] != g && Z[n] <= m) m = Z[n];
                }
                if (m < z) m = z;
                if (m == kRingValue) m = z;
            }
            PourPointRow& row = table[static_cast<std::size_t>(g)];
            if (m < row[3]) {
                row[1] = static_cast<float>(c);
                row[2] = static_cast<float>(r);
                row[3] = m;
            }
        }
        rowProgress(progress, r, rows);
    }
}

void findPourPoints(const LabelGrid& groupGrid, const BorderedGrid& dem, std::int32_t groupCount,
                    std::vector<float>& spillTable, const ProgressFn& progress) {
    PourPointTable table = makePourPointTable(groupCount);
    findPourPoints(groupGrid, dem, table, EdgeCells::OfferOwnLevel, progress);
    spillTable.assign(table.size(), 9999999.0f);
    for (std::size_t k = 1; k < table.size(); ++k) spillTable[k] = table[k][3];
}

}  // namespace kuv
