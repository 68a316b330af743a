#pragma once
// Rate of Downslope Change: the run procedure of its dialog. It reads the
// DEM and the attribute image, works out the D8 pointer and the rate
// (downslope_change.h) and writes the output.

#include <string>
#include "raster/message_texts.h"

namespace kuv {

struct DownslopeChangeOptions {
    std::string demName;        // txtDEM
    std::string attributeName;  // txtStreams
    std::string outputName;     // txtOutput
};

namespace slopechangetext {
inline constexpr const char* kNoDemOrOutput = kNoInputOrOutputName;
inline constexpr const char* kNoAttribute = "It is necessary to enter an attribute image name.";
inline constexpr const char* kAttributeMissing = kStreamFileMissing;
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
