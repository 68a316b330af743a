#pragma once
// Flow directions over the basin cells of a watershed image, after the flats
// have been drained by small raises, and the longest flow path reaching each
// cell. The shape and relief indices take each basin's longest flow path
// from here.

#include <cstdint>
#include <functional>

#include "raster/grid.h"

namespace kuv::basin {

// What both procedures read of the run: the watershed image's rows, columns
// and cell size, and the watershed value that marks cells outside every
// basin.
struct BasinFrame {
    int rows = 0;
    int cols = 0;
    float gridRes = 0.0f;
    double background = -99999999.0;
};

// Codes of matrixFlow besides the D8 codes 0..128.
inline constexpr std::uint8_t kRingMark = 255;
inline constexpr std::uint8_t kNoCode = 254;

// A basin cell: a cell of rows 1..rows and columns 1..cols whose watershed
// value is a finite number other than the background value.
bool isBasinCell(const LegacyGrid<double>& matMask, const BasinFrame& frame, int r, int c);

// Fills matrixFlow (rows 0..rows+1, columns 0..cols+1) with the D8 code of
// every basin cell, derived from a working copy of matrixB whose flat cells
// are raised away from higher terrain and towards lower terrain; 0 for a
// basin cell without a lower neighbour, kRingMark on the ring, kNoCode on the
// other cells. Of equally steep neighbours the later in the order
// NE, E, SE, S, SW, W, NW, N wins. matrixB and matMask are left unchanged.
void createPointer(const LegacyGrid<double>& matrixB, LegacyGrid<std::uint8_t>& matrixFlow,
                   const LegacyGrid<double>& matMask, const BasinFrame& frame);

// Fills matSM (rows 1..rows, columns 1..cols of a grid of the same shape as
// matMask) with the length in map units, rounded to two decimals with halves
// to even, of the longest flow path reaching each cell: a trace starts at
// every basin cell that no neighbour drains into and runs downslope, on into
// other basins, until a cell without a code; a trace that leaves the basin
// cells stores its length in the first cell it enters and ends; a step
// towards the ring ends it without storing. `progress` gets row / rows for
// every row of the head scan, in order, on the calling thread once the
// scan (its rows split over the cores) is done. The lengths are taken in upslope-first order,
// which gives the same values as tracing from every head.
void maxFlowpath(const LegacyGrid<double>& matrixB, LegacyGrid<double>& matSM,
                 const LegacyGrid<double>& matMask, const BasinFrame& frame,
                 const std::function<void(float)>& progress = {});

// maxFlowpath over a watershed grid in single precision (which holds the
// image's values exactly), with matrixB itself as the working copy: it is
// left holding the raised elevations, so no second DEM grid is needed.
void maxFlowpathInPlace(LegacyGrid<double>& matrixB, LegacyGrid<double>& matSM,
                        const LegacyGrid<float>& matMask, const BasinFrame& frame,
                        const std::function<void(float)>& progress = {});

}  // namespace kuv::basin
