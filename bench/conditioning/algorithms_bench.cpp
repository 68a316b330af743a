// Speed of the depression-filling, flat-drainage and stream-burning
// algorithms on the synthetic fractal DEM (quantised to 0.1 m, so it has
// pits and flats), at 1,000² and 4,000² cells. Reports cells per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "conditioning/fill_jenson_domingue.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/flat_drainage.h"
#include "conditioning/flat_increment.h"
#include "conditioning/run_fill.h"
#include "conditioning/stream_burning.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "raster/run_calc_spread.h"
#include "raster/spread.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;

using kuv::bench::benchmarkDem;

float maximumOf(const BorderedGrid& g) {
    float m = -3.4e38f;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) m = std::max(m, g(c, r));
    return m;
}

template <class Run>
void runOnCopies(benchmark::State& state, Run&& run) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& source = benchmarkDem(size);
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid g = source;
        state.ResumeTiming();
        run(g);
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void PlanchonDarbouxFastPath(benchmark::State& state) {
    runOnCopies(state, [](BorderedGrid& g) { kuv::planchonDarbouxFill(g, 0.0f); });
}

// The priority flood alone with 1 thread (the one queue) or all (strips).
void PriorityFloodThreads(benchmark::State& state) {
    kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    runOnCopies(state, [](BorderedGrid& g) { kuv::priorityFloodFill(g); });
}

void PlanchonDarbouxWithIncrements(benchmark::State& state) {
    runOnCopies(state, [](BorderedGrid& g) {
        kuv::planchonDarbouxFill(g, kuv::flatIncrementForMax(maximumOf(g)));
    });
}

void JensonDomingue(benchmark::State& state) {
    long passes = 0;
    runOnCopies(state, [&](BorderedGrid& g) {
        passes =
            kuv::jensonDomingueFill(g, 1.0f, kuv::flatIncrementForMax(maximumOf(g)), true).passes;
    });
    state.counters["passes"] = static_cast<double>(passes);
}

void FlatDrainage(benchmark::State& state) {
    runOnCopies(state, [](BorderedGrid& g) { kuv::drainFlats(g, kuv::kDefaultDrainageIncrement); });
}

void FlatDrainageAfterFill(benchmark::State& state) {
    // Filled without increments, the DEM is full of wide flats.
    const int size = static_cast<int>(state.range(0));
    static std::map<int, BorderedGrid> filled;
    if (!filled.count(size)) {
        BorderedGrid g = benchmarkDem(size);
        kuv::priorityFloodFill(g);
        filled.emplace(size, std::move(g));
    }
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid g = filled[size];
        state.ResumeTiming();
        kuv::drainFlats(g, kuv::kDefaultDrainageIncrement);
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Stream burning: a stream image of straight channels every 250 cells,
// written with a header so that the distance spreading can read its size.
void StreamBurning(benchmark::State& state, bool gradient) {
    const int size = static_cast<int>(state.range(0));
    const std::filesystem::path header = std::filesystem::temp_directory_path() /
                                         ("kuv_bench_streams_" + std::to_string(size) + ".dep");
    { kuv::bench::writeFloatHeader(header, size, size, 1.0, 0, 1); }
    BorderedGrid streams = BorderedGrid::withRing(size, size, 999999.0f);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c)
            streams(c, r) = (r % 250 == 0 || c % 250 == 0) ? 1.0f : 0.0f;
    runOnCopies(state, [&](BorderedGrid& g) {
        if (gradient) {
            BorderedGrid distance = BorderedGrid::withRing(size, size);
            kuv::calcSpread(distance, streams, header);
            kuv::burnStreamsGradient(g, distance, 1.0f, 1.0f, 1.5f);
        } else {
            kuv::burnStreamsSimple(g, streams, 1.0f);
        }
    });
    std::filesystem::remove(header);
}
void StreamBurningSimple(benchmark::State& state) {
    StreamBurning(state, false);
}
void StreamBurningGradient(benchmark::State& state) {
    StreamBurning(state, true);
}

// The whole procedure on files: read, fill without increments, write.
void FillDepressionsOnFiles(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kuv_bench_fill_" + std::to_string(size));
    std::filesystem::create_directories(folder);
    const std::filesystem::path header = folder / "dem.dep";
    {
        kuv::bench::writeFloatHeader(header, size, size, 1.0, 0, 500);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        const BorderedGrid& g = benchmarkDem(size);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
    }
    for (auto _ : state) {
        std::filesystem::path out = folder / "filled.dep";
        benchmark::DoNotOptimize(kuv::fillDepressions(header, out, 1.0, false));
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(folder);
}

using kuv::bench::statusKiB;

// The whole Fill All Depressions run through its run procedure, on files in
// the page cache: read, fill, write. Arguments: the size, whether flats get
// the increment (the dialog's initial state) and the threads (1 one, 0 all).
// Reports the peak bytes a cell the run added (run one case alone with
// --benchmark_filter for a clean peak).
void FillToolRun(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const bool increments = state.range(1) != 0;
    kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kuv_bench_fill_run_" + std::to_string(size));
    std::filesystem::create_directories(folder);
    {
        kuv::bench::writeFloatHeader(folder / "dem.dep", size, size, 1.0, 0, 500);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        const BorderedGrid& g = benchmarkDem(size);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
    }
    kuv::host().setWorkingDirectory(folder);
    // Once untimed, so that the output's pages and the input are in the cache.
    kuv::FillOptions o;
    o.demName = "dem";
    o.outputName = "filled";
    o.fixFlats = increments;
    if (!kuv::runFill(o)) state.SkipWithError("the fill failed");
    double peak = 0.0;
    for (auto _ : state) {
        const long before = statusKiB("VmRSS");
        kuv::bench::resetPeak();
        if (!kuv::runFill(o)) state.SkipWithError("the fill failed");
        peak = std::max(peak, static_cast<double>(statusKiB("VmHWM") - before) * 1024.0 /
                                  (static_cast<double>(size) * size));
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_bytes_per_cell"] = peak;
    std::filesystem::remove_all(folder);
}

#define SIZES ->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1)

BENCHMARK(PlanchonDarbouxFastPath) SIZES;
BENCHMARK(FillDepressionsOnFiles) SIZES;
BENCHMARK(PlanchonDarbouxWithIncrements) SIZES;
BENCHMARK(PriorityFloodThreads)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{1000, 4000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(FillToolRun)
    ->ArgNames({"size", "increments", "threads"})
    ->ArgsProduct({{1000, 4000}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(FlatDrainage) SIZES;
BENCHMARK(FlatDrainageAfterFill) SIZES;
BENCHMARK(JensonDomingue) SIZES;
BENCHMARK(StreamBurningSimple) SIZES;
BENCHMARK(StreamBurningGradient) SIZES;

}  // namespace
