#include "raster/image_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "support/bounded_call.h"
#include "support/test_support.h"
#include "support/unprivileged_user.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readDataFile;
using test::readTextFile;
using test::TempDir;
using test::writeImageFile;
using test::writeTextFile;

const char* kNameWarning = "Inappropriate character in file name. File name has been changed.";

std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

class ImageIo : public ::testing::Test {
  protected:
    RecordingHost rec;
    ScopedHost scope{rec};
    TempDir dir;

    // The 3 × 2 image used by most cases.
    const std::vector<float> values{1.5f, -2.25f, 3.0f, 1234.0f, 0.1f, 1e-3f};
    fs::path writeSample(const std::string& name = "in.dep") {
        const fs::path p = dir / name;
        writeImageFile(p, 3, 2, values, 10.0);
        return p;
    }
    // The lines 3 to 8 writeImageFile gives the sample.
    static std::string sampleLines3to8() {
        return "north:\t20\r\nsouth:\t0\r\neast:\t30\r\nwest:\t0\r\ncols:\t3\r\nrows:\t2\r\n";
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (!n.empty() && n[0] == '.') out.push_back(n);
        }
        return out;
    }
};

TEST_F(ImageIo, ReadFillsInteriorAndRing) {
    const fs::path in = writeSample();
    BorderedGrid g(0, 4, 0, 3, 7.0f);
    ASSERT_TRUE(readImage(in, g, 0, 3, 0, 4, 3, 999999.0f, 1.0));
    int ring = 0;
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 4; ++c) {
            if (r == 0 || r == 3 || c == 0 || c == 4) {
                EXPECT_EQ(g(c, r), 999999.0f);
                ++ring;
            } else {
                // Factor 1 keeps the file's bits.
                EXPECT_EQ(bitsOf(g(c, r)), bitsOf(values[(r - 1) * 3 + (c - 1)])) << c << "," << r;
            }
        }
    EXPECT_EQ(ring, 14);
    EXPECT_TRUE(rec.messages.empty());
}

// A grid made unset (withRingUnset, allocateUnset) relies on the reader
// setting every cell: over cells left from an earlier grid of the same size,
// the read gives the bits of a read into a filled grid, on the sample, a
// 1 × N and an N × 1 image.
TEST_F(ImageIo, ReadSetsEveryCellOfAnUnsetGrid) {
    struct Case {
        int cols, rows;
    };
    for (const Case k : {Case{3, 2}, Case{1, 5000}, Case{5000, 1}, Case{1, 1}}) {
        std::vector<float> cells(static_cast<std::size_t>(k.cols) * k.rows);
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<float>(i % 977) * 0.37f - 50.0f;
        const fs::path in = dir / "unset.dep";
        writeImageFile(in, k.cols, k.rows, cells, 10.0);
        BorderedGrid filled = BorderedGrid::withRing(k.cols, k.rows);
        ASSERT_TRUE(readImage(in, filled, -99999.0f, 0.5));
        BorderedGrid unset = BorderedGrid::withRing(k.cols, k.rows, 123.25f);
        unset.allocateUnset(0, k.cols + 1, 0, k.rows + 1);
        ASSERT_EQ(unset.size(), filled.size());
        ASSERT_TRUE(readImage(in, unset, -99999.0f, 0.5));
        for (std::size_t i = 0; i < filled.size(); ++i)
            ASSERT_EQ(bitsOf(unset.data()[i]), bitsOf(filled.data()[i]))
                << k.cols << " x " << k.rows << " cell " << i;
        BorderedGrid fresh = BorderedGrid::withRingUnset(k.cols, k.rows);
        EXPECT_EQ(fresh.colHi(), k.cols + 1);
        EXPECT_EQ(fresh.rowHi(), k.rows + 1);
        ASSERT_TRUE(readImage(in, fresh, -99999.0f, 0.5));
        for (std::size_t i = 0; i < filled.size(); ++i)
            ASSERT_EQ(bitsOf(fresh.data()[i]), bitsOf(filled.data()[i]))
                << k.cols << " x " << k.rows << " cell " << i;
    }
}

TEST_F(ImageIo, ReadIntoGridFromMinusOne) {
    const fs::path in = writeSample();
    BorderedGrid g(-1, 3, -1, 2);
    ASSERT_TRUE(readImage(in, g, -99999.0f));
    EXPECT_EQ(g(0, 0), 1.5f);
    EXPECT_EQ(g(2, 1), 1e-3f);
    for (int c = -1; c <= 3; ++c) {
        EXPECT_EQ(g(c, -1), -99999.0f);
        EXPECT_EQ(g(c, 2), -99999.0f);
    }
    for (int r = -1; r <= 2; ++r) {
        EXPECT_EQ(g(-1, r), -99999.0f);
        EXPECT_EQ(g(3, r), -99999.0f);
    }
}

TEST_F(ImageIo, ReadKeepsBitsOfEveryValueAtFactorOne) {
    // NaN payloads, infinities, subnormals and -0 pass unchanged.
    const std::vector<float> odd{std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min(), -0.0f};
    writeImageFile(dir / "odd.dep", 2, 2, odd);
    BorderedGrid g = BorderedGrid::withRing(2, 2);
    ASSERT_TRUE(readImage(dir / "odd.dep", g, kRingValue));
    EXPECT_EQ(bitsOf(g(1, 1)), bitsOf(odd[0]));
    EXPECT_EQ(bitsOf(g(2, 1)), bitsOf(odd[1]));
    EXPECT_EQ(bitsOf(g(1, 2)), bitsOf(odd[2]));
    EXPECT_EQ(bitsOf(g(2, 2)), bitsOf(odd[3]));
}

TEST_F(ImageIo, ReadMultipliesByTheFactor) {
    const fs::path in = writeSample();
    for (double factor : {kFeet, kDecimeters, kCentimeters}) {
        BorderedGrid g = BorderedGrid::withRing(3, 2);
        ASSERT_TRUE(readImage(in, g, kRingValue, factor));
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(g(c, r), static_cast<float>(
                                       static_cast<double>(values[(r - 1) * 3 + c - 1]) * factor));
        EXPECT_EQ(g(0, 0), kRingValue);  // the ring is not scaled
    }
    BorderedGrid g = BorderedGrid::withRing(3, 2);
    ASSERT_TRUE(readImage(in, g, kRingValue, kDecimeters));
    EXPECT_EQ(g(1, 2), 123.4f);  // 1234 decimetres
}

// An image of several read strips and several rows a read: each converted
// cell is the rule's, on every thread count (the rows are converted from the
// reader's own buffer into the grid).
TEST_F(ImageIo, ReadMultipliesEveryStripByTheFactor) {
    const int cols = 3000, rows = 700;
    std::vector<float> v(static_cast<std::size_t>(cols) * rows);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 9973) * 0.37f - 500.0f;
    const fs::path in = dir / "wide.dep";
    writeImageFile(in, cols, rows, v);
    for (const int threads : {1, 2, 0}) {
        const speed::ScopedThreadCount count(threads);
        BorderedGrid g = BorderedGrid::withRing(cols, rows);
        ASSERT_TRUE(readImage(in, g, kRingValue, kFeet));
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                ASSERT_EQ(
                    bitsOf(g(c, r)),
                    bitsOf(static_cast<float>(
                        static_cast<double>(v[static_cast<std::size_t>(r - 1) * cols + c - 1]) *
                        kFeet)))
                    << threads << " threads, row " << r << ", column " << c;
        EXPECT_EQ(g(0, 0), kRingValue);
        EXPECT_EQ(g(cols + 1, rows + 1), kRingValue);
    }
}

TEST_F(ImageIo, ReadFailsOnMissingShortOrMismatched) {
    const fs::path in = writeSample();
    auto expectRefused = [&](const fs::path& header, BorderedGrid& g, int cols) {
        rec.clear();
        EXPECT_FALSE(readImage(header, g, g.rowLo(), g.rowHi(), g.colLo(), g.colHi(), cols,
                               kRingValue, 1.0));
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(rec.messages[0].text, "File not read.");
        for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g.data()[i], 7.0f);  // untouched
    };
    BorderedGrid g = BorderedGrid::withRing(3, 2, 7.0f);
    expectRefused(dir / "missing.dep", g, 3);
    fs::remove(dir / "in.kuv");
    expectRefused(in, g, 3);                   // header without data
    EXPECT_FALSE(fs::exists(dir / "in.kuv"));  // never created
    std::vector<char> bytes(23, 0);
    writeTextFile(dir / "in.kuv", std::string(bytes.begin(), bytes.end()));
    expectRefused(in, g, 3);  // one byte short
    // Longer than the header says (a header that understates the columns):
    // read as 3 columns it would shear.
    for (int extra : {1, 4, 12}) {
        writeSample();
        fs::resize_file(dir / "in.kuv", 24 + extra);
        expectRefused(in, g, 3);  // one byte, one cell, one row too long
    }
    writeSample();
    expectRefused(in, g, 4);  // cols does not match the grid
    BorderedGrid bigger = BorderedGrid::withRing(3, 3, 7.0f);
    expectRefused(in, bigger, 3);  // more rows than the file holds
}

TEST_F(ImageIo, WriteBlockModeWritesTheBlockAndReleasesTheGrid) {
    const fs::path in = writeSample();
    BorderedGrid g = BorderedGrid::withRing(3, 2);
    ASSERT_TRUE(readImage(in, g, kRingValue));
    fs::path out = dir / "out";
    ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(out, dir / "out.dep");
    EXPECT_EQ(readTextFile(out),
              "min:     -2.25\r\nmax:     1234\r\n" + sampleLines3to8() + "data type:\tfloat\r\n");
    EXPECT_EQ(readDataFile(dir / "out.kuv"), values);  // no ring value
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_TRUE(leftovers().empty());

    // What was written reads back.
    ImageHeader h;
    ASSERT_TRUE(readHeader(out, h));
    EXPECT_EQ(h.min, -2.25f);
    EXPECT_EQ(h.cols, 3);
    EXPECT_EQ(h.gridRes, 10.0f);
}

// The block writer and the row writer hand rows to the file in pieces of
// about 1 MiB: blocks of many pieces and a last piece part full, rows longer
// than a piece (written straight), a sub-block, 1 × N and N × 1 all give the
// block's cells in order and their range.
TEST_F(ImageIo, BlocksOfManyPiecesAndRowsLongerThanAPieceAreWrittenWhole) {
    struct Case {
        int cols, rows, firstRow, lastRow, firstCol, lastCol;
    };
    const Case cases[] = {
        {1000, 700, 1, 700, 1, 1000}, {1000, 700, 2, 699, 3, 998},  {300000, 3, 1, 3, 1, 300000},
        {1, 300000, 1, 300000, 1, 1}, {300000, 1, 1, 1, 1, 300000}, {1, 1, 1, 1, 1, 1},
    };
    const fs::path tmpl = writeSample();
    for (const Case& k : cases) {
        BorderedGrid g = BorderedGrid::withRing(k.cols, k.rows, 5e6f);
        for (int r = 1; r <= k.rows; ++r)
            for (int c = 1; c <= k.cols; ++c)
                g(c, r) = static_cast<float>((r * 7919LL + c * 104729LL) % 1000003) * 0.25f - 9.0f;
        std::vector<float> expected;
        float lo = 1e30f, hi = -1e30f;
        for (int r = k.firstRow; r <= k.lastRow; ++r)
            for (int c = k.firstCol; c <= k.lastCol; ++c) {
                expected.push_back(g(c, r));
                lo = std::min(lo, g(c, r));
                hi = std::max(hi, g(c, r));
            }
        const std::string what = std::to_string(k.cols) + " x " + std::to_string(k.rows);

        fs::path rowsOut = dir / "rows.dep";
        const int n = k.lastCol - k.firstCol + 1;
        ASSERT_TRUE(writeImageRows(tmpl, rowsOut, k.lastRow - k.firstRow + 1, n, [&](int r) {
            return g.data() + g.index(k.firstCol, k.firstRow + r);
        })) << what;
        EXPECT_EQ(readDataFile(dir / "rows.kuv"), expected) << what;

        fs::path blockOut = dir / "block.dep";
        ASSERT_TRUE(
            writeImage(tmpl, std::move(g), blockOut, k.firstRow, k.lastRow, k.firstCol, k.lastCol))
            << what;
        EXPECT_EQ(readDataFile(dir / "block.kuv"), expected) << what;
        for (const fs::path& out : {rowsOut, blockOut}) {
            ImageHeader h;
            ASSERT_TRUE(readHeader(out, h)) << what;
            EXPECT_EQ(h.min, lo) << what;
            EXPECT_EQ(h.max, hi) << what;
        }
    }
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ImageIo, WriteBlockModeSubBlock) {
    const fs::path in = writeSample();
    BorderedGrid g = BorderedGrid::withRing(3, 2);
    ASSERT_TRUE(readImage(in, g, kRingValue));
    fs::path out = dir / "part.dep";
    ASSERT_TRUE(writeImage(in, std::move(g), out, 2, 2, 2, 3, "single"));
    EXPECT_EQ(readDataFile(dir / "part.kuv"), (std::vector<float>{0.1f, 1e-3f}));
    const std::string text = readTextFile(out);
    EXPECT_EQ(text.substr(0, text.find("north")), "min:     0.001\r\nmax:     0.1\r\n");
    EXPECT_NE(text.find("data type:\tsingle\r\n"), std::string::npos);
}

// The block writers hand the data file pieces of about 1 MiB: rows longer
// than a piece, rows that straddle pieces, rows that fill pieces exactly and
// many short rows come out in order, from a grid (writeImage) and from one
// buffer refilled row by row (writeImageRows), with the same header.
TEST_F(ImageIo, RowsOfEveryLengthAgainstThePieceSizeGoOutInOrder) {
    const fs::path in = writeSample();
    const struct {
        int cols, rows;
    } shapes[] = {{300000, 2}, {100000, 7}, {65536, 5}, {1000, 700}, {1, 5}, {7, 1}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.cols) + " x " + std::to_string(shape.rows));
        std::vector<float> want(static_cast<std::size_t>(shape.cols) * shape.rows);
        for (std::size_t k = 0; k < want.size(); ++k)
            want[k] = static_cast<float>(k % 9973) * 0.5f - 1000.0f;
        BorderedGrid g = BorderedGrid::withRing(shape.cols, shape.rows, 5e6f);
        for (int r = 1; r <= shape.rows; ++r)
            std::memcpy(g.rowPtr(r) + 1, want.data() + static_cast<std::size_t>(r - 1) * shape.cols,
                        static_cast<std::size_t>(shape.cols) * sizeof(float));
        fs::path block = dir / "block";
        ASSERT_TRUE(writeImage(in, std::move(g), block, 1, shape.rows, 1, shape.cols));
        EXPECT_EQ(readDataFile(dir / "block.kuv"), want);
        std::vector<float> row(static_cast<std::size_t>(shape.cols));
        fs::path rows = dir / "rows";
        ASSERT_TRUE(writeImageRows(in, rows, shape.rows, shape.cols, [&](int r) {
            std::memcpy(row.data(), want.data() + static_cast<std::size_t>(r) * shape.cols,
                        row.size() * sizeof(float));
            return row.data();
        }));
        EXPECT_EQ(readDataFile(dir / "rows.kuv"), want);
        EXPECT_EQ(readTextFile(rows), readTextFile(block));
    }
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_TRUE(leftovers().empty());
}

// A row of nullptr stops the row writer at the first row, in the middle and
// at the last: the old pair stays whole, no temporary file is left and the
// caller is left to say why (no message).
TEST_F(ImageIo, ANullRowStopsTheRowWriterAndReplacesNothing) {
    const fs::path in = writeSample();
    writeImageFile(dir / "old.dep", 1, 1, {42.0f});
    const std::string oldHeader = readTextFile(dir / "old.dep");
    const std::vector<float> row(300000, 1.0f);
    for (const int stop : {0, 2, 3}) {
        SCOPED_TRACE(stop);
        fs::path out = dir / "old.dep";
        EXPECT_FALSE(writeImageRows(in, out, 4, static_cast<int>(row.size()),
                                    [&](int r) { return r == stop ? nullptr : row.data(); }));
        EXPECT_TRUE(rec.messages.empty());
        EXPECT_EQ(readTextFile(dir / "old.dep"), oldHeader);
        EXPECT_EQ(readDataFile(dir / "old.kuv"), std::vector<float>{42.0f});
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ImageIo, WriteWholeArrayMode) {
    const fs::path in = writeSample();
    BorderedGrid a(1, 3, 1, 2);
    std::copy(values.begin(), values.end(), a.data());
    fs::path out = dir / "whole.dep";
    // The block only bounds the minimum and maximum: cell (2, 1) alone.
    ASSERT_TRUE(writeImageWhole(in, a, out, 1, 1, 2, 2));
    EXPECT_EQ(readDataFile(dir / "whole.kuv"), values);
    EXPECT_EQ(readTextFile(out),
              "min:\t-2.25\r\nmax:\t-2.25\r\n" + sampleLines3to8() + "data type:\tfloat\r\n");
    EXPECT_EQ(std::vector<float>(a.data(), a.data() + a.size()), values);  // unchanged
}

TEST_F(ImageIo, WriteWithExtentEqualsTheWholeWriterWithAnEightLineTemplate) {
    const std::vector<float> values = {1.5f, -2.25f, 3, 4, 5, -9999};
    BorderedGrid a(1, 3, 1, 2);
    std::copy(values.begin(), values.end(), a.data());
    const double north = 4987329.5061234567, south = -0.000012, east = 736446.026, west = 1e15;
    writeTextFile(dir / "template.dep", "min:\t0\r\nmax:\t0\r\nnorth:\t" + formatDouble(north) +
                                            "\r\nsouth:\t" + formatDouble(south) + "\r\neast:\t" +
                                            formatDouble(east) + "\r\nwest:\t" +
                                            formatDouble(west) + "\r\ncols:\t3\r\nrows:\t2\r\n");
    fs::path whole = dir / "whole.dep";
    ASSERT_TRUE(writeImageWhole(dir / "template.dep", a, whole, 1, 2, 1, 3));
    fs::path extent = dir / "ex(1).dep";
    ASSERT_TRUE(writeImageWithExtent(extent, a, north, south, east, west));
    EXPECT_EQ(extent, dir / "ex_1_.dep");  // the output-name check applies
    EXPECT_EQ(readTextFile(extent), readTextFile(whole));
    EXPECT_EQ(readTextFile(dir / "ex_1_.kuv"), readTextFile(dir / "whole.kuv"));
    EXPECT_EQ(readTextFile(extent).substr(0, 25), "min:\t-9999\r\nmax:\t5\r\nnorth");
}

TEST_F(ImageIo, MinimumAndMaximumComeFromTheData) {
    const fs::path in = writeSample();
    auto header12 = [&](float v, int firstRow, int lastRow) {
        BorderedGrid g = BorderedGrid::withRing(3, 2, v);
        fs::path out = dir / "mm.dep";
        EXPECT_TRUE(writeImage(in, std::move(g), out, firstRow, lastRow, 1, 3));
        const std::string text = readTextFile(out);
        return text.substr(0, text.find("north"));
    };
    EXPECT_EQ(header12(10000000.0f, 1, 2), "min:     1E+07\r\nmax:     1E+07\r\n");
    EXPECT_EQ(header12(-10000000.0f, 1, 2), "min:     -1E+07\r\nmax:     -1E+07\r\n");
    // An empty block keeps the search's starting values.
    EXPECT_EQ(header12(5.0f, 2, 1), "min:     9999999\r\nmax:     -9999999\r\n");
    EXPECT_EQ(fs::file_size(dir / "mm.kuv"), 0u);
    // NaN cells take no part.
    BorderedGrid g = BorderedGrid::withRing(3, 1, std::numeric_limits<float>::quiet_NaN());
    g(2, 1) = 4.0f;
    fs::path out = dir / "nan.dep";
    ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 1, 1, 3));
    EXPECT_EQ(readTextFile(out).substr(0, 30), "min:     4\r\nmax:     4\r\nnorth:");
}

TEST_F(ImageIo, TheRangeAtTheEndsOfTheSingleRangeReadsBackAsTheSameFiniteSingles) {
    const fs::path in = writeSample();
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Infinite cells stay out of the range, as NaN cells do; the largest
    // singles are written with the digits that read back as them.
    BorderedGrid g = BorderedGrid::withRing(4, 1, 0.0f);
    g(1, 1) = kLargest;
    g(2, 1) = -kLargest;
    g(3, 1) = kInf;
    g(4, 1) = -kInf;
    fs::path out = dir / "ends.dep";
    ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 1, 1, 4));
    const auto rangeLines = [](const fs::path& header) {
        const std::string text = readTextFile(header);
        return text.substr(0, text.find("north"));
    };
    EXPECT_EQ(rangeLines(out), "min:     -3.4028235E+38\r\nmax:     3.4028235E+38\r\n");
    ImageHeader h;
    ASSERT_TRUE(readHeader(out, h));
    EXPECT_EQ(h.min, -kLargest);
    EXPECT_EQ(h.max, kLargest);
    // The whole-array writer and the legacy writer alike.
    BorderedGrid whole = BorderedGrid::withRing(2, 1, kInf);
    whole(1, 1) = kLargest;
    whole(2, 1) = 1.0f;
    fs::path wholeOut = dir / "whole.dep";
    ASSERT_TRUE(writeImageWhole(in, whole, wholeOut, 0, 2, 0, 3));
    EXPECT_EQ(rangeLines(wholeOut), "min:\t1\r\nmax:\t3.4028235E+38\r\n");
    for (const fs::path& p : {out, wholeOut}) {
        const std::string text = readTextFile(p);
        EXPECT_EQ(text.find("Infinity"), std::string::npos) << p;
        EXPECT_EQ(text.find("NaN"), std::string::npos) << p;
    }
}

TEST_F(ImageIo, OutputNameCheck) {
    const fs::path in = writeSample();
    fs::create_directories(dir / "My-Data");
    struct Case {
        std::string name;
        std::string result;
        size_t boxes;
    };
    const Case cases[] = {
        {"dem(1).dep", "dem_1_.dep", 2}, {"a+b,c,d.dep", "a_b_c_d.dep", 2},
        {"x*y'z", "x_y_z.dep", 2},       {"it's-(a)-b", "it_s__a__b.dep", 4},
        {"plain", "plain.dep", 0},
    };
    for (const auto& c : cases) {
        rec.clear();
        BorderedGrid g = BorderedGrid::withRing(3, 2, 1.0f);
        fs::path out = dir / "My-Data" / c.name;
        ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
        EXPECT_EQ(out, dir / "My-Data" / c.result);  // the folder keeps its "-"
        EXPECT_TRUE(fs::exists(out));
        EXPECT_TRUE(fs::exists(dataPathOf(out)));
        ASSERT_EQ(rec.messages.size(), c.boxes) << c.name;
        for (const auto& m : rec.messages) {
            EXPECT_EQ(m.icon, MessageIcon::Exclamation);
            EXPECT_EQ(m.title, "Warning");
            EXPECT_EQ(m.text, kNameWarning);
        }
    }
    // The check on its own, with the legacy set: ' and , stay.
    rec.clear();
    fs::path p = dir / "a-b" / "x'y,(z)+1.dep";
    checkOutputName(p, kLegacyNameCharacters);
    EXPECT_EQ(p, dir / "a-b" / "x'y,_z__1.dep");
    EXPECT_EQ(rec.messages.size(), 3u);
}

TEST_F(ImageIo, OutputMayBeTheTemplate) {
    const fs::path in = writeSample();
    BorderedGrid g = BorderedGrid::withRing(3, 2);
    ASSERT_TRUE(readImage(in, g, kRingValue, 2.0));
    fs::path out = in;
    ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
    EXPECT_EQ(readTextFile(in),
              "min:     -4.5\r\nmax:     2468\r\n" + sampleLines3to8() + "data type:\tfloat\r\n");
    EXPECT_EQ(readDataFile(dir / "in.kuv")[3], 2468.0f);
}

TEST_F(ImageIo, AHeaderNameInCapitalsIsWrittenInLowerCase) {
    // "in.DEP" names the input in.dep: the pair in.dep and in.kuv is
    // replaced, with no header "in.DEP" left over another pair's data.
    const fs::path in = writeSample();
    for (const char* name : {"in.DEP", "in.dEp", "in.dep"}) {
        rec.clear();
        BorderedGrid g = BorderedGrid::withRing(3, 2);
        ASSERT_TRUE(readImage(in, g, kRingValue, 2.0));
        fs::path out = dir / name;
        ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3)) << name;
        EXPECT_EQ(out, in) << name;
        EXPECT_TRUE(rec.messages.empty());
        writeSample();
    }
    // A new name keeps its stem and gets the lower-case pair.
    BorderedGrid g = BorderedGrid::withRing(3, 2, 5.0f);
    fs::path out = dir / "New.Dep";
    ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
    EXPECT_EQ(out, dir / "New.dep");
    EXPECT_EQ(readDataFile(dir / "New.kuv"), std::vector<float>(6, 5.0f));
    // The legacy writer names its pair in the same way.
    LegacyGrid<double> legacy(2, 3, 6.0);
    fs::path legacyOut = dir / "OLD.DEP";
    ASSERT_TRUE(writeLegacyImage(in, legacy, legacyOut, 1, 2, 1, 3, "float"));
    EXPECT_EQ(legacyOut, dir / "OLD.dep");
    EXPECT_EQ(readDataFile(dir / "OLD.kuv"), std::vector<float>(6, 6.0f));
    // Three pairs and nothing else: no header in capitals, no scratch file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"New.dep", "New.kuv", "OLD.dep", "OLD.kuv", "in.dep",
                                               "in.kuv"}));
}

// A pair made elsewhere whose header is not in lower case: the header reads
// its data file by the case rule ("dem.DEP" reads "dem.kuv" when there is no
// "dem.KUV"). A write that replaces that data file replaces the header too,
// so no header is left describing data it no longer has; a pair whose data
// file the write does not touch stays as it was.
TEST_F(ImageIo, AMixedCasePairNeverKeepsAHeaderOverReplacedData) {
    struct Case {
        const char* header;
        const char* data;
        const char* typed;
        const char* written;  // the new header
        bool oldPairStays;
    };
    const Case cases[] = {
        {"dem.DEP", "dem.kuv", "dem", "dem.dep", false},
        {"dem.DEP", "dem.kuv", "dem.DEP", "dem.dep", false},
        {"dem.Dep", "dem.kuv", "dem.dep", "dem.dep", false},
        {"Dem.Dep", "Dem.kuv", "Dem.Dep", "Dem.dep", false},
        {"DEM.DEP", "DEM.kuv", "DEM", "DEM.dep", false},
        // Another stem, or a data file in the header's own case: untouched.
        {"dem.DEP", "dem.kuv", "Dem.Dep", "Dem.dep", true},
        {"DEM.DEP", "DEM.KUV", "DEM.DEP", "DEM.dep", true},
        {"Dem.Dep", "Dem.Kuv", "Dem", "Dem.dep", true},
    };
    const fs::path in = writeSample("template.dep");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " / " + c.data + " <- " + c.typed);
        rec.clear();
        TempDir folder;
        // The old pair: 2 × 1 cells, so a header left over the new 3 × 2
        // data could not even be read.
        writeImageFile(folder / "made.dep", 2, 1, {7.0f, 8.0f});
        fs::rename(folder / "made.dep", folder / c.header);
        fs::rename(folder / "made.kuv", folder / c.data);
        ASSERT_EQ(dataPathOf(folder / c.header), folder / c.data);

        BorderedGrid g = BorderedGrid::withRing(3, 2, 4.0f);
        fs::path out = folder / c.typed;
        ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
        EXPECT_EQ(out, folder / c.written);
        EXPECT_TRUE(rec.messages.empty());

        // Every header in the folder reads, and reads what it describes.
        std::vector<std::string> headers;
        for (const auto& e : fs::directory_iterator(folder.path())) {
            if (!hasExtension(e.path(), ".dep")) continue;
            headers.push_back(e.path().filename());
            ImageHeader h;
            ASSERT_TRUE(readHeader(e.path(), h)) << e.path();
            BorderedGrid back = BorderedGrid::withRing(h.cols, h.rows);
            ASSERT_TRUE(readImage(e.path(), back, kRingValue)) << e.path();
            const float expected = e.path() == out ? 4.0f : 7.0f;
            EXPECT_EQ(back(1, 1), expected) << e.path();
            EXPECT_EQ(h.min, expected) << e.path();
        }
        std::sort(headers.begin(), headers.end());
        std::vector<std::string> expected{c.written};
        if (c.oldPairStays) expected.push_back(c.header);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(headers, expected);
        for (const auto& e : fs::directory_iterator(folder.path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();  // no scratch left
    }
}

TEST_F(ImageIo, AFailedWriteKeepsTheMixedCasePairWhole) {
    // The new header cannot be put in place ("dem.dep" is a folder): the
    // old pair dem.DEP / dem.kuv is back as it was.
    const fs::path in = writeSample("template.dep");
    writeImageFile(dir / "made.dep", 2, 1, {7.0f, 8.0f});
    const std::string oldHeader = readTextFile(dir / "made.dep");
    fs::rename(dir / "made.dep", dir / "dem.DEP");
    fs::rename(dir / "made.kuv", dir / "dem.kuv");
    fs::create_directory(dir / "dem.dep");
    BorderedGrid g = BorderedGrid::withRing(3, 2, 4.0f);
    fs::path out = dir / "dem";
    EXPECT_FALSE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
    EXPECT_EQ(readTextFile(dir / "dem.DEP"), oldHeader);
    EXPECT_EQ(readDataFile(dir / "dem.kuv"), (std::vector<float>{7.0f, 8.0f}));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ImageIo, APairNamedInCapitalsIsRead) {
    // "IN.DEP" with "IN.KUV", made elsewhere; both readers find the data.
    writeSample();
    fs::rename(dir / "in.dep", dir / "IN.DEP");
    fs::rename(dir / "in.kuv", dir / "IN.KUV");
    BorderedGrid g = BorderedGrid::withRing(3, 2);
    ASSERT_TRUE(readImage(dir / "IN.DEP", g, kRingValue, 1.0));
    EXPECT_EQ(g(1, 2), 1234.0f);
    LegacyGrid<double> legacy(2, 3, 0.0);
    ASSERT_TRUE(readLegacyImage(dir / "IN.DEP", legacy, 999999.0, 1.0, 2, 3));
    EXPECT_EQ(legacy(2, 1), 1234.0);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(ImageIo, ReplacesAnExistingPairWithoutAsking) {
    const fs::path in = writeSample();
    writeImageFile(dir / "old.dep", 1, 1, {42.0f});
    writeTextFile(dir / "lone.kuv", "stale data without a header");
    for (const char* name : {"old.dep", "lone.dep"}) {
        BorderedGrid g = BorderedGrid::withRing(3, 2, 3.0f);
        fs::path out = dir / name;
        ASSERT_TRUE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
        EXPECT_EQ(readDataFile(dataPathOf(out)), std::vector<float>(6, 3.0f));
    }
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ImageIo, TemplateUnreadableWritesNothing) {
    writeImageFile(dir / "old.dep", 1, 1, {42.0f});
    const std::string oldHeader = readTextFile(dir / "old.dep");
    writeTextFile(dir / "short.dep", "min:\t0\r\nmax:\t1\r\nnorth:\t1\r\n");
    for (const char* templ : {"missing.dep", "short.dep"}) {
        rec.clear();
        BorderedGrid g = BorderedGrid::withRing(3, 2, 1.0f);
        fs::path out = dir / "old.dep";
        EXPECT_FALSE(writeImage(dir / templ, std::move(g), out, 1, 2, 1, 3));
        EXPECT_TRUE(g.empty());
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
        EXPECT_NE(rec.messages[0].text.find(templ), std::string::npos);
        EXPECT_EQ(readTextFile(dir / "old.dep"), oldHeader);
        EXPECT_EQ(readDataFile(dir / "old.kuv"), std::vector<float>{42.0f});
    }
    rec.clear();
    BorderedGrid a(1, 3, 1, 2);
    fs::path out = dir / "new.dep";
    EXPECT_FALSE(writeImageWhole(dir / "missing.dep", a, out, 1, 2, 1, 3));
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "new.kuv"));
}

// Every writer takes lines 3 to 8 from the template it is given. A header
// read with the data gives the lines as read: the file rewritten after the
// read (a row fewer, another north) leaves the output as the unchanged file
// gives it, byte for byte and for templates of every line end, with more
// than eight lines or odd key text; a template path is read when written.
TEST_F(ImageIo, EveryWriterTakesTheTemplateAsReadWithTheData) {
    using Write = std::function<bool(const HeaderTemplate&, fs::path&)>;
    const auto grid = [&] {
        BorderedGrid g = BorderedGrid::withRing(3, 2);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) g(c, r) = values[(r - 1) * 3 + (c - 1)];
        return g;
    };
    const auto legacy = [&]<class T>(T) {
        LegacyGrid<T> g(2, 3, T{});
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) g(r, c) = static_cast<T>(values[(r - 1) * 3 + (c - 1)]);
        return g;
    };
    const struct {
        const char* name;
        Write write;
    } writers[] = {
        {"block", [&](const HeaderTemplate& t,
                      fs::path& out) { return writeImage(t, grid(), out, 1, 2, 1, 3); }},
        {"whole",
         [&](const HeaderTemplate& t, fs::path& out) {
             BorderedGrid a(1, 3, 1, 2);
             std::copy(values.begin(), values.end(), a.data());
             return writeImageWhole(t, a, out, 1, 2, 1, 3);
         }},
        {"rows",
         [&](const HeaderTemplate& t, fs::path& out) {
             return writeImageRows(t, out, 2, 3, [&](int r) { return values.data() + 3 * r; });
         }},
        {"legacy",
         [&](const HeaderTemplate& t, fs::path& out) {
             return writeLegacyImage(t, legacy(0.0), out, 1, 2, 1, 3);
         }},
        {"legacy quietly",
         [&](const HeaderTemplate& t, fs::path& out) {
             prepareLegacyOutputName(out);
             const LegacyWriteFault fault =
                 writeLegacyImageQuietly(t, legacy(0), out, 1, 2, 1, 3, "float");
             reportLegacyWriteFault(fault, t.path(), out);
             return fault == LegacyWriteFault::None;
         }},
        {"legacy rounded",
         [&](const HeaderTemplate& t, fs::path& out) {
             return writeLegacyImageRounded(t, legacy(0.0f), out, 1, 2, 1, 3, -2.25);
         }},
        {"legacy rows",
         [&](const HeaderTemplate& t, fs::path& out) {
             return writeLegacyRowsRounded(
                 t, out, 2, 3, 1,
                 [&](int first, int end, float* cells) {
                     std::copy(values.begin() + 3 * first, values.begin() + 3 * end, cells);
                     return true;
                 },
                 {}, [] { return -2.25; });
         }},
    };
    const std::string crlf = readTextFile(writeSample());
    const std::string templates[] = {
        crlf,
        test::withLineEnds(crlf, "\n") + "extra:\t1\n",
        "min: 0\rmax: 1\rnorth:\t20\rsouth:\t0\reast:\t30\rwest:\t0\rcols:\t3\rrows:\t2",
        "min:\t0\r\nmax:\t1\r\n North :  20 \r\nsouth:0\r\neast:\t30\t\r\nwest:\t0\n"
        "cols:     3\r\nrows:\t2.0\r\ndata type:\tfloat\r\nmore\r\n",
    };
    const fs::path in = dir / "in.dep";
    for (const std::string& text : templates) {
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " / " + text);
            writeTextFile(in, text);
            ImageHeader asRead;
            ASSERT_TRUE(readHeader(in, asRead));
            fs::path today = dir / "today.dep", kept = dir / "kept.dep";
            ASSERT_TRUE(w.write(in, today));
            ASSERT_TRUE(w.write({in, asRead}, kept));
            EXPECT_EQ(readTextFile(kept), readTextFile(today));
            EXPECT_EQ(readDataFile(dir / "kept.kuv"), readDataFile(dir / "today.kuv"));

            test::writeHeaderFile(in, 3, 1, 99);
            fs::path after = dir / "after.dep", now = dir / "now.dep";
            ASSERT_TRUE(w.write({in, asRead}, after));
            EXPECT_EQ(readTextFile(after), readTextFile(today));
            ASSERT_TRUE(w.write(in, now));
            EXPECT_NE(readTextFile(now).find("north:\t99\r\nsouth:\t0\r\neast:\t100\r\nwest:\t0"
                                             "\r\ncols:\t3\r\nrows:\t1\r\n"),
                      std::string::npos);
        }
    }
    EXPECT_TRUE(rec.messages.empty());

    // A header not read from a file gives no lines: the template's failure,
    // naming its path, and nothing is written.
    ImageHeader made;
    made.cols = 3;
    made.rows = 2;
    for (const auto& w : writers) {
        rec.clear();
        fs::path out = dir / "made.dep";
        EXPECT_FALSE(w.write({in, made}, out)) << w.name;
        ASSERT_EQ(rec.messages.size(), 1u) << w.name;
        EXPECT_EQ(rec.messages[0].text, "The header file " + in.string() +
                                            " could not be read, so the image " + out.string() +
                                            " was not written.");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(ImageIo, FailedWriteLeavesTheOldPair) {
    const fs::path in = writeSample();
    // The header's name is taken by a folder: the data file can be written,
    // the header cannot, and the old data file must come back.
    fs::create_directory(dir / "taken.dep");
    writeTextFile(dir / "taken.kuv", "old data");
    BorderedGrid g = BorderedGrid::withRing(3, 2, 1.0f);
    fs::path out = dir / "taken.dep";
    EXPECT_FALSE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    EXPECT_NE(rec.messages[0].text.find("taken.dep"), std::string::npos);
    EXPECT_EQ(readTextFile(dir / "taken.kuv"), "old data");
    EXPECT_TRUE(fs::is_directory(dir / "taken.dep"));
    EXPECT_TRUE(leftovers().empty());

    // The data file's name is taken by a folder: it is left alone.
    rec.clear();
    fs::create_directory(dir / "folder.kuv");
    BorderedGrid f = BorderedGrid::withRing(3, 2, 1.0f);
    fs::path out2 = dir / "folder.dep";
    EXPECT_FALSE(writeImage(in, std::move(f), out2, 1, 2, 1, 3));
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_TRUE(fs::is_directory(dir / "folder.kuv"));
    EXPECT_FALSE(fs::exists(out2));
    EXPECT_TRUE(leftovers().empty());

    // A folder that is a file: nothing can be written.
    rec.clear();
    writeTextFile(dir / "afile", "x");
    BorderedGrid a(1, 3, 1, 2);
    fs::path bad = dir / "afile" / "out.dep";
    EXPECT_FALSE(writeImageWhole(in, a, bad, 1, 2, 1, 3));
    EXPECT_EQ(rec.messages.size(), 1u);
}

TEST_F(ImageIo, FailedWriteInReadOnlyFolder) {
    const fs::path in = writeSample();
    fs::create_directory(dir / "ro");
    writeImageFile(dir / "ro" / "old.dep", 1, 1, {42.0f});
    const std::string oldHeader = readTextFile(dir / "ro" / "old.dep");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    BorderedGrid g = BorderedGrid::withRing(3, 2, 1.0f);
    fs::path out = dir / "ro" / "old.dep";
    {
        test::AsUnprivilegedUser user({dir / "ro"});
        if (!user.active()) GTEST_SKIP() << user.reason();
        EXPECT_FALSE(writeImage(in, std::move(g), out, 1, 2, 1, 3));
    }
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(readTextFile(dir / "ro" / "old.dep"), oldHeader);
    EXPECT_EQ(readDataFile(dir / "ro" / "old.kuv"), std::vector<float>{42.0f});
}

TEST_F(ImageIo, ANameWhoseScratchNamesDoNotFitIsRefusedAtOnce) {
    // The writer's scratch names (".NAME.XXXXXX.tmp", ".NAME_XXXXXX.old") are
    // 12 bytes longer than NAME: a longer name than the folder's limit less
    // 12 is refused before anything is written, over an earlier output or not.
    const fs::path in = writeSample();
    const std::size_t limit =
        static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    ASSERT_GT(limit, 20u);
    for (const std::size_t length : {limit - 13, limit - 12, limit - 11, limit, limit + 5}) {
        SCOPED_TRACE(length);
        const fs::path header = dir / (std::string(length - 4, 'n') + ".dep");
        const bool earlier = length <= limit;
        if (earlier) writeImageFile(header, 1, 1, {42.0f});
        const std::string oldHeader = earlier ? readTextFile(header) : "";
        const bool fits = length + 12 <= limit;
        rec.clear();
        fs::path out = header;
        EXPECT_EQ(test::withinBound("writeImage",
                                    [&] {
                                        return writeImage(in, BorderedGrid::withRing(3, 2, 5.0f),
                                                          out, 1, 2, 1, 3);
                                    }),
                  fits);
        if (fits) {
            EXPECT_TRUE(rec.messages.empty());
            EXPECT_EQ(readDataFile(dataPathOf(header)), std::vector<float>(6, 5.0f));
        } else {
            EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{imageNameTooLongText(header)});
            if (earlier) {
                EXPECT_EQ(readTextFile(header), oldHeader);
                EXPECT_EQ(readDataFile(dataPathOf(header)), std::vector<float>{42.0f});
            }
        }
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ImageIo, BlockOutsideTheGridIsRefused) {
    const fs::path in = writeSample();
    BorderedGrid g = BorderedGrid::withRing(3, 2);
    fs::path out = dir / "o.dep";
    EXPECT_FALSE(writeImage(in, std::move(g), out, 1, 4, 1, 3));
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace kuv
