// Raster to vector, whole runs (read, compute, write, warm cache) on the
// synthetic DEM at 1,000² and 4,000² cells: contours at interval 10 and at
// 80 levels, smoothed; polygons of the DEM banded at 50 (background 0); stream lines of
// the cells whose D8 area exceeds 1,000 cells, the pointer included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"
#include "vector/run_contours.h"
#include "vector/run_polygons.h"
#include "vector/run_streamvec.h"

namespace {

namespace fs = std::filesystem;

void writeImage(const fs::path& headerPath, const kuv::BorderedGrid& g) {
    const int n = g.cols();
    kuv::bench::writeFloatHeader(headerPath, n, g.rows(), n, 0, n, 0);
    fs::path data = headerPath;
    data.replace_extension(".kuv");
    std::FILE* f = std::fopen(data.c_str(), "wb");
    // Only the n cells inside the ring are written; the + 1 steps over the ring cell at the left.
    for (int r = 1; r <= g.rows(); ++r) std::fwrite(g.rowPtr(r) + 1, sizeof(float), n, f);
    std::fclose(f);
}

// Cells whose D8 area (in cells, the cell itself included) exceeds 1,000.
kuv::BorderedGrid streamRaster(const kuv::BorderedGrid& dem) {
    // One size serves for columns and rows, so the DEM must be square.
    const int n = dem.cols();
    kuv::Grid<std::uint8_t> ptr(0, n + 1, 0, n + 1, 0);
    kuv::calcD8Pointer(dem, "dem", ptr, 0, n + 1, 0, n + 1, 1.0f);
    kuv::Grid<int> inflow(0, n + 1, 0, n + 1, 0);
    kuv::Grid<double> area(0, n + 1, 0, n + 1, 1.0);
    // Gives the cell that (c, r) drains to. It returns false when the pointer holds none of the
    // eight codes, which leaves dc and dr unset, and when the target lies in the ring; callers may
    // use dc and dr only after true.
    auto down = [&](int c, int r, int& dc, int& dr) {
        for (int k = 0; k < 8; ++k)
            if (ptr(c, r) == kuv::d8::code[k]) {
                dc = c + kuv::d8::dc[k], dr = r + kuv::d8::dr[k];
                return dc >= 1 && dr >= 1 && dc <= n && dr <= n;
            }
        return false;
    };
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) {
            int dc, dr;
            if (down(c, r, dc, dr)) ++inflow(dc, dr);
        }
    std::vector<std::pair<int, int>> stack;
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c)
            if (inflow(c, r) == 0) stack.push_back({c, r});
    // A cell is pushed once its last inflowing neighbour has been added, so its area is final
    // before it is passed down, whatever the order of the stack. If A and B drain to C and C to D,
    // C starts with inflow 2, reaches area 3 after both, and then brings D to 4.
    while (!stack.empty()) {
        auto [c, r] = stack.back();
        stack.pop_back();
        int dc, dr;
        if (down(c, r, dc, dr)) {
            area(dc, dr) += area(c, r);
            if (--inflow(dc, dr) == 0) stack.push_back({dc, dr});
        }
    }
    kuv::BorderedGrid s = kuv::BorderedGrid::withRing(n, n, 0.0f);
    // The limit is strict: 1,000 cells give 0, the background in BM_StreamLines, and 1,001 give 1.
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) s(c, r) = area(c, r) > 1000.0 ? 1.0f : 0.0f;
    return s;
}

struct Workspace {
    fs::path dir;
    float lo = 0, hi = 0;
    explicit Workspace(int size) {
        // The process id keeps benchmarks running at the same time out of each other's folders.
        dir = fs::temp_directory_path() /
              ("kuv_bench_r2v_" + std::to_string(::getpid()) + "_" + std::to_string(size));
        fs::create_directories(dir);
        const kuv::BorderedGrid dem = kuv::bench::syntheticDem(size);
        lo = 1e30f, hi = -1e30f;
        kuv::BorderedGrid bands = dem;
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                lo = std::min(lo, dem(c, r));
                hi = std::max(hi, dem(c, r));
                // Each band is named by its upper edge: 137 gives floor(2.74) × 50 + 50 = 150.
                // Without the last 50, elevations from 0 up to 50 would become 0, which
                // BM_Polygons passes as the background.
                bands(c, r) = std::floor(dem(c, r) / 50.0f) * 50.0f + 50.0f;
            }
        writeImage(dir / "dem.dep", dem);
        writeImage(dir / "bands.dep", bands);
        // The streams are derived from the same filled DEM that BM_StreamLines hands to the run,
        // so the lines and the elevations agree.
        const kuv::BorderedGrid filled = kuv::bench::priorityFloodFill(dem, true);
        writeImage(dir / "filled.dep", filled);
        writeImage(dir / "streams.dep", streamRaster(filled));
    }
    ~Workspace() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
};

// Built at the first use of a size and kept until the process exits normally, when the static map
// is destroyed and the folders go with it.
Workspace& ws(int size) {
    static std::map<int, std::unique_ptr<Workspace>> all;
    auto& w = all[size];
    if (!w) w = std::make_unique<Workspace>(size);
    return *w;
}

void BM_Contours(benchmark::State& state) {
    Workspace& w = ws(static_cast<int>(state.range(0)));
    // Interval 10, or the interval that gives 80 levels over the DEM's range
    // (the synthetic DEM spans less than 800 m).
    const float interval = state.range(1) == 0 ? 10.0f : (w.hi - w.lo) / 79.5f;
    // The first level lies at the lowest cell, hence the + 1: a range of 500 at interval 10 has 51
    // levels. With the range split into 79.5 intervals the result is floor(79.5) + 1 = 80, and the
    // half keeps rounding from tipping it to 79 or 81.
    state.counters["levels"] = std::floor((w.hi - w.lo) / interval) + 1;
    for (auto _ : state) {
        // The numbers are passed as text, and std::to_string keeps six decimals.
        kuv::ContourOptions o{w.path("dem"),        w.path("contours"),   std::to_string(interval),
                              std::to_string(w.lo), std::to_string(w.hi), true};
        if (!kuv::runContours(o)) state.SkipWithError("contours failed");
    }
}

void BM_Polygons(benchmark::State& state) {
    Workspace& w = ws(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kuv::PolygonOptions o{w.path("bands"), w.path("polygons"), "0", false};
        if (!kuv::runPolygons(o)) state.SkipWithError("polygons failed");
    }
}

void BM_StreamLines(benchmark::State& state) {
    Workspace& w = ws(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kuv::StreamVecOptions o{w.path("streams"), "0", w.path("filled"), w.path("lines")};
        if (!kuv::runStreamVec(o)) state.SkipWithError("stream lines failed");
    }
}

}  // namespace

// The second argument picks the interval: 0 for the fixed 10, 1 for the one that gives 80 levels.
BENCHMARK(BM_Contours)
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Polygons)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamLines)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
