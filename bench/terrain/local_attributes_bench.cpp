// Speed of the local attributes of the terrain-attribute dialog on the
// synthetic fractal DEM at 4,000² cells, one core: cells per second of each
// compute pass. The in-place passes work on a fresh copy of the DEM each
// iteration; the copy is made outside the timing.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>

#include "support/synthetic_dem.h"
#include "terrain/local_attributes.h"

namespace {

using kuv::BorderedGrid;

constexpr float kCellSize = 10.0f;

const BorderedGrid& dem(int size, float border = 999999.0f) {
    static std::map<std::pair<int, float>, BorderedGrid> cache;
    auto it = cache.find({size, border});
    if (it == cache.end()) {
        BorderedGrid g = kuv::bench::syntheticDem(size);
        g.setRing(border);
        it = cache.emplace(std::pair{size, border}, std::move(g)).first;
    }
    return it->second;
}

void setRate(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void timePass(benchmark::State& state,
              const std::function<BorderedGrid(const BorderedGrid&)>& pass) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& g = dem(size);
    for (auto _ : state) {
        BorderedGrid out = pass(g);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, size);
}

void timeInPlace(benchmark::State& state, float border, void (*pass)(BorderedGrid&)) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& g = dem(size, border);
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid copy = g;
        state.ResumeTiming();
        pass(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    setRate(state, size);
}

void DepitPass(benchmark::State& s) {
    timeInPlace(s, 999999.0f, kuv::depitGrid);
}
void RemovePeaksPass(benchmark::State& s) {
    timeInPlace(s, -99999.0f, kuv::removePeaksGrid);
}
void RoundPass(benchmark::State& s) {
    timeInPlace(s, 999999.0f, kuv::roundGrid);
}
void DownslopeCountPass(benchmark::State& s) {
    timePass(s, kuv::downslopeCountGrid);
}
void UpslopeCountPass(benchmark::State& s) {
    timePass(s, kuv::upslopeCountGrid);
}
void AverageDropPass(benchmark::State& s) {
    timePass(s, kuv::avgDownslopeChangeGrid);
}
void MaximumDropPass(benchmark::State& s) {
    timePass(s, kuv::maxDownslopeChangeGrid);
}
void WindowStDevPass(benchmark::State& s) {
    timePass(s, kuv::windowStDevGrid);
}
void DiffFromMeanPass(benchmark::State& s) {
    timePass(s, kuv::diffFromMeanGrid);
}
void CompositeReliefPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::compositeReliefGrid(g, kCellSize); });
}
void LandformPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::landformGrid(g, kCellSize); });
}

}  // namespace

#define KUV_LOCAL_BENCH(name) \
    BENCHMARK(name)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()
KUV_LOCAL_BENCH(DepitPass);
KUV_LOCAL_BENCH(RemovePeaksPass);
KUV_LOCAL_BENCH(RoundPass);
KUV_LOCAL_BENCH(DownslopeCountPass);
KUV_LOCAL_BENCH(UpslopeCountPass);
KUV_LOCAL_BENCH(AverageDropPass);
KUV_LOCAL_BENCH(MaximumDropPass);
KUV_LOCAL_BENCH(WindowStDevPass);
KUV_LOCAL_BENCH(DiffFromMeanPass);
KUV_LOCAL_BENCH(CompositeReliefPass);
KUV_LOCAL_BENCH(LandformPass);
