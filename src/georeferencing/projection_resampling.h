#pragma once
// The four resamplings of a raster projection: to UTM (each output sample
// point carried back through utmToLatLong) and to latitude/longitude
// (through latLongToUTM), each by nearest neighbour or bilinear blend, over
// the one resampling core. Along an output row the sample points share
// their northing or latitude, so the part of the series that depends on it
// alone is evaluated once a row; the grid is bit for bit that of one full
// conversion a cell.

#include <functional>
#include <optional>
#include <string>

#include "georeferencing/utm_conversion.h"
#include "raster/grid.h"

namespace kuv {

inline constexpr const char* kProjectionStatus = "Running: Projection";
inline constexpr const char* kProjectionWriting = "Running: Projection (writing file)";

// The working values of one projection run, made afresh by every run.
struct ProjectionRunState {
    // The input extent (a raster's header, a vector file's header, or a
    // text file's first point) and, for a raster, its size.
    double inNorth = 0.0, inSouth = 0.0, inEast = 0.0, inWest = 0.0;
    float inCellSize = 0.0f;
    int inRows = 0, inCols = 0;
    float desiredResolution = 0.0f;
    // The ellipsoid's constants and the zone's.
    Ellipsoid ellipsoid;
    UtmZone zone;
    // The bounding box of the transformed corners.
    double minEasting = 999999999, maxEasting = -999999999;
    double minNorthing = 999999999, maxNorthing = -99999999;
    double minLatitude = 999999999, maxLatitude = -99999999;
    double minLongitude = 999999999, maxLongitude = -999999999;
    int outCols = 0, outRows = 0;

    // How the resampling reports: the status caption and the progress bar.
    std::function<void(const std::string&)> caption;
    std::function<void(float)> progressBar;

    // The series of this run's ellipsoid and zone.
    void toUTM(double latitude, double longitude, double& easting, double& northing) const {
        latLongToUTM(latitude, longitude, ellipsoid.majorAxis, ellipsoid.eccSquared,
                     ellipsoid.eccentricity, ellipsoid.eccPrimeSquared, zone, easting, northing);
    }
    // Degrees, as this tool takes them.
    void toLatLongDegrees(double easting, double northing, double& latitude,
                          double& longitude) const {
        utmToLatLong(easting, northing, ellipsoid.majorAxis, ellipsoid.eccSquared,
                     ellipsoid.eccentricity, ellipsoid.eccPrimeSquared, ellipsoid.e1, zone,
                     latitude, longitude);
        latitude *= kRadToDeg;
        longitude *= kRadToDeg;
    }
};

// Fill `output` (columns 1..outCols, rows 1..outRows, no ring) from `input`
// (the raster with its 999999 ring) and release the input. Points outside
// the input's extent take backgroundValue. The UTM pair draws the progress
// bar a row at a time, the latitude/longitude pair the caption "Running:
// Projection (p%)"; both end on "Running: Projection (writing file)".
// False at a point the series cannot place (not finite): nothing more is
// filled.
bool resampleToUTMNearest(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                          const ProjectionRunState& state);
bool resampleToUTMBilinear(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                           const ProjectionRunState& state);
bool resampleToLatLongNearest(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                              const ProjectionRunState& state);
bool resampleToLatLongBilinear(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                               const ProjectionRunState& state);

// The zone holding (latitude, longitude) in degrees: the zone rule from the
// longitude, north when the latitude is 0 or more.
UtmZone zoneForPoint(double latitude, double longitude);

// The bounding box of the four corners of the input extent, (north, west),
// (north, east), (south, west), (south, east), transformed to UTM (the
// input in degrees) or to latitude/longitude (the input in metres), into
// the state's minima and maxima from their starting values.
void transformCorners(ProjectionRunState& state, bool toUTM);

// The output grid's count along one side: box / resolution rounded half to
// even (4.5 gives 4, 5.5 gives 6). Nothing when it is not finite or exceeds
// the 32,767 a header holds.
std::optional<int> outputCellCount(double box, float resolution);

// "Running: Projection (p%)" after `rowsDone` of `rows`, p rounded half to even.
std::string projectionPercentCaption(int rowsDone, int rows);

}  // namespace kuv
