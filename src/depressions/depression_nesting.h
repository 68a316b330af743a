#pragma once
// Where each depression overflows, and the merging of depressions that
// overflow into each other in a closed cycle into nested depressions.

#include <cstddef>

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"

namespace kuv::velm {

// For every unmerged interior depression in ascending id: an outlet in row
// 1 or totalRow or column 1 or totalCol drains to "exterior" in both links;
// otherwise the first neighbour of the outlet (north-east, east, ...,
// north) not above the depression's outletElevation whose current label
// differs from the outlet's receives the overflow: drainsTo its current
// label, drainsToFirstOrder its label in firstOrderLabels (the level-1
// watersheds). When all eight neighbours carry the outlet's label, drainsTo
// is -999. Otherwise the links stay as they were.
void drainWhere(const MorphometricsRun& run, const DepressionLabels& firstOrderLabels,
                const DepressionLabels& matrixWtSd, const ElevationGrid& matrixB,
                DepressInfoTable& matrixDepressInfo);

// Follows the drainsTo links from every unresolved depression and merges
// every closed cycle of links into a new nested depression (ids from
// depressNum on, in the order the cycles are found): its members get
// mergedFlag and the new id as nestedIn, other depressions their own id.
// A chain ends at "exterior", at an exterior depression, or at a link that
// names no depression of the table. Sets previousDepressNum to the old
// depressNum and depressNum past the new ids.
//
// A chain from one start ends as every chain through the same depressions
// does, so each depression is walked once: a walk stops where an earlier
// one settled the chain, and each cycle is found once. Returns the steps
// taken (links followed, cycle members marked and merged, depressions
// resolved), at most four times the depressions, for the tests of that
// bound.
std::size_t nestedDepChecker(MorphometricsRun& run, DepressInfoTable& matrixDepressInfo);

// Relabels every interior cell of matrixWtSd whose depression has a
// resolved nestedIn with that id (only the cells of depressions merged at
// this level change).
void relabelNestedWatersheds(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                             const DepressInfoTable& matrixDepressInfo);

}  // namespace kuv::velm
