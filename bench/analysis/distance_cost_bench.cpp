// The distance, cost and patch engines on the synthetic DEM at 4,000², one
// core (the clump labelling also on all cores), all in memory: spread without friction from 64
// sources on a 500-cell lattice, with a smooth friction (10 + elevation / 100) and a rough one
// (independent uniform values 0 to 999), the 300 m buffer around the same sources, the clump
// labelling of the DEM classed into 25 m bands and of four random classes, the cost-path traces on
// the filled DEM, and the class-area and patch measures of the band image.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>

#include "analysis/buffer.h"
#include "analysis/class_areas.h"
#include "analysis/cost_paths.h"
#include "analysis/pattern_analysis.h"
#include "analysis/spread_distance.h"
#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/group_image.h"
#include "raster/row_strips.h"
#include "raster/spread.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

constexpr int kSize = 4000;
constexpr float kCell = 30.0f;

const kuv::BorderedGrid& dem() {
    static const kuv::BorderedGrid d = kuv::bench::syntheticDem(kSize, 7u);
    return d;
}

// 64 sources: every 500th cell of rows and columns, from (250, 250).
kuv::BorderedGrid sources() {
    kuv::BorderedGrid s = kuv::BorderedGrid::withRing(kSize, kSize, 0.0f);
    for (int r = 250; r <= kSize; r += 500)
        for (int c = 250; c <= kSize; c += 500) s(c, r) = 1.0f;
    return s;
}

const kuv::BorderedGrid& friction(bool rough) {
    static std::map<bool, kuv::BorderedGrid> grids;
    auto [it, made] = grids.try_emplace(rough);
    if (made) {
        kuv::BorderedGrid f = kuv::BorderedGrid::withRing(kSize, kSize, 999999.0f);
        std::mt19937 gen(11u);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c)
                f(c, r) = rough ? static_cast<float>(gen() % 1000u) : 10.0f + dem()(c, r) / 100.0f;
        it->second = std::move(f);
    }
    return it->second;
}

// The DEM in 25 m bands, or four random classes.
const kuv::BorderedGrid& classes(bool random) {
    static std::map<bool, kuv::BorderedGrid> grids;
    auto [it, made] = grids.try_emplace(random);
    if (made) {
        kuv::BorderedGrid g = kuv::BorderedGrid::withRing(kSize, kSize, 999999.0f);
        std::mt19937 gen(5u);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c)
                g(c, r) = random ? static_cast<float>(gen() & 3u) : std::floor(dem()(c, r) / 25.0f);
        it->second = std::move(g);
    }
    return it->second;
}

// Argument: how the engine settles (kSpreadSweeps, or 0: the queue only).
void spread(benchmark::State& state, const kuv::BorderedGrid* f) {
    long long passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kuv::BorderedGrid g = sources();
        kuv::makeSpreadStart(g);
        state.ResumeTiming();
        passes = kuv::settleSpread(g, f, kCell, kuv::kSpreadCeiling, {}, state.range(0));
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["passes"] = static_cast<double>(passes);
}

void BM_SpreadPlain(benchmark::State& state) {
    spread(state, nullptr);
}
void BM_SpreadSmoothFriction(benchmark::State& state) {
    spread(state, &friction(false));
}
void BM_SpreadRoughFriction(benchmark::State& state) {
    spread(state, &friction(true));
}

void BM_Buffer300(benchmark::State& state) {
    const kuv::BorderedGrid input = sources();
    for (auto _ : state) {
        kuv::BorderedGrid d = input;
        kuv::makeBufferStart(d, 0.0f);
        kuv::settleSpread(d, nullptr, kCell, 300.0f, {}, kuv::kSpreadSweeps);
        kuv::classifyBuffer(input, d, 300.0f, 1.0f);
        benchmark::DoNotOptimize(d.data());
    }
}

// Arguments: random classes (0 or 1), connectivity (4 or 8), threads (1, or
// 0 for all cores).
void BM_ClumpLabels(benchmark::State& state) {
    const kuv::BorderedGrid& v = classes(state.range(0) != 0);  // made before the timing
    kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    kuv::BorderedGrid labels = kuv::BorderedGrid::withRing(kSize, kSize);
    std::int64_t regions = 0;
    for (auto _ : state) {
        regions = kuv::labelRegions(v, labels, state.range(1) == 8, false, kSize, kSize, "");
        benchmark::DoNotOptimize(labels.data());
    }
    state.counters["regions"] = static_cast<double>(regions);
}

void BM_CostPathTraces(benchmark::State& state) {
    const kuv::BorderedGrid filled = kuv::bench::priorityFloodFill(dem(), true);
    kuv::Grid<std::uint8_t> pointer = kuv::Grid<std::uint8_t>::withRing(kSize, kSize);
    kuv::calcD8Pointer(filled, {}, pointer, 0, kSize + 1, 0, kSize + 1, kCell);
    const kuv::BorderedGrid destinations = sources();
    for (auto _ : state) {
        state.PauseTiming();
        kuv::BorderedGrid paths = kuv::BorderedGrid::withRing(kSize, kSize, 0.0f);
        state.ResumeTiming();
        kuv::traceCostPaths(destinations, pointer, paths);
        benchmark::DoNotOptimize(paths.data());
    }
}

void BM_ClassAreas(benchmark::State& state) {
    const kuv::BorderedGrid& bands = classes(false);  // made before the timing
    for (auto _ : state) {
        const kuv::ClassAreas a = kuv::classAreas(bands);
        benchmark::DoNotOptimize(a.counts.size());
    }
    state.SetItemsProcessed(state.iterations() * 2LL * kSize * kSize);
}

// Argument: 0 dominant neighbour, 1 perimeter, 2 area.
void BM_PatternMeasures(benchmark::State& state) {
    const kuv::PatternMode modes[] = {kuv::PatternMode::DominantNeighbour,
                                      kuv::PatternMode::Perimeter, kuv::PatternMode::Area};
    const kuv::PatternMode mode = modes[state.range(0)];
    const kuv::BorderedGrid& bands = classes(false);  // made before the timing
    for (auto _ : state) {
        const kuv::PatternMeasures m = kuv::measurePatterns(bands, mode, kCell);
        benchmark::DoNotOptimize(m.measure.size());
    }
    state.SetItemsProcessed(state.iterations() * 2LL * kSize * kSize);
}

}  // namespace

BENCHMARK(BM_SpreadPlain)->Arg(kuv::kSpreadSweeps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SpreadSmoothFriction)
    ->Arg(kuv::kSpreadSweeps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_SpreadRoughFriction)
    ->Arg(kuv::kSpreadSweeps)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Buffer300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClumpLabels)
    ->ArgsProduct({{0, 1}, {4, 8}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CostPathTraces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClassAreas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternMeasures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
