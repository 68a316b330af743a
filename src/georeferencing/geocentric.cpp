/*
 * Carries points between geodetic and earth-centred coordinates for a datum shift: forward with
 * the source ellipsoid, a translation, then back with the constants of the target ellipsoid. The
 * forward step takes radians but geocentricToGeodetic returns degrees, so its result must be
 * converted before it goes in again. Both inverse functions share bowring and so agree on the
 * height.
 */
#include "georeferencing/geocentric.h"

#include <cmath>

#include "georeferencing/utm_conversion.h"

namespace kuv {

GeocentricRow::GeocentricRow(double latitude, double majorAxis, double eccSquared)
    : s(std::sin(latitude)), c(std::cos(latitude)), oneMinusE2(1 - eccSquared) {
    // The radius of curvature in the prime vertical: the major axis at the equator, where s is 0,
    // growing to a^2 / b at the poles.
    N = majorAxis / std::pow(1 - eccSquared * (s * s), 0.5);
}

void geodeticToGeocentric(double latitude, double longitude, double height, double majorAxis,
                          double eccSquared, double& x, double& y, double& z) {
    const GeocentricRow row(latitude, majorAxis, eccSquared);
    row.at(std::cos(longitude), std::sin(longitude), height, x, y, z);
}

void shiftGeocentric(double& x, double& y, double& z, double dX, double dY, double dZ) {
    x = x + dX;
    y = y + dY;
    z = z + dZ;
}

namespace {

// Latitude (radians) and height by the one-step formula, off the polar axis.
void bowring(double x, double y, double z, double a, double b, double e2, double ep2, double& phi,
             double& height) {
    const double p = std::pow(x * x + y * y, 0.5);
    // Handled apart because z / p below would divide by zero.
    if (p == 0) {
        phi = z > 0 ? kGeoPi / 2 : z < 0 ? -kGeoPi / 2 : 0.0;
        height = std::fabs(z) - b;
        return;
    }
    // The parametric latitude, used as the starting estimate that the next formula refines once.
    const double theta = std::atan((z / p) * (a / b));
    const double st = std::sin(theta);
    const double ct = std::cos(theta);
    phi = std::atan((z + ep2 * b * (st * st * st)) / (p - e2 * a * (ct * ct * ct)));
    const double sp = std::sin(phi);
    const double N = a / std::pow(1 - e2 * (sp * sp), 0.5);
    // On the equator z = 0 gives phi = 0 and N = a, so the height is p - a.
    height = p * (1 / std::cos(phi)) - N;
}

}  // namespace

void geocentricToGeodetic(double x, double y, double z, double majorAxis, double minorAxis,
                          double eccSquared, double eccPrimeSquared, double& latitude,
                          double& longitude, double& ellipsoidHeight) {
    double phi;
    bowring(x, y, z, majorAxis, minorAxis, eccSquared, eccPrimeSquared, phi, ellipsoidHeight);
    // Set directly in degrees, so a pole is exactly 90 with no rounding from the conversion; atan2
    // could also return 180 degrees for a negative zero x.
    if (x == 0 && y == 0) {
        latitude = z > 0 ? 90.0 : z < 0 ? -90.0 : 0.0;
        longitude = 0.0;
        return;
    }
    longitude = std::atan2(y, x) * kRadToDeg;
    latitude = phi * kRadToDeg;
}

double geocentricHeight(double x, double y, double z, double majorAxis, double minorAxis,
                        double eccSquared, double eccPrimeSquared) {
    double phi, height;
    bowring(x, y, z, majorAxis, minorAxis, eccSquared, eccPrimeSquared, phi, height);
    return height;
}

}  // namespace kuv
