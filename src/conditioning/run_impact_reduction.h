#pragma once
// The impact reduction approach: the run procedure of its dialog. It reads
// the DEM, breaches or fills each modified area (impact_reduction.h),
// whichever changes the DEM less, and writes the output.

#include <functional>
#include <string>

#include "raster/elevation_unit.h"

namespace kuv {

struct ImpactReductionOptions {
    std::string demName;     // txtDEM
    std::string outputName;  // txtOutput
    ElevationUnit unit = ElevationUnit::Meters;
    bool minimizeCells = true;       // chkNMC
    bool minimizeDifference = true;  // chkMAD
    bool fixFlats = true;            // chkFlats
};

// The run procedure: validates the names, the DEM's existence and that a
// criterion is ticked (all before anything is read), calls `onValidated`,
// reads the DEM (times the unit's factor; refused when it reaches 999999 or
// has no cell size), runs the passes and writes the output, flat-fixed when
// fixFlats is set. True once the output has been written.
bool runImpactReduction(ImpactReductionOptions& options,
                        const std::function<void()>& onValidated = {});

}  // namespace kuv
