#pragma once
// Rate of downslope change: for every cell of a DEM, how fast an attribute
// image changes along the cell's D8 flow direction, (attribute at the cell
// - attribute at its receiver) / distance between the two centres, in
// attribute units per map unit; positive where the attribute falls
// downslope, 0 where the cell has no lower neighbour.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/grid.h"

namespace kuv {

// The diagonal distance factor of the rate (not the pointer's 1.4142).
inline constexpr double kRateDiagonal = 1.414213;

// The rate of every interior cell of a D8 pointer grid (ring 99) over the
// attribute grid; diagonal receivers lie 1.414213 × gridRes away, the
// others gridRes. `afterColumn(col)` runs after each column's values are
// known, columns in order.
BorderedGrid downslopeChangeRate(const PointerGrid& pointer, const BorderedGrid& attribute,
                                 float gridRes,
                                 const std::function<void(int col)>& afterColumn = {});

// The controls of the Rate of Downslope Change dialog, as typed.
struct DownslopeChangeOptions {
    std::string demName;        // txtDEM
    std::string attributeName;  // txtStreams
    std::string outputName;     // txtOutput
};

namespace slopechangetext {
inline constexpr const char* kNoDemOrOutput =
    "It is necessary to enter an Input or Output image name.";
inline constexpr const char* kNoAttribute = "It is necessary to enter an attribute image name.";
inline constexpr const char* kAttributeMissing = "Stream file does not exist.";
inline constexpr const char* kDimensions = "Images do not have the same dimensions.";
// The title of the dimension refusal, as this tool has it.
inline constexpr const char* kDimensionsTitle = "An error Has Occurred";
inline constexpr const char* kRunning = "Running: Downslope change in attribute";
}  // namespace slopechangetext

// Runs the tool: checks the names in order, reads the DEM (refusing one
// that reaches 999999 or has no cell size), builds its D8 pointer, reads
// the attribute image (same cols and rows), computes the rate with progress
// after each column and writes it under the output name with the DEM's
// header as template. Every refusal or failure clears the status and
// writes nothing. Returns true once the output is written.
bool calcDownslopeChange(DownslopeChangeOptions& options);

}  // namespace kuv
