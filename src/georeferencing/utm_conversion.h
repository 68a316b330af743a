#pragma once
// Universal Transverse Mercator and geographic coordinates on an ellipsoid:
// the ellipsoidal Transverse Mercator series of USGS Professional Paper
// 1395, Map Projections: A Working Manual (Snyder, 1987), the forward
// formulas of its chapter 8 through A^6 with the meridian arc M of its
// chapter 3, and the inverse through the footpoint latitude phi1 from mu and
// e1 (one series, no iteration), with the UTM scale factor 0.9996.
//
// One implementation serves every caller. Everything is double precision in
// a fixed order of operations; integer powers are products (x^2 = x*x,
// x^3 = x^2*x, x^4 = x^2*x^2, x^5 = x^4*x, x^6 = x^4*x^2) and roots are
// std::pow. The quantities that depend on the latitude (forward) or the
// northing (inverse) alone are gathered in ForwardRow and InverseRow, so a
// walk along a row of sample points evaluates them once and each point
// costs only the polynomial in A or D; latLongToUTM and utmToLatLong are
// those same two steps, so both give the same bits.

#include <string>

namespace kuv {

// Pi as the conversions take it (ten significant digits), and the degree
// factors formed from it.
inline constexpr double kGeoPi = 3.141592654;
inline constexpr double kDegToRad = 0.017453292522222223;  // 3.141592654 / 180
inline constexpr double kRadToDeg = 57.29577950560105;     // 180 / 3.141592654
// The UTM central scale factor.
inline constexpr double kUtmScale = 0.9996;

struct Ellipsoid {
    double majorAxis = 0.0;        // a
    double minorAxis = 0.0;        // b
    double eccentricity = 0.0;     // e = ((a^2 - b^2) / a^2)^0.5
    double eccSquared = 0.0;       // e^2 = (a^2 - b^2) / a^2, from a and b directly
    double eccPrimeSquared = 0.0;  // e'^2 = e^2 / (1 - e^2), both squares as e * e
    double e1 = 0.0;               // (1 - (1 - e^2)^0.5) / (1 + (1 - e^2)^0.5)
};

Ellipsoid ellipsoidFromAxes(double majorAxis, double minorAxis);

struct UtmZone {
    double centralMeridian = 0.0;  // radians
    double falseEasting = 500000.0;
    double falseNorthing = 0.0;
};

// Zone 1 to 60: central meridian (6 * zone - 183) degrees; false northing
// 10000000 in the southern hemisphere.
UtmZone utmZone(int zone, bool south);
// The zone holding a longitude: ceil((longitude + 180) / 6), clamped to
// 1..60, so a longitude on a zone boundary belongs to the zone west of it
// (the east edge of a tile ending there) and 180 gives zone 60.
int zoneForLongitude(double degrees);
// A zone item such as "33S": the number before the last character; south
// unless the item holds "N". Zone 0 when the item holds no number.
struct ZoneItem {
    int zone = 0;
    bool south = false;
};
ZoneItem zoneFromItem(const std::string& item);

// The latitude-dependent part of the forward series.
struct ForwardRow {
    ForwardRow(double latitude, double majorAxis, double eccSquared, double eccentricity,
               double eccPrimeSquared, const UtmZone& zone);
    // The point at `longitude` (radians) on this row's latitude.
    void at(double longitude, double& easting, double& northing) const {
        if (pole) {
            easting = falseEasting;
            northing = poleNorthing;
            return;
        }
        offPole(longitude, easting, northing);
    }
    // The same for a row that is not at a pole.
    void offPole(double longitude, double& easting, double& northing) const {
        const double A = (longitude - centralMeridian) * cosPhi;
        const double A2 = A * A;
        const double A3 = A2 * A;
        const double A4 = A2 * A2;
        const double A5 = A4 * A;
        const double A6 = A4 * A2;
        easting = falseEasting + kN * (A + eastC3 * A3 / 6 + eastC5 * A5 / 120);
        northing = falseNorthing +
                   kUtmScale * (M + nTan * (A2 / 2 + northC4 * A4 / 24 + northC6 * A6 / 720));
    }

    bool pole = false;
    double poleNorthing = 0.0;
    double M = 0.0, cosPhi = 0.0, kN = 0.0, nTan = 0.0;
    double eastC3 = 0.0, eastC5 = 0.0, northC4 = 0.0, northC6 = 0.0;
    double centralMeridian = 0.0, falseEasting = 0.0, falseNorthing = 0.0;
};

// The northing-dependent part of the inverse series.
struct InverseRow {
    InverseRow(double northing, double majorAxis, double eccSquared, double eccentricity,
               double eccPrimeSquared, double e1, const UtmZone& zone);
    // The point at `easting` on this row's northing, in radians.
    void at(double easting, double& latitude, double& longitude) const {
        const double D = (easting - falseEasting) / n1k;
        const double D2 = D * D;
        const double D3 = D2 * D;
        const double D4 = D2 * D2;
        const double D5 = D4 * D;
        const double D6 = D4 * D2;
        latitude = phi1 - ratio * (D2 / 2 - latC4 * D4 / 24 + latC6 * D6 / 720);
        longitude = centralMeridian + (D - lonC3 * D3 / 6 + lonC5 * D5 / 120) / cosPhi1;
    }

    double phi1 = 0.0, cosPhi1 = 0.0, n1k = 0.0, ratio = 0.0;
    double latC4 = 0.0, latC6 = 0.0, lonC3 = 0.0, lonC5 = 0.0;
    double centralMeridian = 0.0, falseEasting = 0.0;
};

// Latitude and longitude in radians to easting and northing.
void latLongToUTM(double latitude, double longitude, double majorAxis, double eccSquared,
                  double eccentricity, double eccPrimeSquared, const UtmZone& zone, double& easting,
                  double& northing);
// Easting and northing to latitude and longitude in radians.
void utmToLatLong(double easting, double northing, double majorAxis, double eccSquared,
                  double eccentricity, double eccPrimeSquared, double e1, const UtmZone& zone,
                  double& latitude, double& longitude);

}  // namespace kuv
