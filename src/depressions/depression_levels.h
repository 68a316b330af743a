#pragma once
// The levels after the first, measured through the cells of the depressions
// they create: every watershed's cells are bucketed once, in row-major
// order, and the buckets of merged depressions are merged into the bucket of
// the nested depression. A level then costs in proportion to the cells of
// the depressions it measures. Each operation gives what the whole-grid
// steps (watershedEdge and findOutlet, markDepExtent, catchmentArea,
// depressVol, relabelNestedWatersheds) give for the depressions of the
// run's loopNum.

#include <cstdint>
#include <functional>
#include <vector>

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"

namespace kuv::velm {

class WatershedBuckets {
  public:
    // Buckets the cells of every label 1 .. run.depressNum - 1 of
    // matrixWtSd, each in row-major order.
    WatershedBuckets(const MorphometricsRun& run, const DepressionLabels& matrixWtSd);

    // The outlets (pour points) of the depressions ids first .. last - 1.
    void findOutlets(const MorphometricsRun& run, const DepressionLabels& matrixWtSd,
                     const ElevationGrid& matrixB, DepressInfoTable& matrixDepressInfo,
                     std::int32_t first, std::int32_t last) const;
    // Clears the extent cells of the level before from matrixDepExtent
    // (allocated by the first call) and marks those of the interior
    // depressions first .. last - 1, counting them into depressionArea.
    void markExtents(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
                     const ElevationGrid& matrixB, DepressInfoTable& matrixDepressInfo,
                     std::int32_t first, std::int32_t last);
    // The cells marked by the last markExtents, in order of depression and
    // then row-major.
    const std::vector<std::int32_t>& extentCells() const { return extent_; }
    // watershedArea, maxDepth and depressionVolume of the depressions
    // first .. last - 1 (after markExtents for the same ids).
    void measure(const MorphometricsRun& run, const ElevationGrid& matrixB,
                 DepressInfoTable& matrixDepressInfo, std::int32_t first, std::int32_t last) const;
    // Relabels the cells of the depressions merged by the last nesting step
    // (nestedIn a new id from previousDepressNum on) and merges their
    // buckets into the new ids' buckets.
    void merge(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
               const DepressInfoTable& matrixDepressInfo);

  private:
    // Bounds of ranges of the ids first .. last - 1 holding about equal
    // cells, a few a thread; every id's work is its own, so the ranges run
    // on the cores.
    std::vector<std::int32_t> idRanges(std::int32_t first, std::int32_t last) const;
    // work(k, from, to) for range k of `bound`, on the cores.
    static void forEachIdRange(
        const std::vector<std::int32_t>& bound,
        const std::function<void(std::size_t, std::int32_t, std::int32_t)>& work);

    std::vector<std::vector<std::int32_t>> cells_;  // per id, raster indices
    std::vector<std::int32_t> extent_;
};

}  // namespace kuv::velm
