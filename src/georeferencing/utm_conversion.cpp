/*
 * Evaluates the Transverse Mercator series in both directions and prepares the ellipsoid and zone
 * constants it uses. Each direction first builds a row object holding all that depends on latitude
 * or northing alone, and then evaluates a short polynomial for the point. Angles are in radians
 * throughout, except in zoneForLongitude, which takes degrees. The ellipsoid constants must come
 * from ellipsoidFromAxes or agree with one another in the same way, since they are passed
 * separately.
 */
#include "georeferencing/utm_conversion.h"

#include <cmath>

namespace kuv {

namespace {

// The poles of the pole shortcut: pi / 2 with pi = 3.141592654. 90 degrees
// times kDegToRad is exactly this double.
constexpr double kNorthPole = kGeoPi / 2;
constexpr double kSouthPole = -kGeoPi / 2;

// The coefficient of phi in the meridian arc, also the divisor of mu.
double arcFactor(double e2, double e4, double e6) {
    // Shared by both directions so that they scale the arc alike. On a sphere it is 1, and the arc
    // is simply a times phi.
    return 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
}

}  // namespace

// Needs 0 < minorAxis <= majorAxis; a larger minor axis would put a negative number under the root
// and give NaN. With axes 5 and 4, e^2 is 9 / 25 = 0.36, e is 0.6, e'^2 is 0.36 / 0.64 = 0.5625,
// and e1 is (1 - 0.8) / (1 + 0.8), about 0.111.
Ellipsoid ellipsoidFromAxes(double majorAxis, double minorAxis) {
    Ellipsoid el;
    el.majorAxis = majorAxis;
    el.minorAxis = minorAxis;
    const double a2 = majorAxis * majorAxis;
    const double b2 = minorAxis * minorAxis;
    el.eccentricity = std::pow((a2 - b2) / a2, 0.5);
    el.eccSquared = (a2 - b2) / a2;
    // Squaring the rounded root can differ from eccSquared in the last bits, so exchanging the two
    // would change results slightly.
    const double eSq = el.eccentricity * el.eccentricity;
    el.eccPrimeSquared = eSq / (1 - eSq);
    const double root = std::pow(1 - el.eccSquared, 0.5);
    el.e1 = (1 - root) / (1 + root);
    return el;
}

UtmZone utmZone(int zone, bool south) {
    UtmZone z;
    // Zone 33 gives -180 + 198 - 3 = 15 degrees. The sum is done in whole numbers, so only the
    // conversion to radians rounds.
    z.centralMeridian = kDegToRad * ((-180 + 6 * zone) - 3);
    z.falseEasting = 500000.0;
    // The southern offset keeps northings positive below the equator, where the meridian arc is
    // negative.
    z.falseNorthing = south ? 10000000.0 : 0.0;
    return z;
}

// Longitude 12 gives 192 / 6 = 32 and so zone 32, while 12.1 rounds up to 33. Longitude -180 gives
// 0 and is raised to 1.
int zoneForLongitude(double degrees) {
    const double x = std::ceil((degrees + 180) / 6);
    // Both limits are tested before the cast, because converting NaN or a value beyond int is
    // undefined.
    if (!(x >= 1)) return 1;  // also NaN
    if (x > 60) return 60;
    return static_cast<int>(x);
}

ZoneItem zoneFromItem(const std::string& item) {
    ZoneItem z;
    if (item.empty()) return z;
    const std::string number = item.substr(0, item.size() - 1);
    int value = 0;
    bool digits = !number.empty();
    for (char ch : number) {
        // The bound keeps value from overflowing: a further digit is refused once it is above
        // 1000, so it never exceeds 10009.
        if (ch < '0' || ch > '9' || value > 1000) {
            digits = false;
            break;
        }
        value = value * 10 + (ch - '0');
    }
    // A stray character discards the digits already read, so a partly numeric item gives 0 and not
    // its leading number.
    z.zone = digits ? value : 0;
    z.south = item.find('N') == std::string::npos;
    return z;
}

ForwardRow::ForwardRow(double latitude, double majorAxis, double eccSquared, double eccentricity,
                       double eccPrimeSquared, const UtmZone& zone)
    : centralMeridian(zone.centralMeridian),
      falseEasting(zone.falseEasting),
      falseNorthing(zone.falseNorthing) {
    const double a = majorAxis;
    const double e2 = eccSquared;
    const double eSq = eccentricity * eccentricity;
    const double e4 = eSq * eSq;
    const double e6 = e4 * eSq;
    const double phi = latitude;

    // Meridian arc: four products, then combined.
    const double P0 = arcFactor(e2, e4, e6) * phi;
    const double P2 = (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi);
    const double P4 = (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi);
    const double P6 = (35 * e6 / 3072) * std::sin(6 * phi);
    // M is left unscaled, since the northing formula applies kUtmScale later. The grouping fixes
    // the order of rounding.
    M = a * (((P0 - P2) + P4) - P6);

    // All longitudes meet at a pole, so the arc alone gives the northing. The series is left out
    // because the cosine is almost 0 there and the tangent enormous; its coefficients keep their
    // zero defaults.
    if (phi == kNorthPole || phi == kSouthPole) {
        pole = true;
        poleNorthing = falseNorthing + kUtmScale * M;
        return;
    }
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double t = std::tan(phi);
    const double N = a / std::pow(1 - e2 * (s * s), 0.5);
    const double T = t * t;
    const double C = eccPrimeSquared * (c * c);
    const double T2 = T * T;
    const double C2 = C * C;
    cosPhi = c;
    // kN already includes the scale factor but nTan does not, because the northing formula
    // multiplies its whole bracket by kUtmScale. Scaling nTan here would apply it twice.
    kN = kUtmScale * N;
    nTan = N * t;
    eastC3 = 1 - T + C;
    eastC5 = 5 - 18 * T + T2 + 72 * C - 58 * eccPrimeSquared;
    northC4 = 5 - T + 9 * C + 4 * C2;
    northC6 = 61 - 58 * T + T2 + 600 * C - 330 * eccPrimeSquared;
}

InverseRow::InverseRow(double northing, double majorAxis, double eccSquared, double eccentricity,
                       double eccPrimeSquared, double e1, const UtmZone& zone)
    : centralMeridian(zone.centralMeridian), falseEasting(zone.falseEasting) {
    const double a = majorAxis;
    const double e2 = eccSquared;
    const double eSq = eccentricity * eccentricity;
    const double e4 = eSq * eSq;
    const double e6 = e4 * eSq;

    // Takes off the false northing and the scale to recover the meridian arc, undoing the forward
    // steps in reverse order.
    const double M = (northing - zone.falseNorthing) / kUtmScale;
    const double mu = M / (a * arcFactor(e2, e4, e6));
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_2 * e1_2;
    // Turns mu into the footpoint latitude, the one on the central meridian with this arc. On a
    // sphere e1 is 0 and phi1 equals mu.
    phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
           (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) +
           (151 * e1_3 / 96) * std::sin(6 * mu) + (1097 * e1_4 / 512) * std::sin(8 * mu);

    const double s = std::sin(phi1);
    const double c = std::cos(phi1);
    const double t = std::tan(phi1);
    const double C1 = eccPrimeSquared * (c * c);
    const double T1 = t * t;
    const double w = 1 - e2 * (s * s);
    const double N1 = a / std::pow(w, 0.5);
    // R1 is the radius of curvature along the meridian and N1 the one across it; their quotient
    // enters the latitude correction through ratio.
    const double R1 = a * (1 - e2) / std::pow(w, 1.5);
    const double C1_2 = C1 * C1;
    const double T1_2 = T1 * T1;
    cosPhi1 = c;
    n1k = N1 * kUtmScale;
    ratio = (N1 * t) / R1;
    latC4 = 5 + 3 * T1 + 10 * C1 - 4 * C1_2 - 9 * eccPrimeSquared;
    latC6 = 61 + 90 * T1 + 298 * C1 + 45 * T1_2 - 252 * eccPrimeSquared - 3 * C1_2;
    lonC3 = 1 + 2 * T1 + C1;
    lonC5 = 5 - 2 * C1 + 28 * T1 - 3 * C1_2 + 8 * eccPrimeSquared + 24 * T1_2;
}

void latLongToUTM(double latitude, double longitude, double majorAxis, double eccSquared,
                  double eccentricity, double eccPrimeSquared, const UtmZone& zone, double& easting,
                  double& northing) {
    // On the central meridian the polynomial's variable is 0, so the easting is exactly the false
    // easting.
    const ForwardRow row(latitude, majorAxis, eccSquared, eccentricity, eccPrimeSquared, zone);
    row.at(longitude, easting, northing);
}

void utmToLatLong(double easting, double northing, double majorAxis, double eccSquared,
                  double eccentricity, double eccPrimeSquared, double e1, const UtmZone& zone,
                  double& latitude, double& longitude) {
    // The row is built from the northing, the second argument, and the easting is supplied only
    // for the point.
    const InverseRow row(northing, majorAxis, eccSquared, eccentricity, eccPrimeSquared, e1, zone);
    row.at(easting, latitude, longitude);
}

}  // namespace kuv
