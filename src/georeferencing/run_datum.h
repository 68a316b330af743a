#pragma once
// Datum Transformation: a raster image or a vector file moved from one
// geodetic datum to another by a three-parameter geocentric shift, in UTM
// (one zone) or latitude/longitude coordinates.

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "georeferencing/georef_tables.h"
#include "georeferencing/run_projection.h"
#include "raster/elevation_unit.h"

namespace kuv {

inline constexpr std::size_t kNoRecord = std::numeric_limits<std::size_t>::max();

// One side of the shift: the datum record and the region record chosen.
struct DatumSide {
    std::size_t datumRecord = kNoRecord;
    std::size_t regionRecord = kNoRecord;
};

struct DatumOptions {
    GeoFileType fileType = GeoFileType::RasterImage;  // raster or vector
    std::string inputName;
    std::string outputName;
    CoordinateSystem projection = CoordinateSystem::UTM;
    std::string zoneItem = "1N";
    // The unit of the values taken as heights; empty for "None".
    std::optional<ElevationUnit> unit = ElevationUnit::Meters;
    const DatumTables* tables = nullptr;
    DatumSide from;
    DatumSide to;
};

// Messages of the run's side checks (exclamation, "An Error Has Occurred").
inline constexpr const char* kNoCurrentRegion = "No region of the current datum is selected.";
inline constexpr const char* kNoDesiredRegion = "No region of the desired datum is selected.";
std::string ellipsoidMissingText(const std::string& ellipsoid);
std::string ellipsoidAxesText(const std::string& ellipsoid);
std::string translationText(const std::string& region, const std::string& datum);

// Validates the names and both sides and reads the input's header before
// `onAccepted` (a raster's extent by the shared extent check; edges in
// degrees, and the vertices of a vector file in degrees, must lie on the
// earth: latitudes from -90 to 90, longitudes from -180 to 360); then shifts
// and writes the output. Returns whether the
// output was written; every failure has been reported and writes nothing.
bool runDatumTransformation(DatumOptions& options, const std::function<void()>& onAccepted);

}  // namespace kuv
