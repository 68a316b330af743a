// Clump: the Part's table through the files, the regions of value 999999 on
// the edge, a breadth-first labelling on random grids, the warning text and
// the terrain dialog's "group" row.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run_clump.h"
#include "raster/group_image.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "support/grid_builders.h"
#include "terrain/run_depit.h"

namespace kuv::test {
namespace {

// Takes an input through clump and its files and returns the labels as rows. The tests that need
// other names, a failure or the status texts call clump themselves.
class ClumpFiles : public ::testing::Test, public AnalysisFixture {
  protected:
    Rows clumped(const Rows& input, bool diagonals) {
        image("in", input);
        // clump takes the output path as a variable it may change, so a temporary will not do;
        // HeaderTextsAndStatus shows a name without extension coming back completed.
        std::filesystem::path out = path("out");
        EXPECT_TRUE(clump(path("in"), out, diagonals));
        return read("out");
    }
};

TEST_F(ClumpFiles, TheRegionsOfTheTable) {
    struct Case {
        const char* what;
        Rows input;
        bool diagonals;
        Rows labels;
    };
    // Labels count from 0 in the order the scan first meets a region. For {1, 0}, {0, 1} the
    // diagonals join both pairs, giving 0 1 / 1 0; without them the four cells are four regions, 0
    // 1 / 2 3. The value 2.000001f is a different float from 2, so those cells must not merge. In
    // the last case the four corners share a value but touch only cells of value 1, so they get 0,
    // 2, 3 and 4.
    const Case cases[] = {
        {"one cell", {{7}}, false, {{0}}},
        {"one value", {{3, 3, 3}, {3, 3, 3}}, true, {{0, 0, 0}, {0, 0, 0}}},
        {"two stripes", {{1, 1, 2, 2}, {1, 1, 2, 2}}, false, {{0, 0, 1, 1}, {0, 0, 1, 1}}},
        {"no equal side neighbours", {{1, 2, 3}, {4, 5, 6}}, false, {{0, 1, 2}, {3, 4, 5}}},
        {"no equal neighbours, diagonals", {{1, 2, 3}, {4, 5, 6}}, true, {{0, 1, 2}, {3, 4, 5}}},
        {"checkerboard with diagonals",
         {{1, 2, 1}, {2, 1, 2}, {1, 2, 1}},
         true,
         {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}},
        {"corner contact with diagonals", {{1, 0}, {0, 1}}, true, {{0, 1}, {1, 0}}},
        {"corner contact without", {{1, 0}, {0, 1}}, false, {{0, 1}, {2, 3}}},
        {"U open to the north",
         {{5, 0, 5}, {5, 0, 5}, {5, 5, 5}},
         false,
         {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"no tolerance", {{2, 2.000001f}, {0, 0}}, false, {{0, 1}, {2, 2}}},
        {"edge regions of 999999 stay apart",
         {{999999, 1, 999999}, {1, 1, 1}, {999999, 1, 999999}},
         true,
         {{0, 1, 2}, {1, 1, 1}, {3, 1, 4}}},
    };
    for (const Case& c : cases) EXPECT_EQ(clumped(c.input, c.diagonals), c.labels) << c.what;
}

TEST_F(ClumpFiles, HeaderTextsAndStatus) {
    image("in", {{1, 2}, {3, 3}}, 30.0);
    // The name has no extension; after the run the variable must hold the full header path.
    std::filesystem::path out = wd / "labels";
    ASSERT_TRUE(clump(path("in"), out, false));
    EXPECT_EQ(out, path("labels"));
    const std::string h = header("labels");
    // The cells 1, 2 and the pair of 3s give labels 0, 1 and 2, so the header's range describes
    // the labels and not the input values.
    EXPECT_EQ(h.substr(0, h.find("north")), "min:     0\r\nmax:     2\r\n");
    EXPECT_NE(h.find("cols:\t2"), std::string::npos);
    EXPECT_NE(h.find("data type:\tfloat"), std::string::npos);
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{
                                 "Running: Clump (pre-processing)", "Running: Clump (Pass 1 of 3)",
                                 "Running: Clump (Pass 2 of 3)", "Running: Clump (Pass 3 of 3)",
                                 "Running: Clump (writing file)"}));
    EXPECT_TRUE(rec.statusVisible());  // left for the caller
    EXPECT_FALSE(rec.progressVisible());
}

TEST_F(ClumpFiles, OutputMayNameTheInput) {
    image("in", {{4, 4, 9}});
    std::filesystem::path out = path("in");
    ASSERT_TRUE(clump(path("in"), out, true));
    // The two 4s become region 0 and the 9 region 1, written over the files they were read from.
    EXPECT_EQ(read("in"), (Rows{{0, 0, 1}}));
}

TEST_F(ClumpFiles, FailuresWriteNothing) {
    image("out", {{42}});
    const std::string before = bytes("out");
    image("in", {{1, 2}});
    // Leaves a header with no data, so the run gets past the header and fails on reading the
    // cells.
    std::filesystem::remove(wd / "in.kuv");
    std::filesystem::path out = path("out");
    EXPECT_FALSE(clump(path("in"), out, false));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"File not read."});
    EXPECT_EQ(bytes("out"), before);

    image("in", {{1, 2}});
    // The folder does not exist, so reading succeeds and the write fails. The test asks for some
    // message without fixing its words.
    std::filesystem::path unwritable = wd / "missing" / "out.dep";
    rec.clear();
    EXPECT_FALSE(clump(path("in"), unwritable, false));
    EXPECT_FALSE(rec.messages.empty());
}

// A header claiming 32,767 × 32,767 cells over a data file of 1,600 bytes
// is refused before a grid of that size is made; an output named ".dep"
// (no stem) is refused with its reason and writes no hidden pair.
TEST_F(ClumpFiles, AHeaderLargerThanItsDataAndAnOutputWithoutAStemAreRefused) {
    // A grid of that size would need about 4.3 GB as floats, while 1,600 bytes hold 400 cells. The
    // sizes have to be compared before memory is taken.
    writeHeaderFile(wd / "huge.dep", kMaxImageDimension, kMaxImageDimension);
    writeTextFile(wd / "huge.kuv", std::string(1600, '\0'));
    std::filesystem::path out = path("out");
    EXPECT_FALSE(clump(path("huge"), out, false));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"File not read."});
    EXPECT_FALSE(std::filesystem::exists(wd / "out.dep"));

    rec.clear();
    image("in", {{1, 2}});
    out = wd / ".dep";
    EXPECT_FALSE(clump(path("in"), out, false));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{noImageStemText(wd / ".dep")});
    EXPECT_FALSE(std::filesystem::exists(wd / ".dep"));
    EXPECT_FALSE(std::filesystem::exists(wd / ".kuv"));
}

// Connected regions by a breadth-first flood from each unlabelled cell in
// scan order.
std::vector<float> floodLabels(const BorderedGrid& v, bool diagonals) {
    // Serves as the yardstick because it uses no passes and no merging of labels. In {1, 0}, {0,
    // 1} with diagonals, the first cell gets 0 and reaches the last across the corner; the scan
    // then gives the second cell 1, which reaches the third.
    const int cols = v.cols(), rows = v.rows();
    std::vector<float> label(static_cast<std::size_t>(cols) * rows, -1.0f);
    // A float counts exactly far beyond the 625 cells a grid has here.
    float next = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (label[(r - 1) * cols + (c - 1)] >= 0) continue;
            std::deque<std::pair<int, int>> queue{{c, r}};
            label[(r - 1) * cols + (c - 1)] = next;
            while (!queue.empty()) {
                // Copies the pair, because pop_front destroys the element that a reference would
                // point to.
                const auto [x, y] = queue.front();
                queue.pop_front();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 1 || ny < 1 || nx > cols || ny > rows) continue;
                        // A reference, so that the test for an existing label and the assignment
                        // below work on the same cell.
                        float& l = label[(ny - 1) * cols + (nx - 1)];
                        if (l >= 0 || v(nx, ny) != v(x, y)) continue;
                        l = label[(y - 1) * cols + (x - 1)];
                        queue.emplace_back(nx, ny);
                    }
            }
            ++next;
        }
    return label;
}

TEST(ClumpLabels, EqualTheConnectedRegionsOnRandomGrids) {
    // This test has no fixture, so it sets up a recording host of its own for as long as it runs.
    RecordingHost rec;
    ScopedHost scope(rec);
    std::mt19937 gen(45);
    for (int round = 0; round < 400; ++round) {
        const int cols = 1 + static_cast<int>(gen() % 25), rows = 1 + static_cast<int>(gen() % 25);
        // Two to four values over at most 25 x 25 cells keep equal neighbours frequent, so regions
        // of many shapes come up.
        const unsigned values = 2 + gen() % 3;
        BorderedGrid v = BorderedGrid::withRing(cols, rows, 999999.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const unsigned k = gen() % values;
                // In odd rounds the value 2 becomes 999999, the value the ring is filled with.
                // Regions of it on the edge would merge if the labelling read the ring as part of
                // the image.
                v(c, r) = k == 2 && round % 2 ? 999999.0f : static_cast<float>(k);
            }
        for (const bool diagonals : {false, true}) {
            BorderedGrid labels = BorderedGrid::withRing(cols, rows);
            const std::int64_t k =
                labelRegions(v, labels, diagonals, false, cols, rows, "Running: Clump");
            const std::vector<float> expected = floodLabels(v, diagonals);
            ASSERT_EQ(interior(labels), expected) << cols << "x" << rows << " " << diagonals;
            float most = -1;
            for (float l : expected) most = std::max(most, l);
            // Labels run from 0 without gaps, so the count is the highest one plus 1: labels 0 to
            // 4 mean 5 regions.
            EXPECT_EQ(k, static_cast<std::int64_t>(most) + 1);
        }
    }
}

TEST(ClumpWarning, OnlyAboveTheExactLabels) {
    // A float holds every whole number up to 2 to the power 24, which is 16,777,216. The next one,
    // 16,777,217, is the first it cannot hold, and the warning starts at that count.
    EXPECT_EQ(clumpRegionWarning(16777216), "");
    EXPECT_EQ(clumpRegionWarning(16777217),
              "The image has 16777217 regions; labels above 16,777,216 cannot all be told apart "
              "in the output image.");
}

TEST_F(ClumpFiles, TheTerrainDialogsGroupRowCallsClump) {
    image("in", {{1, 0}, {0, 1}});
    // Both settings run on the same input and output names, so the second pass also overwrites an
    // existing output.
    for (const bool diagonals : {true, false}) {
        rec.clear();
        DepitOptions o;
        o.Tag = "group";
        o.txtDEM = "in";
        o.txtOutput = "out";
        o.chkDiag = diagonals;
        ASSERT_TRUE(isDepitModeBuilt("group"));
        EXPECT_TRUE(runDepit(o));
        EXPECT_EQ(read("out"), diagonals ? (Rows{{0, 1}, {1, 0}}) : (Rows{{0, 1}, {2, 3}}));
        // The dialog shows its own text before clump shows any. clump leaves its last status
        // standing for the caller, so runDepit has to clear it.
        EXPECT_EQ(statusTexts().front(), "Running: group");
        EXPECT_FALSE(rec.statusVisible());
    }
    rec.clear();
    std::filesystem::remove(wd / "in.kuv");
    DepitOptions o;
    o.Tag = "group";
    o.txtDEM = "in";
    o.txtOutput = "out";
    EXPECT_FALSE(runDepit(o));
    // Two messages in this order: clump names the cause, then the dialog reports that the
    // procedure failed.
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"File not read.",
                                        "An error has occurred during the clumping procedure"}));
}

}  // namespace
}  // namespace kuv::test
