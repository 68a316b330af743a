/*
 * Tests the conversion of .vtr files to and from GRASS ASCII, Idrisi export and XYZ text, first by
 * calling the import and export functions directly and then through runIEVec, as the dialog does.
 * Vertices in a .vtr file are offsets from the smaller x and y edges, while the text formats hold
 * map coordinates, so exports add the edges and imports subtract them. Each test works in the
 * fixture's temporary folder and compares output bytes and the messages kept by the recording
 * host. Those messages pile up, so loops over several cases call host.clear() before each one.
 */
#include "vector/vector_interchange.h"

#include <gtest/gtest.h>

#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "vector/run_ievec.h"
#include "vector/run_points.h"
#include "vector/vector_bytes.h"
#include "vector/vector_file.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

using test::VtrBytes;

using test::crlf;
using test::withLineEnds;

class Interchange : public test::VectorFiles {
  protected:
    std::filesystem::path p(const std::string& name) const { return dir / name; }
};

// A line of three vertices and a point, edges W 200, E 300, S 400, N 500.
VtrBytes lineAndPoint() {
    // The file is 40 + (8 + 24) + (8 + 8) = 88 bytes long; the test of damaged inputs relies on
    // this when it appends a bad record and expects byte 88 in the message.
    return VtrBytes()
        .header(2, 9, 500, 400, 300, 200)
        .record(3, 2, {50.25f, 80.5f, 0, 0, 100, 100})
        .record(1, 9, {0.5f, 20});
}

TEST_F(Interchange, GrassExportBytes) {
    lineAndPoint().save(p("in.vtr"));
    ASSERT_TRUE(exportGRASSVector(p("in.vtr"), p("out.asc")));
    // The offset 50.25, 80.5 becomes 200 + 50.25 and 400 + 80.5. A single vertex is written as P
    // and the longer feature as L; the values 2 and 9 have no place in this output. Whole
    // coordinates keep a trailing point.
    EXPECT_EQ(bytes("out.asc"), crlf({"ORGANIZATION: ",
                                      "DIGIT DATE:   ",
                                      "DIGIT NAME:   ",
                                      "MAP NAME:     ",
                                      "MAP DATE:     ",
                                      "MAP SCALE:    0",
                                      "OTHER INFO:   ",
                                      "ZONE:         0",
                                      "WEST EDGE:    200.",
                                      "EAST EDGE:    300.",
                                      "SOUTH EDGE:   400.",
                                      "NORTH EDGE:   500.",
                                      "MAP THRESH:   0",
                                      "VERTI:",
                                      "L  3",
                                      " 250.25   480.5",
                                      " 200.   400.",
                                      " 300.   500.",
                                      "P  1",
                                      " 200.5   420."}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Interchange, IdrisiExportOfOneVertex) {
    // North equals south and east equals west, as in a file of one point, so the offset 0, 0 lies
    // on the edges themselves. The layer type is still Line.
    VtrBytes().header(7, 7, 480, 480, 250, 250).record(1, 7, {0, 0}).save(p("pt.vtr"));
    ASSERT_TRUE(exportIdrisiVector(p("pt.vtr"), p("pt.vxp"), "pt"));
    EXPECT_EQ(
        bytes("pt.vxp"),
        crlf({"Vector Layer Name  : pt", "Vector Layer Type  : Line", "Reference System   : plane",
              "Reference units    : m", "Unit Distance      : 1", "ID/Value Type      : Real",
              "Number of Features : 1", "", "Feature Number     : 1", "ID or Value        : 7",
              "Minimum X          : 250", "Maximum X          : 250", "Minimum Y          : 480",
              "Maximum Y          : 480", "Number of Vertices : 1",
              "Coordinates (X,Y)  : 250.   480.", ""}));
    // Four vertices: one coordinate line and three continuation lines.
    VtrBytes()
        .header(1, 1, 1, 0, 1, 0)
        .record(4, 1.5f, {0, 0, 1, 0, 1, 1, 0.5f, 0.25f})
        .save(p("ring.vtr"));
    // The layer name is written just as passed, here with its extension.
    ASSERT_TRUE(exportIdrisiVector(p("ring.vtr"), p("ring.vxp"), "ring.vtr"));
    const std::string text = bytes("ring.vxp");
    EXPECT_NE(text.find("Vector Layer Name  : ring.vtr\r\n"), std::string::npos);
    EXPECT_NE(text.find("ID or Value        : 1.5\r\n"), std::string::npos);
    // Only the first vertex carries the label. Numbers below one lose their leading zero, so .5
    // and .25 are expected, while zero itself is written as 0 with a point.
    EXPECT_NE(text.find("Coordinates (X,Y)  : 0.   0.\r\n"
                        "                   : 1.   0.\r\n"
                        "                   : 1.   1.\r\n"
                        "                   : .5   .25\r\n\r\n"),
              std::string::npos);
}

TEST_F(Interchange, XYZBothWays) {
    // The three lines use a tab, a blank and a comma as separator, which may differ within one
    // file.
    test::writeTextFile(p("three.txt"), "0\t0\t5\r\n10 20 7\r\n5,5,6\r\n");
    ASSERT_TRUE(importXYZPoints(p("three.txt"), p("three.vtr")));
    // The text has no edges, so they come from the points: x runs from 0 to 10 and y from 0 to 20.
    // The value range 5 to 7 is gathered in the same way.
    EXPECT_EQ(bytes("three.vtr"), VtrBytes()
                                      .header(5, 7, 20, 0, 10, 0)
                                      .record(1, 5, {0, 0})
                                      .record(1, 7, {10, 20})
                                      .record(1, 6, {5, 5})
                                      .bytes);
    // Files with only LF or only CR as line end must give the same bytes as those with CRLF.
    for (const char* end : {"\n", "\r"}) {
        test::writeTextFile(p("three2.txt"), withLineEnds(bytes("three.txt"), end));
        ASSERT_TRUE(importXYZPoints(p("three2.txt"), p("three2.vtr")));
        EXPECT_EQ(bytes("three2.vtr"), bytes("three.vtr"));
    }
    // Every vertex of a feature is a line with the feature's value.
    VtrBytes()
        .header(3, 3, 1, 0, 101, 100)
        .record(5, 3, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0})
        .save(p("five.vtr"));
    ASSERT_TRUE(exportXYZPoints(p("five.vtr"), p("five.xyz")));
    // West 100 is added to x and south 0 to y. The closing vertex of the ring is written again, so
    // five vertices give five lines, and whole numbers have no trailing point here.
    EXPECT_EQ(bytes("five.xyz"),
              crlf({"100\t0\t3", "101\t0\t3", "101\t1\t3", "100\t1\t3", "100\t0\t3"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Interchange, XYZLinesThatHoldNoPointAreSkippedAlike) {
    test::writeTextFile(p("h.txt"),
                        "x,y,z\r\n"
                        "500.5\t480.25\t12.5\r\n"
                        "500.5 480.25 12.5 99\r\n"       // a fourth column is ignored
                        "  500.5   480.25   12.5  \r\n"  // blanks around and between
                        "500.5,480.25\r\n"               // no z: value 1
                        "\r\n"                           // empty: no point, not counted
                        " ,1,2\r\n"                      // empty x after trimming the blank
                        "1\t2\tNaN\r\n"                  // z no finite number
                        "7\r\n");                        // no separator
    // Skipped lines do not fail the import as long as at least one point was read; they are only
    // reported.
    ASSERT_TRUE(importXYZPoints(p("h.txt"), p("h.vtr")));
    // All four points lie at 500.5, 480.25, so the edges coincide and each offset is 0, 0. The
    // minimum 1 comes from the line without a z.
    const VtrBytes expected = VtrBytes()
                                  .header(1, 12.5, 480.25, 480.25, 500.5, 500.5)
                                  .record(1, 12.5, {0, 0})
                                  .record(1, 12.5, {0, 0})
                                  .record(1, 12.5, {0, 0})
                                  .record(1, 1, {0, 0});
    EXPECT_EQ(bytes("h.vtr"), expected.bytes);
    ASSERT_EQ(host.messages.size(), 1u);
    // The four are the column titles, the line with an empty x, the one with NaN and the lone 7;
    // the empty line is left out of the count.
    EXPECT_EQ(host.messages[0].text,
              "4 lines of " + p("h.txt").string() + " hold no point and were skipped.");
    EXPECT_EQ(host.messages[0].title, "KUV");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Information);
}

TEST_F(Interchange, AnXYZFileWithoutAPointIsRefusedAndWritesNothing) {
    // The binary text is built with an explicit length because it begins with a zero byte, at
    // which a plain C string would end.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty", ""},
        {"blank lines", "\r\n  \r\n"},
        {"no line with a point", "x,y,z\r\n7\r\n1\t2\tNaN\r\n"},
        {"binary", std::string("\x00\x9f\xff\x01PK\x03\x04\n\xde\xad", 11)},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        host.clear();
        test::writeTextFile(p("none.txt"), text);
        // The output exists beforehand, so the check below shows that a refused import does not
        // replace it.
        test::writeTextFile(p("none.vtr"), "old output");
        EXPECT_FALSE(importXYZPoints(p("none.txt"), p("none.vtr")));
        // Exactly one message is expected, so the notice about skipped lines must not appear as
        // well when no point was found.
        EXPECT_EQ(texts(), std::vector<std::string>{"The file " + p("none.txt").string() +
                                                    " holds no points."});
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(bytes("none.vtr"), "old output");
    }
}

TEST_F(Interchange, GrassImportOfTheTenLineLayout) {
    // As GRASS 8 writes it: no edge lines, category lines, 3-D vertices, a
    // boundary and a point.
    const std::string text = crlf({"ORGANIZATION: ", "DIGIT DATE:   ",  "DIGIT NAME:   ",
                                   "MAP NAME:     ", "MAP DATE:     ",  "MAP SCALE:    1",
                                   "OTHER INFO:   ", "ZONE:         0", "MAP THRESH:   0.000000",
                                   "VERTI:",         "L  2 1",          " 10 20 5",
                                   " 30 60 6",       " 1     7",        "P  1 1",
                                   " 20.5 40 0",     " 1     8",        "B  3",
                                   " 10 20",         " 30 20",          " 10 20"});
    test::writeTextFile(p("g8.asc"), text);
    ASSERT_TRUE(importGRASSVector(p("g8.asc"), p("g8.vtr")));
    // Without edge lines the edges come from the vertices: x 10 to 30 and y 20 to 60, so 20.5, 40
    // is stored as 10.5, 20. The third coordinate is dropped. The second number after L or P says
    // how many category lines follow the vertices; these are passed over. Features get the value 1
    // whatever their category, under a range of 0 to 1.
    EXPECT_EQ(bytes("g8.vtr"), VtrBytes()
                                   .header(0, 1, 60, 20, 30, 10)
                                   .record(2, 1, {0, 0, 20, 40})
                                   .record(1, 1, {10.5f, 20})
                                   .record(3, 1, {0, 0, 20, 0, 0, 0})
                                   .bytes);
    EXPECT_TRUE(host.messages.empty());
    // The same text with LF or CR line ends gives the same file.
    for (const char* end : {"\n", "\r"}) {
        test::writeTextFile(p("g8b.asc"), withLineEnds(text, end));
        ASSERT_TRUE(importGRASSVector(p("g8b.asc"), p("g8b.vtr")));
        EXPECT_EQ(bytes("g8b.vtr"), bytes("g8.vtr"));
    }
}

TEST_F(Interchange, GrassImportReadsEdgesByKeyAndTabs) {
    // The edges stand in another order than the export writes them, some after a tab, and the
    // other header lines are absent, so they must be found by key and not by position.
    test::writeTextFile(p("e.asc"), crlf({"WEST EDGE:\t100", "NORTH EDGE:   300", "EAST EDGE: 200",
                                          "SOUTH EDGE: 250", "VERTI:", "A\t1", "150\t260"}));
    ASSERT_TRUE(importGRASSVector(p("e.asc"), p("e.vtr")));
    // Given edges win over the extent of the vertices: 150 - 100 = 50 and 260 - 250 = 10, although
    // the single point would by itself give edges without width.
    EXPECT_EQ(bytes("e.vtr"),
              VtrBytes().header(0, 1, 300, 250, 200, 100).record(1, 1, {50, 10}).bytes);
}

// A text that an import must refuse, with the line that the message has to name.
struct BadText {
    const char* name;
    std::string text;
    // Counted from 1. A text that ends too early is reported at the line after its last one, where
    // the import expected more.
    size_t line;
};

TEST_F(Interchange, UnreadableLinesStopTheImportAndWriteNothing) {
    // These five lines make the first feature line number 6 in the cases that use them.
    const std::string head =
        crlf({"WEST EDGE: 0", "EAST EDGE: 1", "SOUTH EDGE: 0", "NORTH EDGE: 1", "VERTI:"});
    const std::vector<BadText> grass = {
        {"no VERTI line", crlf({"WEST EDGE: 0", "EAST EDGE: 1"}), 3},
        {"edge no number", crlf({"WEST EDGE: west", "VERTI:"}), 1},
        {"count no number", head + crlf({"L  x", " 0 0"}), 6},
        {"negative count", head + crlf({"L  -1"}), 6},
        {"count not whole", head + crlf({"L  1.5", " 0 0"}), 6},
        {"coordinate no number", head + crlf({"L  2", " 0 0", " 0 y"}), 8},
        {"ends inside a feature", head + crlf({"L  2", " 0 0"}), 8},
        {"ends inside categories", head + crlf({"L  1 2", " 0 0", " 1 1"}), 9},
    };
    const std::string old = "old output";
    for (const auto& c : grass) {
        host.clear();
        test::writeTextFile(p("out.vtr"), old);
        test::writeTextFile(p("bad.asc"), c.text);
        EXPECT_FALSE(importGRASSVector(p("bad.asc"), p("out.vtr"))) << c.name;
        // Comparing the whole list also shows that the import reports once and stops, with no
        // further message for later lines.
        EXPECT_EQ(texts(), std::vector<std::string>{lineNotReadText(c.line, p("bad.asc"))})
            << c.name;
        EXPECT_EQ(bytes("out.vtr"), old) << c.name;
    }
    const std::string feature = "Feature Number     : 1\r\n";
    const std::string idrisiHead = crlf({"Vector Layer Name  : x", "Number of Features : 1", ""});
    const std::vector<BadText> idrisi = {
        {"no ID", idrisiHead + crlf({"Number of Vertices : 1", "Coordinates (X,Y)  : 1   2", ""}),
         5},
        {"ID no number", idrisiHead + crlf({"ID or Value        : v"}), 4},
        {"count differs",
         idrisiHead + crlf({"ID or Value        : 1", "Number of Vertices : 2",
                            "Coordinates (X,Y)  : 1   2", ""}),
         6},
        {"coordinate no number",
         idrisiHead + crlf({"ID or Value        : 1", "Number of Vertices : 1",
                            "Coordinates (X,Y)  : 1   y", ""}),
         6},
        {"no coordinates",
         idrisiHead + crlf({"ID or Value        : 1", "Number of Vertices : 1", ""}), 7},
        // Files that are no Idrisi vector file: empty, cut inside the
        // header, binary, or features without a header.
        {"empty", "", 1},
        {"cut inside the header", crlf({"Vector Layer Name  : x", "Vector Layer Type  : Line"}), 3},
        {"binary", std::string("\x00\x9f:\xff\x01PK\x03\x04\n\xde\xad\x00", 13), 2},
        {"count no number", crlf({"Vector Layer Name  : x", "Number of Features : many"}), 2},
        {"features without a header",
         crlf({"ID or Value        : 1", "Number of Vertices : 1", "Coordinates (X,Y)  : 1   2"}),
         1},
    };
    // The output is set up anew for each case, since an import that wrongly succeeded would
    // otherwise spoil the checks of the cases after it.
    for (const auto& c : idrisi) {
        host.clear();
        test::writeTextFile(p("out.vtr"), old);
        test::writeTextFile(p("bad.vxp"), c.text);
        EXPECT_FALSE(importIdrisiVector(p("bad.vxp"), p("out.vtr"))) << c.name;
        EXPECT_EQ(texts(), std::vector<std::string>{lineNotReadText(c.line, p("bad.vxp"))})
            << c.name;
        EXPECT_EQ(bytes("out.vtr"), old) << c.name;
    }
}

TEST_F(Interchange, OverlongGrassLineWritesNothing) {
    // A line of 251 characters is refused even though a VERTI line follows. It has a message of
    // its own instead of the one that names an unreadable line, and no output file appears.
    test::writeTextFile(p("long.asc"), std::string(251, 'x') + "\r\nVERTI:\r\n");
    EXPECT_FALSE(importGRASSVector(p("long.asc"), p("long.vtr")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Please run 'Format new line characters' prior to using this program.");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(exists("long.vtr"));
}

TEST_F(Interchange, IdrisiImportClosesTheLastBlockAndSplitsAtBlanks) {
    // The second feature ends with the file and not with a blank line, so the import has to close
    // it at the end or it would be lost. Coordinates are parted by a tab or by a run of blanks.
    const std::string text =
        crlf({"Vector Layer Name  : x", "Number of Features : 2", "", "Feature Number     : 1",
              "ID or Value        : 4", "Number of Vertices : 2", "Coordinates (X,Y)  :  10\t20",
              "                   : 30     40", "", "Feature Number     : 2",
              "ID or Value        : -1", "Number of Vertices : 1", "Coordinates (X,Y)  : 20   30"});
    test::writeTextFile(p("a.vxp"), text);
    ASSERT_TRUE(importIdrisiVector(p("a.vxp"), p("a.vtr")));
    // The edges come from both features together, x 10 to 30 and y 20 to 40, so the lone vertex
    // 20, 30 of the second is stored as 10, 10.
    EXPECT_EQ(bytes("a.vtr"), VtrBytes()
                                  .header(-1, 4, 40, 20, 30, 10)
                                  .record(2, 4, {0, 0, 20, 20})
                                  .record(1, -1, {10, 10})
                                  .bytes);
    for (const char* end : {"\n", "\r"}) {
        test::writeTextFile(p("b.vxp"), withLineEnds(text, end));
        ASSERT_TRUE(importIdrisiVector(p("b.vxp"), p("b.vtr")));
        EXPECT_EQ(bytes("b.vtr"), bytes("a.vtr"));
    }
}

// Points, a line, a ring and an empty feature, in a file whose east edge
// lies west of its west edge.
VtrBytes mixed() {
    // East 400 and west 500 make 400 the x to which offsets are added: the first point lies at
    // 400.5, 900.25. The four features have 1, 3, 4 and 1 vertices, nine in all.
    return VtrBytes()
        .header(-2, 9, 1000, 900, 400, 500)
        .record(1, 9, {0.5f, 0.25f})
        .record(3, -2, {0, 0, 50, 25, 100, 100})
        .record(4, 3, {0, 0, 10, 0, 10, 10, 0, 0})
        .record(1, 9, {100, 100});
}

// Reads the features of a file, and its header if asked for. The end of the file and damage both
// stop the loop without a word, so callers compare the number of records.
std::vector<VectorFeatureRecord> records(const std::filesystem::path& file,
                                         VectorFileHeader* header = nullptr) {
    VectorFileReader r(file);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(r.isOpen());
    if (header) *header = r.header();
    std::vector<VectorFeatureRecord> out;
    VectorFeatureRecord rec;
    while (r.next(rec) == VectorFileReader::Next::Record) out.push_back(rec);
    return out;
}

// Map coordinates of every vertex.
std::vector<std::pair<double, double>> mapCoordinates(const std::filesystem::path& file) {
    // Filled by the call to records() in the loop's head, which runs once before the first vertex
    // is added to the edges.
    VectorFileHeader h;
    std::vector<std::pair<double, double>> out;
    for (const auto& r : records(file, &h))
        for (const auto& v : r.vertices) out.emplace_back(h.minX() + v.x, h.minY() + v.y);
    return out;
}

TEST_F(Interchange, RoundTripsKeepFeaturesAndCoordinates) {
    mixed().save(p("m.vtr"));
    const auto original = records(p("m.vtr"));
    const auto where = mapCoordinates(p("m.vtr"));

    // GRASS text carries the edges, so after the way back even the offsets must be equal. The
    // values are lost on the way, and each feature comes back with 1.
    ASSERT_TRUE(exportGRASSVector(p("m.vtr"), p("m.asc")));
    ASSERT_TRUE(importGRASSVector(p("m.asc"), p("g.vtr")));
    VectorFileHeader g;
    const auto fromGrass = records(p("g.vtr"), &g);
    EXPECT_EQ(g.minValue, 0);
    EXPECT_EQ(g.maxValue, 1);
    // East stays below west: the import must not sort the edges it reads.
    EXPECT_EQ(g.east, 400);  // the edges as stored
    EXPECT_EQ(g.west, 500);
    ASSERT_EQ(fromGrass.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(fromGrass[i].vertices, original[i].vertices) << i;
        EXPECT_EQ(fromGrass[i].value, 1);
    }

    // Idrisi text keeps values and features but has no file edges; the import makes them from the
    // vertices. Places are therefore compared as map coordinates and not as offsets.
    ASSERT_TRUE(exportIdrisiVector(p("m.vtr"), p("m.vxp"), "m"));
    ASSERT_TRUE(importIdrisiVector(p("m.vxp"), p("i.vtr")));
    const auto fromIdrisi = records(p("i.vtr"));
    ASSERT_EQ(fromIdrisi.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(fromIdrisi[i].value, original[i].value) << i;
        EXPECT_EQ(fromIdrisi[i].vertexCount(), original[i].vertexCount()) << i;
    }
    EXPECT_EQ(mapCoordinates(p("i.vtr")), where);

    // XYZ text keeps no features, so the nine vertices come back as nine points, in the same
    // order.
    ASSERT_TRUE(exportXYZPoints(p("m.vtr"), p("m.xyz")));
    ASSERT_TRUE(importXYZPoints(p("m.xyz"), p("x.vtr")));
    const auto fromXYZ = records(p("x.vtr"));
    ASSERT_EQ(fromXYZ.size(), where.size());  // one point per vertex
    EXPECT_EQ(mapCoordinates(p("x.vtr")), where);
    // Point 0 is the first feature; point 1 is the first vertex of the line and has taken over its
    // value -2.
    EXPECT_EQ(fromXYZ[1].value, -2);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Interchange, DamagedOrMissingInputsWriteNothing) {
    VtrBytes damaged = lineAndPoint();
    // The bad record follows two good ones, so an export has already met valid features when it
    // fails, and must still leave the old output untouched.
    damaged.record(-1, 0);
    damaged.save(p("d.vtr"));
    const std::string old = "old";
    using Export = bool (*)(const std::filesystem::path&, const std::filesystem::path&);
    // The Idrisi export takes a layer name as well; a lambda without captures turns into the same
    // plain function pointer as the other two.
    const Export exports[] = {exportGRASSVector, exportXYZPoints,
                              [](const std::filesystem::path& i, const std::filesystem::path& o) {
                                  return exportIdrisiVector(i, o, "d");
                              }};
    for (Export e : exports) {
        host.clear();
        test::writeTextFile(p("out.txt"), old);
        EXPECT_FALSE(e(p("d.vtr"), p("out.txt")));
        EXPECT_EQ(texts(), std::vector<std::string>{"The vector file " + p("d.vtr").string() +
                                                    " is damaged at byte 88."});
        EXPECT_EQ(bytes("out.txt"), old);
        host.clear();
        EXPECT_FALSE(e(p("missing.vtr"), p("out.txt")));
        EXPECT_EQ(texts(), std::vector<std::string>{"Input file does not exist"});
        EXPECT_EQ(bytes("out.txt"), old);
        // Trying to open a missing input must not create it.
        EXPECT_FALSE(exists("missing.vtr"));
    }
    using Import = bool (*)(const std::filesystem::path&, const std::filesystem::path&);
    // The three imports share one signature, so they can be listed directly without a wrapper.
    for (Import i : {importGRASSVector, importIdrisiVector, importXYZPoints}) {
        host.clear();
        EXPECT_FALSE(i(p("missing.txt"), p("out.txt")));
        EXPECT_EQ(texts(), std::vector<std::string>{"Input file does not exist"});
        EXPECT_EQ(bytes("out.txt"), old);
    }
    // An output folder that does not exist.
    lineAndPoint().save(p("ok.vtr"));
    // Clears the message left by the last import, so that the list below holds the failed write
    // alone.
    host.clear();
    EXPECT_FALSE(exportXYZPoints(p("ok.vtr"), dir / "nowhere" / "o.xyz"));
    EXPECT_EQ(texts(), std::vector<std::string>{"The file " + (dir / "nowhere" / "o.xyz").string() +
                                                " could not be written."});
}

// ---- the dialog's run ----

struct PathCase {
    const char* text;
    VectorConversion conversion;
    const char* input;  // relative to the working directory unless it starts with "/"
};

TEST_F(Interchange, InputPathTable) {
    using C = VectorConversion;
    // For exports, a name without extension gets .vtr and one with any extension is kept, such as
    // roads.v. GRASS and XYZ imports take the name as typed. For Idrisi imports .vxp is added to
    // the absolute /d/roads but not to the relative roads.
    const PathCase cases[] = {
        {"roads", C::TtoG, "roads.vtr"},     {"/d/roads", C::TtoI, "/d/roads.vtr"},
        {"roads.v", C::TtoXYZ, "roads.v"},   {"/d/roads.vtr", C::TtoG, "/d/roads.vtr"},
        {"points", C::GtoT, "points"},       {"/d/points", C::XYZtoT, "/d/points"},
        {"p.txt", C::XYZtoT, "p.txt"},       {"/d/p.asc", C::GtoT, "/d/p.asc"},
        {"roads", C::ItoT, "roads"},         {"/d/roads", C::ItoT, "/d/roads.vxp"},
        {"roads.vxp", C::ItoT, "roads.vxp"}, {"/d/r.vxp", C::ItoT, "/d/r.vxp"},
    };
    for (const auto& c : cases) {
        // Joining a path to the folder applies to relative names; absolute ones must come through
        // without the working directory in front.
        const std::filesystem::path expected =
            c.input[0] == '/' ? std::filesystem::path(c.input) : dir / c.input;
        EXPECT_EQ(ieVecInputPath(c.text, c.conversion), expected) << c.text;
    }
    // The extension follows the format written and is not doubled if already typed. An absolute
    // name keeps its own folder, as the last of these lines shows.
    EXPECT_EQ(ieVecOutputPath("roads", C::TtoG), dir / "roads.asc");
    EXPECT_EQ(ieVecOutputPath("roads.asc", C::TtoG), dir / "roads.asc");
    EXPECT_EQ(ieVecOutputPath("roads", C::TtoI), dir / "roads.vxp");
    EXPECT_EQ(ieVecOutputPath("roads", C::TtoXYZ), dir / "roads.xyz");
    EXPECT_EQ(ieVecOutputPath("/elsewhere/roads", C::GtoT), "/elsewhere/roads.vtr");
}

TEST_F(Interchange, RunShowsItsStatusAndRefusesEmptyNames) {
    lineAndPoint().save(p("roads.vtr"));
    bool accepted = false;
    IEVecOptions o{"roads", "roads", VectorConversion::TtoG};
    // The callback tells the caller that the options were accepted; it is set here and must stay
    // unset for the refused names further down.
    ASSERT_TRUE(runIEVec(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(exists("roads.asc"));
    EXPECT_EQ(host.statusEvents.front().text, "Running: Import/Export Vector");
    EXPECT_FALSE(host.statusVisible());
    // The Idrisi export names the layer by the input box as typed.
    o = {"roads", "r", VectorConversion::TtoI};
    ASSERT_TRUE(runIEVec(o));
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The name is roads, not the roads.vtr that was opened.
    EXPECT_EQ(bytes("r.vxp").rfind("Vector Layer Name  : roads\r\n", 0), 0u);

    // A name of blanks alone counts as empty, and an empty input and an empty output give the same
    // message.
    for (IEVecOptions bad : {IEVecOptions{"  ", "x"}, IEVecOptions{"roads", ""}}) {
        host.clear();
        accepted = false;
        EXPECT_FALSE(runIEVec(bad, [&] { accepted = true; }));
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(),
                  std::vector<std::string>{"It is necessary to enter a DEM or Output name."});
        EXPECT_EQ(host.messages[0].title, "An Error has Occurred");
    }
    host.clear();
    o = {"nothing", "roads", VectorConversion::TtoG};
    // roads.asc was written by the first run above; a run whose input is missing must leave it
    // alone and take the status down again.
    const std::string before = bytes("roads.asc");
    EXPECT_FALSE(runIEVec(o));
    EXPECT_EQ(bytes("roads.asc"), before);
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(Interchange, RunOfAnImportOfAnEmptyFileWritesNothing) {
    // The imports of a file that holds nothing refuse it, as the GRASS
    // import always did, and leave no output.
    test::writeTextFile(p("empty.txt"), "");
    for (VectorConversion c :
         {VectorConversion::GtoT, VectorConversion::ItoT, VectorConversion::XYZtoT}) {
        SCOPED_TRACE(static_cast<int>(c));
        host.clear();
        IEVecOptions o{"empty.txt", "out", c};
        EXPECT_FALSE(runIEVec(o));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text,
                  c == VectorConversion::XYZtoT
                      ? "The file " + p("empty.txt").string() + " holds no points."
                      : lineNotReadText(1, p("empty.txt")));
        EXPECT_FALSE(exists("out.vtr"));
        EXPECT_FALSE(host.statusVisible());
    }
}

// The sample DEM to points, each export and back: every point keeps its
// place (to six decimals in GRASS and Idrisi, exactly in XYZ).
TEST_F(Interchange, SampleDemThroughEveryFormat) {
    // The variable must name the folder that holds Samples; without it the test fails and is not
    // skipped.
    const char* env = std::getenv("KUV_PROGRAM_FOLDER");
    ASSERT_TRUE(env && *env);
    const auto sample = std::filesystem::path(env) / "Samples" / "sample_dem.dep";
    ASSERT_TRUE(std::filesystem::exists(sample));
    PointsOptions o{sample.string(), "pts", "0"};
    ASSERT_TRUE(runPoints(o));
    // These places are the reference for all three trips; pts.vtr is only read from here on.
    const auto where = mapCoordinates(p("pts.vtr"));
    ASSERT_EQ(where.size(), 320u * 260u);
    EXPECT_EQ(where.front(), (std::pair<double, double>{500005, 4402595}));
    // An export, the import that undoes it, and the difference allowed for the format's decimals.
    struct Trip {
        VectorConversion out, in;
        double tolerance;
    } trips[] = {{VectorConversion::TtoG, VectorConversion::GtoT, 1e-6},
                 {VectorConversion::TtoI, VectorConversion::ItoT, 1e-6},
                 {VectorConversion::TtoXYZ, VectorConversion::XYZtoT, 0}};
    for (const Trip& t : trips) {
        IEVecOptions e{"pts", "pts", t.out};
        ASSERT_TRUE(runIEVec(e));
        // The import is given the file name with its extension, because a bare relative name is
        // used as typed and would not be found.
        const std::string text = ieVecOutputPath("pts", t.out).filename().string();
        IEVecOptions i{text, "back", t.in};
        ASSERT_TRUE(runIEVec(i));
        // Each trip writes back.vtr anew, so it is read before the next one starts.
        const auto back = mapCoordinates(p("back.vtr"));
        ASSERT_EQ(back.size(), where.size());
        // Only every 997th point is compared, 84 of the 83200. The step is no multiple of 320 or
        // 260, so the sample does not keep to one row or column.
        for (size_t k = 0; k < where.size(); k += 997) {
            // The 0.001 is added for all formats, so the XYZ trip with its tolerance of 0 is held
            // to 0.001 as well.
            EXPECT_NEAR(back[k].first, where[k].first, t.tolerance + 1e-3);
            EXPECT_NEAR(back[k].second, where[k].second, t.tolerance + 1e-3);
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kuv
