#pragma once
// The watersheds of the depressions, their edges, which depressions are
// exterior, and the outlet (pour point) of every depression of a level.

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"
#include "raster/neighbours.h"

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

// The pass level of cell i of watershed `own`: z(i) on the DEM's outer row
// or column, else the least max(z(i), z(b)) over the neighbours b whose label
// is another watershed's (above 0), kNoOutletElevation when there is none.
inline double passLevel(const double* z, const std::int32_t* labels, std::size_t i,
                        std::int32_t own, const d8::Offsets& off, bool onDemEdge) {
    const double za = z[i];
    if (onDemEdge) return za;
    double pass = kNoOutletElevation;
    for (int k = 0; k < 8; ++k) {
        const std::int32_t other = labels[i + off[k]];
        if (other <= 0 || other == own) continue;
        const double zb = z[i + off[k]];
        const double level = zb > za ? zb : za;
        if (level < pass) pass = level;
    }
    return pass;
}

}  // namespace kuv::velm
