/*
 * Measures the depressions of one nesting level by passing over the whole grid. markDepExtent
 * writes the labels that depressVol reads, so it has to run first, and both need outletElevation
 * and edgeType settled beforehand; catchmentArea needs only the watershed labels and the levels in
 * the table.
 */
#include "depressions/depression_measures.h"

#include <vector>

#include "raster/rounding.h"

namespace kuv::velm {

namespace {

// Whether depression w is measured at this level (interior or not).
bool ofLevel(const MorphometricsRun& run, const DepressInfoTable& table, std::int32_t w) {
    // The range tests come before the lookup, so a label of 0 or less, or past the end of the
    // table, is never used as an index.
    return w > 0 && static_cast<std::size_t>(w) < table.size() &&
           table[w].nestingLevel == run.loopNum;
}

double cellArea(const MorphometricsRun& run) {
    return static_cast<double>(run.gridRes * run.gridRes);
}

}  // namespace

void markDepExtent(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
                   const ElevationGrid& matrixB, const DepressionLabels& matrixWtSd,
                   DepressInfoTable& matrixDepressInfo) {
    const int rows = run.totalRow, cols = run.totalCol;
    // The whole raster starts as kRingLabel and the loop overwrites every cell inside, which
    // leaves that label on the ring alone.
    matrixDepExtent.allocate(rows, cols, kRingLabel);
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixWtSd.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) {
            const std::int32_t w = matrixWtSd.data()[i];
            std::int32_t e = 0;
            if (ofLevel(run, matrixDepressInfo, w)) {
                DepressInfo& d = matrixDepressInfo[w];
                if (d.edgeType == EdgeType::Interior && matrixB.data()[i] <= d.outletElevation) {
                    e = w;
                    d.depressionArea += 1;
                }
            }
            matrixDepExtent.data()[i] = e;
        }
    }
}

void catchmentArea(const MorphometricsRun& run, const DepressionLabels& matrixWtSd,
                   DepressInfoTable& matrixDepressInfo) {
    const double a = cellArea(run);
    for (int r = 1; r <= run.totalRow; ++r) {
        const std::int32_t* ws = matrixWtSd.data() + matrixWtSd.index(r, 1);
        for (int c = 0; c < run.totalCol; ++c)
            if (ofLevel(run, matrixDepressInfo, ws[c])) matrixDepressInfo[ws[c]].watershedArea += a;
    }
}

void depressVol(const MorphometricsRun& run, const DepressionLabels& matrixDepExtent,
                const ElevationGrid& matrixB, DepressInfoTable& matrixDepressInfo) {
    const double a = cellArea(run);
    // One slot per table entry, since cells of different depressions alternate along a row. The
    // sums stay unrounded until the pass is over.
    std::vector<double> sum(matrixDepressInfo.size(), 0.0);
    std::vector<double> deepest(matrixDepressInfo.size(), 0.0);
    for (int r = 1; r <= run.totalRow; ++r) {
        std::size_t i = matrixDepExtent.index(r, 1);
        for (int c = 1; c <= run.totalCol; ++c, ++i) {
            const std::int32_t e = matrixDepExtent.data()[i];
            if (!ofLevel(run, matrixDepressInfo, e)) continue;
            const DepressInfo& d = matrixDepressInfo[e];
            if (d.edgeType != EdgeType::Interior) continue;
            const double depth = d.outletElevation - matrixB.data()[i];
            sum[e] += depth * a;
            if (depth > deepest[e]) deepest[e] = depth;
        }
    }
    // An interior depression of this level without extent cells gets volume 0 here and keeps its
    // maxDepth unless that was negative.
    for (std::size_t w = 1; w < matrixDepressInfo.size(); ++w) {
        DepressInfo& d = matrixDepressInfo[w];
        if (d.nestingLevel != run.loopNum || d.edgeType != EdgeType::Interior) continue;
        // Rounding is monotonic, so the greatest rounded depth is the
        // greatest depth rounded.
        const double dr = roundToDecimals(deepest[w], 2);
        if (dr > d.maxDepth) d.maxDepth = dr;
        d.depressionVolume = roundToDecimals(sum[w], 1);
    }
}

}  // namespace kuv::velm
