#pragma once
// Drainage density: the run procedure of the Drainage Density dialog.

#include <functional>
#include <string>

#include "raster/elevation_unit.h"

namespace kuv {

// What the dialog's controls hold.
struct DrainageDensityOptions {
    std::string txtDEM;   // the stream image
    std::string txtSV;    // the stream value
    std::string txtDEM2;  // the DEM
    ElevationUnit unit = ElevationUnit::Meters;
    bool optWatershed = true;    // else the whole image is one basin
    std::string txtMask;         // the watershed image
    std::string txtStreamValue;  // the background value; blank for none
};

// Checks the names, the files, the stream and background values, the
// images' rows and columns and the cell size, then calls `onAccepted` and,
// under "Running: Drainage Density", reads the images, derives the D8
// pointer, sums every basin's stream length and area and shows the report
// under the stream image's file name. Returns whether the report was shown.
bool runDrainageDensity(DrainageDensityOptions& options,
                        const std::function<void()>& onAccepted = {});

}  // namespace kuv
