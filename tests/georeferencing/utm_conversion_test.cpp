/*
 * Checks the forward and inverse UTM conversions on the WGS 84 ellipsoid in two ways: against
 * fixed figures, and bit for bit against the oracle header's own evaluation of the series. The
 * conversions work in radians, so two small wrappers let the figure tests speak in degrees. The
 * other tests hold the constants derived from the two axes and the rules that give a zone, its
 * central meridian and its false origin.
 */
#include "georeferencing/utm_conversion.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "georeferencing/utm_oracle.h"

namespace kuv {
namespace {

const Ellipsoid kWgs = ellipsoidFromAxes(6378137, 6356752.314245);

void forward(double latDeg, double lonDeg, const UtmZone& z, double& e, double& n) {
    latLongToUTM(latDeg * kDegToRad, lonDeg * kDegToRad, kWgs.majorAxis, kWgs.eccSquared,
                 kWgs.eccentricity, kWgs.eccPrimeSquared, z, e, n);
}

void inverseDeg(double e, double n, const UtmZone& z, double& lat, double& lon) {
    utmToLatLong(e, n, kWgs.majorAxis, kWgs.eccSquared, kWgs.eccentricity, kWgs.eccPrimeSquared,
                 kWgs.e1, z, lat, lon);
    // The conversion leaves radians in both outputs, so they are scaled in place.
    lat *= kRadToDeg;
    lon *= kRadToDeg;
}

TEST(UtmConversion, DerivedConstants) {
    // From a and b directly, not as the square of e.
    const double a2 = 6378137.0 * 6378137.0, b2 = 6356752.314245 * 6356752.314245;
    EXPECT_EQ(kWgs.eccSquared, (a2 - b2) / a2);
    EXPECT_NEAR(kWgs.eccSquared, 0.00669437999014, 1e-13);
    EXPECT_NEAR(kWgs.eccentricity, 0.0818191908426, 1e-12);
    EXPECT_NEAR(kWgs.eccPrimeSquared, 0.00673949674228, 1e-13);
    EXPECT_NEAR(kWgs.e1, 0.00167922038638, 1e-13);
    // With equal axes a² - b² is exactly 0, so each derived constant must be exactly 0, not merely
    // small.
    const Ellipsoid sphere = ellipsoidFromAxes(6371000, 6371000);
    EXPECT_EQ(sphere.eccentricity, 0.0);
    EXPECT_EQ(sphere.eccSquared, 0.0);
    EXPECT_EQ(sphere.eccPrimeSquared, 0.0);
    EXPECT_EQ(sphere.e1, 0.0);
    // The constants of the conversions.
    EXPECT_EQ(90 * kDegToRad, 1.570796327);
    // Both factors hang on one rounded pi, 2 × 1.570796327 = 3.141592654. Ninety degrees must give
    // exactly the literal at which the oracle takes its pole branch.
    EXPECT_EQ(kGeoPi / 180, kDegToRad);
    EXPECT_EQ(180 / kGeoPi, kRadToDeg);
}

TEST(UtmConversion, FiguresOfTheManual) {
    struct Case {
        double lat, lon;
        int zone;
        bool south;
        double easting, northing, tolerance;
    };
    const Case cases[] = {
        {0, -81, 17, false, 500000, 0, 0},                // central meridian, equator
        {0, -81, 17, true, 500000, 10000000, 0},          // southern false northing
        {90, -81, 17, false, 500000, 9997964.945, 5e-4},  // north pole
        {90, 40, 17, false, 500000, 9997964.945, 5e-4},   // any longitude
        {-90, 12, 17, true, 500000, 2035.055, 5e-4},      // south pole
        {89.9999, -78, 17, false, 500000.584, 0, 5e-4},
        {45, -78, 17, false, 736446.026, 4987329.506, 5e-4},
        {0, -75, 17, false, 1168881.677, 0, 5e-4},  // 6 degrees east
    };
    for (const Case& c : cases) {
        double e, n;
        forward(c.lat, c.lon, utmZone(c.zone, c.south), e, n);
        EXPECT_NEAR(e, c.easting, c.tolerance) << c.lat << " " << c.lon;
        // The row at 89.9999 degrees checks the easting alone.
        if (c.lat != 89.9999) {
            EXPECT_NEAR(n, c.northing, c.tolerance) << c.lat << " " << c.lon;
        }
        // Tolerance 0 marks the points where the equator meets the central meridian: latitude and
        // longitude difference are both 0, only the false origin is left, and equality is exact.
        if (c.tolerance == 0) {
            EXPECT_EQ(e, c.easting);
            EXPECT_EQ(n, c.northing);
        }
    }
    // A southern point with the northern false northing has a negative northing.
    double e, n;
    forward(-10, -81, utmZone(17, false), e, n);
    EXPECT_LT(n, 0);
    // 179 degrees in zone 1: 356 degrees from the central meridian, not wrapped.
    double e1, n1, eo, no;
    forward(10, 179, utmZone(1, false), e1, n1);
    test::oracleLatLongToUTM(10 * kDegToRad, 179 * kDegToRad, kWgs, utmZone(1, false), eo, no);
    EXPECT_EQ(e1, eo);
    EXPECT_EQ(n1, no);
    // Wrapped, the 356 degrees would be -4 and the easting would stay within about 440 km of
    // 500000.
    EXPECT_GT(std::fabs(e1 - 500000), 1e7);
}

TEST(UtmConversion, InverseFigures) {
    double lat, lon;
    inverseDeg(500000, 0, utmZone(17, false), lat, lon);
    EXPECT_EQ(lat, 0);
    EXPECT_NEAR(lon, -81, 1e-12);
    double radLat, radLon;
    utmToLatLong(500000, 0, kWgs.majorAxis, kWgs.eccSquared, kWgs.eccentricity,
                 kWgs.eccPrimeSquared, kWgs.e1, utmZone(17, false), radLat, radLon);
    // Here -81 × 3.141592654 / 180 = -1.4137166943. An unrounded pi gives -1.4137166941, which is
    // outside the tolerance.
    EXPECT_NEAR(radLon, -1.4137166943, 1e-10);

    double e, n;
    forward(45, -78, utmZone(17, false), e, n);
    inverseDeg(e, n, utmZone(17, false), lat, lon);
    // The truncated series do not return the starting point exactly. At 3 degrees from the
    // meridian the longitude comes back 5e-9 degrees off, five times the tolerance, so the
    // expected values include that remainder.
    EXPECT_NEAR(lat, 45.000000001, 1e-9);
    EXPECT_NEAR(lon, -77.999999995, 1e-9);
}

TEST(UtmConversion, EqualsTheOracleBitForBit) {
    std::mt19937 gen(58);
    // Latitudes stop short of the poles, so the pole branch is not drawn; offsets of up to 9
    // degrees reach well past a zone's own half width of 3.
    std::uniform_real_distribution<double> latD(-89.99, 89.99), dlon(-9, 9);
    for (int i = 0; i < 2000; ++i) {
        const int zone = 1 + i % 60;
        // As 60 is a multiple of 3, each zone keeps one hemisphere: 1, 4, 7 and so on are
        // southern. Latitudes are drawn regardless of it, so negative northings occur too.
        const bool south = i % 3 == 0;
        const UtmZone z = utmZone(zone, south);
        const double lat = latD(gen) * kDegToRad;
        const double lon = z.centralMeridian + dlon(gen) * kDegToRad;
        double e, n, eo, no;
        latLongToUTM(lat, lon, kWgs.majorAxis, kWgs.eccSquared, kWgs.eccentricity,
                     kWgs.eccPrimeSquared, z, e, n);
        test::oracleLatLongToUTM(lat, lon, kWgs, z, eo, no);
        ASSERT_EQ(e, eo);
        ASSERT_EQ(n, no);
        double la, lo, lao, loo;
        utmToLatLong(e, n, kWgs.majorAxis, kWgs.eccSquared, kWgs.eccentricity, kWgs.eccPrimeSquared,
                     kWgs.e1, z, la, lo);
        test::oracleUTMToLatLong(e, n, kWgs, z, lao, loo);
        ASSERT_EQ(la, lao);
        ASSERT_EQ(lo, loo);
    }
}

TEST(UtmConversion, ZoneRules) {
    struct Case {
        double lon;
        int zone;
        double meridian;
    };
    // A longitude on a boundary belongs to the zone west of it: -78 gives 17, not 18. At the ends,
    // 180 gives 60 and -180 gives 1. The meridian is 6 × zone - 183, so zone 31 has 3.
    const Case cases[] = {{-77.0, 18, -75}, {3.5, 31, 3},    {-78.0, 17, -81},
                          {180, 60, 177},   {-180, 1, -177}, {-79, 17, -81}};
    for (const Case& c : cases) {
        EXPECT_EQ(zoneForLongitude(c.lon), c.zone) << c.lon;
        EXPECT_EQ(utmZone(zoneForLongitude(c.lon), false).centralMeridian, c.meridian * kDegToRad)
            << c.lon;
    }
    EXPECT_EQ(utmZone(17, true).falseNorthing, 10000000);
    EXPECT_EQ(utmZone(17, false).falseEasting, 500000);
    const ZoneItem s33 = zoneFromItem("33S");
    EXPECT_EQ(s33.zone, 33);
    EXPECT_TRUE(s33.south);
    EXPECT_EQ(utmZone(s33.zone, s33.south).centralMeridian, 15 * kDegToRad);
    const ZoneItem n7 = zoneFromItem("7N");
    EXPECT_EQ(n7.zone, 7);
    EXPECT_FALSE(n7.south);
    // Zones start at 1, which leaves 0 to report that no zone could be read.
    EXPECT_EQ(zoneFromItem("").zone, 0);
    EXPECT_EQ(zoneFromItem("xN").zone, 0);
}

}  // namespace
}  // namespace kuv
