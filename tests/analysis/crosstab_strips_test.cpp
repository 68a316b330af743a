// Cross Tabulation's run over strips of rows (both passes read with pread on
// the cores, the counts taken in row order) against the plain rule on grids
// in memory, bit for bit: the text file's tables (their rows' lines made in
// strips, written in order) and statistics against the sections written on
// one thread, the pair-code image's cells and header, and the progress,
// with strips of one row, a few rows and the whole image and 1, 2 and all
// threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/cross_tab_code.h"
#include "analysis/cross_tab_statistics.h"
#include "analysis/cross_tabulation.h"
#include "analysis/regrid_strips.h"
#include "analysis/run_crosstab.h"
#include "raster/image_header.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "transforms_fixture.h"

namespace kuv::test {
namespace {

// The pair-code image's range, row after row: eight lanes started from the
// range so far, the first smallest and largest lane taken.
void finiteRange(const std::vector<float>& row, float& low, float& high) {
    constexpr std::size_t kLanes = 8;
    float lo[kLanes], hi[kLanes];
    std::fill(lo, lo + kLanes, low);
    std::fill(hi, hi + kLanes, high);
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::size_t k = c < row.size() - row.size() % kLanes ? c % kLanes : 0;
        const float v = row[c];
        if (!std::isfinite(v)) continue;
        if (v < lo[k]) lo[k] = v;
        if (v > hi[k]) hi[k] = v;
    }
    low = *std::min_element(lo, lo + kLanes);
    high = *std::max_element(hi, hi + kLanes);
}

BorderedGrid gridOf(const std::vector<float>& v, int cols, int rows) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            g(c, r) = v[static_cast<std::size_t>(r - 1) * cols + (c - 1)];
    return g;
}

std::vector<std::uint32_t> bitsOfAll(const std::vector<float>& v) {
    std::vector<std::uint32_t> b(v.size());
    if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
    return b;
}

class CrossTabStrips : public TransformFiles {};

TEST_F(CrossTabStrips, RunsOverStripsEqualTheRuleOnGrids) {
    std::mt19937 gen(4711);
    std::vector<std::pair<int, int>> shapes = {{1, 1}, {1, 45}, {39, 1}, {7, 9}, {33, 70}};
    for (int k = 0; k < 3; ++k)
        shapes.emplace_back(1 + static_cast<int>(gen() % 40), 1 + static_cast<int>(gen() % 90));
    // The kinds of images: small classes with halves and -0 (dense, with
    // the image); a mask over NaN, infinite and huge cells, its background
    // -0 among codes of 0; classes of 999999 and wide ranges (a sparse
    // table, without the image).
    enum Kind { Classes, Masked, Wide };
    const float hidden[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 5.0e18f, -3.0e38f};
    for (const auto& [rows, cols] : shapes)
        for (const Kind kind : {Classes, Masked, Wide}) {
            const std::size_t n = static_cast<std::size_t>(rows) * cols;
            std::vector<float> a(n), b(n), m(n, 1.0f);
            for (std::size_t i = 0; i < n; ++i) {
                a[i] = static_cast<float>(static_cast<int>(gen() % 12)) * 0.5f - 1.0f;
                b[i] = static_cast<float>(static_cast<int>(gen() % 9)) * 0.5f;
                if (gen() % 7 == 0) a[i] = -0.0f;
                // No negative class under a mask: the smallest code is 0 or
                // the background's -0, whichever the range takes first.
                if (kind == Masked) a[i] = std::fabs(a[i]);
                if (kind == Masked && gen() % 4 == 0) {
                    m[i] = -0.0f;
                    (gen() % 2 ? a[i] : b[i]) = hidden[gen() % 4];
                }
                if (kind == Wide) {
                    a[i] = gen() % 5 == 0 ? 999999.0f
                                          : static_cast<float>(gen() % 61) * 100.0f - 3000.0f;
                    b[i] = static_cast<float>(gen() % 41) * 100.0f;
                }
            }
            image("a", cols, rows, a, -10, 10, 90, 10, 170, 20);
            image("b", cols, rows, b, -10, 10);
            image("m", cols, rows, m, -1, 1);
            const bool masked = kind == Masked, withImage = kind != Wide;
            const float background = masked ? -0.0f : -999.0f;

            // The rule: both passes over the grids, the text of both
            // sections, the codes row by row with their range.
            const BorderedGrid ga = gridOf(a, cols, rows), gb = gridOf(b, cols, rows),
                               gm = gridOf(m, cols, rows);
            const speed::ScopedThreadCount plain(1);  // the sections' rows one by one
            const CrossTable table = crossTabulate(ga, gb, masked ? &gm : nullptr, background);
            if (kind == Wide && n > 50) {
                EXPECT_FALSE(table.dense());
            }
            std::ostringstream text;
            writeCrossTabTables(text, table, "a", "b", masked ? "m" : "");
            writeCrossTabStatistics(text, table);
            std::vector<float> codes;
            float low = std::numeric_limits<float>::infinity();
            float high = -std::numeric_limits<float>::infinity();
            if (withImage) {
                int digits = 1;
                if (!table.columns().empty()) digits = crossTabCodeDigits(table.columns().back());
                std::vector<float> row(static_cast<std::size_t>(cols));
                for (int r = 1; r <= rows; ++r) {
                    crossTabCodeRow(ga.data() + ga.index(1, r), gb.data() + gb.index(1, r),
                                    masked ? gm.data() + gm.index(1, r) : nullptr, background,
                                    digits, row.data(), row.size());
                    finiteRange(row, low, high);
                    codes.insert(codes.end(), row.begin(), row.end());
                }
                if (low > high) {
                    low = 9999999.0f;
                    high = -9999999.0f;
                }
            }
            const std::string wantHeader =
                detail::headerText("     ", formatHeaderSingle(low), formatHeaderSingle(high),
                                   *HeaderTemplate(dir / "a.dep").lines(), "float");

            std::vector<float> firstProgress;
            bool haveProgress = false;
            for (const long long stripBytes : {4LL, 12LL * cols, 8LL << 20})
                for (const int threads : {1, 2, 0}) {
                    const ScopedRegridStripBytes strips(stripBytes);
                    speed::ScopedThreadCount scope(threads);
                    host.clear();
                    CrossTabOptions o;
                    o.firstName = "a";
                    o.secondName = "b";
                    o.textFileName = "tab";
                    if (masked) {
                        o.maskName = "m";
                        o.backgroundText = "-0";
                    }
                    if (withImage) o.outputName = "codes";
                    const std::string where = std::to_string(rows) + "x" + std::to_string(cols) +
                                              " kind " + std::to_string(kind) + " strip " +
                                              std::to_string(stripBytes) + " threads " +
                                              std::to_string(threads);
                    ASSERT_TRUE(runCrossTabulation(o)) << where;
                    EXPECT_TRUE(texts().empty()) << where;
                    ASSERT_EQ(readTextFile(dir / "tab.txt"), text.str()) << where;
                    if (withImage) {
                        EXPECT_EQ(header("codes"), wantHeader) << where;
                        EXPECT_EQ(bitsOfAll(cells("codes")), bitsOfAll(codes)) << where;
                    }
                    // Both passes tell every row, whatever the strips.
                    EXPECT_GE(host.progressValues.size(), static_cast<std::size_t>(2 * rows));
                    if (!haveProgress) firstProgress = host.progressValues;
                    haveProgress = true;
                    EXPECT_EQ(host.progressValues, firstProgress) << where;
                }
        }
}

// Unmasked cells without a class are refused after the first pass, with
// the same message whatever the strips and threads, and nothing is written.
TEST_F(CrossTabStrips, CellsWithoutAClassAreRefusedAlike) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), 5.0e18f})
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount scope(threads);
            std::vector<float> a(7 * 11, 1.0f), b(7 * 11, 2.0f);
            a[40] = bad;
            image("a", 11, 7, a, 1, 1);
            image("b", 11, 7, b, 2, 2);
            host.clear();
            CrossTabOptions o;
            o.firstName = "a";
            o.secondName = "b";
            o.textFileName = "tab";
            o.outputName = "codes";
            EXPECT_FALSE(runCrossTabulation(o));
            ASSERT_EQ(texts().size(), 1u);
            EXPECT_NE(texts()[0].find("not numbers"), std::string::npos) << texts()[0];
            EXPECT_FALSE(exists("tab.txt"));
            EXPECT_FALSE(exists("codes.dep"));
        }
}

}  // namespace
}  // namespace kuv::test
