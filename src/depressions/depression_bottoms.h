#pragma once
// The depression bottoms: the 8-connected groups of interior '0' cells of
// the glyph pointer, one id a group.

#include "depressions/morphometrics_run.h"

namespace kuv::velm {

// Fills matrixDep (allocated to the DEM's shape): the ring kRingLabel,
// cells off the bottoms 0, bottom cells their bottom's id 1..n.
// Provisional labels are given column by column, a bottom cell taking the
// label of the first bottom among its north, north-west, west and
// south-west neighbours; groups then merge row by row, a bottom cell whose
// first north-east, north, north-west or west bottom neighbour carries
// another label taking that label for its whole group (one merge a cell);
// the surviving labels are numbered in ascending order. Sets depressNum to
// n + 1, previousDepressNum to totalDepressNum, and adds n to
// totalDepressNum.
void depBottom(MorphometricsRun& run, DepressionLabels& matrixDep, const GlyphGrid& matrixFlow);

}  // namespace kuv::velm
