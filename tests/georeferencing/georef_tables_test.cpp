/*
 * Feeds short texts to the table reader and checks the records it returns, its answer and the
 * messages it shows. The fixture points the host at a temporary program folder, and its read()
 * writes the text to a file there before reading it back. Tests reuse one table for several reads,
 * which works only because each read starts by emptying it. The last test reads the real tables
 * from KUV_PROGRAM_FOLDER and checks that their names, axes and translations agree with one
 * another.
 */
#include "georeferencing/georef_tables.h"

#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/number_text.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<std::vector<std::string>>;

class GeorefTables : public ::testing::Test {
  protected:
    GeorefTables() : scope_(host) {
        host.setProgramFolder(prog.path());
        fs::create_directories(prog / "Georef");
    }
    fs::path file(const std::string& name = "ellipsoids.txt") { return georefFolder() / name; }
    // Overwrites the same file on each call, so the file exists whenever it is read and a failure
    // here comes from its lines. The two numbers are the header lines to skip and the fields per
    // line.
    bool read(const std::string& text, int header, int fields, GeorefTable& t) {
        test::writeTextFile(file(), text);
        return readGeorefTable(file(), header, fields, kEllipsoidFileMissing, t);
    }
    test::TempDir prog;
    RecordingHost host;

  private:
    // Destroyed before host, as it is declared later, so the host outlives its own installation.
    ScopedHost scope_;
};

TEST_F(GeorefTables, HeaderSkippedFieldsSplitAtTabsNothingTrimmed) {
    GeorefTable t;
    // The first line looks like a record but is skipped as the header. With three fields, a line
    // is split at its first two tabs and the rest stays together, so 5, tab, 4 is one field; the
    // blank after A is kept.
    ASSERT_TRUE(read("WGS 84\t1\t2\r\nA \t6\t5\t4\r\nWGS 84\t7\t6\r\n", 1, 3, t));
    EXPECT_EQ(t.records, (Records{{"A ", "6", "5\t4"}, {"WGS 84", "7", "6"}}));
    EXPECT_TRUE(host.messages.empty());
    // Three header lines, whatever they hold.
    ASSERT_TRUE(read("x\ty\tz\r\n\r\nthird\r\nD\tE\r\n", 3, 2, t));
    EXPECT_EQ(t.records, (Records{{"D", "E"}}));
}

TEST_F(GeorefTables, LineEndsReadAlikeAndAHeaderOnlyFileIsEmpty) {
    // Windows, Unix and old Mac line ends, and a last line without any.
    for (const char* text : {"h\r\nA\t1\t2\r\nB\t3\t4\r\n", "h\nA\t1\t2\nB\t3\t4\n",
                             "h\rA\t1\t2\rB\t3\t4\r", "h\nA\t1\t2\nB\t3\t4"}) {
        GeorefTable t;
        ASSERT_TRUE(read(text, 1, 3, t)) << text;
        EXPECT_EQ(t.records, (Records{{"A", "1", "2"}, {"B", "3", "4"}})) << text;
    }
    GeorefTable t;
    // A table without records is still a success, unlike a missing file.
    ASSERT_TRUE(read("header only\r\n", 1, 3, t));
    EXPECT_TRUE(t.records.empty());
}

TEST_F(GeorefTables, MissingFilesAndBadLinesAreReported) {
    GeorefTable t;
    // Leftover content shows that a failed read empties the table and does not just leave it
    // alone.
    t.records = {{"stale"}};
    EXPECT_FALSE(readGeorefTable(file("datums.txt"), 3, 2, kDatumFileMissing, t));
    EXPECT_TRUE(t.records.empty());
    // With the whole folder gone, the answer is the same as for a single missing file: the message
    // passed in by the caller.
    fs::remove_all(prog / "Georef");
    EXPECT_FALSE(readGeorefTable(file("datum_regions.txt"), 3, 6, kDatumRegionFileMissing, t));
    fs::create_directories(prog / "Georef");
    EXPECT_FALSE(read("h\r\nA\t1\r\n", 1, 3, t));                    // too few TABs
    EXPECT_FALSE(read("h\r\nA\t1\t2\r\n\r\nB\t1\t2\r\n", 1, 3, t));  // a blank line
    EXPECT_TRUE(t.records.empty());
    const std::string path = file().string();
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{kDatumFileMissing, kDatumRegionFileMissing,
                                        "Line 2 of " + path + " could not be read.",
                                        "Line 3 of " + path + " could not be read."}));
    for (const auto& m : host.messages) {
        EXPECT_EQ(m.title, "An Error Has Occurred");
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    }
}

// The tables the program ships.
TEST(ShippedGeorefTables, HoldWhatTheToolsNeed) {
    RecordingHost host;
    ScopedHost scope(host);
    const char* folder = std::getenv("KUV_PROGRAM_FOLDER");
    // Unlike the dialog's fixture, which can do without it, this test fails if the variable is not
    // set.
    ASSERT_NE(folder, nullptr);
    host.setProgramFolder(folder);
    GeorefTable ellipsoids, datums, regions;
    ASSERT_TRUE(
        readGeorefTable(georefFolder() / kEllipsoidFile, 1, 3, kEllipsoidFileMissing, ellipsoids));
    ASSERT_TRUE(readGeorefTable(georefFolder() / kDatumFile, 3, 2, kDatumFileMissing, datums));
    ASSERT_TRUE(
        readGeorefTable(georefFolder() / kDatumRegionFile, 3, 6, kDatumRegionFileMissing, regions));
    for (const char* name : {kEllipsoidFile, kDatumFile, kDatumRegionFile}) {
        const std::string text = test::readTextFile(georefFolder() / name);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                // Every line feed must follow a carriage return. The check on i comes first
                // because i - 1 would wrap around at the start of the text.
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name;
            }
    }

    std::map<std::string, std::pair<std::string, std::string>> axes;
    for (const auto& r : ellipsoids.records) {
        // Kept as text, so that the figures below are compared digit for digit. The entry is
        // stored before the user-defined one is skipped, since its zeros are checked later but
        // would fail the limits here.
        axes[r[0]] = {r[1], r[2]};
        if (r[0] == kUserDefined) continue;
        const auto a = parseNumber(r[1]), b = parseNumber(r[2]);
        ASSERT_TRUE(a && b) << r[0];
        // Limits for an earth-sized ellipsoid in metres: flattened, but by less than one percent.
        // For WGS 84 the minor axis is about 0.9966 of the major one.
        EXPECT_GT(*a, 6e6) << r[0];
        EXPECT_LT(*b, *a) << r[0];
        EXPECT_GT(*b, 0.99 * *a) << r[0];
    }
    EXPECT_EQ(axes["WGS 84"], (std::pair<std::string, std::string>{"6378137", "6356752.314245"}));
    EXPECT_EQ(axes["Clarke 1866"], (std::pair<std::string, std::string>{"6378206.4", "6356583.8"}));
    EXPECT_EQ(axes[kUserDefined], (std::pair<std::string, std::string>{"0", "0"}));

    std::map<std::string, std::string> datumEllipsoid;
    for (const auto& r : datums.records) {
        datumEllipsoid[r[0]] = r[1];
        // count() looks without adding; the index operator would create an empty entry for an
        // unknown name.
        EXPECT_TRUE(axes.count(r[1])) << r[0];
    }
    EXPECT_EQ(datumEllipsoid["WGS 84"], "WGS 84");
    EXPECT_EQ(datumEllipsoid["NAD 27"], "Clarke 1866");
    std::set<std::string> withRegion;
    bool conus = false, wgsZero = false;
    for (const auto& r : regions.records) {
        ASSERT_TRUE(datumEllipsoid.count(r[0])) << r[0];
        // Regions are matched to a datum by ellipsoid as well as by name, so a row that differed
        // here would never be offered.
        EXPECT_EQ(r[2], datumEllipsoid[r[0]]) << r[0] << " " << r[1];
        for (int k = 3; k < 6; ++k) EXPECT_TRUE(parseNumber(r[k])) << r[0] << " " << r[1];
        withRegion.insert(r[0]);
        if (r[0] == "NAD 27" && r[1] == "Mean for CONUS")
            conus = r[3] == "-8" && r[4] == "160" && r[5] == "176";
        if (r[0] == "WGS 84") wgsZero = r[3] == "0" && r[4] == "0" && r[5] == "0";
    }
    EXPECT_TRUE(conus);
    EXPECT_TRUE(wgsZero);
    // A datum without a region could be chosen but not run, because a run is refused when no
    // region is given.
    for (const auto& [datum, ellipsoid] : datumEllipsoid)
        EXPECT_TRUE(withRegion.count(datum)) << datum;
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kuv
