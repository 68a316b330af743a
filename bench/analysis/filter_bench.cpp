// The moving-window kernels on the synthetic DEM at 4,000², one core, in
// memory, at sizes 3 and 11 (square, and circular for the mean), and the
// shared sort on 10⁶ random and 10⁶ sorted singles.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analysis/filter_kernels.h"
#include "analysis/quick_sort.h"
#include "support/synthetic_dem.h"

namespace {

constexpr int kSize = 4000;

const kuv::BorderedGrid& dem() {
    static const kuv::BorderedGrid d = kuv::bench::syntheticDem(kSize, 7u);
    return d;
}

using Kernel = kuv::BorderedGrid (*)(const kuv::BorderedGrid&, const kuv::FilterWindow&,
                                     const kuv::FilterProgress&);

// Arguments: window size, square (1) or circular (0).
void kernel(benchmark::State& state, Kernel k) {
    const kuv::BorderedGrid& in = dem();  // made before the timing
    const kuv::FilterWindow w =
        kuv::makeFilterWindow(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const kuv::BorderedGrid out = k(in, w, {});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSize) * kSize);
}

void BM_Mean(benchmark::State& s) {
    kernel(s, kuv::meanFilter);
}
void BM_Minimum(benchmark::State& s) {
    kernel(s, kuv::minFilter);
}
void BM_NonZero(benchmark::State& s) {
    kernel(s, kuv::numZeroValues);
}
void BM_Median(benchmark::State& s) {
    kernel(s, kuv::medianFilter);
}
void BM_Percentile(benchmark::State& s) {
    kernel(s, kuv::percentileFilter);
}
void BM_Gaussian(benchmark::State& s) {
    kernel(s, kuv::gaussianWindowFilter);
}

// Argument: 1 sorted, 0 random.
void BM_QuickSort(benchmark::State& state) {
    std::mt19937 gen(9u);
    std::vector<float> list(1000001);
    for (std::size_t k = 1; k < list.size(); ++k)
        list[k] = state.range(0) ? static_cast<float>(k) : static_cast<float>(gen() >> 8);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> copy = list;
        state.ResumeTiming();
        kuv::quickSort(copy, 1, 1000000);
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(BM_Mean)
    ->Args({3, 1})
    ->Args({11, 1})
    ->Args({11, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Minimum)->Args({3, 1})->Args({11, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NonZero)->Args({3, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Median)->Args({3, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Percentile)->Args({3, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gaussian)->Args({11, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuickSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
