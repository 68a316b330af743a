// Overlay over strips of rows against the row-by-row rule, bit for bit: the
// cells, the smallest finite result, the count of other cells and the rows
// reported, with 1, 2 and all threads, on random grids of every shape; and
// the whole run on files, made a strip of rows at a time from the data
// files, against the rule's grid written by the legacy writer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/overlay_images.h"
#include "analysis/regrid_strips.h"
#include "analysis/run_overlay.h"
#include "analysis/transforms_run_support.h"
#include "raster/legacy_image_io.h"
#include "raster/row_strips.h"
#include "transforms_fixture.h"

namespace kuv::test {
namespace {

// Checks the overlay against a plain reference that computes one cell at a time. apply() gives the
// double result of a cell and plainOverlay() stores it as single, with the smallest finite result
// and the count of the others; the tests then run overlayImages() on grids, or runOverlay() on
// files, and compare bit patterns. The same input is repeated with several thread counts, and on
// files with several strip sizes, because neither may change a cell, the header, the warning or
// the progress. A last test makes one strip fail and checks that the existing output survives.
double apply(OverlayOperation op, double a, double b) {
    switch (op) {
        case OverlayOperation::Addition:
            return a + b;
        case OverlayOperation::Subtraction:
            return a - b;
        case OverlayOperation::Multiplication:
            return a * b;
        case OverlayOperation::Division:
            return a / b;
        case OverlayOperation::Minimum:
            // The order of the operands matters for NaN: a comparison with NaN is false, so b is
            // returned whichever side holds it. Maximum below behaves the same way, and the strips
            // must match this bit for bit.
            return a < b ? a : b;
        case OverlayOperation::Maximum:
            return a > b ? a : b;
        case OverlayOperation::FirstCoversSecond:
            break;
    }
    // Zero in the first image lets the second show through. -0.0 compares equal to 0.0 and so
    // gives way too, while NaN is unequal to 0.0 and covers.
    return a != 0.0 ? a : b;
}

// The rule, one row after another.
OverlaySummary plainOverlay(const LegacyGrid<float>& x, const LegacyGrid<float>& y,
                            OverlayOperation op, LegacyGrid<float>& out) {
    OverlaySummary s;
    double lo = 0.0;
    for (int r = 1; r <= x.rows(); ++r) {
        double rowLo = INFINITY;
        for (int c = 1; c <= x.cols(); ++c) {
            // The cells widen to double before the operation, so the result is rounded once, on
            // the way into the grid.
            const double v = apply(op, x(r, c), y(r, c));
            const float f = static_cast<float>(v);
            out(r, c) = f;
            // The stored single decides, not the double: 3.0e38 + 3.0e38 is finite as a double but
            // becomes infinity in single, so it counts as not finite.
            if (std::isfinite(f)) {
                // The minimum keeps the unrounded double. The strict comparison keeps the first of
                // equal values within a row.
                if (v < rowLo) rowLo = v;
            } else {
                ++s.nonFinite;
            }
        }
        if (rowLo < INFINITY) {
            // lo starts at 0.0, which is no result, so the first row with a finite cell replaces
            // it unconditionally. Between rows a tie goes to the later row: if one row's smallest
            // is 0.0 and the next one's is -0.0, the result is -0.0, and the tests compare that
            // sign.
            lo = s.anyFinite && lo < rowLo ? lo : rowLo;
            s.anyFinite = true;
        }
    }
    // Without a single finite cell the minimum stays 0.0 and anyFinite stays false.
    s.minimum = lo;
    return s;
}

// Returns the cells row by row as integers. Comparing floats would fail on equal NaNs and would
// let 0.0 pass for -0.0. The grid counts rows and columns from 1.
std::vector<std::uint32_t> cellBits(const LegacyGrid<float>& g) {
    std::vector<std::uint32_t> b;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) {
            std::uint32_t u;
            const float f = g(r, c);
            std::memcpy(&u, &f, sizeof u);
            b.push_back(u);
        }
    return b;
}

// The same idea for a run of plain numbers: their bytes are compared, so NaN payloads and the sign
// of zero count.
template <class T>
std::vector<std::uint8_t> bytesOf(const T* p, std::size_t n) {
    std::vector<std::uint8_t> b(n * sizeof(T));
    std::memcpy(b.data(), p, b.size());
    return b;
}

TEST(OverlayStrips, EqualTheRowByRowRule) {
    // Signed zeros, NaN, values that overflow single when added and a tiny divisor reach the
    // branches that ordinary values between -50 and 50 hardly touch.
    const float extra[] = {0.0f,    -0.0f,    999999.0f, std::numeric_limits<float>::quiet_NaN(),
                           3.0e38f, -3.0e38f, 1e-30f};
    const OverlayOperation ops[] = {
        OverlayOperation::Addition,         OverlayOperation::Subtraction,
        OverlayOperation::Multiplication,   OverlayOperation::Division,
        OverlayOperation::Minimum,          OverlayOperation::Maximum,
        OverlayOperation::FirstCoversSecond};
    // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 gen(7107);
    // A single cell, a single row and a single column come first, as the shapes where splitting
    // into strips is most likely to go wrong at an edge.
    std::vector<std::pair<int, int>> shapes = {{1, 1}, {1, 45}, {39, 1}, {7, 9}, {33, 70}};
    for (int k = 0; k < 12; ++k)
        shapes.emplace_back(1 + static_cast<int>(gen() % 60), 1 + static_cast<int>(gen() % 90));
    for (const auto& [rows, cols] : shapes)
        for (const bool special : {false, true}) {
            std::uniform_real_distribution<float> value(-50.0f, 50.0f);
            LegacyGrid<float> x(rows, cols), y(rows, cols);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    // In the special pass about one cell in five is drawn from the list; in the
                    // plain pass the test on `special` stops first and no extra number is drawn.
                    x(r, c) = special && gen() % 5 == 0 ? extra[gen() % 7] : value(gen);
                    y(r, c) = special && gen() % 5 == 0 ? extra[gen() % 7] : value(gen);
                }
            for (const OverlayOperation op : ops) {
                LegacyGrid<float> want(rows, cols, -1.0f);
                const OverlaySummary ws = plainOverlay(x, y, op, want);
                for (const int threads : {1, 2, 0}) {
                    speed::ScopedThreadCount scope(threads);
                    // Prefilled with -1 so that a cell the overlay skips keeps a value of its own
                    // and shows up against the reference.
                    LegacyGrid<float> got(rows, cols, -1.0f);
                    std::vector<std::pair<int, int>> reported;
                    const OverlaySummary gs = overlayImages(
                        x, y, op, got, [&](int r, int n) { reported.emplace_back(r, n); });
                    ASSERT_EQ(cellBits(got), cellBits(want))
                        << rows << "x" << cols << " " << static_cast<int>(op) << " " << threads;
                    EXPECT_EQ(gs.anyFinite, ws.anyFinite);
                    EXPECT_EQ(bytesOf(&gs.minimum, 1), bytesOf(&ws.minimum, 1));
                    EXPECT_EQ(gs.nonFinite, ws.nonFinite);
                    ASSERT_EQ(reported.size(), static_cast<std::size_t>(rows));
                    // Each row must be reported once and in ascending order, even when several
                    // threads share the work.
                    for (int r = 1; r <= rows; ++r)
                        EXPECT_EQ(reported[r - 1], (std::pair<int, int>{r, rows}));
                }
            }
        }
}

class OverlayRun : public TransformFiles {};

// The run's header and data file against the rule's grid through the legacy
// writer, the warning's count and the rows reported, with strips of one
// row, of a few rows and of the whole image.
TEST_F(OverlayRun, StripsFromTheFilesEqualTheRuleOnGrids) {
    const float extra[] = {0.0f,    -0.0f,    999999.0f, std::numeric_limits<float>::quiet_NaN(),
                           3.0e38f, -3.0e38f, 1e-30f,    std::numeric_limits<float>::infinity()};
    const OverlayOperation ops[] = {
        OverlayOperation::Addition,         OverlayOperation::Subtraction,
        OverlayOperation::Multiplication,   OverlayOperation::Division,
        OverlayOperation::Minimum,          OverlayOperation::Maximum,
        OverlayOperation::FirstCoversSecond};
    std::mt19937 gen(9311);
    std::vector<std::pair<int, int>> shapes = {{1, 1}, {1, 45}, {39, 1}, {7, 9}, {33, 70}};
    for (int k = 0; k < 3; ++k)
        shapes.emplace_back(1 + static_cast<int>(gen() % 40), 1 + static_cast<int>(gen() % 90));
    for (const auto& [rows, cols] : shapes)
        for (const bool special : {false, true}) {
            std::uniform_real_distribution<float> value(-50.0f, 50.0f);
            LegacyGrid<float> x(rows, cols), y(rows, cols);
            std::vector<float> xs, ys;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    x(r, c) = special && gen() % 4 == 0 ? extra[gen() % 8] : value(gen);
                    y(r, c) = special && gen() % 4 == 0 ? extra[gen() % 8] : value(gen);
                    xs.push_back(x(r, c));
                    ys.push_back(y(r, c));
                }
            // Columns come before rows here. Only x gets edges of its own, north 90, south 10,
            // east 170 and west 20, so the header comparison shows that the output takes them from
            // the first image.
            image("x", cols, rows, xs, -50, 50, 90, 10, 170, 20);
            image("y", cols, rows, ys, -50, 50);
            for (const OverlayOperation op : ops) {
                LegacyGrid<float> grid(rows, cols, -1.0f);
                const OverlaySummary ws = plainOverlay(x, y, op, grid);
                std::filesystem::path want = dir / "want.dep";
                // The expected files come from the legacy writer, which gets x's header as its
                // model and the unrounded double minimum.
                ASSERT_TRUE(writeLegacyImageRounded(dir / "x.dep", grid, want, 1, rows, 1, cols,
                                                    ws.minimum));
                const std::vector<float> wantCells = cells("want");
                host.clear();
                // The expected progress is recorded by reporting every row through the same host
                // function, then saved before the host is cleared for the real run.
                const auto rowProgress = hostRowProgress();
                for (int r = 1; r <= rows; ++r) rowProgress(r, rows);
                const std::vector<float> wantProgress = host.progressValues;
                // 4 bytes is one cell, so no strip can be shorter. 12 * cols is three rows of
                // 4-byte cells. 8 << 20 is 8 MiB, far above the largest possible grid here, 40 by
                // 90 cells or 14400 bytes. With three thread counts that makes nine runs per
                // operation.
                for (const long long stripBytes : {4LL, 12LL * cols, 8LL << 20})
                    for (const int threads : {1, 2, 0}) {
                        const ScopedRegridStripBytes strips(stripBytes);
                        speed::ScopedThreadCount scope(threads);
                        host.clear();
                        OverlayOptions o{"x", "y", "out", op};
                        ASSERT_TRUE(runOverlay(o));
                        const std::string where =
                            std::to_string(rows) + "x" + std::to_string(cols) + " op " +
                            std::to_string(static_cast<int>(op)) + " strip " +
                            std::to_string(stripBytes) + " threads " + std::to_string(threads);
                        ASSERT_EQ(header("out"), header("want")) << where;
                        const std::vector<float> got = cells("out");
                        ASSERT_EQ(bytesOf(got.data(), got.size()),
                                  bytesOf(wantCells.data(), wantCells.size()))
                            << where;
                        EXPECT_EQ(host.progressValues, wantProgress) << where;
                        const std::vector<std::string> said = texts();
                        if (ws.nonFinite == 0) {
                            EXPECT_TRUE(said.empty()) << where;
                        } else {
                            ASSERT_EQ(said.size(), 1u) << where;
                            // The leading space keeps a count of 3 from being found inside a wrong
                            // 13.
                            EXPECT_NE(said[0].find(" " + std::to_string(ws.nonFinite) + " cells"),
                                      std::string::npos)
                                << where;
                        }
                    }
            }
        }
}

// A strip that cannot be made stops the write: the image it would replace
// stays as it was, nothing else is left in the folder and nothing is said.
TEST_F(OverlayRun, AStripThatFailsReplacesNothing) {
    image("x", 5, 40, std::vector<float>(200, 2.0f), 2, 2);
    image("out", 5, 40, std::vector<float>(200, 7.0f), 7, 7);
    const std::string before = header("out");
    // The folder's file names are noted beforehand, so a leftover work file would show in the
    // comparison at the end.
    const std::set<std::string> names = files();
    for (const int threads : {1, 2, 0}) {
        speed::ScopedThreadCount scope(threads);
        // Three rows of five 4-byte cells, 60 bytes, so the 40 rows need many strips and the
        // failure falls in the middle.
        const ScopedRegridStripBytes strips(3 * 5 * 4);
        host.clear();
        std::filesystem::path out = dir / "out.dep";
        int reported = 0;
        const bool ok = writeLegacyRowsRounded(
            dir / "x.dep", out, 40, 5, regridStripRows(5),
            [](int first, int end, float* cells) {
                // Fills the rows from first up to but not including end, five cells each.
                for (int r = first; r < end; ++r)
                    for (int c = 0; c < 5; ++c) *cells++ = static_cast<float>(r);
                // Fails only for the strip that holds row 25, so the strips before it succeed and
                // there is finished work to throw away.
                return !(first <= 25 && 25 < end);
            },
            [&](int end) { reported = end; }, [] { return 0.0; });
        EXPECT_FALSE(ok);
        // An upper bound rather than an exact figure: row 25 must not be reported, but how many
        // earlier rows were is left open.
        EXPECT_LE(reported, 24);
        EXPECT_TRUE(texts().empty());
        EXPECT_EQ(header("out"), before);
        EXPECT_EQ(cells("out"), std::vector<float>(200, 7.0f));
        EXPECT_EQ(files(), names);
    }
}

}  // namespace
}  // namespace kuv::test
