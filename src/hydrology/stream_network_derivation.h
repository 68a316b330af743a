#pragma once
// Deriving a stream network image (1 on channel cells, 0 elsewhere) from a
// DEM: by thresholding a specific contributing area (O'Callaghan and Mark),
// by thresholding area times a power of the slope tangent (Montgomery), or
// by marking valley cells in a local window (Peuker and Douglas, Douglas,
// Johnston and Rosenfeld); and erasing short first-order streams.
//
// Every procedure reads its images itself, writes one new image with the
// DEM's header lines 3 to 8 as template, and returns whether it was written.
// A failed read or write reports itself and returns false with nothing
// written (an existing output stays as it was). outputFile is handed back
// as the image writer corrected it.

#include <filesystem>
#include <functional>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// Erases the short first-order streams of `streams` (1 channel, 0 other,
// ring 0) in place, over the D8 `pointer` grid of the same extent (99 on
// the ring). Pass 1 counts, for every inner cell, its inflowing stream
// neighbours and keeps the counts above 1 (junctions). Pass 2 takes the
// channel heads in raster order (stream cells with no inflowing stream
// neighbour in the grid's current state); a head's stream runs down the
// pointers, through non-stream cells too, to the cell before the next
// junction or to a cell with no move, each cell counted once. When it is
// shorter than minLength cells its cells are set to 0 and the junction it
// reached drops one inflow (and stays a channel cell). A cell whose code
// names no move (0, 99 or any other value) ends a walk there, and so does a
// step that would enter the ring. Only whether
// a stream is shorter than minLength is decided, so a walk never goes
// further than minLength cells. Shows "Running: Erase short streams (Pass 1
// of 2)" and "(Pass 2 of 2)" and the progress by rows. minLength must be
// above 0.
void eraseShortStreams(BorderedGrid& streams, const PointerGrid& pointer, int rows, int cols,
                       float minLength, const StepHooks& hooks = {});

// O'Callaghan and Mark: every cell whose SCA reaches scaThreshold is a
// channel cell; with scaIsLn the stored values are natural logarithms and
// e raised to them is compared. minLength above 0 erases shorter streams.
// Refuses images of other sizes ("Rows and cols do not match.") and a DEM
// reaching 999999 after conversionFactor.
bool deriveNetOandM(const std::filesystem::path& asciiDEM, const std::filesystem::path& scaFile,
                    std::filesystem::path& outputFile, float conversionFactor, float scaThreshold,
                    float minLength, bool scaIsLn = false);

// Montgomery: a cell whose SCA × tan(slope)^alpha reaches threshold starts a
// channel that runs down its whole D8 path; the slope image is in degrees.
// A cell whose power has no real value (a negative tangent with a fractional
// alpha, a zero tangent with a negative alpha) starts no channel.
bool deriveNetMontgomery(const std::filesystem::path& asciiDEM,
                         const std::filesystem::path& scaFile,
                         const std::filesystem::path& slopeFile, std::filesystem::path& outputFile,
                         float conversionFactor, float threshold, float alpha, float minLength,
                         bool scaIsLn);

// The valley-cell methods, from the DEM's elevations alone (no unit factor).
bool deriveNetPandD(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile);
bool deriveNetDouglas(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile);
bool deriveNetJandR(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile);

// The valley cells of Douglas (diagonals) or of Johnston and Rosenfeld, in
// place: every interior cell of `dem` becomes 1 when it is strictly lower
// than both neighbours on a line through it (west-east, north-south and,
// with diagonals, the two diagonals), else 0; the ring keeps its values and
// is read as elevations. The rows go in strips over the cores, each strip
// keeping the elevations of the rows its neighbours overwrite;
// afterRow(row) runs on the calling thread for every row in order.
void markValleyCells(BorderedGrid& dem, bool diagonals,
                     const std::function<void(int row)>& afterRow = {});

}  // namespace kuv
