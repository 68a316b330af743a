// Speed of the line-of-sight engine and the landscape-position measures on
// the synthetic fractal DEM: one viewshed station at the centre of 4,000²
// cells, the visibility index of 100² and 200² cells (one thread and all),
// and each landscape measure and elevation above target at 4,000² cells.
// The `threads` argument is the thread count (0: all cores). The whole
// Viewshed run reads and writes files in the temporary folder and gives its
// peak memory in bytes a cell (the growth of the resident set's high-water
// mark over what the process held before; run it alone for a clean peak).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "host/host.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"
#include "terrain/landscape_position.h"
#include "terrain/run_viewshed.h"
#include "terrain/viewshed.h"

namespace {

using kuv::BorderedGrid;

constexpr float kCellSize = 10.0f;

// The benchmark DEM, or that DEM filled with the gradient, made once a size.
const BorderedGrid& dem(int size, bool filled = false) {
    return filled ? kuv::bench::filledBenchmarkDem(size, true) : kuv::bench::benchmarkDem(size);
}

void BM_ViewshedOneStation(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    const BorderedGrid& z = dem(size);
    BorderedGrid stations = BorderedGrid::withRing(size, size, 0.0f);
    stations(size / 2, size / 2) = 1.0f;
    for (auto _ : state) {
        BorderedGrid out =
            kuv::computeViewshed(z, stations, 0.0f, 1.75f, kCellSize, kuv::ViewshedOutput::Boolean);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_ViewshedOneStation)
    ->ArgNames({"size", "threads"})
    ->Args({4000, 1})
    ->Args({4000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace fs = std::filesystem;

using kuv::bench::statusKiB;

// A folder holding the DEM as dem.dep/.kuv, made once per size and set as
// the working directory.
void demFolder(int size) {
    static std::map<int, fs::path> folders;
    auto it = folders.find(size);
    if (it == folders.end()) {
        const fs::path folder =
            fs::temp_directory_path() / ("kuv_bench_visibility_" + std::to_string(size));
        fs::create_directories(folder);
        kuv::bench::writeFloatHeader(folder / "dem.dep", size, size, 10.0, 0, 500);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        const BorderedGrid& g = dem(size);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
        it = folders.emplace(size, folder).first;
    }
    kuv::host().setWorkingDirectory(it->second);
}

// The whole Viewshed run on files: one station at the centre given by row
// and column, Boolean, read, sweep and write.
void BM_ViewshedRun(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    demFolder(size);
    double peak = 0.0;
    for (auto _ : state) {
        kuv::ViewshedOptions o;
        o.demName = "dem";
        o.outputName = "seen";
        o.useImage = false;
        o.rowText = std::to_string(size / 2);
        o.columnText = std::to_string(size / 2);
        const long before = statusKiB("VmRSS");
        kuv::bench::resetPeak();
        if (!kuv::runViewshed(o)) state.SkipWithError("the run failed");
        const double added = static_cast<double>(statusKiB("VmHWM") - before) * 1024.0;
        peak = std::max(peak, added / (static_cast<double>(size) * size));
    }
    state.counters["peak_bytes_per_cell"] = peak;
}
BENCHMARK(BM_ViewshedRun)
    ->ArgNames({"size", "threads"})
    ->Args({4000, 1})
    ->Args({4000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_VisibilityIndex(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const kuv::speed::ScopedThreadCount count(threads);
    const BorderedGrid& z = dem(size);
    for (auto _ : state) {
        BorderedGrid out = kuv::visibilityIndexGrid(z, 1.75f, kCellSize, {}, threads);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VisibilityIndex)
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

template <class Run>
void landscape(benchmark::State& state, Run run) {
    const BorderedGrid& z = dem(4000, true);
    for (auto _ : state) {
        BorderedGrid out = run(z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 4000LL * 4000LL);
}

void BM_ElevationAbovePit(benchmark::State& s) {
    landscape(s, [](const BorderedGrid& z) { return kuv::elevationAbovePitGrid(z, kCellSize); });
}
void BM_PitsAndPeaks(benchmark::State& s) {
    landscape(s, [](const BorderedGrid& z) { return kuv::pitsAndPeaksGrid(z, kCellSize); });
}
void BM_DemRange(benchmark::State& s) {
    landscape(s, [](const BorderedGrid& z) { return kuv::demRangeGrid(z); });
}
void BM_WatershedRange(benchmark::State& s) {
    static BorderedGrid sheds = [] {
        BorderedGrid w = BorderedGrid::withRing(4000, 4000, 0.0f);
        for (int r = 1; r <= 4000; ++r)
            for (int c = 1; c <= 4000; ++c) w(c, r) = static_cast<float>((r / 500) * 8 + c / 500);
        return w;
    }();
    landscape(s, [](const BorderedGrid& z) { return kuv::watershedRangeGrid(z, sheds); });
}
void BM_ChannelDivide(benchmark::State& s) {
    static BorderedGrid channels = [] {
        BorderedGrid ch = BorderedGrid::withRing(4000, 4000, 0.0f);
        for (int r = 1; r <= 4000; ++r) ch(2000, r) = 1.0f;
        return ch;
    }();
    landscape(s,
              [](const BorderedGrid& z) { return kuv::channelDivideGrid(z, channels, kCellSize); });
}
void BM_ElevationAboveTarget(benchmark::State& s) {
    static BorderedGrid target = [] {
        BorderedGrid t = BorderedGrid::withRing(4000, 4000, 0.0f);
        for (int c = 1; c <= 4000; ++c) t(c, 3000) = 1.0f;
        return t;
    }();
    landscape(s, [](const BorderedGrid& z) {
        return kuv::elevationAboveTargetGrid(z, target, 1.0f, kCellSize);
    });
}
BENCHMARK(BM_ElevationAbovePit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitsAndPeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatershedRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelDivide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElevationAboveTarget)->Unit(benchmark::kMillisecond);

}  // namespace
