// Resample on threads against its rule written out cell by cell (the extent
// test, the source position, and the nearest, bilinear and cubic values),
// Crop's copy of rows from the data file against the cell loop, and Pixel
// Aggregation's rows of blocks on threads against the blocks one by one.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/crop_range.h"
#include "analysis/crop_window.h"
#include "analysis/pixel_aggregation.h"
#include "analysis/regrid_strips.h"
#include "analysis/resample_grid.h"
#include "analysis/run_resample.h"
#include "analysis/run_subregion.h"
#include "raster/grid.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/row_strips.h"
#include "support/grid_builders.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

constexpr float kMarker = 999999.0f;

ImageHeader headerOf(int cols, int rows, double north, double south, double east, double west) {
    ImageHeader h;
    h.cols = cols, h.rows = rows, h.north = north, h.south = south, h.east = east, h.west = west;
    return h;
}

// The rule for one destination cell (j, i), 0-based; `kept` when its centre
// lies outside the source.
struct Rule {
    const BorderedGrid& src;
    int cols, rows;
    double xmin, xmax, ymin, ymax, cx, cy;

    Rule(const BorderedGrid& g, const ImageHeader& h)
        : src(g),
          cols(h.cols),
          rows(h.rows),
          xmin(std::min(h.east, h.west)),
          xmax(std::max(h.east, h.west)),
          ymin(std::min(h.north, h.south)),
          ymax(std::max(h.north, h.south)),
          cx((xmax - xmin) / h.cols),
          cy((ymax - ymin) / h.rows) {}

    float at(int c, int r) const { return src(c + 1, r + 1); }

    static double clamp(double v, int last) { return v < 0 ? 0 : v > last ? last : v; }

    float nearest(double px, double py) const {
        const int c = static_cast<int>(clamp(std::nearbyint(px), cols - 1));
        const int r = static_cast<int>(clamp(std::nearbyint(py), rows - 1));
        return at(c, r);
    }

    float bilinear(double px, double py) const {
        px = clamp(px, cols - 1);
        py = clamp(py, rows - 1);
        const int c = static_cast<int>(std::nearbyint(px));
        const int r = static_cast<int>(std::nearbyint(py));
        const float near = at(c, r);
        if (px == c && py == r) return near;
        const int c0 = px >= c ? c : c - 1;
        const int r0 = py >= r ? r : r - 1;
        const double dx = px - c0, dy = py - r0;
        const auto z = [&](int cc, int rr) {
            const float v = at(cc, rr);
            return static_cast<double>(v == kMarker ? near : v);
        };
        return static_cast<float>(z(c0, r0) * (1 - dx) * (1 - dy) + z(c0 + 1, r0) * dx * (1 - dy) +
                                  z(c0, r0 + 1) * (1 - dx) * dy + z(c0 + 1, r0 + 1) * dx * dy);
    }

    static void weights(double t, double w[4]) {
        w[0] = -t * (1.0 - t) * (1.0 - t);
        w[1] = 1.0 - 2.0 * t * t + t * t * t;
        w[2] = t * (1.0 + t - t * t);
        w[3] = -t * t * (1.0 - t);
    }

    float cubic(double px, double py) const {
        px = clamp(px, cols - 1);
        py = clamp(py, rows - 1);
        const int c = static_cast<int>(std::floor(px));
        const int r = static_cast<int>(std::floor(py));
        const float centre = at(c, r);
        const auto v = [&](int cc, int rr) {
            const bool inside = cc >= 0 && cc < cols && rr >= 0 && rr < rows;
            const float value = inside ? at(cc, rr) : kMarker;
            return static_cast<double>(value == kMarker ? centre : value);
        };
        double wx[4], wy[4];
        weights(px - c, wx);
        weights(py - r, wy);
        double sum = 0;
        for (int m = -1; m <= 2; ++m)
            sum += wy[m + 1] * (wx[0] * v(c - 1, r + m) + wx[1] * v(c, r + m) +
                                wx[2] * v(c + 1, r + m) + wx[3] * v(c + 2, r + m));
        return static_cast<float>(sum);
    }

    float cell(const ImageHeader& d, ResampleMethod m, int j, int i, float kept) const {
        const double dx0 = std::min(d.east, d.west), dy1 = std::max(d.north, d.south);
        const double dcx = (std::max(d.east, d.west) - dx0) / d.cols;
        const double dcy = (dy1 - std::min(d.north, d.south)) / d.rows;
        const double x = dx0 + dcx * (j + 0.5), y = dy1 - dcy * (i + 0.5);
        if (!(x >= xmin && x <= xmax && y >= ymin && y <= ymax)) return kept;
        const double px = (dx0 - xmin) / cx + (j + 0.5) * (dcx / cx) - 0.5;
        const double py = (ymax - dy1) / cy + (i + 0.5) * (dcy / cy) - 0.5;
        switch (m) {
            case ResampleMethod::Nearest:
                return nearest(px, py);
            case ResampleMethod::Bilinear:
                return bilinear(px, py);
            case ResampleMethod::Cubic:
                return cubic(px, py);
        }
        return kept;
    }
};

TEST(ResampleRows, BandsOnThreadsEqualTheCellRuleBitForBit) {
    const int cols = 41, rows = 29;
    std::vector<float> v(static_cast<std::size_t>(cols * rows));
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = static_cast<float>(std::sin(0.21 * static_cast<double>(k)) * 50 + 0.1 * k);
    v[5 * cols + 9] = kMarker;
    v[20 * cols + 30] = kMarker;
    BorderedGrid src = BorderedGrid::withRing(cols, rows, kMarker);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            src(c, r) = v[static_cast<std::size_t>((r - 1) * cols + c - 1)];
    const ImageHeader s = headerOf(cols, rows, 290, 0, 410, 0);
    // Destinations of one cell, one row, one column, and of sizes that are
    // no multiple of a band, reaching beyond the source on every side (the
    // cells there keep their values) or lying within it.
    const ImageHeader dests[] = {
        headerOf(1, 1, 150, 140, 203.3, 193.3),  headerOf(97, 1, 150, 143, 430, -20),
        headerOf(1, 83, 310, -15, 207, 200),     headerOf(67, 5, 300, -10, 420, -7.7),
        headerOf(130, 71, 287.1, 3.3, 401, 6.1), headerOf(1300, 3, 295, -5, 415, -5)};
    for (const ImageHeader& d : dests)
        for (const ResampleMethod m :
             {ResampleMethod::Nearest, ResampleMethod::Bilinear, ResampleMethod::Cubic}) {
            const Rule rule(src, s);
            for (const int threads : {1, 2, 0}) {
                const speed::ScopedThreadCount count(threads);
                BorderedGrid out = BorderedGrid::withRing(d.cols, d.rows, -3.0f);
                for (int r = 1; r <= d.rows; ++r)
                    for (int c = 1; c <= d.cols; ++c) out(c, r) = -3.0f;
                int told = 0;
                bool inOrder = true;
                const auto caller = std::this_thread::get_id();
                resampleGrid(src, s, out, d, m, [&](int column, int columns) {
                    inOrder = inOrder && column > told && columns == d.cols &&
                              (column == d.cols || column == told + 64) &&
                              std::this_thread::get_id() == caller;
                    told = column;
                });
                EXPECT_TRUE(inOrder);
                EXPECT_EQ(told, d.cols);
                for (int i = 0; i < d.rows; ++i)
                    for (int j = 0; j < d.cols; ++j) {
                        const float want = rule.cell(d, m, j, i, -3.0f);
                        ASSERT_EQ(std::memcmp(&want, &out(j + 1, i + 1), 4), 0)
                            << d.cols << "x" << d.rows << " method " << static_cast<int>(m)
                            << " threads " << threads << " cell " << j << "," << i;
                    }
            }
            // The rows one at a time (the run's path), from the last row up
            // so that no row leans on one made before it.
            const ResampleRows made(src, s, d, m);
            std::vector<float> row(static_cast<std::size_t>(d.cols));
            for (int i = d.rows - 1; i >= 0; --i) {
                std::fill(row.begin(), row.end(), -3.0f);
                made.fillRow(i, row.data());
                for (int j = 0; j < d.cols; ++j) {
                    const float want = rule.cell(d, m, j, i, -3.0f);
                    ASSERT_EQ(std::memcmp(&want, &row[static_cast<std::size_t>(j)], 4), 0)
                        << d.cols << "x" << d.rows << " method " << static_cast<int>(m)
                        << " row by row, cell " << j << "," << i;
                    const bool inside = made.rowInside(i) && made.columnInside(j);
                    if (!inside) {
                        ASSERT_EQ(row[static_cast<std::size_t>(j)], -3.0f);
                    }
                }
            }
        }
}

class CropRows : public test::TransformFiles {
  protected:
    std::string bytes(const std::string& file) const {
        std::ifstream f(dir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Runs the crop of "dem" to "sub" as "out" in strips of one row, two
    // rows and the whole window of `cols` columns, on 1, 2 and all threads,
    // and hands each run's result to `check`.
    template <class Check>
    void cropInEveryStrip(int cols, const std::string& what, Check check) {
        for (const long long stripBytes : {4LL, 8LL * cols, 8LL << 20})
            for (const int threads : {1, 2, 0}) {
                SCOPED_TRACE(what + " strip " + std::to_string(stripBytes) + " threads " +
                             std::to_string(threads));
                const ScopedRegridStripBytes strips(stripBytes);
                const speed::ScopedThreadCount count(threads);
                host.clear();
                SubregionOptions o{"dem", "sub", "out"};
                check(runSubregion(o));
            }
    }
};

// Windows at each edge and corner of a 9 x 7 image of 10 m cells whose
// cells hold distinct bit patterns (a NaN with a payload, -0, the largest
// single, 999999): the output's data file is the window's cells taken one by
// one, byte for byte, and its header has their range (NaN passed over).
TEST_F(CropRows, TheRowCopyIsTheCellLoopByteForByte) {
    const int cols = 9, rows = 7;
    std::vector<float> v(static_cast<std::size_t>(cols * rows));
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = static_cast<float>(std::cos(1.7 * static_cast<double>(k)) * 1000);
    std::uint32_t payload = 0x7fc01234u;
    std::memcpy(&v[10], &payload, 4);
    v[20] = -0.0f;
    v[30] = std::numeric_limits<float>::max();
    v[62] = 999999.0f;
    image("dem", cols, rows, v, 0, 1, 70, 0, 90, 0);
    ImageHeader in;
    in.cols = cols, in.rows = rows, in.north = 70, in.south = 0, in.east = 90, in.west = 0;
    in.gridRes = 10;
    const struct {
        double north, south, east, west;
    } windows[] = {
        {70, 50, 90, 0}, {20, 0, 90, 0},   {70, 0, 30, 0}, {70, 0, 90, 60},  // each edge
        {70, 60, 10, 0}, {70, 60, 90, 80}, {10, 0, 10, 0}, {10, 0, 90, 80},  // each corner
        {70, 0, 90, 0},  {50, 20, 70, 20},                                   // all, inside
    };
    for (const auto& win : windows) {
        test::writeHeaderFile(dir / "sub.dep", 1, 1, win.north, win.south, win.east, win.west);
        ImageHeader sub = in;
        sub.north = win.north, sub.south = win.south, sub.east = win.east, sub.west = win.west;
        const CropWindow w = *cropWindow(in, sub);
        std::string want;
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (int r = w.startRow; r <= w.endRow; ++r)
            for (int c = w.startCol; c <= w.endCol; ++c) {
                const float x = v[static_cast<std::size_t>((r - 1) * cols + c - 1)];
                want.append(reinterpret_cast<const char*>(&x), 4);
                if (std::isnan(x)) continue;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        std::vector<float> told;
        for (int k = 1; k <= w.rows(); ++k)
            told.push_back(static_cast<float>(k) / static_cast<float>(w.rows()));
        cropInEveryStrip(w.cols(), std::to_string(win.north) + " " + std::to_string(win.west),
                         [&](bool written) {
                             ASSERT_TRUE(written);
                             EXPECT_EQ(bytes("out.kuv"), want);
                             EXPECT_EQ(header("out"), croppedHeaderText(in, w, lo, hi));
                             EXPECT_EQ(host.progressValues, told);
                         });
    }
}

// A data file one cell short, or one cell long, of the header's cells is
// refused as a file not read; nothing is written.
TEST_F(CropRows, ADataFileOfAnotherSizeIsRefused) {
    test::writeHeaderFile(dir / "sub.dep", 1, 1, 20, 0, 20, 0);
    for (const int cells : {8, 10}) {
        image("dem", 3, 3, std::vector<float>(static_cast<std::size_t>(cells), 2.0f), 2, 2, 30, 0,
              30, 0);
        host.clear();
        SubregionOptions o{"dem", "sub", "out"};
        EXPECT_FALSE(runSubregion(o));
        EXPECT_EQ(texts(), std::vector<std::string>{kFileNotRead});
        EXPECT_FALSE(exists("out.dep"));
        EXPECT_FALSE(exists("out.kuv"));
    }
}

// A window whose last row holds an infinite cell is refused once its
// first rows have gone out in strips: the older output stays as it was.
TEST_F(CropRows, AnInfiniteCellInALaterStripReplacesNothing) {
    std::vector<float> v(63, 1.0f);
    v[58] = std::numeric_limits<float>::infinity();
    image("dem", 9, 7, v, 1, 1, 70, 0, 90, 0);
    test::writeHeaderFile(dir / "sub.dep", 1, 1, 70, 0, 90, 0);
    image("out", 1, 1, {5.0f}, 5, 5);
    const auto before = files();
    const std::string oldHeader = header("out"), oldData = bytes("out.kuv");
    cropInEveryStrip(9, "", [&](bool written) {
        EXPECT_FALSE(written);
        EXPECT_EQ(texts(), std::vector<std::string>{"The sub-region holds cells of the input image "
                                                    "that are infinite and cannot be processed."});
        EXPECT_EQ(header("out"), oldHeader);
        EXPECT_EQ(bytes("out.kuv"), oldData);
        EXPECT_EQ(files(), before);
    });
}

class ResampleRun : public test::TransformFiles {
  protected:
    std::string bytes(const std::string& file) const {
        std::ifstream f(dir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void pair(const std::string& name, const ImageHeader& h, const std::vector<float>& v) {
        test::writeHeaderFile(dir / (name + ".dep"), h.cols, h.rows, h.north, h.south, h.east,
                              h.west, 0, 1);
        test::writeTextFile(dir / (name + ".kuv"),
                            std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4));
    }
};

// The run makes the destination's rows a strip at a time, taking from the
// destination's data file only the cells whose centres lie outside the
// source: its pair is, byte for byte, that of the destination read whole,
// resampled in memory (resampleGrid) and written by writeImage, for random
// (with 999999 cells), flat and cliff sources, destinations of one cell, one
// row, one column, beyond the source on every side, within it and wholly
// outside it, strips of one row, three rows and the whole image, and 1, 2 and
// all threads. Progress rises to 1.
TEST_F(ResampleRun, StripsOfRowsEqualTheDestinationResampledWhole) {
    const int cols = 23, rows = 17;
    const ImageHeader s = headerOf(cols, rows, 170, 0, 230, 0);
    std::mt19937 gen(5021);
    std::vector<float> random = test::interior(test::randomDem(gen, cols, rows, 0.5f));
    random[40] = kMarker;
    random[200] = kMarker;
    std::vector<float> cliff(random.size());
    for (std::size_t k = 0; k < cliff.size(); ++k) cliff[k] = k % cols < 11 ? 0.0f : 250.0f;
    const struct {
        const char* name;
        std::vector<float> cells;
    } sources[] = {
        {"random", random}, {"flat", std::vector<float>(random.size(), 7.25f)}, {"cliff", cliff}};
    const ImageHeader dests[] = {
        headerOf(1, 1, 90, 80, 103.3, 93.3),    headerOf(57, 1, 95, 88, 250, -20),
        headerOf(1, 41, 190, -15, 107, 100),    headerOf(37, 5, 180, -10, 240, -7.7),
        headerOf(30, 21, 167.1, 3.3, 221, 6.1), headerOf(9, 13, 300, 200, 100, 0)};
    for (const auto& source : sources) {
        pair("src", s, source.cells);
        const BorderedGrid src = test::gridFromValues(cols, rows, source.cells, kMarker);
        for (const ImageHeader& d : dests) {
            std::vector<float> kept(static_cast<std::size_t>(d.cols) * d.rows);
            for (std::size_t k = 0; k < kept.size(); ++k)
                kept[k] = -500.0f + 0.37f * static_cast<float>(k);
            for (const ResampleMethod m :
                 {ResampleMethod::Nearest, ResampleMethod::Bilinear, ResampleMethod::Cubic}) {
                pair("dst", d, kept);
                BorderedGrid whole = test::gridFromValues(d.cols, d.rows, kept, kMarker);
                resampleGrid(src, s, whole, d, m);
                std::filesystem::path want = dir / "want.dep";
                ASSERT_TRUE(
                    writeImage(dir / "dst.dep", std::move(whole), want, 1, d.rows, 1, d.cols));
                for (const long long stripBytes : {4LL, 12LL * d.cols, 8LL << 20})
                    for (const int threads : {1, 2, 0}) {
                        SCOPED_TRACE(std::string(source.name) + " " + std::to_string(d.cols) + "x" +
                                     std::to_string(d.rows) + " method " +
                                     std::to_string(static_cast<int>(m)) + " strip " +
                                     std::to_string(stripBytes) + " threads " +
                                     std::to_string(threads));
                        const ScopedRegridStripBytes strips(stripBytes);
                        const speed::ScopedThreadCount count(threads);
                        pair("dst", d, kept);
                        host.clear();
                        ResampleOptions o{"src", "dst", m};
                        ASSERT_TRUE(runResample(o));
                        EXPECT_TRUE(texts().empty());
                        EXPECT_EQ(bytes("dst.kuv"), bytes("want.kuv"));
                        EXPECT_EQ(header("dst"), header("want"));
                        ASSERT_FALSE(host.progressValues.empty());
                        EXPECT_TRUE(
                            std::is_sorted(host.progressValues.begin(), host.progressValues.end()));
                        EXPECT_EQ(host.progressValues.back(), 1.0f);
                    }
            }
        }
    }
}

// A destination data file one cell short or long is refused as a file not
// read before anything is written, as the reader refuses it; so is a source's.
TEST_F(ResampleRun, ADataFileOfAnotherSizeIsRefused) {
    const ImageHeader h = headerOf(3, 3, 30, 0, 30, 0);
    for (const char* shortened : {"src", "dst"})
        for (const std::size_t cells : {8u, 10u}) {
            SCOPED_TRACE(std::string(shortened) + " " + std::to_string(cells));
            pair("src", h, std::vector<float>(9, 1.0f));
            pair("dst", h, std::vector<float>(9, 2.0f));
            pair(shortened, h, std::vector<float>(cells, 3.0f));
            const std::string before = bytes("dst.kuv");
            host.clear();
            ResampleOptions o{"src", "dst", ResampleMethod::Bilinear};
            EXPECT_FALSE(runResample(o));
            EXPECT_EQ(texts(), std::vector<std::string>{kFileNotRead});
            EXPECT_EQ(bytes("dst.kuv"), before);
        }
}

// A value rounded to d decimals, halves to even.
double decimals(double v, double scale) {
    return std::nearbyint(v * scale) / scale;
}

// Pixel Aggregation block by block: each block's cells row by row, west to
// east, against the rows of blocks on 1, 2 and all threads.
TEST(AggregationRows, BlocksOnThreadsEqualTheBlockRuleBitForBit) {
    const int sizes[][2] = {{3, 3}, {40, 3}, {3, 40}, {37, 29}, {41, 97}};
    for (const auto& size : sizes) {
        const int cols = size[0], rows = size[1];
        BorderedGrid in = BorderedGrid::withRing(cols, rows, kMarker);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                in(c, r) = static_cast<float>(std::sin(0.1 * (r * cols + c)) * 900 + 1000);
        in(2, 2) = kMarker;
        for (const int f : {2, 3})
            for (const AggregationOutput output :
                 {AggregationOutput::Mean, AggregationOutput::Rms, AggregationOutput::Pattern}) {
                const int outCols = cols / f, outRows = rows / f;
                const bool pattern = output == AggregationOutput::Pattern;
                BorderedGrid want = pattern ? BorderedGrid(1, cols, 1, rows, 0.0f)
                                            : BorderedGrid(1, outCols, 1, outRows, 0.0f);
                const float n = static_cast<float>(f) * static_cast<float>(f);
                for (int j = 1; j <= outRows; ++j)
                    for (int i = 1; i <= outCols; ++i) {
                        float total = 0.0f;
                        double sum = 0.0;
                        for (int r = f * (j - 1) + 1; r <= f * j; ++r)
                            for (int c = f * (i - 1) + 1; c <= f * i; ++c) {
                                total += in(c, r);
                                sum += in(c, r);
                            }
                        if (output == AggregationOutput::Mean) {
                            want(i, j) = static_cast<float>(decimals(total / n, 1e4));
                        } else if (output == AggregationOutput::Rms) {
                            const double mean = sum / (static_cast<double>(f) * f);
                            double square = 0.0;
                            for (int r = f * (j - 1) + 1; r <= f * j; ++r)
                                for (int c = f * (i - 1) + 1; c <= f * i; ++c) {
                                    const double d = in(c, r) - mean;
                                    square += d * d;
                                }
                            want(i, j) = static_cast<float>(
                                decimals(std::sqrt(square / (static_cast<double>(f) * f)), 1e4));
                        } else {
                            const auto m = static_cast<float>(decimals(total / n, 1e3));
                            for (int r = f * (j - 1) + 1; r <= f * j; ++r)
                                for (int c = f * (i - 1) + 1; c <= f * i; ++c)
                                    want(c, r) = static_cast<float>(decimals(in(c, r) - m, 1e2));
                        }
                    }
                for (const int threads : {1, 2, 0}) {
                    const speed::ScopedThreadCount count(threads);
                    int told = 0;
                    bool inOrder = true;
                    const auto caller = std::this_thread::get_id();
                    const BorderedGrid got = aggregateBlocks(in, f, output, [&](int row, int all) {
                        inOrder = inOrder && row == told + 1 && all == outRows &&
                                  std::this_thread::get_id() == caller;
                        told = row;
                    });
                    EXPECT_TRUE(inOrder);
                    EXPECT_EQ(told, outRows);
                    ASSERT_EQ(got.size(), want.size());
                    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0)
                        << cols << "x" << rows << " f " << f << " output "
                        << static_cast<int>(output) << " threads " << threads;
                }
            }
    }
}

// The crop's range in lanes against the loop over the cells in order, on
// cells drawn from values that tie (0 and -0, infinities) or are passed over
// (NaN), in rows of every length up to a few lanes; and take()'s first zero
// in rows long enough that it lies in a later block of its search or row.
TEST(CropRangeLanes, EqualTheCellLoopBitForBit) {
    for (const int at : {0, 63, 64, 65, 127, 128, 199})
        for (const float zero : {0.0f, -0.0f}) {
            std::vector<float> cells(200, 3.0f);
            cells[static_cast<std::size_t>(at)] = zero;
            if (at + 1 < 200) cells[static_cast<std::size_t>(at + 1)] = -zero;
            CropRange taken;
            for (std::size_t r = 0; r < 200; r += 70)
                taken.take(cells.data() + r, std::min<std::size_t>(70, 200 - r));
            const float lo = taken.min();
            ASSERT_EQ(std::memcmp(&lo, &zero, 4), 0) << at;
        }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, nan, inf, -inf, 2.5f, -0.0f, 0.0f};
    std::mt19937 gen(25104);
    std::uniform_int_distribution<int> pick(0, 9), length(0, 29), small(0, 3);
    for (int trial = 0; trial < 3000; ++trial) {
        const int rows = 1 + small(gen), width = length(gen);
        // Fewer kinds in some trials, so that zeros are the extremes.
        const int kinds = 1 + trial % 10;
        std::vector<float> cells(static_cast<std::size_t>(rows * width));
        for (float& x : cells) x = pool[pick(gen) % kinds];
        CropRange range;
        float lo = inf, hi = -inf;
        bool any = false;
        for (int r = 0; r < rows; ++r) {
            const float* row = cells.data() + static_cast<std::size_t>(r * width);
            range.add(row, static_cast<std::size_t>(width));
            for (int c = 0; c < width; ++c) {
                if (std::isnan(row[c])) continue;
                any = true;
                lo = row[c] < lo ? row[c] : lo;
                hi = row[c] > hi ? row[c] : hi;
            }
        }
        // The same rows through take(), which keeps the first zero itself,
        // and each row taken apart and the rows merged in order.
        CropRange taken, merged;
        for (int r = 0; r < rows; ++r) {
            taken.take(cells.data() + static_cast<std::size_t>(r * width),
                       static_cast<std::size_t>(width));
            CropRange one;
            one.take(cells.data() + static_cast<std::size_t>(r * width),
                     static_cast<std::size_t>(width));
            merged.merge(one);
        }
        ASSERT_EQ(range.any(), any) << trial;
        ASSERT_EQ(taken.any(), any) << trial;
        ASSERT_EQ(merged.any(), any) << trial;
        if (!any) continue;
        const float gotLo = range.min(cells.data(), cells.size());
        const float gotHi = range.max(cells.data(), cells.size());
        ASSERT_EQ(std::memcmp(&gotLo, &lo, 4), 0) << trial;
        ASSERT_EQ(std::memcmp(&gotHi, &hi, 4), 0) << trial;
        const float takenLo = taken.min(), takenHi = taken.max();
        ASSERT_EQ(std::memcmp(&takenLo, &lo, 4), 0) << trial;
        ASSERT_EQ(std::memcmp(&takenHi, &hi, 4), 0) << trial;
        const float mergedLo = merged.min(), mergedHi = merged.max();
        ASSERT_EQ(std::memcmp(&mergedLo, &lo, 4), 0) << trial;
        ASSERT_EQ(std::memcmp(&mergedHi, &hi, 4), 0) << trial;
    }
}

}  // namespace
}  // namespace kuv
