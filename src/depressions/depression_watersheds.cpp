/*
 * Turns the flow glyphs and the labelled bottoms into watersheds, and the watersheds into one
 * outlet per depression. labelWatersheds fills matrixWtSd, watershedEdge reduces that to
 * matrixNDC, and findOutlet scans matrixNDC against the elevations, so they have to run in that
 * order on grids of one shape. interiorDep stands apart: it reads the bottoms alone and sets
 * edgeType. Rows and columns count from 1 inside a one-cell ring, which lets the neighbour loops
 * read all eight neighbours of an outer cell without a bounds test.
 */
#include "depressions/depression_watersheds.h"

#include <array>
#include <atomic>
#include <vector>

#include "depressions/glyph_pointer.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"

namespace kuv::velm {

namespace {

// The direction each glyph points in, -1 for '0', '?' and anything else.
constexpr std::array<signed char, 256> directionOfGlyph() {
    std::array<signed char, 256> t{};
    // Zero is itself a direction, so the table must be filled with -1 before the eight glyphs are
    // entered.
    for (auto& v : t) v = -1;
    for (int k = 0; k < 8; ++k)
        t[static_cast<unsigned char>(kGlyph[k])] = static_cast<signed char>(k);
    return t;
}
constexpr std::array<signed char, 256> kDirectionOf = directionOfGlyph();

// Marks a cell whose path is still to be walked. It must differ from 0, kRingLabel and every id,
// because a walk stops at the first label that is not this one.
constexpr std::int32_t kNotReached = -2;

}  // namespace

void labelWatersheds(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                     const GlyphGrid& matrixFlow, const DepressionLabels& matrixDep) {
    const int rows = run.totalRow, cols = run.totalCol;
    matrixWtSd.allocate(rows, cols, kRingLabel);
    const d8::Offsets off(cols + 2);
    std::int32_t* ws = matrixWtSd.data();
    const std::int32_t* dep = matrixDep.data();
    const char* flow = matrixFlow.data();
    // This pass must finish for the whole grid before the walks begin: a walk can cross into
    // another strip and has to find a bottom's id or kNotReached there. Strips count rows from 0
    // and grids from 1, so a strip of 0 to 16 covers rows 1 to 16.
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            std::size_t i = matrixWtSd.index(r, 1);
            for (int c = 1; c <= cols; ++c, ++i) ws[i] = dep[i] ? dep[i] : kNotReached;
        }
    });
    // Every cell follows its glyphs down to a labelled cell; the cells of
    // the path then take that label, so each cell is walked about once. The
    // label a cell takes is the one at the end of its own path, whoever
    // walks it, so the strips' threads may walk and label each other's
    // cells: every store to a cell stores the same label.
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            // Another thread may be storing to the same cell, so the access is atomic. Relaxed
            // order is enough, since a label announces no other data.
            const auto label = [&](std::size_t j) {
                return std::atomic_ref<std::int32_t>(ws[j]).load(std::memory_order_relaxed);
            };
            std::vector<std::size_t> path;
            for (int r = first + 1; r <= end; ++r) {
                std::size_t i = matrixWtSd.index(r, 1);
                for (int c = 1; c <= cols; ++c, ++i) {
                    if (label(i) != kNotReached) continue;
                    std::size_t j = i;
                    std::int32_t l = kNotReached;
                    // The glyph paths must not close on themselves: cells on the path stay
                    // kNotReached until the walk is over, so a loop would never meet a label.
                    while ((l = label(j)) == kNotReached) {
                        path.push_back(j);
                        // Without the cast a glyph above 127 would give a negative index where
                        // char is signed.
                        const int k = kDirectionOf[static_cast<unsigned char>(flow[j])];
                        if (k < 0) break;
                        j += off[k];
                    }
                    // A path that ended at the ring or at a cell without a direction belongs to no
                    // depression. A 0 met from an earlier walk passes through unchanged.
                    if (l == kNotReached || l == kRingLabel) l = 0;
                    for (std::size_t p : path)
                        std::atomic_ref<std::int32_t>(ws[p]).store(l, std::memory_order_relaxed);
                    path.clear();
                }
            }
        },
        16);
}

void watershedEdge(const MorphometricsRun& run, DepressionLabels& matrixNDC,
                   const DepressionLabels& matrixWtSd) {
    const int rows = run.totalRow, cols = run.totalCol;
    matrixNDC.allocate(rows, cols, kRingLabel);
    const d8::Offsets off(cols + 2);
    const std::int32_t* ws = matrixWtSd.data();
    std::int32_t* ndc = matrixNDC.data();
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixNDC.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) {
            const std::int32_t own = ws[i];
            bool edge = false;
            // The ring's label differs from the ids, so a labelled cell on the outer row or column
            // counts as an edge cell too. A cell of label 0 stores 0 either way.
            for (int k = 0; k < 8; ++k) edge |= ws[i + off[k]] != own;
            ndc[i] = edge ? own : 0;
        }
    }
}

void interiorDep(const DepressionLabels& matrixDep, DepressInfoTable& matrixDepressInfo) {
    const int rows = matrixDep.rows(), cols = matrixDep.cols();
    const auto mark = [&](int r, int c) {
        const std::int32_t id = matrixDep(r, c);
        if (id > 0 && static_cast<std::size_t>(id) < matrixDepressInfo.size())
            matrixDepressInfo[id].edgeType = EdgeType::Exterior;
    };
    for (int c = 1; c <= cols; ++c) {
        mark(1, c);
        mark(rows, c);
    }
    for (int r = 1; r <= rows; ++r) {
        mark(r, 1);
        mark(r, cols);
    }
}

void findOutlet(const MorphometricsRun& run, const DepressionLabels& matrixNDC,
                const ElevationGrid& matrixB, DepressInfoTable& matrixDepressInfo) {
    const int rows = run.totalRow, cols = run.totalCol;
    const d8::Offsets off(cols + 2);
    const std::int32_t* ndc = matrixNDC.data();
    const double* z = matrixB.data();
    const auto size = static_cast<std::int32_t>(matrixDepressInfo.size());
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixNDC.index(r, 1);
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c, ++i) {
            const std::int32_t own = ndc[i];
            if (own <= 0 || own >= size) continue;
            DepressInfo& d = matrixDepressInfo[own];
            if (d.nestingLevel != run.loopNum) continue;
            const double za = z[i];
            // A pass level is never below the cell's own elevation, so with a best level of 12 a
            // cell at 12.5 can be skipped before its neighbours are read. outletElevation must
            // therefore come in above the real pass levels.
            if (!(za < d.outletElevation)) continue;
            // Labels from matrixNDC suffice here, because a neighbour in another watershed is
            // itself an edge cell. For a cell at 10 with such neighbours at 12 and 11, the levels
            // are 12 and 11 and the pass is 11.
            const double pass = passLevel(z, ndc, i, own, off, edgeRow || c == 1 || c == cols);
            if (pass < d.outletElevation) {
                d.outletRow = r;
                d.outletColumn = c;
                d.outletElevation = pass;
            }
        }
    }
}

}  // namespace kuv::velm
