#pragma once
// The fill tool's run procedure.
//
// The fill dialog reads its controls into FillOptions and calls runFill;
// other tools fill a DEM through runFillWorker (fill_worker.h), which runs
// the same procedure on a scratch output.

#include <functional>
#include <string>

#include "raster/elevation_unit.h"

namespace kuv {

enum class FillMethod { PlanchonDarboux, JensonDomingue };

// What the fill dialog's controls hold; the defaults are the dialog's
// initial state.
struct FillOptions {
    std::string demName;                         // txtDEM, as typed: a bare name or a header path
    std::string outputName;                      // txtOutput, as typed
    ElevationUnit unit = ElevationUnit::Meters;  // optMeters .. optFeet
    FillMethod method = FillMethod::PlanchonDarboux;  // optPlanchon / optJenson
    bool fixFlats = true;                             // chkFlats
};

// Validates the names ("It is necessary to enter a DEM or Output name.",
// "DEM file does not exist."), resolves them against the working directory,
// calls `onAccepted` (where the dialog hides itself), shows "Running: Fill
// Depressions (pre-processing)", runs the chosen method, shows "Filling
// operation failed." when it fails, and clears the status. Returns true once
// the output has been written. A run that got past validation (onAccepted
// was called) ends with the dialog closed unless dialogs are kept open, also
// when the fill failed; a refused run leaves the dialog as it was. The
// options are left as they were.
bool runFill(FillOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
