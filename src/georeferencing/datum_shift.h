#pragma once
// Moving points and raster heights from one datum to another: UTM input
// through utmToLatLong on the current ellipsoid, the geocentric shift, and
// latLongToUTM on the desired ellipsoid in the same zone; geographic input
// through the geocentric shift alone.

#include <functional>

#include "georeferencing/resampling.h"
#include "georeferencing/utm_conversion.h"
#include "raster/grid.h"

namespace kuv {

inline constexpr const char* kDatumStatusFirst = "Running: Datum Tranformation";
inline constexpr const char* kDatumStatus = "Running: Datum Transformation";
inline constexpr const char* kDatumWriting = "Running: Datum Transformation (writing file)";

struct DatumShift {
    Ellipsoid from;  // the current datum's ellipsoid
    Ellipsoid to;    // the desired datum's ellipsoid
    // e'^2 of the desired ellipsoid formed as e^2 / (1 - e^2) from the
    // direct e^2, the form the geocentric-to-geodetic step takes.
    double toEccPrimeSquaredDirect = 0.0;
    double dX = 0.0, dY = 0.0, dZ = 0.0;
    bool utm = true;  // UTM input in `zone`, else latitude/longitude in degrees
    UtmZone zone;

    // The point (x, y) (easting and northing, or longitude and latitude in
    // degrees) at height h, shifted: its new position and height.
    void shift(double x, double y, double h, double& outX, double& outY, double& outH) const;
};

DatumShift makeDatumShift(const Ellipsoid& from, const Ellipsoid& to, double dX, double dY,
                          double dZ, bool utm, const UtmZone& zone);

// The bounding box of the four corners of an extent shifted, (west, north),
// (east, north), (west, south), (east, south), each at its height; x is the
// easting or longitude, y the northing or latitude.
struct ShiftedBox {
    double minX = 999999999, maxX = -999999999;
    double minY = 999999999, maxY = -99999999;
    void take(double x, double y) {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
};
ShiftedBox shiftCorners(const DatumShift& shift, double north, double south, double east,
                        double west, const double heights[4]);

// Output cell (c, r) = input cell (c, r) taken as a height at the cell's
// centre (x = west + (c - 0.5) * cell width, y = north - (r - 0.5) * cell
// height) on the current datum, and given as its height on the desired
// datum. `output` has columns 1..cols, rows 1..rows. The terms of a row (and,
// for geographic input, of a column) are formed once; the heights are those
// of one full shift a cell. The rows are split over speed::threadCount()
// threads (the same bits with any count); `progress` is told each row, in
// order, on the calling thread.
void shiftRasterHeights(BorderedGrid& output, const BorderedGrid& input, const GridExtent& in,
                        const DatumShift& shift, const RowProgress& progress);

}  // namespace kuv
