// Flow routing on the synthetic benchmark DEMs, filled first.
//
// The DEMs are filled by a plain priority flood (every cell raised to the
// lowest level from which water can leave the grid), so flats remain where
// depressions were; the routings treat flat cells as outlets.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <queue>
#include <utility>
#include <vector>

#include "hydrology/flow_routing.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;

// With `gradient`, a filled cell is raised to just above the cell it was
// reached from, so the former depressions drain and flow paths run long.
BorderedGrid priorityFloodFill(BorderedGrid dem, bool gradient = false) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    std::vector<std::uint8_t> closed(dem.size(), 0);
    using Entry = std::pair<float, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    float* z = dem.data();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (r == 1 || r == rows || c == 1 || c == cols) {
                const std::size_t i = dem.index(c, r);
                closed[i] = 1;
                open.push({z[i], static_cast<std::uint32_t>(i)});
            }
    const std::ptrdiff_t off[8] = {1 - width, 1,  1 + width,  width,
                                   width - 1, -1, -1 - width, -width};
    while (!open.empty()) {
        const auto [zc, i] = open.top();
        open.pop();
        for (std::ptrdiff_t o : off) {
            const std::size_t n = static_cast<std::size_t>(i + o);
            const int r = static_cast<int>(n / width), c = static_cast<int>(n % width);
            if (r < 1 || r > rows || c < 1 || c > cols || closed[n]) continue;
            closed[n] = 1;
            if (gradient ? z[n] <= zc : z[n] < zc)
                z[n] = gradient ? std::nextafter(zc, std::numeric_limits<float>::infinity()) : zc;
            open.push({z[n], static_cast<std::uint32_t>(n)});
        }
    }
    return dem;
}

const BorderedGrid& filledDem(int size, bool gradient = false) {
    static std::map<std::pair<int, bool>, BorderedGrid> cache;
    const auto key = std::make_pair(size, gradient);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, priorityFloodFill(kuv::bench::syntheticDem(size), gradient)).first;
    return it->second;
}

kuv::FlowRouting routing(int size, bool memory, kuv::FlowAlgorithm alg) {
    kuv::FlowRoutingOptions o;
    o.optimizeForMemory = memory;
    o.algorithm = alg;
    kuv::FlowRouting f(o);
    f.totalCol = size;
    f.totalRow = size;
    f.gridRes = 10.0f;
    return f;
}

void finish(benchmark::State& state, int size) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

// Arguments: DEM size, memory mode (1) or speed mode (0).
void BM_D8PointerAndArea(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    kuv::FlowRouting f = routing(size, state.range(1) != 0, kuv::FlowAlgorithm::D8);
    for (auto _ : state) {
        BorderedGrid pointer, area;
        f.d8PointerSweep(dem, pointer);
        f.d8Accumulate(pointer, area);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
}

void BM_Rho8PointerAndArea(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    kuv::FlowRouting f = routing(size, state.range(1) != 0, kuv::FlowAlgorithm::Rho8);
    for (auto _ : state) {
        BorderedGrid pointer, area;
        f.drawRandomField();
        f.rho8PointerSweep(dem, f.randomField, pointer);
        f.d8Accumulate(pointer, area);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
}

void BM_FD8Area(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    kuv::FlowRouting f = routing(size, state.range(1) != 0, kuv::FlowAlgorithm::FD8);
    for (auto _ : state) {
        BorderedGrid area;
        f.fd8Accumulate(dem, area, 6.0f);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
}

void BM_FRho8Area(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    kuv::FlowRouting f = routing(size, state.range(1) != 0, kuv::FlowAlgorithm::FRho8);
    for (auto _ : state) {
        BorderedGrid area;
        f.drawRandomField();
        f.fd8Accumulate(dem, area, 6.0f);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
}

void BM_FD8Mask(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    kuv::FlowRouting f = routing(size, true, kuv::FlowAlgorithm::FD8);
    for (auto _ : state) {
        BorderedGrid mask;
        f.fd8MaskSweep(dem, mask);
        benchmark::DoNotOptimize(mask.data());
    }
    finish(state, size);
}

void BM_DinfPointerAndArea(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    kuv::FlowRouting f = routing(size, state.range(1) != 0, kuv::FlowAlgorithm::DInfinity);
    for (auto _ : state) {
        BorderedGrid pointer, area;
        f.dinfPointerSweep(dem, pointer);
        f.dinfAccumulate(pointer, area);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
}

// The same routings on the DEM filled with a gradient: long flow paths, so
// memory mode cuts them into many levels. Arguments: memory mode.
void BM_D8PointerAndAreaDrained(benchmark::State& state) {
    const int size = 4000;
    const BorderedGrid& dem = filledDem(size, true);
    kuv::FlowRouting f = routing(size, state.range(0) != 0, kuv::FlowAlgorithm::D8);
    for (auto _ : state) {
        BorderedGrid pointer, area;
        f.d8PointerSweep(dem, pointer);
        f.d8Accumulate(pointer, area);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
    if (state.range(0) != 0) state.counters["levels"] = f.loopNum - 1;
}

void BM_FD8AreaDrained(benchmark::State& state) {
    const int size = 4000;
    const BorderedGrid& dem = filledDem(size, true);
    kuv::FlowRouting f = routing(size, state.range(0) != 0, kuv::FlowAlgorithm::FD8);
    for (auto _ : state) {
        BorderedGrid area;
        f.fd8Accumulate(dem, area, 6.0f);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
    if (state.range(0) != 0) state.counters["levels"] = f.loopNum - 1;
}

void BM_DinfPointerAndAreaDrained(benchmark::State& state) {
    const int size = 4000;
    const BorderedGrid& dem = filledDem(size, true);
    kuv::FlowRouting f = routing(size, state.range(0) != 0, kuv::FlowAlgorithm::DInfinity);
    for (auto _ : state) {
        BorderedGrid pointer, area;
        f.dinfPointerSweep(dem, pointer);
        f.dinfAccumulate(pointer, area);
        benchmark::DoNotOptimize(area.data());
    }
    finish(state, size);
    if (state.range(0) != 0) state.counters["levels"] = f.loopNum - 1;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : {1000, 4000})
        for (int memory : {0, 1}) b->Args({size, memory});
    b->ArgNames({"size", "memory"})->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_D8PointerAndArea)->Apply(sizes);
BENCHMARK(BM_Rho8PointerAndArea)->Apply(sizes);
BENCHMARK(BM_FD8Area)->Apply(sizes);
BENCHMARK(BM_FRho8Area)->Apply(sizes);
BENCHMARK(BM_FD8Mask)
    ->Args({4000, 1})
    ->ArgNames({"size", "memory"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_DinfPointerAndArea)->Apply(sizes);
BENCHMARK(BM_D8PointerAndAreaDrained)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("memory")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_FD8AreaDrained)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("memory")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_DinfPointerAndAreaDrained)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("memory")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
