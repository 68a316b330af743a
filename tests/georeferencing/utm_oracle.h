/*
 * Evaluates the transverse Mercator series in both directions for a single point, with angles in
 * radians. The forward function finds the meridian arc M of the latitude and corrects it by powers
 * of A, the scaled longitude difference; the inverse goes from the northing back to a first
 * latitude phi1 and corrects that by powers of D. Neither keeps any state: they read the ellipsoid
 * and the zone and write their two outputs. The grouping of the operations matters, since results
 * are compared for equality and a regrouped sum can round differently.
 */
#pragma once
// The series written out once more, step by step as a reader of the manual
// would write it, one full evaluation a point: the oracle the row-wise fast
// paths are held to, bit for bit.

#include <cmath>

#include "georeferencing/utm_conversion.h"

namespace kuv::test {

inline void oracleLatLongToUTM(double phi, double lambda, const Ellipsoid& el, const UtmZone& z,
                               double& easting, double& northing) {
    const double a = el.majorAxis;
    const double e = el.eccentricity;
    const double e2 = el.eccSquared;
    const double ep2 = el.eccPrimeSquared;
    // Built from e * e rather than e2: squaring a rounded root need not give e2 back, and the last
    // bits count here.
    const double e4 = (e * e) * (e * e);
    const double e6 = e4 * (e * e);
    const double P0 = (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi;
    const double P2 = (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi);
    const double P4 = (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi);
    const double P6 = (35 * e6 / 3072) * std::sin(6 * phi);
    const double M = a * (((P0 - P2) + P4) - P6);
    // Only the exact literal matches, which is what 90 degrees becomes with the project's factor.
    // At the pole the longitude drops out and the tangent is not needed; 89.9999 degrees still
    // runs through the full series.
    if (phi == 1.570796327 || phi == -1.570796327) {
        easting = z.falseEasting;
        northing = z.falseNorthing + 0.9996 * M;
        return;
    }
    const double N = a / std::pow(1 - e2 * (std::sin(phi) * std::sin(phi)), 0.5);
    const double T = std::tan(phi) * std::tan(phi);
    const double C = ep2 * (std::cos(phi) * std::cos(phi));
    // The longitude difference is used as it comes, without wrapping at 180 degrees.
    const double A = (lambda - z.centralMeridian) * std::cos(phi);
    const double A2 = A * A, A3 = A2 * A, A4 = A2 * A2, A5 = A4 * A, A6 = A4 * A2;
    easting = z.falseEasting + (0.9996 * N) * (A + (1 - T + C) * A3 / 6 +
                                               (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A5 / 120);
    northing = z.falseNorthing +
               0.9996 * (M + (N * std::tan(phi)) *
                                 (A2 / 2 + (5 - T + 9 * C + 4 * (C * C)) * A4 / 24 +
                                  (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A6 / 720));
}

inline void oracleUTMToLatLong(double E, double Nm, const Ellipsoid& el, const UtmZone& z,
                               double& latitude, double& longitude) {
    const double a = el.majorAxis;
    const double e = el.eccentricity;
    const double e2 = el.eccSquared;
    const double ep2 = el.eccPrimeSquared;
    const double e1 = el.e1;
    const double e4 = (e * e) * (e * e);
    const double e6 = e4 * (e * e);
    // Takes off the false northing and the scale 0.9996, the reverse of the forward order.
    const double M = (Nm - z.falseNorthing) / 0.9996;
    const double mu = M / (a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
    // phi1 is the latitude on the central meridian whose arc is M. For M = 0 every sine is 0 and
    // phi1 is exactly 0.
    const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
                        (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) +
                        (151 * e1_3 / 96) * std::sin(6 * mu) +
                        (1097 * e1_4 / 512) * std::sin(8 * mu);
    const double s2 = std::sin(phi1) * std::sin(phi1);
    const double C1 = ep2 * (std::cos(phi1) * std::cos(phi1));
    const double T1 = std::tan(phi1) * std::tan(phi1);
    const double N1 = a / std::pow(1 - e2 * s2, 0.5);
    const double R1 = a * (1 - e2) / std::pow(1 - e2 * s2, 1.5);
    // On the central meridian D is 0, so the corrections vanish and the result is phi1 and the
    // meridian itself.
    const double D = (E - z.falseEasting) / (N1 * 0.9996);
    const double D2 = D * D, D3 = D2 * D, D4 = D2 * D2, D5 = D4 * D, D6 = D4 * D2;
    latitude = phi1 - ((N1 * std::tan(phi1)) / R1) *
                          (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * (C1 * C1) - 9 * ep2) * D4 / 24 +
                           (61 + 90 * T1 + 298 * C1 + 45 * (T1 * T1) - 252 * ep2 - 3 * (C1 * C1)) *
                               D6 / 720);
    longitude = z.centralMeridian +
                (D - (1 + 2 * T1 + C1) * D3 / 6 +
                 (5 - 2 * C1 + 28 * T1 - 3 * (C1 * C1) + 8 * ep2 + 24 * (T1 * T1)) * D5 / 120) /
                    std::cos(phi1);
}

}  // namespace kuv::test
