#pragma once
// The raster calculator's D8 contributing area (its CONTAREA statement): the
// number of cells whose steepest-descent path passes through each cell, the
// cell itself included, written as a new image. It has its own level depth
// (1500), its own status texts and unrounded values; the flow routing
// dialog's D8 area (flow_routing.h) is the same idea with other details.

#include <filesystem>
#include <string>

namespace kuv {

// Memory mode cuts flow trees at this nesting depth.
inline constexpr int kCalcLevelDepthLimit = 1500;

// Reads the DEM `asciiDEM` (elevations × conversionFactor, ring 999999),
// builds its D8 pointer grid (one byte a cell), accumulates the area in
// memory mode (level by level) or speed mode, and writes `outputFile` as a
// "float" image with the DEM's header lines as template.
//
// outputType, compared exactly: "UCA" cells × g², "SCA" (cells × g²) / g,
// "NUE" cells; Ln_Transformed then takes the natural logarithm. Any other
// text writes the cell counts and ignores Ln_Transformed. g is the header's
// cell size; values are formed in double precision, stored in single and not
// rounded.
//
// Status texts: "Running: D8 Contributing Area (pre-processing)" first;
// speed mode "Running: D8 Contributing Area"; memory mode one
// "Running: D8 Contributing Area (loop <level>of <levels>)" per level from
// the highest down; "Running: D8 (writing file)" last, left in place.
//
// Returns true once the output has been written. A DEM that cannot be read,
// whose cell size is not above 0 or whose elevations reach 999999 after the
// multiplier is refused with a message and nothing is written; so is a write
// that fails (the old output then stays as it was).
bool calcD8ContribArea(const std::filesystem::path& asciiDEM,
                       const std::filesystem::path& outputFile, const std::string& outputType,
                       float conversionFactor, bool optMemory, bool Ln_Transformed);

}  // namespace kuv
