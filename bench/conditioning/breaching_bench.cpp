// Speed of depression breaching on the synthetic fractal DEM (quantised to
// 0.1 m, so it has pits and flats), at 1,000² and 4,000² cells, one core:
// regular and constrained breaching in memory (passes, seconds per pass,
// cells per second), fast breaching on files with the fill worker, and the
// fast sweep alone; the impact reduction approach's passes in memory. The
// pass loops also give their peak memory in bytes a cell: the DEM grid's 4
// bytes plus the growth of the resident set's high-water mark over the
// resident set before the loop (the mark is reset first). Run one alone
// (--benchmark_filter) for a clean peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "conditioning/breaching.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/flat_increment.h"
#include "conditioning/impact_reduction.h"
#include "conditioning/run_breaching.h"
#include "host/host.h"
#include "raster/d8_pointer.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;
using kuv::PointerGrid;

using kuv::bench::benchmarkDem;

float maximumOf(const BorderedGrid& g) {
    float m = -3.4e38f;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) m = std::max(m, g(c, r));
    return m;
}

void cellsPerSecond(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

using kuv::bench::statusKiB;

void PassLoop(benchmark::State& state, const kuv::PassWork& work) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& source = benchmarkDem(size);
    kuv::BreachingPassOutcome outcome;
    double seconds = 0;
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid g = source;
        before = statusKiB("VmRSS");
        kuv::bench::resetPeak();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        outcome =
            kuv::breachingPassLoop(g, 1.0f, kuv::flatIncrementForMax(maximumOf(source)), work);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["passes"] = static_cast<double>(outcome.passes);
    state.counters["pitsLeft"] = static_cast<double>(outcome.pitsLeft);
    state.counters["s/pass"] = seconds / static_cast<double>(outcome.passes);
    state.counters["peak_bytes_per_cell"] = 4.0 + static_cast<double>(statusKiB("VmHWM") - before) *
                                                      1024.0 / (static_cast<double>(size) * size);
    cellsPerSecond(state, size);
}

void RegularBreaching(benchmark::State& state) {
    PassLoop(state, kuv::breachPits);
}
void ConstrainedBreaching(benchmark::State& state) {
    PassLoop(state, kuv::breachPitsConstrained);
}

// Impact reduction with both criteria (the dialog's default).
void ImpactReduction(benchmark::State& state) {
    PassLoop(state, [](BorderedGrid& z, const PointerGrid& d8, const kuv::PitWatershedGrid& w,
                       kuv::PourPointTable& table, std::int32_t pitCount) {
        kuv::reduceImpact(z, d8, w, table, pitCount, {1.0f, 1.0f});
    });
}

// Fast breaching's sweep alone, with both D8 grids made beforehand.
void FastBreachSweep(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& source = benchmarkDem(size);
    BorderedGrid filled = source;
    kuv::planchonDarbouxFill(filled, kuv::flatIncrementForMax(maximumOf(source)));
    PointerGrid filledD8 = PointerGrid::withRing(size, size, 0);
    PointerGrid demD8 = PointerGrid::withRing(size, size, 0);
    kuv::calcD8Pointer(filled, {}, filledD8, 0, size + 1, 0, size + 1, 1.0f);
    kuv::calcD8Pointer(source, {}, demD8, 0, size + 1, 0, size + 1, 1.0f);
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid g = source;
        state.ResumeTiming();
        kuv::fastBreachSweep(g, demD8, filledD8);
        benchmark::DoNotOptimize(g.data());
    }
    cellsPerSecond(state, size);
}

// The whole fast run on files: read, fill worker with its scratch files,
// both D8 grids, sweep, write.
void FastBreachingOnFiles(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kuv_bench_breach_" + std::to_string(size));
    std::filesystem::create_directories(folder);
    kuv::host().setWorkingDirectory(folder);
    {
        kuv::bench::writeFloatHeader(folder / "dem.dep", size, size, 1.0, 0, 500);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        const BorderedGrid& g = benchmarkDem(size);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
    }
    double peak = 0.0;
    for (auto _ : state) {
        kuv::BreachingOptions o;
        o.demName = "dem";
        o.outputName = "breached";
        o.method = kuv::BreachingMethod::Fast;
        o.fixFlats = false;
        const long before = statusKiB("VmRSS");
        kuv::bench::resetPeak();
        benchmark::DoNotOptimize(kuv::runBreaching(o));
        peak = std::max(peak, static_cast<double>(statusKiB("VmHWM") - before) * 1024.0 /
                                  (static_cast<double>(size) * size));
    }
    // The run's own peak, the fill worker's included (the DEM is read from
    // the file, so it is counted).
    state.counters["peak_bytes_per_cell"] = peak;
    cellsPerSecond(state, size);
    std::filesystem::remove_all(folder);
}

#define SIZES ->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1)

BENCHMARK(RegularBreaching) SIZES;
BENCHMARK(ConstrainedBreaching) SIZES;
BENCHMARK(ImpactReduction) SIZES;
BENCHMARK(FastBreachSweep) SIZES;
BENCHMARK(FastBreachingOnFiles) SIZES;

}  // namespace
