/*
 * Runs the conversion of an image to points on small images and compares the vector files byte for
 * byte. Each cell that differs from the background becomes a record with one vertex at the cell's
 * centre, measured from the smaller northing and easting. The fixture passes a callback that notes
 * whether the run was accepted, which separates refused input from a failure while reading. After
 * a refusal or failure the old output must still be there.
 */
#include "vector/run_points.h"

#include <gtest/gtest.h>

#include "vector/vector_bytes.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

using test::VtrBytes;

class Points : public test::VectorFiles {
  protected:
    bool run(const std::string& dem, const std::string& out, const std::string& back = "0") {
        // Reset before each run, so a true value left by an earlier one cannot hide a callback
        // that was not called.
        accepted = false;
        PointsOptions o{dem, out, back};
        return runPoints(o, [this] { accepted = true; });
    }
    bool accepted = false;
};

TEST_F(Points, OneCellImageIsOneSixteenByteRecord) {
    writeImage("one", 1, 1, {7}, 20, 10, 110, 100);
    ASSERT_TRUE(run("one", "pts"));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(bytes("pts.vtr"),
              VtrBytes().header(7, 7, 20, 10, 110, 100).record(1, 7, {5, 5}).bytes);
    EXPECT_EQ(host.statusEvents.front().text, "Running: Convert to Vector Points");
    EXPECT_FALSE(host.statusVisible());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Points, AllBackgroundGivesFortyBytes) {
    writeImage("flat", 2, 2, {0, 0, 0, 0}, 2, 0, 2, 0);
    ASSERT_TRUE(run("flat", "pts"));
    EXPECT_EQ(bytes("pts.vtr"), VtrBytes().header(999999, -999999, 2, 0, 2, 0).bytes);
}

TEST_F(Points, RowOrderExactBackgroundAndCellCentres) {
    // Non-square cells (10 wide, 20 high): points at the true centres.
    writeImage("ns", 3, 1, {1, 0.0001f, 3}, 20, 0, 30, 0);
    // 0.0001 is close to the background 0 but not equal to it, so it still becomes a point. With
    // cells 10 wide the centres lie at 5, 15 and 25.
    ASSERT_TRUE(run("ns", "pts"));
    EXPECT_EQ(bytes("pts.vtr"), VtrBytes()
                                    .header(0.0001f, 3, 20, 0, 30, 0)
                                    .record(1, 1, {5, 10})
                                    .record(1, 0.0001f, {15, 10})
                                    .record(1, 3, {25, 10})
                                    .bytes);
    // North row first, west to east; the edges are stored as the header has
    // them, points relative to the smaller of each pair.
    writeImage("two", 2, 2, {1, 2, 3, 4}, 0, 4, 0, 4);  // north < south, east < west
    // The background is 2, so the north-east cell gives no point. The edges are swapped, yet the
    // cells still measure 2 x 2 and the north-west value 1 lands at (1, 3).
    ASSERT_TRUE(run("two", "p2", "2"));
    EXPECT_EQ(bytes("p2.vtr"), VtrBytes()
                                   .header(1, 4, 0, 4, 0, 4)
                                   .record(1, 1, {1, 3})
                                   .record(1, 3, {1, 1})
                                   .record(1, 4, {3, 1})
                                   .bytes);
}

TEST_F(Points, LargeNorthingsAreNotRoundedBeforeTheCornerIsTaken) {
    // At 4.4 million a float moves in steps of 0.5, so a centre at 4400000.75 cannot be held.
    // Taken relative to the corner in double first, it becomes 0.75 exactly.
    writeImage("utm", 1, 2, {1, 2}, 4400001, 4400000, 500001, 500000);
    ASSERT_TRUE(run("utm", "pts"));
    EXPECT_EQ(bytes("pts.vtr"), VtrBytes()
                                    .header(1, 2, 4400001, 4400000, 500001, 500000)
                                    .record(1, 1, {0.5f, 0.75f})
                                    .record(1, 2, {0.5f, 0.25f})
                                    .bytes);
}

TEST_F(Points, RefusalsAndFailuresLeaveAnOldOutput) {
    writeImage("dem", 1, 1, {7}, 1, 0, 1, 0);
    const std::string old = "old output";
    test::writeTextFile(dir / "pts.vtr", old);
    struct Case {
        const char* dem;
        const char* out;
        const char* back;
        const char* message;
        // True only where the input passes the checks and the run fails later, as with the header
        // that has no data file.
        bool accepted;
    };
    const Case cases[] = {
        {" ", "pts", "0", "It is necessary to enter a DEM or Output name.", false},
        {"dem", "  ", "0", "It is necessary to enter a DEM or Output name.", false},
        {"missing", "pts", "0", "DEM file does not exist.", false},
        {"dem", "pts", "x", "Invalid background value.", false},
        // Beyond single precision: the background would be +inf.
        {"dem", "pts", "1e39", "Invalid background value.", false},
        {"broken", "pts", "0", "File not read.", true},
    };
    test::writeHeaderFile(dir / "broken.dep", 2, 2);  // no data file
    for (const auto& c : cases) {
        host.clear();
        EXPECT_FALSE(run(c.dem, c.out, c.back)) << c.message;
        EXPECT_EQ(accepted, c.accepted) << c.message;
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("pts.vtr"), old) << c.message;
        // Only the empty-name text starts with "It"; the second letter is needed because "Invalid
        // background value." also starts with I. The two titles differ in the case of one word.
        const bool emptyName = c.message[0] == 'I' && c.message[1] == 't';
        EXPECT_EQ(host.messages.front().title,
                  emptyName ? "An Error has Occurred" : "An Error Has Occurred");
    }
    // A folder that does not exist.
    host.clear();
    // The message names the file with its extension added, and the status must be gone after a
    // failure too.
    EXPECT_FALSE(run("dem", (dir / "nowhere" / "pts").string()));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"The vector file " + (dir / "nowhere" / "pts.vtr").string() +
                                       " could not be written."});
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(Points, NamesTakeTheirExtensionsOnce) {
    writeImage("dem", 1, 1, {7}, 1, 0, 1, 0);
    // An extension already typed is not added again, and the second run below shows that a full
    // path without one works as well.
    ASSERT_TRUE(run("dem.dep", "a.vtr"));
    EXPECT_TRUE(exists("a.vtr"));
    ASSERT_TRUE(run((dir / "dem").string(), "b"));
    EXPECT_TRUE(exists("b.vtr"));
}

}  // namespace
}  // namespace kuv
