#pragma once
// The fill tool's run procedure and its worker protocol.
//
// The fill dialog reads its controls into FillOptions and calls runFill.
// Other tools (fast breaching, the depression modes of the terrain-attribute
// dialog, selective depression removal) fill a DEM through runFillWorker,
// which runs the same procedure on a scratch output and hands the filled
// grid back, or reports failure so that the caller stops.

#include <functional>
#include <string>

#include "raster/grid.h"

namespace kuv {

enum class ElevationUnit { Meters, Decimeters, Centimeters, Feet };
enum class FillMethod { PlanchonDarboux, JensonDomingue };

// The elevation multiplier of a unit: 1, 0.1, 0.01 or 0.305.
double conversionFactorFor(ElevationUnit unit);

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
// calls `onValidated` (where the dialog hides itself), shows "Running: Fill
// Depressions (pre-processing)", runs the chosen method, shows "Filling
// operation failed." when it fails, and clears the status. Returns true once
// the output has been written. A run that got past validation (onValidated
// was called) ends with the dialog closed unless dialogs are kept open, also
// when the fill failed; a refused run leaves the dialog as it was.
bool runFill(const FillOptions& options, const std::function<void()>& onValidated = {});

// The fill worker: fills the DEM named `demName` (as the caller's DEM box
// holds it, or a resolved header path) by the Planchon-Darboux method with
// the multiplier 1, through a scratch image "tmpFill…" in the working
// directory that is removed on every path, and reads the result into
// `filled` (columns 0..cols+1, rows 0..rows+1, ring 999999). Returns false,
// after the messages of the failing step, when anything failed; `filled` is
// then empty.
bool runFillWorker(const std::string& demName, bool fixFlats, BorderedGrid& filled);

}  // namespace kuv
