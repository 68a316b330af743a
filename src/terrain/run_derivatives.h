#pragma once
// The terrain derivatives as whole runs (slope, aspect, maximum downward
// slope, the curvatures, shaded relief): each reads the DEM with the shared
// refusals, computes its grid (slope_aspect.h, curvature.h, shaded_relief.h)
// and writes the ring-less result.

#include <filesystem>
#include <string>

namespace kuv {

// The file procedures: read the DEM `asciiDEM` (elevations multiplied by
// conversionFactor; calcSlopeD8 takes them as stored), compute, and write
// `outputFile` with the input's header lines ("float"); `outputFile` comes
// back as written (the image writer may correct the name). A header or data
// file that cannot be read, a cell size or extent of 0, or a DEM reaching
// 999999 is refused with a message, writes nothing and gives false; so does
// a failed write. The output may name the input.
// calcSlope and calcAspect show "Running: Slope" / "Running: Aspect" and
// clear the status when done.
bool calcSlope(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
               double conversionFactor, const std::string& slopeUnits);
bool calcAspect(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                double conversionFactor);
// calcSlopeD8 sets the caption "Running: maximum downward slope
// (pre-processing)", then "Running: maximum downward slope", and leaves
// the status to its caller, which has shown it and clears it.
bool calcSlopeD8(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile);

// Read `asciiDEM` (elevations × conversionFactor), replicate its edges,
// compute and write `outputFile` ("float", the input's header lines).
// calcPlanCurv shows "Running: Plan Curvature", calcProfCurv "Running:
// Profile Curvature"; calcTanCurv leaves the caption as it is. Each clears
// the status when done. A DEM reaching 999999 is accepted (the ring is
// replaced before use); the other refusals and the result are calcSlope's.
bool calcPlanCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  double conversionFactor);
bool calcProfCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  double conversionFactor);
bool calcTanCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                 double conversionFactor);

// Reads `asciiDEM` (elevations × conversionFactor), computes the shaded
// relief for the sun angle `sunAltitude` (degrees above the horizon; not
// tested here) and writes `outputFile` ("float", the input's header lines),
// showing "Running: Shaded Relief". Refusals and result as calcSlope's.
bool calcShadedRelief(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                      double conversionFactor, double sunAltitude);

}  // namespace kuv
