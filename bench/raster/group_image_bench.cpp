// Region grouping on square masks up to 4,000 × 4,000: a random 0/1 mask
// (the worst case: a million small regions and pairs) and a smoother mask
// of blobs, the kind of fill-difference mask the one caller passes. The
// random mask at three sizes shows the time growing with the cell count.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "raster/group_image.h"
#include "support/synthetic_dem.h"

namespace {

kuv::BorderedGrid randomMask(int size) {
    kuv::BorderedGrid mask = kuv::BorderedGrid::withRing(size, size, 0.0f);
    std::mt19937 gen(42u);
    for (int r = 1; r <= size; ++r) {
        float* row = mask.rowPtr(r);
        for (int c = 1; c <= size; ++c) row[c] = static_cast<float>(gen() & 1u);
    }
    return mask;
}

// 1 where a synthetic DEM lies more than 5 m below its regional trend:
// blobs of all sizes, with holes.
kuv::BorderedGrid smoothMask(int size) {
    const kuv::BorderedGrid dem = kuv::bench::syntheticDem(size, 7u);
    kuv::BorderedGrid mask = kuv::BorderedGrid::withRing(size, size, 0.0f);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) {
            const double trend = 100.0 + 0.02 * (r + c);
            mask(c, r) = dem(c, r) < trend - 5.0 ? 1.0f : 0.0f;
        }
    return mask;
}

// Masks are made once per kind and size, outside the timed loop.
const kuv::BorderedGrid& mask(bool smooth, int size) {
    static std::map<std::pair<bool, int>, kuv::BorderedGrid> masks;
    auto [it, made] = masks.try_emplace({smooth, size});
    if (made) it->second = smooth ? smoothMask(size) : randomMask(size);
    return it->second;
}

// Arguments: size, connectivity (8 or 4).
void run(benchmark::State& state, bool smooth) {
    const int size = static_cast<int>(state.range(0));
    const bool diagonal = state.range(1) == 8;
    const kuv::BorderedGrid& values = mask(smooth, size);
    kuv::BorderedGrid groups = kuv::BorderedGrid::withRing(size, size);
    for (auto _ : state) {
        kuv::groupImage(values, groups, diagonal, size, size);
        benchmark::DoNotOptimize(groups.data());
    }
    float count = 0;
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) count = std::max(count, groups(c, r) + 1);
    state.counters["groups"] = count;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(size) * size);
}

void BM_GroupImageRandomMask(benchmark::State& state) {
    run(state, false);
}
void BM_GroupImageSmoothMask(benchmark::State& state) {
    run(state, true);
}

}  // namespace

BENCHMARK(BM_GroupImageRandomMask)
    ->Args({1000, 8})
    ->Args({2000, 8})
    ->Args({4000, 8})
    ->Args({4000, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_GroupImageSmoothMask)
    ->Args({4000, 8})
    ->Args({4000, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
