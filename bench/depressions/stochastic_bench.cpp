// The stochastic depression analysis's two heavy steps at 4,000 × 4,000:
// the realization fill of the synthetic DEM plus normal errors of RMSE 1
// (also at 1,000 × 1,000, the size for instruction counts under callgrind),
// and the Gaussian error filter for the three window sizes.

#include <benchmark/benchmark.h>

#include <random>

#include "depressions/error_filter.h"
#include "depressions/error_table.h"
#include "depressions/realization_fill.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;
using kuv::StochasticState;

constexpr int kSize = 4000;

StochasticState state(int size = kSize) {
    StochasticState s;
    s.numCols = s.numRows = size;
    s.headerMax = 500.0f;
    s.maskGrid = kuv::stochasticFrame(s);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) s.maskGrid(c, r) = 1.0f;
    return s;
}

// The synthetic DEM on the analysis's frame plus one realization's errors.
BorderedGrid perturbedDem(const StochasticState& s) {
    const BorderedGrid dem = kuv::bench::syntheticDem(s.numCols);
    const kuv::NormalErrorTable table = kuv::normalErrorTable(1.0f);
    std::mt19937 gen(1);
    BorderedGrid z = kuv::stochasticFrame(s, 999999.0f);
    for (int r = 0; r < s.numRows; ++r)
        for (int c = 0; c < s.numCols; ++c)
            z(c, r) = dem(c + 1, r + 1) + kuv::drawNormalError(table, kuv::uniformSingle(gen));
    return z;
}

void FillRealization(benchmark::State& st) {
    const int size = static_cast<int>(st.range(0));
    StochasticState s = state(size);
    const BorderedGrid z = perturbedDem(s);
    for (auto _ : st) {
        kuv::fillRealization(z, s);
        benchmark::DoNotOptimize(s.waterSurface.data());
    }
    st.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The same with a thread count (1 one, 0 all).
void FillRealizationThreads(benchmark::State& st) {
    kuv::speed::ScopedThreadCount threads(static_cast<int>(st.range(1)));
    FillRealization(st);
}

void GaussianFilter(benchmark::State& st) {
    StochasticState s = state();
    BorderedGrid noise = kuv::stochasticFrame(s);
    std::mt19937 gen(2);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise.data()[i] = 100.0f * kuv::uniformSingle(gen);
    BorderedGrid out(0, kSize - 1, 0, kSize - 1);
    for (auto _ : st) {
        kuv::gaussianFilter(static_cast<std::uint8_t>(st.range(0)), out, noise, s);
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["cells/s"] = benchmark::Counter(static_cast<double>(kSize) * kSize,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(FillRealization)->Arg(4000)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FillRealizationThreads)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{1000, 4000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(GaussianFilter)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
