#pragma once
// Network Index: the run procedure of its dialog. It reads the DEM, the
// wetness index and the mask, works out the D8 pointer and the index or the
// re-infiltration zones (network_index.h) and writes the output.

#include <functional>
#include <string>

#include "hydrology/run_downslope_change.h"
#include "raster/message_texts.h"

namespace kuv {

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
inline constexpr const char* kWetnessMissing = kFileMissing;
inline constexpr const char* kMaskMissing = kMaskFileMissing;
inline constexpr const char* kNoMaskValue = "Please enter a mask value.";
inline constexpr const char* kInvalidValue = kuv::kInvalidValue;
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
