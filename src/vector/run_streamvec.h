#pragma once
// Convert Raster Stream File to Vector: every stream head of a stream raster
// gives one line that runs downstream from the head's centre along the DEM's
// D8 pointer while the cells keep the head's value, and ends at the centre
// of the first cell that does not; straight runs along rows and diagonals
// are thinned to their end points.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "raster/grid.h"
#include "vector/vector_file.h"

namespace kuv {

// What the dialog's controls hold, as typed.
struct StreamVecOptions {
    std::string streamName;      // txtMask
    std::string backgroundText;  // txtNonStreamValue
    std::string demName;         // txtDEM
    std::string outputName;      // txtOutput
};

// What a conversion knows of the run besides its three inputs: the DEM's
// size, cell size and edges, the stream raster's header path and the
// background value.
struct StreamVecRun {
    int rows = 0;
    int cols = 0;
    float gridRes = 0.0f;
    double north = 0.0, south = 0.0, east = 0.0, west = 0.0;
    std::filesystem::path streamFile;
    float background = 0.0f;
};

// Computes the DEM's D8 pointer, reads the stream raster, traces a line from
// every head and writes the vector file `outputFile`. A DEM that reaches
// 999999 is refused; a stream raster that cannot be read, or whose size is
// not the DEM's, writes nothing. True when the file was written.
bool streamVec(const std::filesystem::path& asciiDEM, const BorderedGrid& matrixB,
               const std::filesystem::path& outputFile, const StreamVecRun& run);

// The lines of a stream raster over a pointer grid, in cell units (column,
// row), thinned, each handed to `lineDone` with its value. The stream grid
// is consumed: cells a line passes through become background.
void traceStreamLines(BorderedGrid& streams, const Grid<std::uint8_t>& pointer, float background,
                      const std::function<void(float, std::vector<VectorVertex>&)>& lineDone);

// Drops the inner vertices of runs along a row or a diagonal; a run along a
// column keeps every vertex.
void thinStreamLine(std::vector<VectorVertex>& line);

// Checks every entry and both headers before anything is read or written,
// reads the DEM and calls streamVec. True when the vector file is in place.
bool runStreamVec(StreamVecOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
