// The realization fill's scans that visit only the cells a neighbour's
// change can lower (WaterSurfaceScans) against its plain scans that visit
// every cell in every scan: the same bits on random, drained, flat, cliff,
// noisy synthetic and one-cell-wide DEMs, with outlets from the mask, with
// and without the flat increments, for the increments of two header
// maxima.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "conditioning/water_surface_scans.h"
#include "depressions/realization_fill.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

struct Shape {
    std::string name;
    int cols, rows;
    std::function<float(int, int)> z;  // data cell (c, r), counted from 0
};

std::vector<Shape> shapes() {
    std::vector<Shape> out;
    auto gen = std::make_shared<std::mt19937>(5150);
    for (int i = 0; i < 24; ++i) {
        const int cols = 1 + static_cast<int>((*gen)() % 50),
                  rows = 1 + static_cast<int>((*gen)() % 50);
        auto values = std::make_shared<std::vector<float>>();
        std::uniform_int_distribution<int> level(0, 6);
        const float step = i % 3 == 0 ? 0.00001f : i % 3 == 1 ? 0.5f : 0.1f;
        for (int k = 0; k < cols * rows; ++k)
            values->push_back(step * static_cast<float>(level(*gen)));
        out.push_back({"random " + std::to_string(i), cols, rows, [values, cols](int c, int r) {
                           return (*values)[static_cast<std::size_t>(r * cols + c)];
                       }});
    }
    {
        // The synthetic DEM plus normal noise: pits everywhere, as a
        // realization has them.
        auto dem = std::make_shared<BorderedGrid>(bench::syntheticDem(140, 8));
        auto noise = std::make_shared<std::vector<float>>();
        std::normal_distribution<float> n(0.0f, 1.0f);
        for (int k = 0; k < 140 * 140; ++k) noise->push_back(n(*gen));
        out.push_back({"noisy synthetic 140", 140, 140, [dem, noise](int c, int r) {
                           return (*dem)(c + 1, r + 1) +
                                  (*noise)[static_cast<std::size_t>(r * 140 + c)];
                       }});
    }
    {
        // A drained DEM with pits dug into it again.
        auto dem = std::make_shared<BorderedGrid>(
            bench::priorityFloodFill(bench::syntheticDem(120, 4), true));
        std::uniform_int_distribution<int> at(1, 120);
        for (int k = 0; k < 120 * 120 / 50; ++k) (*dem)(at(*gen), at(*gen)) -= 3.0f;
        out.push_back({"drained", 120, 120, [dem](int c, int r) { return (*dem)(c + 1, r + 1); }});
    }
    out.push_back({"flat", 70, 45, [](int, int) { return 12.5f; }});
    out.push_back(
        {"cliffs", 75, 64, [](int c, int r) {
             const int k = (c * 7 + r * 13 + c * r) % 7;
             return k == 0 ? 90000.0f : k == 1 ? 0.0f : 500.0f + 0.001f * static_cast<float>(k);
         }});
    out.push_back({"1 x N", 1, 300, [](int, int r) { return static_cast<float>((r * 7) % 5); }});
    out.push_back({"N x 1", 300, 1, [](int c, int) { return static_cast<float>((c * 3) % 4); }});
    out.push_back(
        {"3 x N", 3, 300, [](int c, int r) { return static_cast<float>((c + r * 5) % 6); }});
    out.push_back(
        {"2 x N", 2, 300, [](int c, int r) { return static_cast<float>((c + r * 3) % 5); }});
    out.push_back({"2 x 2", 2, 2, [](int c, int r) { return static_cast<float>(c - r); }});
    out.push_back(
        {"N x 2", 300, 2, [](int c, int r) { return static_cast<float>((c * r + c) % 3); }});
    out.push_back({"odd values", 40, 35, [](int c, int r) {
                       const int k = (c * 11 + r * 7) % 23;
                       return k == 0   ? HUGE_VALF
                              : k == 1 ? -HUGE_VALF
                              : k == 2 ? std::nanf("")
                              : k == 3 ? -0.0f
                              : k == 4 ? 0.0f
                                       : static_cast<float>((c * r) % 9);
                   }});
    return out;
}

void expectThePlainScansBits(const std::string& what) {
    for (const Shape& sh : shapes())
        for (int variant = 0; variant < 6; ++variant) {
            StochasticState s;
            s.numCols = sh.cols;
            s.numRows = sh.rows;
            s.headerMax = variant % 2 == 0 ? 50.0f : 1500.0f;
            s.includeFlats = variant < 4;
            BorderedGrid z = stochasticFrame(s, 999999.0f);
            s.maskGrid = stochasticFrame(s);
            for (int r = 0; r < sh.rows; ++r)
                for (int c = 0; c < sh.cols; ++c) {
                    z(c, r) = sh.z(c, r);
                    const bool outlet = variant >= 2 && (c * 5 + r * 11) % 37 == 0;
                    s.maskGrid(c, r) = outlet ? 0.0f : 1.0f;
                }
            fillRealization(z, s, false);
            const BorderedGrid plain = s.waterSurface;
            fillRealization(z, s, true);
            ASSERT_EQ(plain.size(), s.waterSurface.size());
            ASSERT_EQ(
                std::memcmp(plain.data(), s.waterSurface.data(), plain.size() * sizeof(float)), 0)
                << sh.name << ", variant " << variant << ", " << what;
        }
}

TEST(RealizationFillSpeed, SkippingScansGiveThePlainScansBits) {
    expectThePlainScansBits("default");
}

// The scans after the first as a wavefront, with 1, 2 and all threads and
// with tiny strips and chunks (see water_surface_scans_test.cpp), masks
// among the grids.
TEST(RealizationFillSpeed, WavefrontGivesThePlainScansBits) {
    const WaterSurfaceScans::WavefrontShape shapes[] = {
        {16, 64, false}, {1, 1, true}, {2, 3, true}, {1, 2, false}};
    const long long before = WaterSurfaceScans::wavefrontScans();
    for (const int threads : {1, 2, 0})
        for (const WaterSurfaceScans::WavefrontShape& shape : shapes) {
            speed::ScopedThreadCount count(threads);
            const WaterSurfaceScans::WavefrontShape saved =
                WaterSurfaceScans::setWavefrontShape(shape);
            expectThePlainScansBits("threads " + std::to_string(threads) + ", strips " +
                                    std::to_string(shape.linesPerStrip) + " x " +
                                    std::to_string(shape.chunk));
            WaterSurfaceScans::setWavefrontShape(saved);
        }
    // KUV_PLAIN_PATHS=1 keeps one thread, and the block tests cell by cell.
    if (!speed::plainPaths()) {
        EXPECT_GT(WaterSurfaceScans::wavefrontScans(), before);
    }
}

}  // namespace
}  // namespace kuv
