#pragma once
// Convert to Vector Points: every cell of an image that differs from a
// background value becomes a one-vertex record at the cell's centre, with
// the cell's value, in row order from the north row, west to east.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "vector/vector_file.h"

namespace kuv {

// What the dialog's controls hold, as typed.
struct PointsOptions {
    std::string demName;               // txtDEM: a bare name or a header path
    std::string outputName;            // txtOutput
    std::string backgroundText = "0";  // txtBackVal
};

// Validates the names ("It is necessary to enter a DEM or Output name.",
// "DEM file does not exist.") and the background value, a finite number in
// single precision ("Invalid background value."), all before anything is
// written; resolves the input with ".dep" and the output with ".vtr"
// against the working directory; calls `onAccepted` (the dialog hides
// itself); shows "Running: Convert to Vector Points" and writes the points.
// A failed read writes nothing; a failed write is reported. True when the
// output was written.
bool runPoints(PointsOptions& options, const std::function<void()>& onAccepted = {});

// The points of the image's cells other than `background` into `writer`,
// whose header is given the image's edges; progress per row.
void writeImagePoints(const ImageHeader& header, const BorderedGrid& grid, float background,
                      VectorFileWriter& writer);

}  // namespace kuv
