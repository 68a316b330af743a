#pragma once
// Network index: the D8 flow path downslope from every cell of a DEM,
// combined with a wetness index image of the same size. Either each cell
// gets the lowest wetness index on its path (the cell itself included, the
// path cut where a mask value changes), or a 0/1 image marks the cells whose
// wetness index is lower than that of the cell the flow entered them from
// (possible downstream re-infiltration). Cells whose mask value equals the
// background value start no walk.

#include <filesystem>
#include <functional>
#include <string>

#include "hydrology/downslope_change.h"
#include "raster/grid.h"

namespace kuv {

// The background value when no mask is used (the mask grid is then all 0).
inline constexpr float kNoMaskBackground = -99999.0f;

// The network index of every data cell over a D8 pointer grid (ring 99):
// a cell of the background mask value gets 0; any other its own wetness
// index when it has no receiver or its receiver's mask value differs, else
// the smaller of its wetness index and its receiver's value. Receivers are
// computed first, on an explicit stack; since min is exact this is the
// minimum over the path. `afterColumn(col)` runs for each column in order.
BorderedGrid networkIndex(const PointerGrid& pointer, const BorderedGrid& wetness,
                          const BorderedGrid& mask, float background,
                          const std::function<void(int col)>& afterColumn = {});

// The re-infiltration marks: the walks start from unfinished cells of a
// mask value other than the background, column by column (north to south in
// each); every step marks the cell entered 1 when its wetness index is
// strictly lower than the previous cell's, else 0, and a walk stops at a
// cell without a receiver, after entering a background or finished cell.
// The last walk into a cell sets its mark.
BorderedGrid reinfiltrationZones(const PointerGrid& pointer, const BorderedGrid& wetness,
                                 const BorderedGrid& mask, float background,
                                 const std::function<void(int col)>& afterColumn = {});

// The controls of the Network Index dialog, as typed.
struct NetworkIndexOptions {
    std::string demName;               // txtDEM
    std::string wetnessIndexName;      // txtWetnessIndex
    std::string outputName;            // txtOutput
    bool reinfiltrationZones = false;  // optReinfiltrateZones (otherwise optNI)
    bool useMask = true;               // optYes
    std::string maskName;              // txtMask
    std::string backgroundText;        // txtStreamValue
};

namespace networktext {
inline constexpr const char* kNoNames = slopechangetext::kNoDemOrOutput;
inline constexpr const char* kWetnessMissing = "File does not exist.";
inline constexpr const char* kMaskMissing = "Mask file does not exist.";
inline constexpr const char* kNoMaskValue = "Please enter a mask value.";
inline constexpr const char* kInvalidValue = "Invalid value";
inline constexpr const char* kWetnessDimensions =
    "DEM and Wetness Index image do not have same dimensions.";
inline constexpr const char* kMaskDimensions = "Mask image does not have same dimensions.";
// The title of the two dimension refusals, with its full stop.
inline constexpr const char* kDimensionsTitle = "An Error Has Occurred.";
inline constexpr const char* kRunning = "Running: Network Index";
inline constexpr const char* kPreprocessing = "Running: Network Index (pre-processing)";
}  // namespace networktext

// Runs the tool: checks the names, the files and the background value
// (a number) in order, calls onAccepted, reads the DEM (refusing one that
// reaches 999999 or has no cell size), the wetness index and the mask (each
// of the DEM's cols and rows), builds the D8 pointer, runs the chosen walk
// with progress after each column and writes the output with the DEM's
// header as template. Every refusal or failure clears the status and
// writes nothing. Returns true once the output is written.
bool calcNetworkIndex(NetworkIndexOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
