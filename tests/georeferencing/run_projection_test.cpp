/*
 * Runs whole projections through runProjection on small rasters in a temporary folder, and checks
 * the files, messages and status events they leave. The fixture writes a geographic raster and
 * supplies options that project it to UTM; each test changes what it needs and calls run, which
 * also notes whether the accept callback fired. Refused runs must show one message and leave the
 * folder as it was. Successful ones are compared with corner boxes worked out separately by
 * expectedState, or projected there and back and compared with the original values.
 */
#include "georeferencing/run_projection.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "georeferencing/projection_resampling.h"
#include "raster/image_header.h"
#include "raster/number_text.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Adds a ready input raster, valid options and the expected corner box to the vector fixture,
// whose folder and recording host it shares.
class Projection : public test::VectorFiles {
  protected:
    Projection() {
        // 10 x 8 geographic cells from 80 W to 79 W, 40 N to 41 N.
        std::vector<float> v(80);
        // The values run from 100 to 179, well away from the -9999 that a test uses as background.
        for (int i = 0; i < 80; ++i) v[static_cast<std::size_t>(i)] = 100.0f + i;
        writeImage("geo", 10, 8, v, 41, 40, -79, -80);
    }
    // Options that pass every check and go from latitude/longitude to UTM, as the system fields
    // stay at their defaults. A test changes one field at a time to reach the refusal it wants.
    ProjectionOptions base() const {
        ProjectionOptions o;
        o.inputName = "geo";
        o.outputName = "out";
        o.gridResolution = "1000";
        o.majorAxis = "6378137";
        o.minorAxis = "6356752.314245";
        return o;
    }
    // Clears the flag first, so that a second run in the same test cannot pass on the callback of
    // the first.
    bool run(ProjectionOptions o) {
        accepted = false;
        return runProjection(o, [this] { accepted = true; });
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.insert(e.path().filename().string());
        return names;
    }
    // The state the run works with, for the expected extents.
    ProjectionRunState expectedState(bool toUTM, double n, double s, double e, double w,
                                     const std::string& zoneItem = "17N") const {
        ProjectionRunState st;
        st.ellipsoid = ellipsoidFromAxes(6378137, 6356752.314245);
        st.inNorth = n;
        st.inSouth = s;
        st.inEast = e;
        st.inWest = w;
        if (toUTM) {
            // The zone comes from the north-east corner: 41 N, 79 W lies in zone 17. To
            // latitude/longitude it cannot be found that way, since metres do not tell the zone,
            // so the item text gives it.
            st.zone = zoneForPoint(n, e);
        } else {
            const ZoneItem z = zoneFromItem(zoneItem);
            st.zone = utmZone(z.zone, z.south);
        }
        transformCorners(st, toUTM);
        return st;
    }
    // True once runProjection has called its callback, which happens for a run that passes the
    // checks and not for a refused one.
    bool accepted = false;
};

TEST_F(Projection, RefusalsInTheirOrderTouchNothing) {
    // A file under the output's name shows whether a refused run overwrites or removes it; the
    // list of names alone would not reveal changed contents.
    test::writeTextFile(dir / "out.dep", "old header");
    const auto before = files();
    struct Case {
        std::function<void(ProjectionOptions&)> spoil;
        const char* message;
    };
    // Several cases spoil two fields and expect the message of the one checked first: background
    // and resolution before output name, output name before input name, equal systems before axes.
    // 1e39 is too large for a float and 1e-50 becomes zero in one, so both count as not specified.
    const Case cases[] = {
        {[](auto& o) { o.backgroundValue = "", o.outputName = ""; }, kBackgroundNotSpecified},
        {[](auto& o) { o.backgroundValue = "1e39"; }, kBackgroundNotSpecified},
        {[](auto& o) { o.gridResolution = "0", o.outputName = ""; }, kResolutionNotSpecified},
        {[](auto& o) { o.gridResolution = "-5"; }, kResolutionNotSpecified},
        {[](auto& o) { o.gridResolution = "x"; }, kResolutionNotSpecified},
        {[](auto& o) { o.outputName = "  ", o.inputName = ""; }, kOutputNameNotSpecified},
        {[](auto& o) { o.inputName = " "; }, kInputNameNotSpecified},
        {[](auto& o) { o.from = o.to = CoordinateSystem::UTM, o.majorAxis = ""; },
         kProjectionsMustDiffer},
        {[](auto& o) {
             o.fileType = GeoFileType::VectorFile;
             o.from = o.to = CoordinateSystem::LatLong;
         },
         kProjectionsMustDiffer},
        {[](auto& o) { o.majorAxis = ""; }, kAxesNotSpecified},
        {[](auto& o) { o.minorAxis = "6378138"; }, kAxesNotSpecified},
        {[](auto& o) { o.minorAxis = "0"; }, kAxesNotSpecified},
        {[](auto& o) { o.majorAxis = "-1", o.minorAxis = "-2"; }, kAxesNotSpecified},
        {[](auto& o) { o.inputName = "missing"; }, kImageFileMissing},
        {[](auto& o) { o.inputName = "nofolder/geo"; }, kImageFileMissing},
        {[](auto& o) {
             // A text file has no cells, so the empty background and resolution are passed over
             // and the run gets as far as looking for the input, which exists only as a raster.
             o.fileType = GeoFileType::TextFile;
             o.backgroundValue = o.gridResolution = "";
         },
         kImageFileMissing},
        {[](auto& o) { o.gridResolution = "20000"; }, kTooFewRowsOrColumns},
        {[](auto& o) { o.gridResolution = "0.001"; }, kTooManyRowsOrColumns},
        {[](auto& o) { o.gridResolution = "1e-50"; }, kResolutionNotSpecified},
    };
    for (const Case& c : cases) {
        // Starts from valid options each time, so faults do not pile up from one case to the next.
        ProjectionOptions o = base();
        c.spoil(o);
        host.clear();
        EXPECT_FALSE(run(o)) << c.message;
        EXPECT_FALSE(accepted) << c.message;
        // Compares the whole list, so a second message after the first refusal would fail too.
        ASSERT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(host.statusEvents.empty()) << c.message;
        EXPECT_EQ(files(), before) << c.message;
        EXPECT_EQ(bytes("out.dep"), "old header");
    }
}

// A latitude/longitude raster reaching beyond a pole was projected into a
// grid of thousands of cells; one whose edges are off the earth, or that
// makes no grid, is refused before the dialog hides.
TEST_F(Projection, ARasterOffTheEarthOrWithoutAGridIsRefused) {
    const std::vector<float> v(80, 1.0f);
    // The messages name the full path of the header file, not the short name typed as input.
    const std::string header = (dir / "bad.dep").string();
    // Each of the first four cases moves one edge out of range and keeps the others valid, so the
    // message must name that edge. The last has edges in range but north below south.
    const struct {
        double north, south, east, west;
        std::string message;
    } cases[] = {
        {95, 40, -79, -80, "The north edge of " + header + " is 95; latitudes lie from -90 to 90."},
        {41, -91, -79, -80,
         "The south edge of " + header + " is -91; latitudes lie from -90 to 90."},
        {41, 40, 400, -80,
         "The east edge of " + header + " is 400; longitudes lie from -180 to 360."},
        {41, 40, -79, -200,
         "The west edge of " + header + " is -200; longitudes lie from -180 to 360."},
        {40, 41, -79, -80,
         "The header of " + header + " cannot be used: north (40) is not above south (41)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeImage("bad", 10, 8, v, c.north, c.south, c.east, c.west);
        // Taken after the raster is written, so that its own two files count as present before the
        // run.
        const auto before = files();
        ProjectionOptions o = base();
        o.inputName = "bad";
        host.clear();
        EXPECT_FALSE(run(o));
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(files(), before);
    }
}

TEST_F(Projection, OutputCountsRoundHalfToEven) {
    // 4.5 goes down to 4 and 5.5 up to 6, both even. The largest count allowed is 32767; above it,
    // and for an infinite extent, there is no count at all.
    EXPECT_EQ(outputCellCount(450, 100), 4);
    EXPECT_EQ(outputCellCount(550, 100), 6);
    EXPECT_EQ(outputCellCount(32767, 1), 32767);
    EXPECT_EQ(outputCellCount(32768, 1), std::nullopt);
    EXPECT_EQ(outputCellCount(INFINITY, 1), std::nullopt);
}

TEST_F(Projection, RasterToUTMWritesTheCornerBoxAndReportsProgress) {
    // A file that belongs to the user, under a name the run must neither overwrite nor delete.
    test::writeTextFile(dir / "tmpFile9963.dep", "a user's file");
    const ProjectionRunState st = expectedState(true, 41, 40, -79, -80);
    // Eighty output rows: the box's corners lie outside the curved image.
    const float res = static_cast<float>((st.maxNorthing - st.minNorthing) / 80);
    ProjectionOptions o = base();
    // The run reads its resolution from text, so the number is formatted here and parsed again for
    // the column count below, which keeps both sides on the same value.
    o.gridResolution = formatDouble(res);
    o.backgroundValue = "-9999";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(texts());
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(host.messages.empty());
    const int cols =
        *outputCellCount(st.maxEasting - st.minEasting, *parseNumber(o.gridResolution));
    // The box has corners that no input cell reaches. They hold the background, so -9999 is the
    // minimum in the header.
    const std::string expected = "min:\t-9999\r\nmax:\t";
    const std::string header = bytes("out.dep");
    EXPECT_EQ(header.substr(0, expected.size()), expected);
    EXPECT_NE(
        header.find("north:\t" + formatDouble(st.maxNorthing) + "\r\nsouth:\t" +
                    formatDouble(st.minNorthing) + "\r\neast:\t" + formatDouble(st.maxEasting) +
                    "\r\nwest:\t" + formatDouble(st.minEasting) + "\r\ncols:\t" +
                    std::to_string(cols) + "\r\nrows:\t80\r\ndata type:\tfloat\r\n"),
        std::string::npos)
        << header;
    EXPECT_EQ(test::readDataFile(dir / "out.kuv").size(), static_cast<std::size_t>(cols * 80));
    // The template is never made; the user's file of that name stays.
    EXPECT_EQ(bytes("tmpFile9963.dep"), "a user's file");
    // Compares the complete folder, so a leftover temporary file would fail the test.
    EXPECT_EQ(files(), (std::set<std::string>{"geo.dep", "geo.kuv", "out.dep", "out.kuv",
                                              "tmpFile9963.dep"}));
    // Status: the run's text, the resampling's, the writing stage, cleared.
    std::vector<std::string> status;
    // A clear event is written as an empty string, which lets one list show the order of texts and
    // clearing.
    for (const auto& e : host.statusEvents) status.push_back(e.kind == e.Clear ? "" : e.text);
    EXPECT_EQ(status, (std::vector<std::string>{"Running: Projection", "Running: Projection",
                                                "Running: Projection (writing file)", ""}));
    // One bar value for each of the 80 output rows.
    EXPECT_EQ(host.progressValues.size(), 80u);
    EXPECT_FALSE(host.progressVisible());
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(Projection, ThereAndBackKeepsTheValues) {
    // A UTM raster in zone 17N, 12 x 9 cells of 100 m: to latitude/longitude
    // and back by nearest neighbour at about the same cell size.
    std::vector<float> v(108);
    // Each cell holds its own index, so a value read back tells which cell it came from.
    for (int i = 0; i < 108; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i);
    writeImage("utm", 12, 9, v, 4500900, 4500000, 601200, 600000);
    ProjectionOptions o = base();
    o.inputName = "utm";
    o.outputName = "ll";
    o.from = CoordinateSystem::UTM;
    o.to = CoordinateSystem::LatLong;
    o.zoneItem = "17N";
    // Nearest neighbour copies values without blending, so the check at the end can ask for
    // exactly 54.
    o.resampling = Resampling::NearestNeighbor;
    // A degree of latitude is about 111 km, so 0.0009 degrees is about 100 m, the size of the
    // input cells.
    o.gridResolution = "0.0009";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(texts());
    ImageHeader ll;
    ASSERT_TRUE(readHeader(dir / "ll.dep", ll));
    const ProjectionRunState st = expectedState(false, 4500900, 4500000, 601200, 600000);
    EXPECT_NEAR(ll.west, st.minLongitude, 1e-12);
    EXPECT_NEAR(ll.north, st.maxLatitude, 1e-12);
    // Geographic rasters report the percentage in the caption, never the bar.
    EXPECT_TRUE(host.progressValues.empty());
    // Event 0 is the caption of the run itself; the resampling's first one follows it.
    EXPECT_EQ(host.statusEvents[1].text, "Running: Projection (0%)");

    // Going back starts from the base options, which drops the UTM to latitude/longitude direction
    // and the zone item of the first run.
    o = base();
    o.inputName = "ll";
    o.outputName = "back";
    o.gridResolution = "100";
    o.resampling = Resampling::NearestNeighbor;
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(texts());
    ImageHeader back;
    ASSERT_TRUE(readHeader(dir / "back.dep", back));
    // The corners of a corner box of a corner box: a little larger.
    EXPECT_LE(back.west, 600000.5);
    // Each projection takes the box around the corners, so the result should cover the original;
    // half a metre is allowed on either side.
    EXPECT_GE(back.east, 601199.5);
    const auto data = test::readDataFile(dir / "back.kuv");
    // The centre of the original lands on its own value.
    const double x = 600650, y = 4500450;  // centre of cell (7, 5): value 4 * 12 + 6
    // The box has grown and its cells are no longer exactly 100 m, so the cell is found from the
    // new header. Dropping the fraction gives a column and row counted from 0, rows from the
    // north, to match the order of the data.
    const int c = static_cast<int>((x - back.west) / ((back.east - back.west) / back.cols));
    const int r = static_cast<int>((back.north - y) / ((back.north - back.south) / back.rows));
    EXPECT_EQ(data[static_cast<std::size_t>(r * back.cols + c)], 54.0f);
}

TEST_F(Projection, TheSampleDemThereAndBack) {
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        fs::copy_file(fs::path(KUV_SAMPLES_DIR) / f, dir / f);
    ProjectionOptions o = base();
    o.inputName = "sample_dem";
    o.outputName = "sample_ll";
    o.from = CoordinateSystem::UTM;
    o.to = CoordinateSystem::LatLong;
    o.zoneItem = "17N";
    // About 11 m of latitude, close to the 10 m used on the way back.
    o.gridResolution = "0.0001";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(texts());
    o = base();
    o.inputName = "sample_ll";
    o.outputName = "sample_back";
    o.gridResolution = "10";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(texts());
    ImageHeader in, back;
    ASSERT_TRUE(readHeader(dir / "sample_dem.dep", in));
    ASSERT_TRUE(readHeader(dir / "sample_back.dep", back));
    // One and a half of the 10 m output cells, which leaves room for the growth of the box over
    // two projections.
    EXPECT_NEAR(back.west, in.west, 15);
    EXPECT_NEAR(back.north, in.north, 15);
    EXPECT_NEAR(back.east, in.east, 15);
    // The interior keeps its heights within the blend of two resamplings.
    const auto a = test::readDataFile(dir / "sample_dem.kuv");
    const auto b = test::readDataFile(dir / "sample_back.kuv");
    const double x = 501600, y = 4401300;
    // Returns the height of the cell that holds the point. Each grid is read through its own
    // header, because the two differ in origin and size and the same index would mean different
    // places.
    const auto at = [&](const std::vector<float>& v, const ImageHeader& h) {
        const int c = static_cast<int>((x - h.west) / ((h.east - h.west) / h.cols));
        const int r = static_cast<int>((h.north - y) / ((h.north - h.south) / h.rows));
        return v[static_cast<std::size_t>(r * h.cols + c)];
    };
    EXPECT_NEAR(at(b, back), at(a, in), 3.0);
}

}  // namespace
}  // namespace kuv
