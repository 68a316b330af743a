#pragma once
// Reading and writing the files of the stream-cell tools; the frame and the
// measures over it are in stream_cell_grids.h.

#include <filesystem>
#include <string>

#include "hydrology/stream_cell_grids.h"
#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/step_hooks.h"

namespace kuv {

// Shows "Running: <name> (pre-processing)", then reads the frame in the
// order the tools need: the DEM's header ("DEM file does not exist." when
// it is missing; a cell size not above 0 or an unusable extent is refused),
// the DEM and its pointer grid (a DEM reaching 999999 is
// refused), the DEM released, then the stream image ("Stream file does not
// exist.", "Rows and cols do not match."). False after a message.
bool readStreamCellFrame(const std::string& name, const std::filesystem::path& asciiDEM,
                         const std::filesystem::path& streamFile, float conversionFactor,
                         float streamValue, StreamCellFrame& frame);

// Progress after row r of a pass.
void streamRowDone(int r, int rows);

// The hooks the stream-cell passes report through: captions as the status
// caption, fractions as streamRowDone does.
StepHooks streamCellHooks();

// Shows "Running: <name> (writing file)" and writes the ring-less result
// (columns 1..cols, rows 1..rows) whole with the DEM's header as template
// (the frame's header as read with the DEM).
bool writeStreamResult(const std::string& name, const HeaderTemplate& templ,
                       const BorderedGrid& result, std::filesystem::path& outputFile, int rows,
                       int cols);

// The report's caption: the DEM header's file name with its extension.
std::string reportCaption(const std::filesystem::path& asciiDEM);

}  // namespace kuv
