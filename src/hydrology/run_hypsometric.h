#pragma once
// Hypsometric analysis: the run procedure of the Hypsometric Analysis
// dialog.

#include <functional>
#include <string>

namespace kuv {

// What the dialog's controls hold.
struct HypsometricOptions {
    std::string txtDEM;
    bool chkChart = true;
    bool chkText = false;
    bool optYes = true;          // apply a basin mask
    std::string txtMask;         // the mask image (with optYes)
    std::string txtStreamValue;  // the basin value (with optYes)
};

// Checks the entries, that the images exist and the mask has the DEM's rows
// and columns, then calls `onAccepted` and, under "Running: Hypsometric
// Analysis", reads the DEM (and the mask), computes the curve and shows the
// report and/or the chart; no file is written. A basin cell that is not
// finite is refused (the message of DEM cells that are not numbers or are
// infinite) before anything is shown. Returns whether every output asked
// for was shown.
bool runHypsometric(HypsometricOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
