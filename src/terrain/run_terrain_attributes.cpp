/*
 * Runs one terrain derivative from the dialog's options: the entries are checked, the names
 * resolved, and then the calculation chosen by options.output is called. The checks made here come
 * before onAccepted, so a refusal returns while the caller has not yet been told to go on. The
 * options object carries both the entries and the result: writtenOutput is cleared first and
 * filled only after a successful calculation. When the calculation returns false, failureText
 * supplies the closing message.
 */
#include "terrain/run_terrain_attributes.h"

#include <optional>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"
#include "terrain/curvature.h"
#include "terrain/run_derivatives.h"
#include "terrain/shaded_relief.h"

namespace kuv {

namespace {

const char* failureText(TerrainOutput output) {
    switch (output) {
        case TerrainOutput::Slope:
            return "An error has occurred with the slope calculation.";
        case TerrainOutput::Aspect:
            return "An error has occurred with the aspect calculation.";
        case TerrainOutput::ShadedRelief:
            return "An error has occurred with the shaded relief calculation.";
        case TerrainOutput::PlanCurvature:
            return "An error has occurred with the plan curvature calculation.";
        case TerrainOutput::ProfileCurvature:
            return "An error has occurred with the profile curvature calculation.";
        case TerrainOutput::TangentialCurvature:
            return "An error has occurred with the tangential curvature calculation.";
    }
    // Reached only by a value outside the enumerators, as the switch has no default.
    return "";
}

}  // namespace

bool runTerrainAttributes(TerrainAttributesOptions& options,
                          const std::function<void()>& onAccepted) {
    options.writtenOutput.clear();
    if (trimmed(options.outputName).empty()) return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    // A blank DEM box names no file (not even one called ".dep").
    const std::filesystem::path dem = resolveName(options.demName);
    if (trimmed(options.demName).empty() || !fileExists(dem))
        return refuse(kTitleError, kDemOrPathMissing);

    double sunAltitude = 0.0;
    // The angle box is read for this output alone, so unreadable text in it does not stop a slope
    // run.
    if (options.output == TerrainOutput::ShadedRelief) {
        const std::optional<double> angle =
            numberFromBox(options.sunAngle, kTitleError, kSunAngleRange);
        if (!angle) return false;
        // Both ends are excluded: 1 and 90 are refused, 1.5 and 89 pass. The negated form also
        // refuses a NaN, for which both comparisons are false.
        if (!(*angle > 1.0 && *angle < 90.0)) return refuse(kTitleError, kSunAngleRange);
        sunAltitude = *angle;
    }
    std::filesystem::path output = resolveName(options.outputName);

    if (onAccepted) onAccepted();
    const double conversionFactor = conversionFactorFor(options.unit);
    bool written = false;
    switch (options.output) {
        case TerrainOutput::Slope:
            written = calcSlope(dem, output, conversionFactor,
                                options.slopeUnits == SlopeUnits::Degrees ? "degrees" : "percent");
            break;
        case TerrainOutput::Aspect:
            written = calcAspect(dem, output, conversionFactor);
            break;
        case TerrainOutput::ShadedRelief:
            written = calcShadedRelief(dem, output, conversionFactor, sunAltitude);
            break;
        case TerrainOutput::PlanCurvature:
            written = calcPlanCurv(dem, output, conversionFactor);
            break;
        case TerrainOutput::ProfileCurvature:
            written = calcProfCurv(dem, output, conversionFactor);
            break;
        case TerrainOutput::TangentialCurvature:
            written = calcTanCurv(dem, output, conversionFactor);
            break;
    }
    if (!written) {
        host().message(MessageIcon::None, "", failureText(options.output));
        return false;
    }
    // Copied back only after success, because the writer may have corrected the name in the local
    // path.
    options.writtenOutput = output;
    return true;
}

}  // namespace kuv
