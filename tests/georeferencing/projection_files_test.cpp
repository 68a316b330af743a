/*
 * Runs text and vector files through runProjection in both directions and checks the output, the
 * messages and whether the accept callback was called. The fixture turns a few arguments into full
 * options; VtrBytes builds vector files byte by byte, damaged ones included. Expected coordinates
 * come from the projection routines called directly, with a few fixed numbers as an outside check.
 * The refusal tests share one pattern: an old output or none is there before the run, and it must
 * be the same afterwards.
 */
#include "georeferencing/projection_files.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "georeferencing/run_projection.h"
#include "raster/number_text.h"
#include "vector/vector_bytes.h"
#include "vector/vector_file.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::VtrBytes;

// The same two axes that run() passes as text, so that expected and projected coordinates rest on
// one ellipsoid.
const Ellipsoid kWgs = ellipsoidFromAxes(6378137, 6356752.314245);

class ProjectFiles : public test::VectorFiles {
  protected:
    // The zone item counts when the input is UTM. Towards UTM the zone comes from the coordinates:
    // the tests leave "1N" here and still expect zone 18 or 32.
    bool run(GeoFileType type, const std::string& in, const std::string& out, bool toUTM,
             const std::string& zone = "1N") {
        ProjectionOptions o;
        o.fileType = type;
        o.inputName = in;
        o.outputName = out;
        o.gridResolution = "";  // not looked at
        o.backgroundValue = "";
        o.majorAxis = "6378137";
        o.minorAxis = "6356752.314245";
        o.from = toUTM ? CoordinateSystem::LatLong : CoordinateSystem::UTM;
        o.to = toUTM ? CoordinateSystem::UTM : CoordinateSystem::LatLong;
        o.zoneItem = zone;
        // Reset for each run, so after several runs the flag tells about the last one.
        accepted = false;
        return runProjection(o, [this] { accepted = true; });
    }
    // Rewrites pts.txt on each call and leaves the result in out.txt, so a test must read the
    // output before its next call.
    bool text(const std::string& content, bool toUTM = true, const std::string& zone = "1N") {
        test::writeTextFile(dir / "pts.txt", content);
        return run(GeoFileType::TextFile, "pts", "out", toUTM, zone);
    }
    // The line expected for one point: easting, TAB, northing, CR LF. The angles go in as radians
    // and the sign of the latitude picks the hemisphere.
    static std::string utmLine(double lat, double lon, int zone) {
        double e, n;
        latLongToUTM(lat * kDegToRad, lon * kDegToRad, kWgs.majorAxis, kWgs.eccSquared,
                     kWgs.eccentricity, kWgs.eccPrimeSquared, utmZone(zone, lat < 0), e, n);
        return formatDouble(e) + "\t" + formatDouble(n) + "\r\n";
    }
    bool accepted = false;
};

TEST_F(ProjectFiles, TextFieldsReadAlike) {
    // The output of the first spelling becomes the reference for the others.
    std::string first;
    // Blanks, a TAB and a comma with or without blanks all separate fields. Whatever follows the
    // second field is passed over, even when it is not a number, and the last line needs no line
    // end.
    for (const char* line : {"45.5 -75.25", "45.5,-75.25", "45.5, -75.25", "45.5\t-75.25",
                             "  45.5  ,\t-75.25  \r\n", "45.5 -75.25 12.5", "45.5 -75.25 x y"}) {
        ASSERT_TRUE(text(line)) << line << ::testing::PrintToString(texts());
        EXPECT_TRUE(accepted);
        const std::string out = bytes("out.txt");
        if (first.empty()) first = out;
        EXPECT_EQ(out, first) << line;
    }
    // Zone 18 holds -75.25: (-75.25 + 180) / 6 = 17.46, cut to 17, plus 1.
    EXPECT_EQ(first, utmLine(45.5, -75.25, 18));
    const auto tab = first.find('\t');
    // utmLine shares its routines with the tested code, so these fixed values guard against an
    // error common to both. The 3 in the next line takes off the TAB and the CR LF.
    EXPECT_NEAR(*parseNumber(first.substr(0, tab)), 480468.301, 5e-4);
    EXPECT_NEAR(*parseNumber(first.substr(tab + 1, first.size() - tab - 3)), 5038526.898, 5e-4);
    // The one-character last field.
    ASSERT_TRUE(text("45 7\r\n"));
    // 7 degrees east: 187 / 6 = 31.2, so zone 32.
    EXPECT_EQ(bytes("out.txt"), utmLine(45, 7, 32));
}

TEST_F(ProjectFiles, TextFileInOneZoneUpToTheFirstEmptyLine) {
    // -79 by itself belongs to zone 17 (101 / 6 = 16.8, plus 1) but is projected in the file's one
    // zone, 18. The line of a blank and a TAB counts as empty, so "10 10" is not read.
    ASSERT_TRUE(text("45 -77.5\r\n45 -76.5\r\n44 -79\r\n \t\r\n10 10\r\n"));
    EXPECT_EQ(bytes("out.txt"),
              utmLine(45, -77.5, 18) + utmLine(45, -76.5, 18) + utmLine(44, -79, 18));
    // UTM to latitude/longitude: the zone from the item.
    ASSERT_TRUE(text("500000 5000000\n", false, "18N"));
    const std::string out = bytes("out.txt");
    // An easting of 500000 lies on the central meridian, which for zone 18 is 18 * 6 - 183 = -75,
    // hence the exact value. Latitude comes first in the output.
    EXPECT_EQ(out.substr(out.find('\t') + 1), "-75\r\n");
}

TEST_F(ProjectFiles, UnreadableTextWritesNothing) {
    test::writeTextFile(dir / "out.txt", "old");
    // The two good lines before "forty" must not be written either. The other calls cover a
    // missing second field, an empty file and an empty first line, which ends the reading before
    // any point.
    EXPECT_FALSE(text("45 -77\r\n46 -77\r\nforty -77\r\n"));
    EXPECT_FALSE(text("45 -77\r\n46\r\n"));
    EXPECT_FALSE(text(""));
    EXPECT_FALSE(text("\r\n45 -77\r\n"));
    const std::string path = (dir / "pts.txt").string();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Line 3 of " + path + " could not be read.",
                                                 "Line 2 of " + path + " could not be read.",
                                                 "The file " + path + " holds no points.",
                                                 "The file " + path + " holds no points."}));
    EXPECT_FALSE(accepted);  // read whole before the dialog hides
    EXPECT_EQ(bytes("out.txt"), "old");
}

// Points in degrees off the earth were written as NaN and -Infinity lines;
// they are refused with their line, and points in metres must be finite.
TEST_F(ProjectFiles, PointsOffTheEarthOrNotFiniteWriteNothing) {
    test::writeTextFile(dir / "out.txt", "old");
    const std::string path = (dir / "pts.txt").string();
    // toUTM chooses the rule: degrees are held against their ranges and named with their value,
    // metres must just be finite and otherwise count as unreadable. NaN has its own case because
    // it compares false with both limits.
    const struct {
        const char* content;
        bool toUTM;
        std::string message;
    } cases[] = {
        {"45 -77\n95 -77\n", true,
         "The latitude on line 2 of " + path + " is 95; latitudes lie from -90 to 90."},
        {"-90.5 -77\n", true,
         "The latitude on line 1 of " + path + " is -90.5; latitudes lie from -90 to 90."},
        {"nan -77\n", true,
         "The latitude on line 1 of " + path + " is NaN; latitudes lie from -90 to 90."},
        {"45 inf\n", true,
         "The longitude on line 1 of " + path + " is Infinity; longitudes lie from -180 to 360."},
        {"45 -181\n", true,
         "The longitude on line 1 of " + path + " is -181; longitudes lie from -180 to 360."},
        {"45 361\n", true,
         "The longitude on line 1 of " + path + " is 361; longitudes lie from -180 to 360."},
        {"500000 5000000\n500000 nan\n", false, "Line 2 of " + path + " could not be read."},
        {"-inf 5000000\n", false, "Line 1 of " + path + " could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Messages add up over runs, so they are cleared to leave one for each case.
        host.clear();
        EXPECT_FALSE(text(c.content, c.toUTM));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(accepted);
        EXPECT_EQ(bytes("out.txt"), "old");
    }
    // The ends of the ranges are on the earth.
    host.clear();
    // Both limits belong to the ranges, and 0 to 360 is accepted as well as -180 to 180.
    EXPECT_TRUE(text("90 -180\n-90 360\n0 0\n")) << ::testing::PrintToString(texts());
}

// A vector file in degrees whose edges lie off the earth is refused before
// the dialog hides.
TEST_F(ProjectFiles, AVectorFileOffTheEarthWritesNothing) {
    VtrBytes b;
    // The arguments are minimum, maximum, north, south, east and west. The vertex itself is at
    // (-75, 45.5), so the refusal comes from the north edge of 95 alone.
    b.header(3, 9, 95, 45, -74, -76);
    b.record(1, 3, {1, 0.5f});
    b.save(dir / "pole.vtr");
    EXPECT_FALSE(run(GeoFileType::VectorFile, "pole", "out", true));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(), std::vector<std::string>{"The north edge of " + (dir / "pole.vtr").string() +
                                                " is 95; latitudes lie from -90 to 90."});
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vtr"));
}

TEST_F(ProjectFiles, FieldSplitting) {
    using F = std::vector<std::string>;
    // Blanks alone give no field, and blanks around a comma belong to that one separator. A comma
    // with nothing before or after it stands for an empty field.
    EXPECT_EQ(coordinateFields(" \t"), F{});
    EXPECT_EQ(coordinateFields("1 ,2,3"), (F{"1", "2", "3"}));
    EXPECT_EQ(coordinateFields("1,,2"), (F{"1", "", "2"}));
    EXPECT_EQ(coordinateFields(",1"), (F{"", "1"}));
    EXPECT_EQ(coordinateFields("1,"), (F{"1", ""}));
}

// A geographic vector file: two records around 45 N, 75 W.
VtrBytes geographic(float count2 = 3) {
    VtrBytes b;
    b.header(3, 9, 46, 45, -74, -76);
    // A record is its vertex count, its value and the vertices as offsets from the west and south
    // edges: -76 + 1 and 45 + 0.5.
    b.record(1, 3, {1, 0.5f});                // (-75, 45.5)
    // The count is a parameter so that a test can write a wrong one without changing the vertices
    // behind it.
    b.record(count2, 9, {0, 0, 1, 0, 2, 1});  // (-76, 45), (-75, 45), (-74, 46)
    return b;
}

TEST_F(ProjectFiles, VectorVerticesMoveRecordsKeepTheirValues) {
    geographic().save(dir / "roads.vtr");
    ASSERT_TRUE(run(GeoFileType::VectorFile, "roads", "utm", true)) << texts()[0];
    VectorFileReader r(dir / "utm.vtr");
    ASSERT_TRUE(r.isOpen());
    const VectorFileHeader h = r.header();
    EXPECT_EQ(h.minValue, 3);
    EXPECT_EQ(h.maxValue, 9);
    // The corner box, zone 18 (from the east edge -74): west from (45, -76),
    // (46, -76) and south from the corners at 45 N.
    ProjectionRunState st;
    // Rebuilds the expected box with the run's own routine. The east edge gives the zone: (-74 +
    // 180) / 6 = 17.7, so 18.
    st.ellipsoid = kWgs;
    st.zone = utmZone(18, false);
    st.inNorth = 46, st.inSouth = 45, st.inEast = -74, st.inWest = -76;
    transformCorners(st, true);
    EXPECT_EQ(h.west, st.minEasting);
    EXPECT_EQ(h.east, st.maxEasting);
    EXPECT_EQ(h.north, st.maxNorthing);
    // The parallel of 45 N bows south of its end points between them: the
    // header takes in the vertex at (-75, 45).
    double e, n;
    st.toUTM(45 * kDegToRad, -75 * kDegToRad, e, n);
    EXPECT_LT(n, st.minNorthing);
    EXPECT_EQ(h.south, n);
    VectorFeatureRecord rec;
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 3);
    ASSERT_EQ(rec.vertexCount(), 1u);
    st.toUTM(45.5 * kDegToRad, -75 * kDegToRad, e, n);
    // Vertices are stored as float offsets from the header's west and south edges, so the
    // difference is taken in double first and rounded once.
    EXPECT_EQ(rec.vertices[0].x, static_cast<float>(e - h.west));
    EXPECT_EQ(rec.vertices[0].y, static_cast<float>(n - h.south));
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 9);
    EXPECT_EQ(rec.vertexCount(), 3u);
    EXPECT_EQ(r.next(rec), VectorFileReader::Next::End);

    // And back, zone 18N, in place: the output may name the input.
    ASSERT_TRUE(run(GeoFileType::VectorFile, "utm", "utm", false, "18N"));
    VectorFileReader back(dir / "utm.vtr");
    ASSERT_TRUE(back.isOpen());
    ASSERT_EQ(back.next(rec), VectorFileReader::Next::Record);
    // The offsets were rounded to float on both trips, so the point comes back within a tolerance.
    // The edges are read from the new header, as the box need not be the first one again.
    EXPECT_NEAR(rec.vertices[0].x + back.header().minX(), -75, 1e-5);
    EXPECT_NEAR(rec.vertices[0].y + back.header().minY(), 45.5, 1e-5);
}

TEST_F(ProjectFiles, AHeaderOnlyVectorFile) {
    VtrBytes().header(0, 0, 46, 45, -74, -76).save(dir / "empty.vtr");
    ASSERT_TRUE(run(GeoFileType::VectorFile, "empty.vtr", "out.vtr", true));
    // 40 bytes are the header alone.
    EXPECT_EQ(bytes("out.vtr").size(), 40u);
}

TEST_F(ProjectFiles, DamagedVectorFilesWriteNothing) {
    test::writeTextFile(dir / "out.vtr", "old");
    // Four kinds of damage: a negative count, a count that is not whole, a last vertex cut short
    // by one float, and a file shorter than its header.
    geographic(-1).save(dir / "a.vtr");
    geographic(1.5f).save(dir / "b.vtr");
    VtrBytes c = geographic();
    c.bytes.resize(c.bytes.size() - 4);
    c.save(dir / "c.vtr");
    VtrBytes().f(1).save(dir / "d.vtr");
    for (const char* in : {"a", "b", "c"})
        EXPECT_FALSE(run(GeoFileType::VectorFile, in, "out", true));
    EXPECT_FALSE(run(GeoFileType::VectorFile, "d", "out", true));
    EXPECT_FALSE(accepted);  // the header is read before the dialog hides
    const std::string a = (dir / "a.vtr").string(), b = (dir / "b.vtr").string(),
                      cc = (dir / "c.vtr").string(), d = (dir / "d.vtr").string();
    // The second record starts at byte 56: 40 for the header and 16 for the first record, which is
    // a count, a value and two coordinates of 4 bytes each.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"The vector file " + a + " is damaged at byte 56.",
                                        "The vector file " + b + " is damaged at byte 56.",
                                        "The vector file " + cc + " is damaged at byte 56.",
                                        "The vector file " + d + " is damaged at byte 0."}));
    EXPECT_EQ(bytes("out.vtr"), "old");
    // Files a, b and c each set the status and clear it, 3 * 2 = 6; d is refused before any status
    // is shown.
    EXPECT_EQ(host.statusEvents.size(), 6u);  // three runs that started, each cleared
}

}  // namespace
}  // namespace kuv
