#pragma once
// The three-parameter geocentric datum shift: geodetic coordinates on one
// ellipsoid to earth-centred X, Y, Z, a translation, and back to geodetic
// coordinates on another ellipsoid by Bowring's closed formula in one step.
// Double precision in a fixed order of operations; integer powers are
// products and roots std::pow, as in the UTM series.

namespace kuv {

// Latitude and longitude in radians, the height in the unit of a.
void geodeticToGeocentric(double latitude, double longitude, double height, double majorAxis,
                          double eccSquared, double& x, double& y, double& z);
// Adds the translation in place.
void shiftGeocentric(double& x, double& y, double& z, double dX, double dY, double dZ);
// Latitude and longitude in degrees and the height above the ellipsoid. On
// the polar axis (x = y = 0) the latitude is 90 or -90 degrees by the sign
// of z (0 at the centre), the longitude 0 and the height |z| - b.
void geocentricToGeodetic(double x, double y, double z, double majorAxis, double minorAxis,
                          double eccSquared, double eccPrimeSquared, double& latitude,
                          double& longitude, double& ellipsoidHeight);

// The latitude-dependent part of geodeticToGeocentric, for a row of points
// that share their latitude: the point then costs the products alone.
struct GeocentricRow {
    GeocentricRow(double latitude, double majorAxis, double eccSquared);
    // cosLongitude and sinLongitude of the point's longitude.
    void at(double cosLongitude, double sinLongitude, double height, double& x, double& y,
            double& z) const {
        x = (N + height) * c * cosLongitude;
        y = (N + height) * c * sinLongitude;
        z = (N * oneMinusE2 + height) * s;
    }
    double s = 0.0, c = 0.0, N = 0.0, oneMinusE2 = 0.0;
};

// The height alone of geocentricToGeodetic (the longitude is not formed).
double geocentricHeight(double x, double y, double z, double majorAxis, double minorAxis,
                        double eccSquared, double eccPrimeSquared);

}  // namespace kuv
