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
#include "raster/neighbours.h"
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
    const kuv::d8::Offsets nb(width);
    while (!open.empty()) {
        const auto [zc, i] = open.top();
        open.pop();
        for (std::ptrdiff_t o : nb.off) {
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

// A routing context for the DEM with the flow routing tool's hooks (the
// benchmark host shows nothing).
kuv::RoutingContext routing(int size, bool memory, kuv::FlowAlgorithm alg) {
    kuv::RoutingContext f = kuv::routingContext(size, size, 10.0f);
    f.optimizeForMemory = memory;
    f.hooks = kuv::flowRoutingHooks(alg, memory);
    return f;
}

// Times `route(f, dem)` on the filled DEM of the given size, a fresh run of
// `alg` in memory or speed mode; route returns the grid it computed. On the
// gradient-filled DEM, memory mode also reports the number of levels.
template <class Route>
void timeRouting(benchmark::State& state, int size, bool gradient, bool memory,
                 kuv::FlowAlgorithm alg, Route route) {
    const BorderedGrid& dem = filledDem(size, gradient);
    kuv::RoutingContext f = routing(size, memory, alg);
    for (auto _ : state) {
        BorderedGrid result = route(f, dem);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    if (gradient && memory) state.counters["levels"] = f.loopNum - 1;
}

BorderedGrid d8PointerAndArea(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::D8CA(f, kuv::createPointerD8(f, dem));
}

BorderedGrid rho8PointerAndArea(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.randomField = kuv::drawRandomField(f.totalCol, f.totalRow);
    return kuv::D8CA(f, kuv::createPointerRho8(f, dem, f.randomField));
}

// FD8 with p = 6; with a random field drawn first it is FRho8.
BorderedGrid fd8Area(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.pVal = 6.0f;
    return kuv::catchArea(f, dem);
}

BorderedGrid frho8Area(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.randomField = kuv::drawRandomField(f.totalCol, f.totalRow);
    return fd8Area(f, dem);
}

BorderedGrid fd8Mask(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::createPointer(f, dem);
}

BorderedGrid dinfPointerAndArea(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::DinfCA(f, kuv::createDinfPointer(f, dem));
}

// Arguments: DEM size, memory mode (1) or speed mode (0).
template <kuv::FlowAlgorithm Alg, BorderedGrid (*Route)(kuv::RoutingContext&, const BorderedGrid&)>
void onFilled(benchmark::State& state) {
    timeRouting(state, static_cast<int>(state.range(0)), false, state.range(1) != 0, Alg, Route);
}

// The same routings on the 4000 × 4000 DEM filled with a gradient: long flow
// paths, so memory mode cuts them into many levels. Argument: memory mode.
template <kuv::FlowAlgorithm Alg, BorderedGrid (*Route)(kuv::RoutingContext&, const BorderedGrid&)>
void onDrained(benchmark::State& state) {
    timeRouting(state, 4000, true, state.range(0) != 0, Alg, Route);
}

void BM_D8PointerAndArea(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::D8, d8PointerAndArea>(state);
}
void BM_Rho8PointerAndArea(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::Rho8, rho8PointerAndArea>(state);
}
void BM_FD8Area(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::FD8, fd8Area>(state);
}
void BM_FRho8Area(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::FRho8, frho8Area>(state);
}
void BM_FD8Mask(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::FD8, fd8Mask>(state);
}
void BM_DinfPointerAndArea(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::DInfinity, dinfPointerAndArea>(state);
}
void BM_D8PointerAndAreaDrained(benchmark::State& state) {
    onDrained<kuv::FlowAlgorithm::D8, d8PointerAndArea>(state);
}
void BM_FD8AreaDrained(benchmark::State& state) {
    onDrained<kuv::FlowAlgorithm::FD8, fd8Area>(state);
}
void BM_DinfPointerAndAreaDrained(benchmark::State& state) {
    onDrained<kuv::FlowAlgorithm::DInfinity, dinfPointerAndArea>(state);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : {1000, 4000})
        for (int memory : {0, 1}) b->Args({size, memory});
    b->ArgNames({"size", "memory"})->Unit(benchmark::kMillisecond)->Iterations(2);
}

void drained(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->ArgName("memory")->Unit(benchmark::kMillisecond)->Iterations(2);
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
BENCHMARK(BM_D8PointerAndAreaDrained)->Apply(drained);
BENCHMARK(BM_FD8AreaDrained)->Apply(drained);
BENCHMARK(BM_DinfPointerAndAreaDrained)->Apply(drained);

}  // namespace
