#pragma once
// The watersheds of the depressions, their edges, which depressions are
// exterior, and the outlet (pour point) of every depression of a level.

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"

namespace kuv::velm {

// Fills matrixWtSd (allocated to the DEM's shape): the ring kRingLabel,
// every interior cell the id of the bottom its glyph path ends at (a bottom
// cell its own id), 0 for a cell whose path ends at the ring.
void labelWatersheds(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                     const GlyphGrid& matrixFlow, const DepressionLabels& matrixDep);

// Fills matrixNDC (allocated to the DEM's shape): the ring kRingLabel, an
// interior cell with a neighbour of another label in matrixWtSd (the ring
// included) its own label, every other cell 0.
void watershedEdge(const MorphometricsRun& run, DepressionLabels& matrixNDC,
                   const DepressionLabels& matrixWtSd);

// Marks "exterior" every depression a bottom cell of which lies on the
// DEM's outer row or column.
void interiorDep(const DepressionLabels& matrixDep, DepressInfoTable& matrixDepressInfo);

// The outlets of the depressions created at the run's loopNum. The pass
// level of an edge cell a of a depression's watershed is z(a) when a lies
// on the DEM's outer row or column, and otherwise the least of
// max(z(a), z(b)) over its neighbours b on the edge of another watershed;
// the outlet is the edge cell of least pass level (the first in row-major
// order among equal ones), and outletElevation that level.
void findOutlet(const MorphometricsRun& run, const DepressionLabels& matrixNDC,
                const ElevationGrid& matrixB, DepressInfoTable& matrixDepressInfo);

}  // namespace kuv::velm
