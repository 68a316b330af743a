#include "depressions/depression_levels.h"

#include <algorithm>

#include "depressions/depression_watersheds.h"
#include "raster/neighbours.h"
#include "raster/rounding.h"

namespace kuv::velm {

WatershedBuckets::WatershedBuckets(const MorphometricsRun& run,
                                   const DepressionLabels& matrixWtSd) {
    const std::int32_t n = run.depressNum;
    std::vector<std::int32_t> count(static_cast<std::size_t>(n > 0 ? n : 1), 0);
    const std::int32_t* ws = matrixWtSd.data();
    for (int r = 1; r <= run.totalRow; ++r) {
        const std::size_t row = matrixWtSd.index(r, 1);
        for (int c = 0; c < run.totalCol; ++c) {
            const std::int32_t w = ws[row + c];
            if (w > 0 && w < n) ++count[w];
        }
    }
    cells_.resize(count.size());
    for (std::size_t w = 1; w < count.size(); ++w) cells_[w].reserve(count[w]);
    for (int r = 1; r <= run.totalRow; ++r) {
        const std::size_t row = matrixWtSd.index(r, 1);
        for (int c = 0; c < run.totalCol; ++c) {
            const std::int32_t w = ws[row + c];
            if (w > 0 && w < n) cells_[w].push_back(static_cast<std::int32_t>(row + c));
        }
    }
}

void WatershedBuckets::findOutlets(const MorphometricsRun& run, const DepressionLabels& matrixWtSd,
                                   const ElevationGrid& matrixB,
                                   DepressInfoTable& matrixDepressInfo, std::int32_t first,
                                   std::int32_t last) const {
    const int width = run.totalCol + 2;
    const d8::Offsets off(width);
    const std::int32_t* ws = matrixWtSd.data();
    const double* z = matrixB.data();
    for (std::int32_t id = first; id < last; ++id) {
        DepressInfo& d = matrixDepressInfo[id];
        for (const std::int32_t cell : cells_[id]) {
            const std::size_t i = static_cast<std::size_t>(cell);
            const double za = z[i];
            if (!(za < d.outletElevation)) continue;
            const int r = cell / width, c = cell % width;
            const double pass = passLevel(
                z, ws, i, id, off, r == 1 || r == run.totalRow || c == 1 || c == run.totalCol);
            if (pass < d.outletElevation) {
                d.outletRow = r;
                d.outletColumn = c;
                d.outletElevation = pass;
            }
        }
    }
}

void WatershedBuckets::markExtents(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
                                   const ElevationGrid& matrixB,
                                   DepressInfoTable& matrixDepressInfo, std::int32_t first,
                                   std::int32_t last) {
    if (matrixDepExtent.empty()) {
        matrixDepExtent.allocate(run.totalRow, run.totalCol, kRingLabel);
        for (int r = 1; r <= run.totalRow; ++r)
            std::fill_n(matrixDepExtent.data() + matrixDepExtent.index(r, 1), run.totalCol, 0);
    }
    std::int32_t* e = matrixDepExtent.data();
    for (const std::int32_t cell : extent_) e[cell] = 0;
    extent_.clear();
    const double* z = matrixB.data();
    for (std::int32_t id = first; id < last; ++id) {
        DepressInfo& d = matrixDepressInfo[id];
        if (d.edgeType != EdgeType::Interior) continue;
        for (const std::int32_t cell : cells_[id]) {
            if (z[cell] > d.outletElevation) continue;
            e[cell] = id;
            extent_.push_back(cell);
            d.depressionArea += 1;
        }
    }
}

void WatershedBuckets::measure(const MorphometricsRun& run, const ElevationGrid& matrixB,
                               DepressInfoTable& matrixDepressInfo, std::int32_t first,
                               std::int32_t last) const {
    const double a = static_cast<double>(run.gridRes * run.gridRes);
    for (std::int32_t id = first; id < last; ++id) {
        DepressInfo& d = matrixDepressInfo[id];
        for (std::size_t k = 0; k < cells_[id].size(); ++k) d.watershedArea += a;
    }
    // Each depression's extent cells in row-major order, as the whole-grid
    // sums meet them.
    const double* z = matrixB.data();
    for (std::int32_t id = first; id < last; ++id) {
        DepressInfo& d = matrixDepressInfo[id];
        if (d.edgeType != EdgeType::Interior) continue;
        double total = 0, deepest = 0;
        for (const std::int32_t cell : cells_[id]) {
            if (z[cell] > d.outletElevation) continue;
            const double depth = d.outletElevation - z[cell];
            total += depth * a;
            if (depth > deepest) deepest = depth;
        }
        const double dr = roundToDecimals(deepest, 2);
        if (dr > d.maxDepth) d.maxDepth = dr;
        d.depressionVolume = roundToDecimals(total, 1);
    }
}

void WatershedBuckets::merge(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                             const DepressInfoTable& matrixDepressInfo) {
    const std::int32_t first = run.previousDepressNum, last = run.depressNum;
    if (last <= first) return;
    cells_.resize(static_cast<std::size_t>(last));
    std::int32_t* ws = matrixWtSd.data();
    // The members of each new depression, in ascending id.
    std::vector<std::vector<std::int32_t>> members(static_cast<std::size_t>(last - first));
    for (std::int32_t id = 1; id < first; ++id) {
        const DepressInfo& d = matrixDepressInfo[id];
        if (d.nestedIn.kind == NestedLink::Kind::Depression && d.nestedIn.id >= first &&
            d.nestedIn.id < last && d.mergedFlag && !cells_[id].empty())
            members[d.nestedIn.id - first].push_back(id);
    }
    std::vector<std::int32_t> merged;
    for (std::int32_t n = first; n < last; ++n) {
        std::vector<std::int32_t>& out = cells_[n];
        for (const std::int32_t m : members[n - first]) {
            for (const std::int32_t cell : cells_[m]) ws[cell] = n;
            merged.resize(out.size() + cells_[m].size());
            std::merge(out.begin(), out.end(), cells_[m].begin(), cells_[m].end(), merged.begin());
            out.swap(merged);
            std::vector<std::int32_t>().swap(cells_[m]);
        }
    }
}

}  // namespace kuv::velm
