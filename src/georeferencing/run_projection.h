#pragma once
// Coordinate System Transformations: a raster image, a vector file or a
// coordinate text file converted between latitude/longitude and UTM on the
// chosen ellipsoid.

#include <functional>
#include <string>

#include "raster/message_texts.h"

namespace kuv {

enum class GeoFileType { RasterImage, VectorFile, TextFile };
enum class CoordinateSystem { UTM, LatLong };
enum class Resampling { NearestNeighbor, Bilinear };

// What the dialog holds, the boxes as typed.
struct ProjectionOptions {
    GeoFileType fileType = GeoFileType::RasterImage;
    std::string inputName;
    std::string outputName;
    std::string gridResolution;
    std::string backgroundValue = "0";
    std::string majorAxis;
    std::string minorAxis;
    CoordinateSystem from = CoordinateSystem::LatLong;
    CoordinateSystem to = CoordinateSystem::UTM;
    std::string zoneItem = "1N";
    Resampling resampling = Resampling::Bilinear;
};

// Messages of the run (exclamation, "An Error Has Occurred").
inline constexpr const char* kBackgroundNotSpecified = "Background value not specified.";
inline constexpr const char* kResolutionNotSpecified =
    "Desired grid resolution value not specified.";
inline constexpr const char* kOutputNameNotSpecified = "Output file name not specified.";
inline constexpr const char* kInputNameNotSpecified = "Input file name not specified.";
inline constexpr const char* kProjectionsMustDiffer =
    "The current and desired projections must differ.";
inline constexpr const char* kAxesNotSpecified =
    "Ellipsoid axes not specified. The semi-major axis a must be above 0 and the semi-minor axis "
    "b above 0 and not above a.";
inline constexpr const char* kZoneNotSpecified =
    "UTM zone not specified. The zone must be a number from 1 to 60 followed by N or S.";
inline constexpr const char* kTooFewRowsOrColumns =
    "Projected image has fewer than 5 rows or columns. Check the specified grid resolutions.";
inline constexpr const char* kTooManyRowsOrColumns =
    "Projected image would have more than 32,767 rows or columns. Check the specified grid "
    "resolutions.";

// Validates every entry and reads what the chosen file type needs to know
// (a raster's header and output size, a vector file's header, a text
// file's points) before `onAccepted`: a raster's extent by the shared
// extent check, and input in degrees (to UTM) on the earth, latitudes from
// -90 to 90 and longitudes from -180 to 360 (a raster's or vector file's
// edges, each point of a text file); then converts and writes the output,
// "Running: Projection" in the status label meanwhile. Names without a
// folder lie in the working directory; ".dep", ".vtr" or ".txt" is
// appended unless the name ends in it. Returns whether the output was
// written; every failure has been reported and writes nothing.
bool runProjection(ProjectionOptions& options, const std::function<void()>& onAccepted);

}  // namespace kuv
