#pragma once
// Depression breaching, regular, fast and constrained: the run procedures of
// the breaching dialogs. They read the DEM, drive the breaching passes of
// breaching.h and write the output.

#include <cstdint>
#include <functional>
#include <string>

#include "raster/elevation_unit.h"

namespace kuv {

// The warning when the passes stopped with pits left in the output.
void warnPitsLeft(std::int32_t pitsLeft);

enum class BreachingMethod { Regular, Fast };

// What frmBreaching's controls hold, as typed; the defaults are the
// dialog's initial state.
struct BreachingOptions {
    std::string demName;     // txtDEM
    std::string outputName;  // txtOutput
    ElevationUnit unit = ElevationUnit::Meters;
    BreachingMethod method = BreachingMethod::Regular;  // optRegularBreach / optFastBreach
    bool fixFlats = true;                               // chkFlats
    std::string breachLengthText = "5";                 // txtBreachLen (hidden)
    std::string maxDepthText = "10";                    // txtMaxDepth (hidden)
};

// What frmConstrainedBreaching's controls hold.
struct ConstrainedBreachingOptions {
    std::string demName;
    std::string outputName;
    ElevationUnit unit = ElevationUnit::Meters;
    bool fixFlats = true;
};

// The run procedures: validate the names, resolve them against the working
// directory, call `onAccepted` (where the dialog hides itself), read the DEM
// (elevations times the unit's factor; refused when it reaches 999999 or
// has no cell size), breach it and write the output, through the
// flat-drainage worker when fixFlats is set. Return true once the output has
// been written; every failure has been reported.
bool runBreaching(BreachingOptions& options, const std::function<void()>& onAccepted = {});
bool runConstrainedBreaching(ConstrainedBreachingOptions& options,
                             const std::function<void()>& onAccepted = {});

}  // namespace kuv
