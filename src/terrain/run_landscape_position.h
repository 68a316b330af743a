#pragma once
// The run procedures of relative landscape position: the dialog of the five
// measures, and the terrain-attribute dialog's "Elevation Above Target" mode.

#include <filesystem>
#include <functional>
#include <string>

#include "terrain/landscape_position.h"
#include "terrain/local_attributes.h"

namespace kuv {

// The mode words of the dialog's Tag, in the order they are compared.
inline constexpr const char* kLandscapeModes[5] = {
    "elevation above pit", "elevation relative to pits and peaks",
    "elevation relative to DEM min and max", "elevation relative to watershed min and max",
    "elevation relative to channel and divide"};

// What the dialog's controls hold, as typed.
struct LandscapePositionOptions {
    std::string mode;        // the Tag
    std::string demName;     // txtDEM
    std::string secondName;  // txtWatershed: the watershed or channel image
    std::string outputName;  // txtOutput
    // Set by the run: the output as written; empty when nothing was written.
    std::filesystem::path writtenOutput;
};

// The checks of the names, the inputs' existence, and in the watershed and
// channel modes the second header's size (and a channel cell size that
// differs from the DEM's, a warning only), all before `onAccepted`. Then
// "Running: Relative Landscape Position", the DEM read (multiplier 1, ring
// 999999), the refusals of DEMs the mode cannot process, the mode's passes
// with their status texts, and the whole-array write. True when written.
bool runLandscapePosition(LandscapePositionOptions& options,
                          const std::function<void()>& onAccepted = {});

// The row check of "Elevation Above Target": the target value (1 when the
// box is blank, "Invalid value" when it is no number), the target image's
// existence ("Target file does not exist.") and size ("Input images do not
// have identical dimensions", no icon), before anything is read.
bool checkAboveTargetEntries(DepitRun& run);
// The mode procedure of "Elevation Above Target".
bool elevAboveTarget(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                     DepitRun& run);

}  // namespace kuv
