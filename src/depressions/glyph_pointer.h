#pragma once
// The glyph D8 pointer of the depression morphometrics run: one character
// a cell giving its flow direction.
//
//   '7' north-east, '>' east, '\\' south-east, 'v' south, 'L' south-west,
//   '<' west, '`' north-west, '^' north, '0' no way out, '?' ring.

#include "depressions/morphometrics_run.h"

namespace kuv {

// The glyph of direction k in the neighbour order NE, E, SE, S, SW, W, NW, N.
inline constexpr char kGlyph[8] = {'7', '>', '\\', 'v', 'L', '<', '`', '^'};
inline constexpr char kNoWayOut = '0';
inline constexpr char kRingGlyph = '?';

// The glyph a neighbour in direction k holds when it drains into the cell.
inline constexpr char backGlyph(int k) {
    return kGlyph[(k + 4) & 7];
}

namespace velm {

// Fills matrixFlow (allocated to the DEM's shape) with the glyphs. Pass 1:
// the ring '?'; every other cell points to its steepest downslope neighbour
// (slopes in double over gridRes, and 1.4142 × gridRes on the diagonals;
// the last of equally steep directions), or gets '0' when no neighbour is
// lower. The level pass then lets '0' cells drain into a neighbour of the
// same elevation that already drains and does not point back, as repeated
// in-place row-major passes would until a pass changes nothing: the first
// pass visits every '0' cell, later ones only the '0' cells a neighbour of
// which has changed since their last visit, in row-major order (a change at
// a later raster index is seen within the same pass, at an earlier one in
// the next). The slopes live only inside the call.
void createPointer(const MorphometricsRun& run, const ElevationGrid& matrixB,
                   GlyphGrid& matrixFlow);

}  // namespace velm
}  // namespace kuv
