/*
 * Exercises reading an image into a LegacyGrid and writing a block of one back as a header and
 * data pair. Cells are indexed from 1 by row and column, inside a ring that the read fills and the
 * write leaves out. Each test builds its files in a temporary folder and compares texts, data and
 * the messages caught by the recording host. The writer is tested both as one call and split into
 * name preparation, quiet write and later report, which must agree.
 */
#include "raster/legacy_image_io.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readDataFile;
using test::readTextFile;
using test::TempDir;
using test::writeImageFile;
using test::writeTextFile;

class LegacyIo : public ::testing::Test {
  protected:
    RecordingHost rec;
    ScopedHost scope{rec};
    TempDir dir;
    // Three columns by two rows, stored row by row, so values[2] is cell (1, 3). The halves test
    // rounding, and 0.1f shows whether a product was made in double or in single precision.
    const std::vector<float> values{1.5f, -2.25f, 0.1f, 2.5f, 3.5f, -2.5f};
    fs::path writeSample() {
        writeImageFile(dir / "in.dep", 3, 2, values, 10.0);
        return dir / "in.dep";
    }
};

TEST_F(LegacyIo, ReadIndexesRowColumnWithRing) {
    const fs::path in = writeSample();
    // The fill of 7.0 differs from the ring value and from the data, so a cell the read skipped
    // would show.
    LegacyGrid<double> g(2, 3, 7.0);
    ASSERT_TRUE(readLegacyImage(in, g, 999999.0, 1.0, 2, 3));
    int ring = 0;
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 4; ++c) {
            if (r == 0 || r == 3 || c == 0 || c == 4) {
                EXPECT_EQ(g(r, c), 999999.0);
                ++ring;
            } else {
                // Exactly the file's single-precision value, widened.
                EXPECT_EQ(g(r, c), static_cast<double>(values[(r - 1) * 3 + (c - 1)]));
            }
        }
    // The grid with its ring is 4 by 5 cells; 20 less the 6 data cells leaves 14.
    EXPECT_EQ(ring, 14);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(LegacyIo, ReadMultipliesInDoubleAndConvertsToTheElementType) {
    const fs::path in = writeSample();
    LegacyGrid<double> d(2, 3);
    ASSERT_TRUE(readLegacyImage(in, d, 0.0, kFeet, 2, 3));
    EXPECT_EQ(d(1, 3), static_cast<double>(0.1f) * 0.305);  // not rounded to single

    LegacyGrid<float> f(2, 3);
    ASSERT_TRUE(readLegacyImage(in, f, 0.0, kFeet, 2, 3));
    // The product is made in double and narrowed once at the end, so it is not the same rule as
    // multiplying two floats.
    EXPECT_EQ(f(1, 3), static_cast<float>(static_cast<double>(0.1f) * 0.305));

    // Integer grids round half to even.
    LegacyGrid<int> i(2, 3);
    ASSERT_TRUE(readLegacyImage(in, i, -1.0, 1.0, 2, 3));
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2 while 3.5 gives 4. Rounding
    // halves away from zero would give 3 for 2.5 and -3 for -2.5.
    EXPECT_EQ(i(1, 1), 2);   // 1.5
    EXPECT_EQ(i(1, 2), -2);  // -2.25
    EXPECT_EQ(i(2, 1), 2);   // 2.5
    EXPECT_EQ(i(2, 2), 4);   // 3.5
    EXPECT_EQ(i(2, 3), -2);  // -2.5
    EXPECT_EQ(i(0, 0), -1);
}

// Whole numbers convert straight to int; every other value (halves, values
// past int's range, NaN, infinities) goes through the rounding and the
// clamps, the same as read through a double grid and rounded by hand.
TEST_F(LegacyIo, IntegerGridsOfWholeNumbersAndEdgeValues) {
    // 2147483648 is 2 to the 31st, one more than the largest int, while its negative is exactly
    // the smallest int. The float just below it, 2147483520, still converts unchanged.
    const float big = 2147483648.0f, nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    // Four rows of five, in the order of the expected list below. Values past either end of int's
    // range stop at that end, NaN becomes 0, and 123456.75 rounds to 123457.
    const std::vector<float> cells{0.0f, -0.0f, 1.0f,        -1.0f,        9999.0f,
                                   0.5f, 1.5f,  -0.5f,       -1.5f,        2147483520.0f,
                                   big,  -big,  -big * 2.0f, big * 2.0f,   nan,
                                   inf,  -inf,  16777216.0f, -16777215.0f, 123456.75f};
    writeImageFile(dir / "edges.dep", 5, 4, cells, 10.0);
    LegacyGrid<int> i(4, 5);
    ASSERT_TRUE(readLegacyImage(dir / "edges.dep", i, 9999.0, 1.0, 4, 5));
    const std::vector<int> expected{0,
                                    0,
                                    1,
                                    -1,
                                    9999,
                                    0,
                                    2,
                                    0,
                                    -2,
                                    2147483520,
                                    std::numeric_limits<int>::max(),
                                    std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max(),
                                    0,
                                    std::numeric_limits<int>::max(),
                                    std::numeric_limits<int>::min(),
                                    16777216,
                                    -16777215,
                                    123457};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(i(r, c), expected[static_cast<std::size_t>((r - 1) * 5 + (c - 1))])
                << r << "," << c;
    EXPECT_EQ(i(0, 0), 9999);
}

TEST_F(LegacyIo, ReadRefusesMissingShortOrLongDataAndCreatesNothing) {
    const fs::path in = writeSample();
    LegacyGrid<double> g(2, 3, 7.0);
    // A refused read gives exactly one message and leaves the grid as it was, ring included, so
    // the size must be checked before any cell is stored. The ASSERT returns from this lambda
    // only; the later cases still run.
    auto expectRefused = [&](const fs::path& header) {
        rec.clear();
        EXPECT_FALSE(readLegacyImage(header, g, 999999.0, 1.0, 2, 3));
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, "File not read.");
        EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
        for (int r = 0; r <= 3; ++r)
            for (int c = 0; c <= 4; ++c) EXPECT_EQ(g(r, c), 7.0);
    };
    fs::remove(dir / "in.kuv");
    expectRefused(in);
    EXPECT_FALSE(fs::exists(dir / "in.kuv"));
    // Twenty bytes hold five of the six 4-byte cells.
    writeTextFile(dir / "in.kuv", std::string(20, '\0'));
    expectRefused(in);
    for (int extra : {1, 4, 12}) {  // one byte, one cell, one row too long
        // The size must match exactly: 2 rows of 3 cells of 4 bytes are 24 bytes, and even one
        // more is refused.
        writeTextFile(dir / "in.kuv", std::string(24 + extra, '\0'));
        expectRefused(in);
    }
    expectRefused(dir / "nothing.dep");
    EXPECT_FALSE(fs::exists(dir / "nothing.kuv"));
}

TEST_F(LegacyIo, WriteDoubleGrid) {
    const fs::path in = writeSample();
    // The ring keeps 999999 while the cells are overwritten; if the writer scanned the ring, the
    // header's maximum would show it.
    LegacyGrid<double> g(2, 3, 999999.0);
    const double cells[2][3] = {{0.1, 5.0, 1234.56789}, {2.0, 3.0, 4.0}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) g(r, c) = cells[r - 1][c - 1];
    fs::path out = dir / "legacy";
    ASSERT_TRUE(writeLegacyImage(in, g, out, 1, 2, 1, 3));
    EXPECT_EQ(out, dir / "legacy.dep");
    // The maximum 1234.56789 is written with seven digits. The edges follow from the template's
    // cells of 10: two rows reach north 20, three columns east 30.
    EXPECT_EQ(readTextFile(out),
              "min:     0.1\r\nmax:     1234.568\r\nnorth:\t20\r\nsouth:\t0\r\neast:\t30\r\n"
              "west:\t0\r\ncols:\t3\r\nrows:\t2\r\ndata type:\tfloat\r\n");
    std::vector<float> expected;
    for (const auto& row : cells)
        for (double v : row) expected.push_back(static_cast<float>(v));
    EXPECT_EQ(readDataFile(dir / "legacy.kuv"), expected);
    // The caller's grid is kept.
    EXPECT_EQ(g(1, 3), 1234.56789);
    EXPECT_EQ(g(0, 0), 999999.0);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(LegacyIo, MinimumInTheGridsPrecision) {
    const fs::path in = writeSample();
    // Writes the single cell of a grid of any element type over the same pair and returns the
    // header's first line, which holds the minimum.
    auto firstLine = [&](auto& grid) {
        fs::path out = dir / "m.dep";
        EXPECT_TRUE(writeLegacyImage(in, grid, out, 1, 1, 1, 1));
        const std::string t = readTextFile(out);
        return t.substr(0, t.find("\r\n"));
    };
    LegacyGrid<double> d(1, 1);
    d(1, 1) = 1.0 / 3.0;
    // A double grid gives 15 digits and a float grid 7. The int value has nine digits, which a
    // trip through float would turn into 123456792.
    EXPECT_EQ(firstLine(d), "min:     0.333333333333333");
    LegacyGrid<float> f(1, 1);
    f(1, 1) = 1.0f / 3.0f;
    EXPECT_EQ(firstLine(f), "min:     0.3333333");
    LegacyGrid<int> i(1, 1);
    i(1, 1) = 123456789;
    EXPECT_EQ(firstLine(i), "min:     123456789");
}

TEST_F(LegacyIo, NameCheckKeepsApostropheAndComma) {
    const fs::path in = writeSample();
    LegacyGrid<double> g(2, 3, 1.0);
    // The writer changes this path in place: each refused character becomes an underscore with its
    // own warning, and the extension is added.
    fs::path out = dir / "x+y,z'(1)";
    ASSERT_TRUE(writeLegacyImage(in, g, out, 1, 2, 1, 3));
    EXPECT_EQ(out, dir / "x_y,z'_1_.dep");
    EXPECT_TRUE(fs::exists(out));
    ASSERT_EQ(rec.messages.size(), 3u);  // +, ( and )
    for (const auto& m : rec.messages) EXPECT_EQ(m.title, "Warning");
}

TEST_F(LegacyIo, WriteFailuresLeaveTheOldPair) {
    const fs::path in = writeSample();
    writeImageFile(dir / "old.dep", 1, 1, {42.0f});
    const std::string oldHeader = readTextFile(dir / "old.dep");
    LegacyGrid<double> g(2, 3, 1.0);
    fs::path out = dir / "old.dep";
    // With no template there is nothing to build the header from, and the pair already under the
    // output name must survive the failed call.
    EXPECT_FALSE(writeLegacyImage(dir / "missing.dep", g, out, 1, 2, 1, 3));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(readTextFile(dir / "old.dep"), oldHeader);
    EXPECT_EQ(readDataFile(dir / "old.kuv"), std::vector<float>{42.0f});

    // The output may be the template.
    rec.clear();
    // Template and output are the same file here, so the header has to be read before it is
    // replaced.
    ASSERT_TRUE(writeLegacyImage(out, g, out, 1, 2, 1, 3));
    EXPECT_EQ(readDataFile(dir / "old.kuv"), std::vector<float>(6, 1.0f));
    EXPECT_NE(readTextFile(out).find("north:\t1\r\n"), std::string::npos);
}

// The writer in halves (for a worker thread): the name prepared with its
// warnings, the same pair written without a message, and a fault told
// afterwards with the writer's own message.
TEST_F(LegacyIo, QuietWritesGiveTheWritersPairAndItsFaultsToldLater) {
    const fs::path in = writeSample();
    LegacyGrid<int> g(2, 3, 0);
    for (int c = 1; c <= 3; ++c) g(1, c) = g(2, c) = c * 7 - 9;
    fs::path plain = dir / "plain";
    ASSERT_TRUE(writeLegacyImage(in, g, plain, 1, 2, 1, 3));
    fs::path quiet = dir / "qu+iet";
    // All name warnings come from this step; the quiet write then takes the finished name and
    // sends no message.
    prepareLegacyOutputName(quiet);
    EXPECT_EQ(quiet, dir / "qu_iet.dep");
    ASSERT_EQ(rec.messages.size(), 1u);  // the + warning, on this thread
    rec.clear();
    EXPECT_EQ(writeLegacyImageQuietly(in, g, quiet, 1, 2, 1, 3, "float"), LegacyWriteFault::None);
    EXPECT_EQ(readTextFile(quiet), readTextFile(plain));
    EXPECT_EQ(readDataFile(dir / "qu_iet.kuv"), readDataFile(dir / "plain.kuv"));

    struct Case {
        fs::path templateHeader;
        const char* folderInTheWay;
        LegacyWriteFault fault;
    };
    // The order matters: the second case leaves a folder named blocked.dep, which stops the header
    // from being written there. The first case fails at its template while that name is still
    // free.
    for (const Case& c : {Case{dir / "missing.dep", nullptr, LegacyWriteFault::Template},
                          Case{in, "blocked.dep", LegacyWriteFault::Write}}) {
        fs::path out = dir / "blocked.dep";
        if (c.folderInTheWay) fs::create_directory(dir / c.folderInTheWay);
        rec.clear();
        EXPECT_EQ(writeLegacyImageQuietly(c.templateHeader, g, out, 1, 2, 1, 3, "float"), c.fault);
        EXPECT_TRUE(rec.messages.empty());
        // The writer may change the path it is given, so it gets a copy and the report below still
        // uses the original.
        fs::path again = out;
        EXPECT_FALSE(writeLegacyImage(c.templateHeader, g, again, 1, 2, 1, 3));
        // Copied before the clear, which would otherwise empty the list being compared.
        const auto told = rec.messages;
        rec.clear();
        reportLegacyWriteFault(c.fault, c.templateHeader, out);
        ASSERT_EQ(rec.messages.size(), 1u);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, told[0].text);
        EXPECT_EQ(rec.messages[0].title, told[0].title);
    }
    rec.clear();
    // None reports nothing, so a caller can pass on any result without testing it first.
    reportLegacyWriteFault(LegacyWriteFault::None, in, quiet);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(LegacyIo, BlockEndingAtTheLastColumnOfTheFormat) {
    const fs::path in = writeSample();
    LegacyGrid<float> g(1, kMaxImageDimension, 2.0f);
    // The last column alone holds 9 and the others 2, so a loop ending one column early would show
    // in both the data and the maximum.
    g(1, kMaxImageDimension) = 9.0f;
    fs::path out = dir / "wide.dep";
    ASSERT_TRUE(writeLegacyImage(in, g, out, 1, 1, 1, kMaxImageDimension));
    const auto data = readDataFile(dir / "wide.kuv");
    ASSERT_EQ(data.size(), static_cast<size_t>(kMaxImageDimension));
    EXPECT_EQ(data.back(), 9.0f);
    EXPECT_NE(readTextFile(out).find("max:     9\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kuv
