#pragma once
// The run procedure of the Common Terrain Attributes dialog: one of six
// terrain derivatives of a DEM, written as a new image.

#include <filesystem>
#include <functional>
#include <string>

#include "conditioning/run_fill_worker.h"
#include "terrain/slope_aspect.h"

namespace kuv {

// The output options, optSlope .. optTangentialCurv.
enum class TerrainOutput {
    Slope,                // optSlope
    Aspect,               // optAspect
    ShadedRelief,         // optShadedRelief
    PlanCurvature,        // optPlanCurv
    ProfileCurvature,     // optProfileCurv
    TangentialCurvature,  // optTangentialCurv
};

// What the dialog's controls hold; the defaults are the dialog's state at load.
struct TerrainAttributesOptions {
    std::string demName;                          // txtDEM, as typed
    std::string outputName;                       // txtOutput, as typed
    ElevationUnit unit = ElevationUnit::Meters;   // optMeters .. optFeet
    TerrainOutput output = TerrainOutput::Slope;  // optSlope .. optTangentialCurv
    SlopeUnits slopeUnits = SlopeUnits::Degrees;  // optDegrees / optPercent
    std::string sunAngle = "45";                  // txtSunAngle, read for shaded relief only
    // Set by the run: the output header as written (the writer may have
    // corrected the name); empty when nothing was written.
    std::filesystem::path writtenOutput;
};

// Refuses a blank output box ("It is necessary to enter a DEM or Output
// name."), a DEM that does not exist ("DEM file or path does not exist.")
// and, for shaded relief, a sun angle that is not a number above 1 and
// below 90 ("Sun angle must be > 1 and < 90."); then resolves the output
// name, calls onAccepted (where the dialog hides itself), takes the
// elevation multiplier from the unit and runs the chosen output's
// procedure. When that fails its message ("An error has occurred with the
// ... calculation.") is shown without icon or title. Returns whether the
// output was written. A refused run calls nothing and writes nothing.
bool runTerrainAttributes(TerrainAttributesOptions& options,
                          const std::function<void()>& onAccepted = {});

}  // namespace kuv
