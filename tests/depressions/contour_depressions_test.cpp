// Find Depressions in Contours: the crossing rule, the three tests on small
// contour sets, and the run procedure's checks, output and report.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "depressions/contour_depressions.h"
#include "depressions/run_contour_depressions.h"
#include "host/recording_host.h"
#include "support/test_support.h"
#include "vector/run_contours.h"
#include "vector/vector_file.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<VectorFeatureRecord>;

// Checks the classifying of contours as pits or peaks, first on vertex lists held in memory and
// then through whole runs on files. The helpers here build records: the in-memory tests pass them
// straight to the geometry and classification calls, while the fixture writes them to a vector
// file in a temporary directory, runs the procedure and compares the output bytes, report and
// messages that the recording host collected. A ring repeats its first vertex at the end, which
// makes it closed and gives it five vertices, a number the byte offsets further down rely on.
// Tests that call the run more than once clear the host in between, because they expect exactly
// one message or read the first report.
VectorFeatureRecord ring(float value, float x0, float y0, float x1, float y1) {
    return {value, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}};
}
// Takes the vertices as they are and adds no closing vertex, so the caller decides whether the
// contour is open. The table below also uses it for a single vertex, which counts as closed, and
// for an empty list.
VectorFeatureRecord line(float value, std::vector<VectorVertex> vertices) {
    return {value, std::move(vertices)};
}

// The expected values fit a ray cast towards greater x that flips inside and outside at each edge
// it meets. An edge counts for y above its lower end up to and including its upper end, and for x
// up to and including the crossing. At (5,10) only the right edge counts, so the point is inside;
// at (5,0) no edge does. At (0,5) both the left and right edges count, and two crossings mean
// outside.
TEST(PointInPolygon, TheCrossingRule) {
    const std::vector<VectorVertex> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {5, 5, true},  {15, 5, false}, {-1, 5, false}, {5, 10, true},  // top edge level
        {5, 0, false},                                                 // bottom edge level
        {10, 5, true},                                                 // on the right edge
        {0, 5, false},                                                 // on the left edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInPolygon(square, c.x, c.y, square.size()), c.inside) << c.x << "," << c.y;
    // The last argument limits how many vertices are used. One vertex forms no edge, so even a
    // point in the middle of the square is outside.
    EXPECT_FALSE(pointInPolygon(square, 5, 5, 1));
    // No closing edge: the open list (0,0)..(0,10) without its last vertex.
    EXPECT_FALSE(pointInPolygon(square, 5, 5, 0));
    // Four vertices leave out only the closing left edge. The ray from (5,5) runs away from it and
    // still meets the right edge once, so the answer stays inside.
    EXPECT_TRUE(pointInPolygon(square, 5, 5, 4));
    // A point level with a vertex, left of it: counted once where the ring
    // passes through, twice at a local maximum, not at a local minimum.
    const std::vector<VectorVertex> diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}};
    // At y = 5 the lower right edge ends at (10,5) and counts, while the upper right edge starts
    // there and does not: one crossing, inside. At y = 10 both edges meeting in (5,10) count, at y
    // = 0 neither edge from (5,0) does, so both of those points are outside.
    EXPECT_TRUE(pointInPolygon(diamond, 4, 5, diamond.size()));
    EXPECT_FALSE(pointInPolygon(diamond, 2, 10, diamond.size()));
    EXPECT_FALSE(pointInPolygon(diamond, 2, 0, diamond.size()));
}

// With interval 10, a ring of 100 is a depression if it holds a ring of 90, and a ring of 90 is
// one if it lies in a ring of 100. Open contours decide only for rings that have no such
// neighbour, and then two of them are needed.
TEST(ClassifyContours, ClosedContoursByTheirNeighbours) {
    struct Case {
        const char* what;
        Records records;
        float interval;
        // One flag per record, in record order. The counting loop indexes this list by record, so
        // a shorter list would be read past its end.
        std::vector<bool> depression;
    };
    // In the cases of equal distance, the contours of 110 and 90 have vertices at (40,50) and
    // (60,50), both 10 from the ring's first vertex (50,50). From the corner (51,50) the second
    // would be nearer, at 9, so these expectations hold only if distance is measured from the
    // first vertex. Swapping the two records then swaps the answer.
    const Case cases[] = {
        {"a pit: a lower ring inside, a higher ring around",
         {ring(100, 0, 0, 100, 100), ring(90, 40, 40, 60, 60)},
         10,
         {true, true}},
        {"a hill: peaks",
         {ring(100, 0, 0, 100, 100), ring(110, 40, 40, 60, 60)},
         10,
         {false, false}},
        {"the inner-contour test runs before the enclosing one",
         {ring(90, 0, 0, 100, 100), ring(100, 20, 20, 80, 80), ring(90, 40, 40, 60, 60)},
         10,
         {false, true, true}},
        {"a negative interval swaps the neighbours",
         {ring(100, 0, 0, 100, 100), ring(110, 40, 40, 60, 60)},
         -10,
         {true, true}},
        {"an isolated ring",
         {ring(100, 0, 0, 10, 10), ring(50, 40, 40, 60, 60)},
         10,
         {false, false}},
        {"one vertex is closed, and nothing lies inside it",
         {line(110, {{5, 5}}), ring(100, 0, 0, 10, 10)},
         10,
         {false, false}},
        {"open contours: the nearest one higher, inside the joined ring",
         {ring(100, 44, 44, 46, 46), line(110, {{0, 40}, {100, 40}}),
          line(100, {{0, 70}, {100, 70}})},
         10,
         {true, false, false}},
        {"open contours: the nearest one level, outside the joined ring",
         {ring(100, 44, 44, 46, 46), line(100, {{0, 40}, {100, 40}}),
          line(90, {{0, 20}, {100, 20}})},
         10,
         {true, false, false}},
        {"open contours: the nearest one lower",
         {ring(100, 44, 44, 46, 46), line(90, {{0, 40}, {100, 40}}),
          line(80, {{0, 20}, {100, 20}})},
         10,
         {false, false, false}},
        {"open contours: no second contour",
         {ring(100, 44, 44, 46, 46), line(110, {{0, 40}, {100, 40}})},
         10,
         {false, false}},
        {"an open contour without vertices",
         {ring(100, 44, 44, 46, 46), line(110, {})},
         10,
         {false, false}},
        {"a zero interval: a ring alone is a peak", {ring(100, 0, 0, 10, 10)}, 0, {false}},
        {"a zero interval: rings of equal value are neighbours",
         {ring(100, 0, 0, 100, 100), ring(100, 40, 40, 60, 60)},
         0,
         {true, true}},
        {"equal distances: the first in file order wins (higher)",
         {ring(100, 50, 50, 51, 51), line(110, {{40, 50}, {40, 0}}),
          line(90, {{60, 50}, {60, 100}}), line(100, {{70, 0}, {70, 60}})},
         10,
         {true, false, false, false}},
        {"equal distances: the first in file order wins (lower)",
         {ring(100, 50, 50, 51, 51), line(90, {{60, 50}, {60, 100}}),
          line(110, {{40, 50}, {40, 0}}), line(100, {{70, 0}, {70, 60}})},
         10,
         {false, false, false, false}},
        {"open contours only",
         {line(10, {{0, 0}, {5, 5}}), line(20, {{1, 0}, {6, 5}})},
         10,
         {false, false}},
    };
    for (const Case& c : cases) {
        const ContourClassification got = classifyContours(c.records, c.interval);
        EXPECT_EQ(got.depression, c.depression) << c.what;
        std::uint64_t closed = 0, depressions = 0;
        for (std::size_t k = 0; k < c.records.size(); ++k) {
            // The closed total is compared with the library's own closedness test, so this checks
            // that the two agree, not that either is right. The depression total comes from the
            // expected flags instead.
            closed += isClosedContour(c.records[k]);
            depressions += c.depression[k];
        }
        EXPECT_EQ(got.total, c.records.size()) << c.what;
        EXPECT_EQ(got.closed, closed) << c.what;
        EXPECT_EQ(got.depressions, depressions) << c.what;
    }
}

// Members are destroyed in reverse order: the scope ends while its host still exists, and the
// directory goes last.
class ContourRun : public ::testing::Test {
  protected:
    ContourRun() { host.setWorkingDirectory(dir.path()); }
    void writeContours(const std::string& name, const Records& records) {
        VectorFileHeader h;
        h.minValue = 1;
        h.maxValue = 2;  // not the values' range: the output keeps it
        h.north = 500;
        h.south = 400;
        h.east = 300;
        h.west = 200;
        // The fixed range keeps the writer from replacing the header's 1 and 2 with the range of
        // the records, so a run that recomputed the range would show up in the byte comparison.
        VectorFileWriter w(dir / name, h, VectorFileWriter::Range::Fixed);
        for (const auto& r : records) w.write(r);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(w.finish());
    }
    // The interval text keeps its default. The copying test depends on that default pairing 100
    // with 90, so changing it changes the expected counts.
    ContourDepressionOptions ready() {
        ContourDepressionOptions o;
        o.inputName = "contours";
        o.outputName = "pits";
        return o;
    }
    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
};

TEST_F(ContourRun, TheDepressionRecordsAreCopiedAndCounted) {
    const Records records = {ring(100, 0, 0, 100, 100), line(120, {{1, 1}, {2, 2}}),
                             ring(90, 40, 40, 60, 60), ring(130, 200, 200, 210, 210)};
    writeContours("contours.vtr", records);
    ContourDepressionOptions o = ready();
    bool accepted = false;
    ASSERT_TRUE(runContourDepressions(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    // The header bytes as they were, then records 1 and 3 byte for byte.
    const std::string in = readTextFile(dir / "contours.vtr");
    const std::string out = readTextFile(dir / "pits.vtr");
    // A record is two floats, vertex count and value, followed by two floats per vertex: 48 bytes
    // for a ring and 24 for the two-vertex line. After the 40-byte header the third record
    // therefore starts at 40 + 48 + 24 = 112, and the output is 40 + 48 + 48 = 136 bytes long.
    const std::size_t first = 8 + 8 * 5, second = 8 + 8 * 2;
    EXPECT_EQ(out, in.substr(0, 40) + in.substr(40, first) + in.substr(40 + first + second, first));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].text,
              "Contour Statistics\r\n\r\nTotal Contours:\t\t4\r\nOpen Contours:\t\t1\r\n"
              "Closed Contours:\t\t3\r\nPeak Contours:\t\t1\r\nDepression Contours:\t2");
    EXPECT_TRUE(host.messages.empty());
    ASSERT_FALSE(host.statusEvents.empty());
    EXPECT_EQ(host.statusEvents.front().text, "Running: Find Depressions in Contours");
    EXPECT_FALSE(host.statusVisible());
    EXPECT_TRUE(host.progressValues.empty());
}

TEST_F(ContourRun, AHeaderOnlyFileGivesZerosAndAHeaderOnlyOutput) {
    writeContours("contours.vtr", {});
    ContourDepressionOptions o = ready();
    // The upper-case extension must be accepted as it stands. On a file system that distinguishes
    // case, adding another extension or lowering this one would miss the renamed file.
    o.inputName = "contours.VTR";
    ASSERT_TRUE(fs::exists(dir / "contours.vtr"));
    fs::rename(dir / "contours.vtr", dir / "contours.VTR");
    ASSERT_TRUE(runContourDepressions(o));
    EXPECT_EQ(readTextFile(dir / "pits.vtr"), readTextFile(dir / "contours.VTR"));
    EXPECT_EQ(host.reports.at(0).text,
              "Contour Statistics\r\n\r\nTotal Contours:\t\t0\r\nOpen Contours:\t\t0\r\n"
              "Closed Contours:\t\t0\r\nPeak Contours:\t\t0\r\nDepression Contours:\t0");
}

TEST_F(ContourRun, RefusalsComeBeforeAnythingIsWritten) {
    writeContours("contours.vtr", {ring(100, 0, 0, 10, 10)});
    // An output from earlier is put in place so that a run which opened its output before
    // finishing the checks would be caught by the lost text.
    writeTextFile(dir / "pits.vtr", "kept");
    struct Case {
        void (*spoil)(ContourDepressionOptions&);
        const char* message;
        const char* title;
    };
    // Each entry spoils one field of otherwise valid options. The output "contours.vtr" is refused
    // although the input is given as "contours", so the names must be compared after the extension
    // is added. The value 1e39 is a valid number but exceeds the largest float, about 3.4e38. The
    // titles differ in the capital of "Has" and are compared exactly.
    const Case cases[] = {
        {[](ContourDepressionOptions& o) { o.inputName = " "; },
         "It is necessary to enter a DEM or Output name.", "An Error has Occurred"},
        {[](ContourDepressionOptions& o) { o.outputName = ""; },
         "It is necessary to enter a DEM or Output name.", "An Error has Occurred"},
        {[](ContourDepressionOptions& o) { o.intervalText = " "; },
         "It is necessary to enter a Contour Interval.", "An Error has Occurred"},
        {[](ContourDepressionOptions& o) { o.inputName = "none"; }, "Image file does not exist.",
         "An Error Has Occurred"},
        {[](ContourDepressionOptions& o) { o.outputName = "contours.vtr"; },
         "The output file must not be the input file.", "An Error has Occurred"},
        {[](ContourDepressionOptions& o) { o.intervalText = "-"; }, "Invalid value",
         "An Error Has Occurred"},
        {[](ContourDepressionOptions& o) { o.intervalText = "1.2.3"; }, "Invalid value",
         "An Error Has Occurred"},
        {[](ContourDepressionOptions& o) { o.intervalText = "nan"; }, "Invalid value",
         "An Error Has Occurred"},
        {[](ContourDepressionOptions& o) { o.intervalText = "inf"; }, "Invalid value",
         "An Error Has Occurred"},
        {[](ContourDepressionOptions& o) { o.intervalText = "1e39"; }, "Invalid value",
         "An Error Has Occurred"},
    };
    for (const Case& c : cases) {
        ContourDepressionOptions o = ready();
        c.spoil(o);
        bool accepted = false;
        EXPECT_FALSE(runContourDepressions(o, [&] { accepted = true; })) << c.message;
        // The callback may run only once the options have passed every check; a caller can take it
        // as the sign that the run was accepted.
        EXPECT_FALSE(accepted);
        ASSERT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(readTextFile(dir / "pits.vtr"), "kept");
        host.clear();
    }
}

TEST_F(ContourRun, CountsThatAreNoVertexCountsAreDamage) {
    // A negative count, a count far beyond what the file holds, and a count that is not whole.
    for (float count : {-1.0f, 1e9f, 2.5f}) {
        // Written anew on each pass, because the previous one left its damaged head in the file.
        writeContours("contours.vtr", {});
        std::string bytes = readTextFile(dir / "contours.vtr");
        const float head[2] = {count, 100.0f};
        bytes.append(reinterpret_cast<const char*>(head), sizeof head);
        writeTextFile(dir / "contours.vtr", bytes);
        ContourDepressionOptions o = ready();
        EXPECT_FALSE(runContourDepressions(o)) << count;
        ASSERT_EQ(host.messages.size(), 1u) << count;
        // Byte 40 is where the bad record starts, directly after the header.
        EXPECT_NE(host.messages[0].text.find("is damaged at byte 40."), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "pits.vtr"));
        host.clear();
    }
}

TEST_F(ContourRun, ThePitOfADerivedContourFileIsFound) {
    // A bowl: rings every 2 m around its lowest cell.
    std::vector<float> dem;
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 41; ++c)
            dem.push_back(std::hypot(static_cast<float>(c - 20), static_cast<float>(r - 20)));
    // The cell values are distances from the centre cell (20,20). The nearest border cell is 20
    // away, so contours up to 15 close before they reach the edge.
    writeImageFile(dir / "cone.dep", 41, 41, dem);
    ContourOptions c;
    c.demName = "cone";
    c.outputName = "contours";
    c.intervalText = "2";
    c.lowestText = "1";
    c.highestText = "15";
    c.generalize = false;
    ASSERT_TRUE(runContours(c)) << ::testing::PrintToString(host.messageTexts());
    // Drops whatever the contouring reported, so that the first report read below belongs to the
    // depression run.
    host.clear();
    ContourDepressionOptions o = ready();
    // Must equal the interval the contours were made with, since rings are paired by values one
    // interval apart.
    o.intervalText = "2";
    ASSERT_TRUE(runContourDepressions(o)) << ::testing::PrintToString(host.messageTexts());
    const std::string& text = host.reports.at(0).text;
    EXPECT_EQ(text.find("Depression Contours:\t0"), std::string::npos) << text;
    // Every closed ring of the bowl holds a lower ring or lies in a higher one.
    EXPECT_NE(text.find("Peak Contours:\t\t0\r\n"), std::string::npos) << text;
    VectorFileReader reader(dir / "pits.vtr");
    ASSERT_TRUE(reader.isOpen());
    VectorFeatureRecord record;
    int found = 0;
    while (reader.next(record) == VectorFileReader::Next::Record) {
        EXPECT_TRUE(isClosedContour(record));
        ++found;
    }
    // Without this the loop above would pass on an output holding no records.
    EXPECT_GT(found, 0);
}

TEST_F(ContourRun, ADamagedFileWritesNothing) {
    writeContours("contours.vtr", {ring(100, 0, 0, 10, 10)});
    std::string bytes = readTextFile(dir / "contours.vtr");
    // Header and ring take 88 bytes; cutting 4 removes the last vertex's second coordinate. The
    // message still names byte 40, the start of the incomplete record, not the place where the
    // data ends.
    writeTextFile(dir / "contours.vtr", bytes.substr(0, bytes.size() - 4));
    ContourDepressionOptions o = ready();
    EXPECT_FALSE(runContourDepressions(o));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "The vector file " + (dir / "contours.vtr").string() + " is damaged at byte 40.");
    EXPECT_FALSE(fs::exists(dir / "pits.vtr"));
    EXPECT_FALSE(host.statusVisible());
}

}  // namespace
}  // namespace kuv::test
