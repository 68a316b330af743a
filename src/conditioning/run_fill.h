#pragma once
// The fill tool's run procedure.
//
// The fill dialog reads its controls into FillOptions and calls runFill;
// other tools fill a DEM through runFillWorker (fill_worker.h), which runs
// the same procedure on a scratch output.

#include <filesystem>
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

// The fill dialog's first method on image files: fills every depression of
// the DEM whose header is `asciiDEM` and writes the result to `outputFile`
// ("float", header lines 3 to 8 from the DEM).
// Elevations are multiplied by conversionFactor when it is not 1; with
// fixFlats the flat increment flatIncrementForMax(header maximum) is added
// across filled flats. `outputFile` comes back as it was written (the
// image writer may correct the name). A DEM with a cell at 999999 or more or
// one that is not finite, or a header without a cell size above 0, is refused
// as fillToSpillLevels refuses it, nothing written. Returns true once the
// output has been written; a failed read or write has been reported and
// leaves any existing output as it was.
bool fillDepressions(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                     double conversionFactor, bool fixFlats);

// The fill dialog's second method on image files: reads the DEM (elevations
// times conversionFactor), refuses a DEM reaching 999999 or without a cell
// size, fills it with the increment flatIncrementForMax(header maximum),
// writes `outputFile` ("float", header lines 3 to 8 from the DEM) and warns
// when depressions remain. Returns true once the output has been written;
// failures have been reported.
bool fillToSpillLevels(const std::filesystem::path& demHeaderPath,
                       std::filesystem::path& outputFile, double conversionFactor, bool fixFlats);

}  // namespace kuv
