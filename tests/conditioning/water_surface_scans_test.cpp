// The water-surface scans that visit only the cells a neighbour's change
// can lower (WaterSurfaceScans, taken by planchonDarbouxScans) against the
// plain scans that visit every cell in every scan: the same bits, the same
// captions and the same progress fractions, with and without increments,
// on random, drained, flat, cliff, deep-nesting and one-cell-wide DEMs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/water_surface_scans.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"
#include "support/filled_dem.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

using bench::drainedDemWithPits;
using test::cliffDem;
using test::flatDem;

struct NamedDem {
    std::string name;
    BorderedGrid dem;
};

std::vector<NamedDem> dems() {
    std::mt19937 gen(4040);
    std::vector<NamedDem> out;
    for (int i = 0; i < 60; ++i) {
        const int cols = 1 + static_cast<int>(gen() % 45), rows = 1 + static_cast<int>(gen() % 45);
        out.push_back(
            {"random " + std::to_string(i), test::randomDem(gen, cols, rows, i % 3 ? 1.0f : 0.1f)});
    }
    // Wider than one word of marks, so that lines run over several words.
    out.push_back({"random 150 x 130", test::randomDem(gen, 150, 130, 0.5f)});
    out.push_back({"rough 200 x 90", test::roughDem(200, 90, 5)});
    out.push_back({"synthetic 160", bench::syntheticDem(160, 3)});
    out.push_back({"serpentine", test::serpentineDem(41, 60)});
    out.push_back({"drained", drainedDemWithPits(gen, 130)});
    out.push_back({"flat", flatDem(70, 40, 12.5f)});
    out.push_back({"flat zero", flatDem(30, 30, 0.0f)});
    out.push_back({"cliffs", cliffDem(gen, 75, 64)});
    out.push_back({"1 x N", test::randomDem(gen, 1, 300)});
    out.push_back({"N x 1", test::randomDem(gen, 300, 1)});
    out.push_back({"2 x N", test::randomDem(gen, 2, 300)});
    out.push_back({"N x 3", test::randomDem(gen, 300, 3)});
    out.push_back({"3 x N", test::randomDem(gen, 3, 300)});
    {
        // Infinities, NaNs and zeros of both signs among the values.
        BorderedGrid dem = test::randomDem(gen, 60, 50);
        for (int i = 0; i < 60; ++i) {
            const int kind = i % 5;
            dem(1 + (i * 7) % 60, 1 + (i * 11) % 50) = kind == 0   ? HUGE_VALF
                                                       : kind == 1 ? -HUGE_VALF
                                                       : kind == 2 ? std::nanf("")
                                                       : kind == 3 ? -0.0f
                                                                   : 0.0f;
        }
        out.push_back({"odd values", std::move(dem)});
    }
    return out;
}

bool sameBits(const BorderedGrid& a, const BorderedGrid& b, std::string* where) {
    if (a.size() != b.size()) return false;
    for (int r = 0; r <= a.rows() + 1; ++r)
        for (int c = 0; c <= a.cols() + 1; ++c)
            if (std::memcmp(&a(c, r), &b(c, r), sizeof(float)) != 0) {
                *where = "cell (" + std::to_string(c) + ", " + std::to_string(r) +
                         "): " + std::to_string(a(c, r)) + " against " + std::to_string(b(c, r));
                return false;
            }
    return true;
}

struct Record {
    std::vector<std::string> captions;
    std::vector<float> fractions;
    StepHooks hooks() {
        return {[this](const std::string& s) { captions.push_back(s); },
                [this](float f) { fractions.push_back(f); }};
    }
};

TEST(WaterSurfaceScans, GiveThePlainScansBitsCaptionsAndProgress) {
    for (const NamedDem& d : dems())
        for (const float eps : {0.0f, 0.00001f, 0.001f, 0.01f, 0.3f}) {
            BorderedGrid plain = d.dem, fast = d.dem;
            Record plainRecord, fastRecord;
            planchonDarbouxPlainScans(plain, eps, plainRecord.hooks());
            planchonDarbouxScans(fast, eps, fastRecord.hooks());
            std::string where;
            ASSERT_TRUE(sameBits(fast, plain, &where)) << d.name << ", ε " << eps << ": " << where;
            ASSERT_EQ(fastRecord.captions, plainRecord.captions) << d.name << ", ε " << eps;
            ASSERT_EQ(fastRecord.fractions, plainRecord.fractions) << d.name << ", ε " << eps;
        }
}

// The scans after the first as a wavefront over strips of lines: with 1, 2
// and all threads, with the default strips and with tiny ones (one or two
// lines a strip, chunks of one to three positions, so that every line is a
// strip boundary and a chunk ends at nearly every cell), and on one thread
// as a single strip in chunks, which runs every line one position behind
// the line before in a fixed order.
TEST(WaterSurfaceScans, WavefrontGivesThePlainScansBitsCaptionsAndProgress) {
    const WaterSurfaceScans::WavefrontShape shapes[] = {
        {16, 64, false}, {1, 1, true}, {2, 3, true}, {1, 2, false}, {3, 1, true}};
    const std::vector<NamedDem> all = dems();
    const long long before = WaterSurfaceScans::wavefrontScans();
    for (const int threads : {1, 2, 0})
        for (const WaterSurfaceScans::WavefrontShape& shape : shapes) {
            speed::ScopedThreadCount count(threads);
            const WaterSurfaceScans::WavefrontShape saved =
                WaterSurfaceScans::setWavefrontShape(shape);
            for (const NamedDem& d : all)
                for (const float eps : {0.0f, 0.001f, 0.3f}) {
                    BorderedGrid plain = d.dem, fast = d.dem;
                    Record plainRecord, fastRecord;
                    planchonDarbouxPlainScans(plain, eps, plainRecord.hooks());
                    planchonDarbouxScans(fast, eps, fastRecord.hooks());
                    std::string where;
                    const std::string what = d.name + ", ε " + std::to_string(eps) + ", threads " +
                                             std::to_string(threads) + ", strips " +
                                             std::to_string(shape.linesPerStrip) + " x " +
                                             std::to_string(shape.chunk);
                    ASSERT_TRUE(sameBits(fast, plain, &where)) << what << ": " << where;
                    ASSERT_EQ(fastRecord.captions, plainRecord.captions) << what;
                    ASSERT_EQ(fastRecord.fractions, plainRecord.fractions) << what;
                }
            WaterSurfaceScans::setWavefrontShape(saved);
        }
    // KUV_PLAIN_PATHS=1 keeps one thread, and the block tests cell by cell.
    if (!speed::plainPaths()) {
        EXPECT_GT(WaterSurfaceScans::wavefrontScans(), before);
    }
}

// A long winding ramp makes the dry-upward step nest past its bound of
// 1500, and the scans reach what it leaves.
TEST(WaterSurfaceScans, DeepDryUpwardNestingGivesThePlainScansBits) {
    const int cols = 80, rows = 80;
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, 999999.0f);
    float z = 0.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) dem(c, r) = 500.0f;
    for (int r = 2; r < rows; r += 2) {
        const bool east = (r / 2) % 2 == 1;
        for (int i = 0; i < cols - 2; ++i) dem(east ? 2 + i : cols - 1 - i, r) = (z += 0.01f);
        if (r + 1 < rows) dem(east ? cols - 1 : 2, r + 1) = (z += 0.01f);
    }
    dem(1, 2) = 0.0f;
    for (const float eps : {0.0f, 0.001f}) {
        BorderedGrid plain = dem, fast = dem;
        planchonDarbouxPlainScans(plain, eps);
        planchonDarbouxScans(fast, eps);
        std::string where;
        EXPECT_TRUE(sameBits(fast, plain, &where)) << "ε " << eps << ": " << where;
    }
}

}  // namespace
}  // namespace kuv
