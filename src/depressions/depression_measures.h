#pragma once
// What a level measures of its depressions: the extent behind the outlet,
// the watershed area, the greatest depth and the volume.

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"

namespace kuv::velm {

// Fills matrixDepExtent (allocated to the DEM's shape): the ring
// kRingLabel, the id w on every cell of the watershed of an interior
// depression w of the run's loopNum at or below w's outletElevation, 0
// elsewhere; adds 1 to w's depressionArea for each such cell.
void markDepExtent(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
                   const ElevationGrid& matrixB, const DepressionLabels& matrixWtSd,
                   DepressInfoTable& matrixDepressInfo);

// Adds the single-precision product gridRes × gridRes to the watershedArea
// of the depression of every cell whose depression belongs to loopNum, row
// by row, one addition a cell (exterior depressions included).
void catchmentArea(const MorphometricsRun& run, const DepressionLabels& matrixWtSd,
                   DepressInfoTable& matrixDepressInfo);

// For the interior depressions of loopNum: maxDepth the greatest depth
// d = outletElevation − z of their extent cells rounded to two decimals;
// depressionVolume the row-major sum of d × (gridRes × gridRes), in double,
// rounded once to one decimal (halves to even).
void depressVol(const MorphometricsRun& run, const DepressionLabels& matrixDepExtent,
                const ElevationGrid& matrixB, DepressInfoTable& matrixDepressInfo);

}  // namespace kuv::velm
