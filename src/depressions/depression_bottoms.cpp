#include "depressions/depression_bottoms.h"

#include <vector>

#include "depressions/glyph_pointer.h"
#include "raster/disjoint_sets.h"
#include "raster/row_strips.h"

namespace kuv::velm {

void depBottom(MorphometricsRun& run, DepressionLabels& matrixDep, const GlyphGrid& matrixFlow) {
    const int rows = run.totalRow, cols = run.totalCol;
    const std::ptrdiff_t w = cols + 2;
    const char* flow = matrixFlow.data();
    const auto bottom = [&](std::size_t i) { return flow[i] == kNoWayOut; };

    // The bottom cells in row-major order, found row by row on the cores;
    // every step below visits only them.
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(rows) + 2, 0);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const char* f = flow + matrixFlow.index(r, 1);
            std::size_t n = 0;
            for (int c = 0; c < cols; ++c) n += f[c] == kNoWayOut;
            rowStart[r + 1] = n;
        }
    });
    for (int r = 1; r <= rows; ++r) rowStart[r + 1] += rowStart[r];
    std::vector<std::size_t> cells(rowStart[rows + 1]);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            std::size_t k = rowStart[r];
            std::size_t i = matrixFlow.index(r, 1);
            for (int c = 1; c <= cols; ++c, ++i)
                if (bottom(i)) cells[k++] = i;
        }
    });

    // The labels are kept in matrixDep itself: 0 off the bottoms.
    matrixDep.allocate(rows, cols, 0);
    std::int32_t* label = matrixDep.data();
    for (int c = 0; c <= cols + 1; ++c) label[c] = label[matrixDep.index(rows + 1, c)] = kRingLabel;
    for (int r = 1; r <= rows; ++r)
        label[matrixDep.index(r, 0)] = label[matrixDep.index(r, cols + 1)] = kRingLabel;

    // Provisional labels, column by column, looking north, north-west, west
    // and south-west. The cells in column order: counted out by column from
    // the row-major list, which keeps each column's cells in row order.
    std::vector<std::size_t> columnStart(static_cast<std::size_t>(cols) + 3, 0);
    for (const std::size_t i : cells) ++columnStart[i % static_cast<std::size_t>(w) + 1];
    for (int c = 1; c <= cols + 1; ++c) columnStart[c + 1] += columnStart[c];
    std::vector<std::size_t> byColumn(cells.size());
    for (const std::size_t i : cells) byColumn[columnStart[i % static_cast<std::size_t>(w)]++] = i;
    std::int32_t opened = 0;
    const std::ptrdiff_t look[4] = {-w, -w - 1, -1, w - 1};
    for (const std::size_t i : byColumn) {
        std::int32_t l = 0;
        for (std::ptrdiff_t d : look)
            if (bottom(i + d)) {
                l = label[i + d];
                break;
            }
        label[i] = l ? l : ++opened;
    }
    std::vector<std::size_t>().swap(byColumn);

    // Merging, row by row: the cell's group takes the label of its first
    // north-east, north, north-west or west bottom neighbour that differs.
    DisjointSets sets(static_cast<std::size_t>(opened) + 1);
    const std::ptrdiff_t merge[4] = {-w + 1, -w, -w - 1, -1};
    for (const std::size_t i : cells) {
        const std::int32_t own = sets.find(label[i]);
        for (std::ptrdiff_t d : merge) {
            if (!bottom(i + d)) continue;
            const std::int32_t other = sets.find(label[i + d]);
            if (other == own) continue;
            sets.link(own, other);
            break;
        }
    }

    // Renumbering by ascending surviving label.
    std::vector<std::int32_t> finalId(static_cast<std::size_t>(opened) + 1, 0);
    for (const std::size_t i : cells) finalId[sets.find(label[i])] = 1;
    std::int32_t n = 0;
    for (std::int32_t l = 1; l <= opened; ++l)
        if (finalId[l]) finalId[l] = ++n;
    for (const std::size_t i : cells) label[i] = finalId[sets.find(label[i])];

    run.depressNum = n + 1;
    run.previousDepressNum = run.totalDepressNum;
    run.totalDepressNum += n;
}

}  // namespace kuv::velm
