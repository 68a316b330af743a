/*
 * Tests the datum shift at three levels: single points through the geocentric conversions, raster
 * heights cell by cell, and whole runs on files in a temporary folder. The oracle functions repeat
 * the formulas in plain form, and results are compared with them exactly, not within a tolerance.
 * The run tests start from valid options, change a few fields, call run() and then look at the
 * output files, the recorded messages and the status texts. The accepted flag shows whether a run
 * passed its first checks, which a run can do and still fail later while reading records.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "georeferencing/datum_shift.h"
#include "georeferencing/geocentric.h"
#include "georeferencing/georef_tables.h"
#include "georeferencing/run_datum.h"
#include "georeferencing/utm_oracle.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "vector/vector_bytes.h"
#include "vector/vector_file.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::VtrBytes;

// Major axis, then minor axis, in metres. The same figures stand in the fixture's ellipsoids.txt,
// so a shift built from these constants can be compared with the result of a whole run.
const Ellipsoid kWgs = ellipsoidFromAxes(6378137, 6356752.314245);
const Ellipsoid kClarke = ellipsoidFromAxes(6378206.4, 6356583.8);

// The three steps written out once more, one point at a time: the oracle.
void oracleGeocentric(double phi, double lambda, double h, double a, double e2, double& x,
                      double& y, double& z) {
    const double s = std::sin(phi), c = std::cos(phi);
    // N is the radius of curvature in the prime vertical. The form of the expression matters:
    // regrouping it, or using sqrt for pow, can change the last bit and break the equality checks.
    const double N = a / std::pow(1 - e2 * (s * s), 0.5);
    x = (N + h) * c * std::cos(lambda);
    y = (N + h) * c * std::sin(lambda);
    z = (N * (1 - e2) + h) * s;
}
void oracleGeodetic(double x, double y, double z, double a, double b, double e2, double ep2,
                    double& lat, double& lon, double& h) {
    const double p = std::pow(x * x + y * y, 0.5);
    // A closed solution without iteration: theta is a helper angle from which the latitude follows
    // in one step. It divides by p, the distance from the polar axis, so points on the axis have a
    // test of their own and do not come through here.
    const double theta = std::atan((z / p) * (a / b));
    const double lam = std::atan2(y, x);
    const double st = std::sin(theta), ct = std::cos(theta);
    const double phi = std::atan((z + ep2 * b * (st * st * st)) / (p - e2 * a * (ct * ct * ct)));
    const double N = a / std::pow(1 - e2 * (std::sin(phi) * std::sin(phi)), 0.5);
    h = p * (1 / std::cos(phi)) - N;
    // The factor has to agree with the tested function to the last digit, because the degrees are
    // compared for equality; one computed from pi would give other bits.
    lon = lam * 57.29577950560105;
    lat = phi * 57.29577950560105;
}

// The second eccentricity squared, derived from the first as e2 / (1 - e2). The conversions back
// to latitude and longitude take it as the argument ep2.
double direct(const Ellipsoid& e) {
    return e.eccSquared / (1 - e.eccSquared);
}

TEST(Geocentric, AgainstTheTranscriptionAndTheFigures) {
    double x, y, z;
    // Latitude 0, longitude 0 and height 0 give a result without rounding: x is the major axis,
    // and y and z are zero. That is why exact figures can be expected here and on the way back.
    geodeticToGeocentric(0, 0, 0, kWgs.majorAxis, kWgs.eccSquared, x, y, z);
    EXPECT_EQ(x, 6378137);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    double lat, lon, h;
    geocentricToGeodetic(x, y, z, kWgs.majorAxis, kWgs.minorAxis, kWgs.eccSquared, direct(kWgs),
                         lat, lon, h);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    EXPECT_EQ(h, 0);
    struct Case {
        double lat, lon, h;
    };
    // The points cover all four combinations of north or south with east or west, and include one
    // a tenth of a degree from the pole.
    for (const Case& c : {Case{10, -100, 50}, Case{45, 135, 1000}, Case{-33.5, 18.4, 12},
                          Case{89.9, 1, 0}, Case{-60, -170, 4000}}) {
        double ox, oy, oz;
        geodeticToGeocentric(c.lat * kDegToRad, c.lon * kDegToRad, c.h, kWgs.majorAxis,
                             kWgs.eccSquared, x, y, z);
        oracleGeocentric(c.lat * kDegToRad, c.lon * kDegToRad, c.h, kWgs.majorAxis, kWgs.eccSquared,
                         ox, oy, oz);
        ASSERT_EQ(x, ox);
        ASSERT_EQ(y, oy);
        ASSERT_EQ(z, oz);
        // A zero shift between the two conversions must leave the point where it was, so the way
        // back has to end at the starting figures.
        shiftGeocentric(x, y, z, 0, 0, 0);
        double olat, olon, oh;
        geocentricToGeodetic(x, y, z, kWgs.majorAxis, kWgs.minorAxis, kWgs.eccSquared, direct(kWgs),
                             lat, lon, h);
        oracleGeodetic(x, y, z, kWgs.majorAxis, kWgs.minorAxis, kWgs.eccSquared, direct(kWgs), olat,
                       olon, oh);
        EXPECT_EQ(lat, olat);
        EXPECT_EQ(lon, olon);
        EXPECT_EQ(h, oh);
        // A billionth of a degree of latitude is about a tenth of a millimetre on the ground; the
        // height may differ by a millimetre.
        EXPECT_NEAR(lat, c.lat, 1e-9);
        EXPECT_NEAR(lon, c.lon, 1e-9);
        EXPECT_NEAR(h, c.h, 1e-3);
    }
    // WGS 84 onto Clarke 1866 by (8, -160, -176).
    geodeticToGeocentric(36 * kDegToRad, -84 * kDegToRad, 0, kWgs.majorAxis, kWgs.eccSquared, x, y,
                         z);
    shiftGeocentric(x, y, z, 8, -160, -176);
    geocentricToGeodetic(x, y, z, kClarke.majorAxis, kClarke.minorAxis, kClarke.eccSquared,
                         direct(kClarke), lat, lon, h);
    // Each tolerance is half a unit of the last digit written: nine decimals allow 5e-10 and the
    // four of the height allow 5e-5. The point moves about ten metres south and nine metres west.
    EXPECT_NEAR(lat, 35.999906486, 5e-10);
    EXPECT_NEAR(lon, -84.000097247, 5e-10);
    EXPECT_NEAR(h, 38.5757, 5e-5);
}

// With x and y both zero the distance from the axis is zero, and the ordinary formula would divide
// by it. The expected answer is a pole with longitude 0 and a height measured from the minor axis:
// z = 6356762.314245 gives latitude 90 and height 10. The centre of the earth, z = 0, gives
// latitude 0 and a height of minus the minor axis.
TEST(Geocentric, ThePolarAxis) {
    double lat, lon, h;
    for (double z : {6356752.314245 + 10, -(6356752.314245 + 10), 0.0}) {
        geocentricToGeodetic(0, 0, z, kWgs.majorAxis, kWgs.minorAxis, kWgs.eccSquared, direct(kWgs),
                             lat, lon, h);
        EXPECT_EQ(lat, z > 0 ? 90 : z < 0 ? -90 : 0);
        EXPECT_EQ(lon, 0);
        EXPECT_NEAR(h, std::fabs(z) - kWgs.minorAxis, 1e-9);
        EXPECT_TRUE(std::isfinite(h));
    }
}

TEST(DatumShiftRaster, RowAndColumnTermsEqualTheFullShiftEveryCell) {
    // The fixed seed repeats the same grids on each run, so a failing trial number can be looked
    // at again.
    std::mt19937 gen(59);
    std::uniform_real_distribution<double> u01(0, 1);
    // The sizes of the last trials: one cell, one row, one column and more
    // rows than the threads take in one block.
    const int sizes[][2] = {{1, 1}, {37, 1}, {1, 37}, {33, 41}};
    for (int trial = 0; trial < 28; ++trial) {
        // The trial number picks the kind of grid: even trials are UTM and odd ones geographic,
        // the hemisphere changes every two trials, and the last two of each eight lie near the
        // pole. Trial 6 is thus a northern UTM grid starting at northing 9300000, and trial 7 a
        // geographic one starting at latitude 85.
        const bool utm = trial % 2 == 0;
        const bool south = (trial / 2) % 2 == 0;
        const bool polar = trial % 8 >= 6;
        // The product is reduced before 1 is added, so the zone stays within 1 to 60: trial 9
        // gives 63 % 60 = 3 and therefore zone 4. As 7 and 60 share no factor, no zone is used
        // twice in the 28 trials.
        const UtmZone zone = utmZone(1 + trial * 7 % 60, south);
        const DatumShift s = makeDatumShift(kWgs, kClarke, 8, -160, -176, utm, zone);
        // Trials 0 to 23 have 6 to 10 columns and 5 to 8 rows. Trials 24 to 27 take the sizes
        // listed above, columns first.
        const int cols = trial < 24 ? 6 + trial % 5 : sizes[trial - 24][0];
        const int rows = trial < 24 ? 5 + trial % 4 : sizes[trial - 24][1];
        GridExtent in;
        in.cols = cols;
        in.rows = rows;
        if (utm) {
            in.west = 200000 + u01(gen) * 400000;
            in.east = in.west + 1000 + u01(gen) * 50000;
            // Southern northings count down from 10000000 at the equator. The extra 200000 keeps
            // the north edge, at most 51000 above this one, on the southern side.
            in.south = south ? 10000000 - 5000000 * u01(gen) - 200000 : 5000000 * u01(gen);
            if (polar) in.south = south ? 1000000 : 9300000;
            in.north = in.south + 1000 + u01(gen) * 50000;
        } else {
            in.west = -180 + u01(gen) * 300;
            in.east = in.west + 0.1 + u01(gen) * 5;
            in.south = polar ? (south ? -89.9 : 85) : -60 + u01(gen) * 110;
            in.north = in.south + 0.1 + u01(gen) * 4;
        }
        // Cells are numbered from 1, and the ring around them holds kRingValue, so a shift that
        // read one cell too far would give a wrong height.
        BorderedGrid input = BorderedGrid::withRing(cols, rows, kRingValue);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) input(c, r) = static_cast<float>(u01(gen) * 3000 - 100);
        // The minimum keeps the index inside grids of one row or one column. The value 999999 gets
        // no special treatment: the expected result is computed from it as from any other height.
        input(std::min(2, cols), std::min(2, rows)) = 999999;
        // The rows split over 1, 2 and all threads give the same bits, with
        // progress after every row, in order, on this thread.
        for (const int threads : {1, 2, 0}) {
            const speed::ScopedThreadCount count(threads);
            BorderedGrid out(1, cols, 1, rows, 0.0f);
            int told = 0;
            bool inOrder = true;
            const auto caller = std::this_thread::get_id();
            shiftRasterHeights(out, input, in, s, [&](int done, int total) {
                inOrder = inOrder && done == told + 1 && total == rows &&
                          std::this_thread::get_id() == caller;
                told = done;
            });
            // The order check alone would also pass if the reports stopped early or never came, so
            // the number of rows told is checked as well.
            EXPECT_TRUE(inOrder);
            EXPECT_EQ(told, rows);
            const double icw = (in.east - in.west) / cols, ich = (in.north - in.south) / rows;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    // The centre of the cell, with columns counted from the west edge and rows
                    // from the north edge. In a grid of 100 m cells starting at west 500000,
                    // column 1 lies at 500050.
                    const double x = in.west + (c - 0.5) * icw, y = in.north - (r - 0.5) * ich;
                    double phi, lambda;
                    if (utm) {
                        test::oracleUTMToLatLong(x, y, kWgs, zone, phi, lambda);
                    } else {
                        phi = y * kDegToRad;
                        lambda = x * kDegToRad;
                    }
                    double gx, gy, gz, lat, lon, h;
                    oracleGeocentric(phi, lambda, input(c, r), kWgs.majorAxis, kWgs.eccSquared, gx,
                                     gy, gz);
                    // The same three translations that were given to makeDatumShift, applied
                    // between the two oracle steps.
                    gx += 8, gy += -160, gz += -176;
                    oracleGeodetic(gx, gy, gz, kClarke.majorAxis, kClarke.minorAxis,
                                   kClarke.eccSquared, direct(kClarke), lat, lon, h);
                    // The oracle works in double and rounds once at the end, as the output grid
                    // holds floats.
                    const float expected = static_cast<float>(h);
                    // Comparing bytes is stricter than comparing numbers: it also tells a negative
                    // zero from a positive one.
                    ASSERT_EQ(std::memcmp(&expected, &out(c, r), 4), 0)
                        << "trial " << trial << " threads " << threads << " cell " << c << "," << r;
                }
        }
    }
}

// A program folder with small tables and a working directory.
class Datum : public test::VectorFiles {
  protected:
    Datum() {
        host.setProgramFolder(prog.path());
        fs::create_directories(prog / "Georef");
        // Records are counted from 0 after the header lines, and the tests refer to them by that
        // index. Clarke 1866 stands at 1 and again at 2 with useless axes, to show which of the
        // two a lookup takes. Record 3, Bad, has an axis that is not a number.
        test::writeTextFile(prog / "Georef" / "ellipsoids.txt",
                            "h\r\nWGS 84\t6378137\t6356752.314245\r\nClarke 1866\t6378206.4\t"
                            "6356583.8\r\nClarke 1866\t1\t1\r\nBad\tx\t1\r\n");
        // By index: 0 WGS 84, 1 NAD 27, 2 Lonely, which has no region, 3 Odd, whose ellipsoid has
        // a bad axis, and 4 Lost, whose ellipsoid is not listed.
        test::writeTextFile(prog / "Georef" / "datums.txt",
                            "h\r\nh\r\nh\r\nWGS 84\tWGS 84\r\nNAD 27\tClarke 1866\r\nLonely\tWGS "
                            "84\r\nOdd\tBad\r\nLost\tNowhere\r\n");
        // By index: 0 Global, 1 CONUS, 2 Elsewhere, 3 Alaska, 4 CONUS again, 5 for Odd, 6 for Lost
        // and 7 Broken. A run takes the translation of its source minus that of its target: from
        // Global to CONUS this is 0 - (-8) = 8, then 0 - 160 = -160 and 0 - 176 = -176, the
        // figures used in the expected shifts.
        test::writeTextFile(prog / "Georef" / "datum_regions.txt",
                            "h\r\nh\r\nh\r\nWGS 84\tGlobal\tWGS 84\t0\t0\t0\r\n"
                            "NAD 27\tCONUS\tClarke 1866\t-8\t160\t176\r\n"
                            "NAD 27\tElsewhere\tWGS 84\t1\t1\t1\r\n"
                            "NAD 27\tAlaska\tClarke 1866\t-5\t135\t172\r\n"
                            "NAD 27\tCONUS\tClarke 1866\t-9\t161\t177\r\n"
                            "Odd\tR\tBad\t0\t0\t0\r\nLost\tR\tNowhere\t0\t0\t0\r\n"
                            "WGS 84\tBroken\tWGS 84\t0\tzero\t0\r\n");
        const fs::path g = georefFolder();
        // Only non-fatal checks are possible here, because the fatal ones return from the function
        // and a constructor does not allow that.
        EXPECT_TRUE(
            readGeorefTable(g / kEllipsoidFile, 1, 3, kEllipsoidFileMissing, tables.ellipsoids));
        EXPECT_TRUE(readGeorefTable(g / kDatumFile, 3, 2, kDatumFileMissing, tables.datums));
        EXPECT_TRUE(
            readGeorefTable(g / kDatumRegionFile, 3, 6, kDatumRegionFileMissing, tables.regions));
    }
    // Options that would run as they stand, so a test has to set only what it is about. They point
    // to the fixture's tables, which must therefore outlive the run.
    DatumOptions base(GeoFileType type = GeoFileType::RasterImage) const {
        DatumOptions o;
        o.fileType = type;
        o.inputName = "dem";
        o.outputName = "out";
        o.zoneItem = "17N";
        o.tables = &tables;
        o.from = {0, 0};  // WGS 84, Global
        o.to = {1, 1};    // NAD 27, CONUS
        // Vector options start without a unit, so a test that wants the values shifted has to set
        // one.
        if (type == GeoFileType::VectorFile) o.unit.reset();
        return o;
    }
    bool run(DatumOptions o) {
        // Reset first, so that an earlier successful run in the same test cannot be taken for this
        // one.
        accepted = false;
        return runDatumTransformation(o, [this] { accepted = true; });
    }
    // A clearing of the status line is listed as an empty text, which lets the tests check that it
    // comes last.
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> t;
        for (const auto& e : host.statusEvents) t.push_back(e.kind == e.Clear ? "" : e.text);
        return t;
    }
    test::TempDir prog;
    DatumTables tables;
    bool accepted = false;
};

TEST_F(Datum, Lookups) {
    // A region belongs to a datum only if both the datum name and the ellipsoid name match.
    // Elsewhere names NAD 27 but WGS 84 as its ellipsoid, so record 2 is left out; the second
    // CONUS is kept.
    EXPECT_EQ(regionsOfDatum(tables, 1), (std::vector<std::size_t>{1, 3, 4}));  // not Elsewhere
    // Broken is listed although one of its translations is not a number; that comes out only when
    // a run uses it.
    EXPECT_EQ(regionsOfDatum(tables, 0), (std::vector<std::size_t>{0, 7}));
    EXPECT_TRUE(regionsOfDatum(tables, 2).empty());                          // Lonely
    EXPECT_EQ(ellipsoidOfRegion(tables, 1), std::optional<std::size_t>{1});  // the first Clarke
    // Region 6 names Nowhere, which is not among the ellipsoids, so there is no index to return.
    EXPECT_EQ(ellipsoidOfRegion(tables, 6), std::nullopt);
}

TEST_F(Datum, RefusalsTouchNothing) {
    // The input is valid, so each refusal can come only from the field that its case spoils. The
    // old output file must keep its text throughout.
    writeImage("dem", 3, 3, std::vector<float>(9, 100), 4500300, 4500000, 500300, 500000);
    test::writeTextFile(dir / "out.dep", "old");
    struct Case {
        std::function<void(DatumOptions&)> spoil;
        std::string message;
    };
    // Some cases spoil two fields to fix the order of the checks: the output name is reported
    // before the input name, and the current region before the desired one. An output name of a
    // single blank counts as none, and options without tables are answered like a missing region.
    const Case cases[] = {
        {[](auto& o) { o.outputName = " ", o.inputName = ""; }, kOutputNameNotSpecified},
        {[](auto& o) { o.inputName = ""; }, kInputNameNotSpecified},
        {[](auto& o) { o.from.regionRecord = kNoRecord, o.to.regionRecord = kNoRecord; },
         kNoCurrentRegion},
        {[](auto& o) { o.to.regionRecord = kNoRecord; }, kNoDesiredRegion},
        {[](auto& o) { o.tables = nullptr; }, kNoCurrentRegion},
        {[](auto& o) {
             // Lost, with its only region.
             o.to = {4, 6};
         },
         ellipsoidMissingText("Nowhere")},
        {[](auto& o) {
             // Odd, whose ellipsoid has the text x for an axis.
             o.from = {3, 5};
         },
         ellipsoidAxesText("Bad")},
        {[](auto& o) {
             // The region Broken, which has the word zero where a number belongs.
             o.from = {0, 7};
         },
         translationText("Broken", "WGS 84")},
        {[](auto& o) { o.zoneItem = "0N"; }, kZoneNotSpecified},
        {[](auto& o) { o.inputName = "missing"; }, kImageFileMissing},
        {[](auto& o) { o.inputName = "none/dem"; }, kImageFileMissing},
    };
    for (const Case& c : cases) {
        DatumOptions o = base();
        c.spoil(o);
        host.clear();
        EXPECT_FALSE(run(o)) << c.message;
        EXPECT_FALSE(accepted);
        // Exactly one message is required, and the check is fatal because the lines after it read
        // the first entry.
        ASSERT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        // A refusal comes before the first status text, so there is nothing to clear either.
        EXPECT_TRUE(host.statusEvents.empty());
        EXPECT_EQ(bytes("out.dep"), "old");
    }
}

TEST_F(Datum, RasterKeepsItsGridAndMovesItsExtent) {
    // 4 x 3 cells of 100 m in zone 17N.
    std::vector<float> v = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 999999};
    // The edges are passed as north, south, east, west.
    writeImage("dem", 4, 3, v, 4500300, 4500000, 500400, 500000);
    test::writeTextFile(dir / "tmpFile9963.dep", "a user's file");
    ASSERT_TRUE(run(base())) << texts()[0];
    EXPECT_TRUE(accepted);
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "out.dep", h));
    EXPECT_EQ(h.cols, 4);
    EXPECT_EQ(h.rows, 3);
    // The extent: the box of the corners shifted at their cells' heights.
    const DatumShift s = makeDatumShift(kWgs, kClarke, 8, -160, -176, true, utmZone(17, false));
    // Northwest, northeast, southwest and southeast, read from the first and last rows of v. The
    // southeast corner really is 999999 and takes part in the box like the others.
    const double heights[4] = {100, 103, 108, 999999};
    const ShiftedBox box = shiftCorners(s, 4500300, 4500000, 500400, 500000, heights);
    // The edges are looked up as text, so their order, the line ends and the number format are
    // checked along with the values.
    EXPECT_NE(bytes("out.dep").find(
                  "north:\t" + formatDouble(box.maxY) + "\r\nsouth:\t" + formatDouble(box.minY) +
                  "\r\neast:\t" + formatDouble(box.maxX) + "\r\nwest:\t" + formatDouble(box.minX)),
              std::string::npos);
    const auto out = test::readDataFile(dir / "out.kuv");
    double x, y, nh;
    // The centre of the first cell, 50 m in from the west and north edges, at its height of 100.
    s.shift(500050, 4500250, 100, x, y, nh);
    EXPECT_EQ(out[0], static_cast<float>(nh));
    EXPECT_NEAR(out[0], 100 + 38, 5);  // Clarke 1866 lies below WGS 84 here
    EXPECT_EQ(bytes("tmpFile9963.dep"), "a user's file");
    // The texts are compared letter for letter, and the closing empty one stands for the cleared
    // status line.
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{
                                 "Running: Datum Tranformation", "Running: Datum Transformation",
                                 "Running: Datum Transformation (writing file)", ""}));
    EXPECT_EQ(host.progressValues.size(), 3u);

    // The same datum and region on both sides: the heights within 1 mm.
    DatumOptions same = base();
    // Equal translations cancel out and the ellipsoid stays the same, so only the rounding of the
    // two conversions remains.
    same.to = same.from;
    same.outputName = "same";
    ASSERT_TRUE(run(same));
    const auto back = test::readDataFile(dir / "same.kuv");
    // The last value is left out: floats near a million are 0.0625 apart, which is far coarser
    // than the millimetre allowed here.
    for (std::size_t i = 0; i + 1 < v.size(); ++i) EXPECT_NEAR(back[i], v[i], 1e-3) << i;
    ImageHeader sh;
    ASSERT_TRUE(readHeader(dir / "same.dep", sh));
    EXPECT_NEAR(sh.west, 500000, 1e-3);
    EXPECT_NEAR(sh.north, 4500300, 1e-3);

    // "None" copies every value; "Feet" and "Decimeters" scale before the shift.
    DatumOptions none = base();
    none.unit.reset();
    none.outputName = "none";
    ASSERT_TRUE(run(none));
    // Compared exactly and in full, including the 999999 at the end.
    EXPECT_EQ(test::readDataFile(dir / "none.kuv"), v);
    ImageHeader nh2;
    ASSERT_TRUE(readHeader(dir / "none.dep", nh2));
    EXPECT_GT(std::fabs(nh2.west - 500000), 1);  // the extent moves still
    DatumOptions feet = base();
    feet.unit = ElevationUnit::Feet;
    feet.outputName = "feet";
    ASSERT_TRUE(run(feet));
    // The height is scaled to metres and rounded to float before it is shifted, 100 feet becoming
    // 30.5, so the expected value takes the same path.
    s.shift(500050, 4500250, static_cast<float>(100 * 0.305), x, y, nh);
    EXPECT_EQ(test::readDataFile(dir / "feet.kuv")[0], static_cast<float>(nh));
}

TEST_F(Datum, GeographicInputInTheSouthReportsPercentages) {
    // Four rows make each finished row a quarter of the work, which gives the steps of 25%
    // expected below.
    writeImage("geo", 3, 4, std::vector<float>(12, 50), -33, -34, 19, 18);
    DatumOptions o = base();
    o.inputName = "geo";
    o.projection = CoordinateSystem::LatLong;
    o.zoneItem = "";  // not looked at
    ASSERT_TRUE(run(o));
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{
                  "Running: Datum Tranformation", "Running: Datum Transformation (0%)",
                  "Running: Datum Transformation (25%)", "Running: Datum Transformation (50%)",
                  "Running: Datum Transformation (75%)", "Running: Datum Transformation (100%)",
                  "Running: Datum Transformation (writing file)", ""}));
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "out.dep", h));
    EXPECT_NEAR(h.north, -33, 0.01);
    EXPECT_NEAR(h.west, 18, 0.01);
    // Zone 33S for UTM input: central meridian 15 degrees, southern.
    writeImage("s33", 3, 3, std::vector<float>(9, 50), 6300300, 6300000, 500300, 500000);
    DatumOptions z = base();
    z.inputName = "s33";
    z.outputName = "z33";
    z.zoneItem = "33S";
    ASSERT_TRUE(run(z));
    ImageHeader zh;
    ASSERT_TRUE(readHeader(dir / "z33.dep", zh));
    // The second argument of utmZone is true for the south. The north edge, 6300300, lies 10000000
    // - 6300300 = 3699700 m below the equator on the zone's scale.
    const DatumShift s = makeDatumShift(kWgs, kClarke, 8, -160, -176, true, utmZone(33, true));
    const double hs[4] = {50, 50, 50, 50};
    EXPECT_NEAR(zh.north, shiftCorners(s, 6300300, 6300000, 500300, 500000, hs).maxY, 1e-6);
}

// The shift turned latitudes 91 to 95 into 85 to 89: input in degrees off
// the earth is refused, nothing written.
TEST_F(Datum, GeographicInputOffTheEarthIsRefused) {
    test::writeTextFile(dir / "out.dep", "old");
    test::writeTextFile(dir / "out.vtr", "old");
    const std::string geo = (dir / "geo.dep").string();
    // Each header has one thing to report. In the first both latitudes are out of range, and the
    // north edge is the one named. Longitudes may run up to 360, so 361 is refused. In the last
    // the edges are legal but stand in the wrong order.
    const struct {
        double north, south, east, west;
        std::string message;
    } rasters[] = {
        {95, 91, 19, 18, "The north edge of " + geo + " is 95; latitudes lie from -90 to 90."},
        {-33, -95, 19, 18, "The south edge of " + geo + " is -95; latitudes lie from -90 to 90."},
        {-33, -34, 361, 18,
         "The east edge of " + geo + " is 361; longitudes lie from -180 to 360."},
        {-34, -33, 19, 18,
         "The header of " + geo + " cannot be used: north (-34) is not above south (-33)."},
    };
    for (const auto& c : rasters) {
        SCOPED_TRACE(c.message);
        writeImage("geo", 3, 4, std::vector<float>(12, 50), c.north, c.south, c.east, c.west);
        DatumOptions o = base();
        o.inputName = "geo";
        o.projection = CoordinateSystem::LatLong;
        host.clear();
        EXPECT_FALSE(run(o));
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("out.dep"), "old");
    }
    // A vector file whose edges, or one of whose vertices, lie beyond a pole.
    VtrBytes().header(5, 10, 95, 80, 10, 0).record(1, 5, {5, 5}).save(dir / "pole.vtr");
    // The edges are legal here, but vertices are stored as offsets from the west and south edges:
    // 80 + 15 puts this one at latitude 95.
    VtrBytes().header(5, 10, 89, 80, 10, 0).record(1, 5, {5, 15}).save(dir / "vertex.vtr");
    const struct {
        const char* input;
        // Bad edges are found in the header, before the run is accepted. A bad vertex turns up
        // only while the records are read, after the acceptance, and the old output must survive
        // that too.
        bool accepted;
        std::string message;
    } vectors[] = {
        {"pole", false,
         "The north edge of " + (dir / "pole.vtr").string() +
             " is 95; latitudes lie from -90 to 90."},
        {"vertex", true,
         "The latitude of a vertex of " + (dir / "vertex.vtr").string() +
             " is 95; latitudes lie from -90 to 90."},
    };
    for (const auto& c : vectors) {
        SCOPED_TRACE(c.input);
        DatumOptions o = base(GeoFileType::VectorFile);
        o.inputName = c.input;
        o.projection = CoordinateSystem::LatLong;
        host.clear();
        EXPECT_FALSE(run(o));
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("out.vtr"), "old");
    }
}

TEST_F(Datum, VectorRecordsTheirValuesAndTheExtent) {
    // A record of three vertices with the value 10, and a point.
    VtrBytes()
        .header(5, 10, 4500300, 4500000, 500300, 500000)
        .record(3, 10, {0, 0, 100, 100, 300, 300})
        .record(1, 5, {150, 150})
        .save(dir / "lines.vtr");
    DatumOptions m = base(GeoFileType::VectorFile);
    m.inputName = "lines";
    m.unit = ElevationUnit::Meters;
    ASSERT_TRUE(run(m));
    const DatumShift s = makeDatumShift(kWgs, kClarke, 8, -160, -176, true, utmZone(17, false));
    VectorFileReader r(dir / "out.vtr");
    ASSERT_TRUE(r.isOpen());
    VectorFeatureRecord rec;
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    double x, y, h;
    // A record has a single value for all its vertices. The expected one is the height at the last
    // vertex, whose offsets 300, 300 lead to 500300, 4500300.
    s.shift(500300, 4500300, 10, x, y, h);
    EXPECT_EQ(rec.value, static_cast<float>(h));
    // Vertices are written relative to the new west edge, so the shifted x has to be reduced by it
    // before the comparison.
    EXPECT_EQ(rec.vertices[2].x, static_cast<float>(x - r.header().west));
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Running: Datum Tranformation", ""}));

    // "None": values kept, the range the input's.
    DatumOptions none = base(GeoFileType::VectorFile);
    none.inputName = "lines";
    // Input and output are the same file, so the result must be complete even though it replaces
    // what it was read from.
    none.outputName = "lines";  // over its input
    ASSERT_TRUE(run(none));
    VectorFileReader n(dir / "lines.vtr");
    ASSERT_TRUE(n.isOpen());
    EXPECT_EQ(n.header().minValue, 5);
    EXPECT_EQ(n.header().maxValue, 10);
    ASSERT_EQ(n.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 10);
    ASSERT_EQ(rec.vertexCount(), 3u);
    // The extent takes in every vertex.
    s.shift(500000, 4500000, 0, x, y, h);
    EXPECT_LE(n.header().west, x);

    // No records: the input's range; a damaged record: nothing written.
    VtrBytes().header(2, 7, 4500300, 4500000, 500300, 500000).save(dir / "empty.vtr");
    DatumOptions e = base(GeoFileType::VectorFile);
    e.unit = ElevationUnit::Meters;
    e.inputName = "empty";
    e.outputName = "e";
    ASSERT_TRUE(run(e));
    VectorFileReader er(dir / "e.vtr");
    // Without records there are no shifted values to take a range from, even though a unit is set.
    EXPECT_EQ(er.header().minValue, 2);
    EXPECT_EQ(er.header().maxValue, 7);
    // A vertex count of -1 cannot be read. The record begins right after the header, which is why
    // the message names byte 40.
    VtrBytes().header(2, 7, 4500300, 4500000, 500300, 500000).record(-1, 3).save(dir / "bad.vtr");
    e.inputName = "bad";
    e.outputName = "b";
    host.clear();
    EXPECT_FALSE(run(e));
    EXPECT_EQ(texts(), std::vector<std::string>{"The vector file " + (dir / "bad.vtr").string() +
                                                " is damaged at byte 40."});
    // The output file must not even be created when the input breaks off.
    EXPECT_FALSE(exists("b.vtr"));
}

}  // namespace
}  // namespace kuv
