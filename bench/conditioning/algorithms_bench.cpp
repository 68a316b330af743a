// Speed of the depression-filling, flat-drainage and stream-burning
// algorithms on the synthetic fractal DEM (quantised to 0.1 m, so it has
// pits and flats), at 1,000² and 4,000² cells. Reports cells per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "conditioning/fill_jenson_domingue.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/flat_drainage.h"
#include "conditioning/flat_increment.h"
#include "conditioning/run_fill.h"
#include "conditioning/stream_burning.h"
#include "raster/run_calc_spread.h"
#include "raster/spread.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;

// One DEM per size, made once.
const BorderedGrid& dem(int size) {
    static std::map<int, BorderedGrid> cache;
    auto it = cache.find(size);
    if (it == cache.end()) it = cache.emplace(size, kuv::bench::syntheticDem(size)).first;
    return it->second;
}

float maximumOf(const BorderedGrid& g) {
    float m = -3.4e38f;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) m = std::max(m, g(c, r));
    return m;
}

template <class Run>
void runOnCopies(benchmark::State& state, Run&& run) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& source = dem(size);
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
        BorderedGrid g = dem(size);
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
    {
        std::ofstream f(header, std::ios::binary);
        f << "min:\t0\r\nmax:\t1\r\nnorth:\t" << size << "\r\nsouth:\t0\r\neast:\t" << size
          << "\r\nwest:\t0\r\ncols:\t" << size << "\r\nrows:\t" << size
          << "\r\ndata type:\tfloat\r\n";
    }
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
        std::ofstream f(header, std::ios::binary);
        f << "min:\t0\r\nmax:\t500\r\nnorth:\t" << size << "\r\nsouth:\t0\r\neast:\t" << size
          << "\r\nwest:\t0\r\ncols:\t" << size << "\r\nrows:\t" << size
          << "\r\ndata type:\tfloat\r\n";
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        const BorderedGrid& g = dem(size);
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

#define SIZES ->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1)

BENCHMARK(PlanchonDarbouxFastPath) SIZES;
BENCHMARK(FillDepressionsOnFiles) SIZES;
BENCHMARK(PlanchonDarbouxWithIncrements) SIZES;
BENCHMARK(FlatDrainage) SIZES;
BENCHMARK(FlatDrainageAfterFill) SIZES;
BENCHMARK(JensonDomingue) SIZES;
BENCHMARK(StreamBurningSimple) SIZES;
BENCHMARK(StreamBurningGradient) SIZES;

}  // namespace
