// Mass accumulation, network index, re-infiltration zones and the rate of
// downslope change on the filled synthetic DEMs, with loading, efficiency,
// wetness and mask grids made here; cells a second and peak bytes a cell
// (the kernel's high-water mark, reset before each run: run one benchmark
// alone with --benchmark_filter for a clean peak).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "hydrology/downslope_change.h"
#include "hydrology/mass_accumulation.h"
#include "hydrology/network_index.h"
#include "raster/d8_pointer.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;
using kuv::PointerGrid;

using kuv::bench::filledBenchmarkDem;

// A grid of random values in [lo, hi), the ring 999999.
BorderedGrid randomGrid(int size, float lo, float hi, std::uint32_t seed) {
    BorderedGrid g = BorderedGrid::withRing(size, size, 999999.0f);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) g(c, r) = u(gen);
    return g;
}

using kuv::bench::resetPeak;
using kuv::bench::statusKiB;

// Times `run` and counts its peak bytes a cell beyond what was resident.
template <class Run>
void measure(benchmark::State& state, int size, Run&& run) {
    const double cells = static_cast<double>(size) * size;
    double peak = 0.0;
    for (auto _ : state) {
        const long before = statusKiB("VmRSS");
        resetPeak();
        run();
        peak = std::max(peak, static_cast<double>(statusKiB("VmHWM") - before) * 1024.0 / cells);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    state.counters["peak_bytes_per_cell"] = peak;
}

// Mass accumulation from a copy of the DEM (the run's own grid, released
// once the pointer is built): pointer, outlet scan and accumulation.
// Arguments: method (0 D8, 1 FD8, 2 D-infinity), size, threads (0 all).
void BM_MassAccumulation(benchmark::State& state) {
    const auto method = static_cast<kuv::MassMethod>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    const BorderedGrid& dem = filledBenchmarkDem(size);
    const BorderedGrid loading = randomGrid(size, 0.0f, 10.0f, 1);
    const BorderedGrid efficiency = randomGrid(size, 50.0f, 100.0f, 2);
    kuv::MassContext ctx;
    ctx.cols = ctx.rows = size;
    ctx.gridRes = 10.0f;
    ctx.p = 1.1f;
    measure(state, size, [&] {
        BorderedGrid copy = dem;
        BorderedGrid mass =
            kuv::massAccumulation(ctx, method, std::move(copy), loading, efficiency);
        benchmark::DoNotOptimize(mass.data());
    });
}

PointerGrid pointerOf(const BorderedGrid& dem) {
    PointerGrid p = PointerGrid::withRing(dem.cols(), dem.rows());
    kuv::calcD8Pointer(dem, {}, p, 0, dem.rows() + 1, 0, dem.cols() + 1, 10.0f);
    return p;
}

// A plane falling east: every path runs the whole width.
BorderedGrid eastPlane(int size) {
    BorderedGrid g = BorderedGrid::withRing(size, size, 999999.0f);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) g(c, r) = static_cast<float>(size - c);
    return g;
}

// The walks over a pointer made beforehand. Arguments: 0 network index,
// 1 re-infiltration; DEM 0 filled synthetic, 1 plane falling east; size.
void BM_NetworkWalks(benchmark::State& state) {
    const bool zones = state.range(0) != 0;
    const int size = static_cast<int>(state.range(2));
    const BorderedGrid dem = state.range(1) != 0 ? eastPlane(size) : filledBenchmarkDem(size);
    const PointerGrid pointer = pointerOf(dem);
    const BorderedGrid wetness = randomGrid(size, 2.0f, 20.0f, 3);
    BorderedGrid mask = randomGrid(size, 0.0f, 1.0f, 4);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) mask(c, r) = r * 4 / size;  // four bands
    measure(state, size, [&] {
        BorderedGrid out = zones ? kuv::reinfiltrationZones(pointer, wetness, mask, 0.0f)
                                 : kuv::networkIndex(pointer, wetness, mask, 0.0f);
        benchmark::DoNotOptimize(out.data());
    });
}

// The rate of downslope change, pointer and rate together.
void BM_DownslopeChange(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledBenchmarkDem(size);
    measure(state, size, [&] {
        PointerGrid pointer = pointerOf(dem);
        BorderedGrid rate = kuv::downslopeChangeRate(pointer, dem, 10.0f);
        benchmark::DoNotOptimize(rate.data());
    });
}

BENCHMARK(BM_MassAccumulation)
    ->ArgsProduct({{0, 1, 2}, {1000, 4000}, {1, 0}})
    ->ArgNames({"method", "size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_NetworkWalks)
    ->ArgsProduct({{0, 1}, {0, 1}, {1000, 4000}})
    ->ArgNames({"zones", "plane", "size"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DownslopeChange)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
