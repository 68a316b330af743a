#include "depressions/depression_bottoms.h"

#include <vector>

#include "depressions/glyph_pointer.h"
#include "raster/disjoint_sets.h"

namespace kuv::velm {

void depBottom(MorphometricsRun& run, DepressionLabels& matrixDep, const GlyphGrid& matrixFlow) {
    const int rows = run.totalRow, cols = run.totalCol;
    const std::ptrdiff_t w = cols + 2;
    const char* flow = matrixFlow.data();
    const auto bottom = [&](std::size_t i) { return flow[i] == kNoWayOut; };

    // Provisional labels, column by column, looking north, north-west, west
    // and south-west.
    std::vector<std::int32_t> label(static_cast<std::size_t>(rows + 2) * w, 0);
    std::int32_t opened = 0;
    const std::ptrdiff_t look[4] = {-w, -w - 1, -1, w - 1};
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const std::size_t i = matrixFlow.index(r, c);
            if (!bottom(i)) continue;
            std::int32_t l = 0;
            for (std::ptrdiff_t d : look)
                if (bottom(i + d)) {
                    l = label[i + d];
                    break;
                }
            label[i] = l ? l : ++opened;
        }
    }

    // Merging, row by row: the cell's group takes the label of its first
    // north-east, north, north-west or west bottom neighbour that differs.
    DisjointSets sets(static_cast<std::size_t>(opened) + 1);
    const std::ptrdiff_t merge[4] = {-w + 1, -w, -w - 1, -1};
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixFlow.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) {
            if (!bottom(i)) continue;
            const std::int32_t own = sets.find(label[i]);
            for (std::ptrdiff_t d : merge) {
                if (!bottom(i + d)) continue;
                const std::int32_t other = sets.find(label[i + d]);
                if (other == own) continue;
                sets.link(own, other);
                break;
            }
        }
    }

    // Renumbering by ascending surviving label.
    std::vector<std::int32_t> finalId(static_cast<std::size_t>(opened) + 1, 0);
    for (std::size_t i = 0; i < label.size(); ++i)
        if (label[i]) finalId[sets.find(label[i])] = 1;
    std::int32_t n = 0;
    for (std::int32_t l = 1; l <= opened; ++l)
        if (finalId[l]) finalId[l] = ++n;

    matrixDep.allocate(rows, cols, kRingLabel);
    std::int32_t* dep = matrixDep.data();
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixDep.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) dep[i] = label[i] ? finalId[sets.find(label[i])] : 0;
    }
    run.depressNum = n + 1;
    run.previousDepressNum = run.totalDepressNum;
    run.totalDepressNum += n;
}

}  // namespace kuv::velm
