// Speed of the local attributes of the terrain-attribute dialog on the
// synthetic fractal DEM at 4,000² cells, one core: cells per second of each
// compute pass. The in-place passes work on a fresh copy of the DEM each
// iteration; the copy is made outside the timing. The whole runs also give
// their peak memory in bytes a cell: the growth of the resident set's
// high-water mark over the resident set before the run (the mark is reset
// first), which counts every grid the run holds, the fill worker's
// included. Run one whole run alone (--benchmark_filter) for a clean peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conditioning/run_fill.h"
#include "conditioning/run_fill_worker.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"
#include "terrain/local_attributes.h"
#include "terrain/run_depit.h"

namespace {

using kuv::BorderedGrid;

constexpr float kCellSize = 10.0f;

using kuv::bench::benchmarkDem;

void setRate(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void timePass(benchmark::State& state,
              const std::function<BorderedGrid(const BorderedGrid&)>& pass) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& g = benchmarkDem(size);
    for (auto _ : state) {
        BorderedGrid out = pass(g);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, size);
}

void timeInPlace(benchmark::State& state, float border,
                 void (*pass)(BorderedGrid&, const kuv::StepHooks&)) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& g = benchmarkDem(size, border);
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid copy = g;
        state.ResumeTiming();
        pass(copy, {});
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
    timePass(s, [](const BorderedGrid& g) { return kuv::downslopeCountGrid(g); });
}
void UpslopeCountPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::upslopeCountGrid(g); });
}
void AverageDropPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::avgDownslopeChangeGrid(g); });
}
void MaximumDropPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::maxDownslopeChangeGrid(g); });
}
void WindowStDevPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::windowStDevGrid(g); });
}
void DiffFromMeanPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::diffFromMeanGrid(g); });
}
void CompositeReliefPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::compositeReliefGrid(g, kCellSize); });
}
void LandformPass(benchmark::State& s) {
    timePass(s, [](const BorderedGrid& g) { return kuv::landformGrid(g, kCellSize); });
}

// ---- Whole runs: read, compute, write, through the run procedure ----

namespace fs = std::filesystem;

using kuv::bench::statusKiB;

// Runs `run` once, returning the peak bytes a cell it added to the process.
template <class Run>
double peakBytesPerCell(int size, Run&& run) {
    const long before = statusKiB("VmRSS");
    kuv::bench::resetPeak();
    run();
    const double added = static_cast<double>(statusKiB("VmHWM") - before) * 1024.0;
    return added / (static_cast<double>(size) * size);
}

// A folder holding the DEM as dem.dep/.kuv, made once per size and set as
// the working directory.
const fs::path& demFolder(int size) {
    static std::map<int, fs::path> folders;
    auto it = folders.find(size);
    if (it == folders.end()) {
        const fs::path folder =
            fs::temp_directory_path() / ("kuv_bench_depit_" + std::to_string(size));
        fs::create_directories(folder);
        kuv::bench::writeFloatHeader(folder / "dem.dep", size, size, 10.0, 0, 500);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        const BorderedGrid& g = benchmarkDem(size);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
        it = folders.emplace(size, folder).first;
    }
    kuv::host().setWorkingDirectory(it->second);
    return it->second;
}

void WholeRun(benchmark::State& state, const char* mode) {
    const int size = static_cast<int>(state.range(0));
    demFolder(size);
    double peak = 0.0;
    for (auto _ : state) {
        kuv::DepitOptions o;
        o.txtDEM = "dem";
        o.txtOutput = "out";
        o.Tag = mode;
        peak = std::max(peak, peakBytesPerCell(size, [&] {
                            if (!kuv::runDepit(o)) state.SkipWithError("the run failed");
                        }));
    }
    setRate(state, size);
    state.counters["peak_bytes_per_cell"] = peak;
}

// A whole run on `threads` threads (the second argument; 0 all cores): the
// depression modes, whose fill and their own pass over the DEM go over the
// cores where the fill's and their rules allow.
void ThreadedRun(benchmark::State& state, const char* mode) {
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    WholeRun(state, mode);
}

// The fill tool's own run without increments, for the depression modes.
void FillToolRun(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    demFolder(size);
    double peak = 0.0;
    for (auto _ : state) {
        kuv::FillOptions o;
        o.demName = "dem";
        o.outputName = "filled";
        o.fixFlats = false;
        peak = std::max(peak, peakBytesPerCell(size, [&] {
                            if (!kuv::runFill(o)) state.SkipWithError("the fill failed");
                        }));
    }
    setRate(state, size);
    state.counters["peak_bytes_per_cell"] = peak;
}

// The fill worker alone (the fill tool's run on a scratch image, then the
// scratch read back), in turns with the fill tool: what the worker adds.
void FillWorkerOverFill(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    demFolder(size);
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto seconds = [](auto&& run) {
            const auto t0 = std::chrono::steady_clock::now();
            run();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        const double fill = seconds([&] {
            kuv::FillOptions o;
            o.demName = "dem";
            o.outputName = "filled";
            o.fixFlats = false;
            if (!kuv::runFill(o)) state.SkipWithError("the fill failed");
        });
        const double worker = seconds([&] {
            BorderedGrid filled;
            if (!kuv::runFillWorker("dem", false, filled, kuv::host().workingDirectory() / "out"))
                state.SkipWithError("the worker failed");
        });
        ratios.push_back(worker / fill);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

// A depression mode beside the fill tool, run in turns so that both see the
// same load of a shared machine: `ratio` is the median over the pairs of the
// mode's seconds over the fill tool's.
void DepressionModeOverFill(benchmark::State& state, const char* mode) {
    const int size = static_cast<int>(state.range(0));
    demFolder(size);
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto seconds = [](auto&& run) {
            const auto t0 = std::chrono::steady_clock::now();
            run();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        const double fill = seconds([&] {
            kuv::FillOptions o;
            o.demName = "dem";
            o.outputName = "filled";
            o.fixFlats = false;
            if (!kuv::runFill(o)) state.SkipWithError("the fill failed");
        });
        const double modeRun = seconds([&] {
            kuv::DepitOptions o;
            o.txtDEM = "dem";
            o.txtOutput = "out";
            o.Tag = mode;
            if (!kuv::runDepit(o)) state.SkipWithError("the run failed");
        });
        ratios.push_back(modeRun / fill);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

}  // namespace

#define KUV_WHOLE_RUN(name, mode) \
    BENCHMARK_CAPTURE(WholeRun, name, mode)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1)
KUV_WHOLE_RUN(DepitDEM, "Depit DEM");
KUV_WHOLE_RUN(RoundValues, "Round Values");
KUV_WHOLE_RUN(RemovePeaks, "remove peaks");
KUV_WHOLE_RUN(DownslopeNeighbours, "Number of downslope neighbours");
KUV_WHOLE_RUN(UpslopeNeighbours, "Number of upslope neighbours");
KUV_WHOLE_RUN(AverageDrop, "Average Downslope Elevation Change");
KUV_WHOLE_RUN(MaximumDrop, "Maximum Downslope Elevation Change");
KUV_WHOLE_RUN(StDev, "standard deviation of elevation");
KUV_WHOLE_RUN(DiffFromMean, "difference from mean elevation");
KUV_WHOLE_RUN(CompositeRelief, "composite relief model");
KUV_WHOLE_RUN(Landforms, "landClass");
KUV_WHOLE_RUN(MaximumDownwardSlope, "maximum downward slope");
KUV_WHOLE_RUN(FindDepressions, "Find depressions");
KUV_WHOLE_RUN(DepthInSink, "Depth In Sink");
#define KUV_THREADED_RUN(name, mode)           \
    BENCHMARK_CAPTURE(ThreadedRun, name, mode) \
        ->ArgsProduct({{4000}, {1, 0}})        \
        ->ArgNames({"", "threads"})            \
        ->Unit(benchmark::kMillisecond)        \
        ->Iterations(1)                        \
        ->UseRealTime()
KUV_THREADED_RUN(DepthInSink, "Depth In Sink");
KUV_THREADED_RUN(FindDepressions, "Find depressions");
BENCHMARK(FillToolRun)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FillWorkerOverFill)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(DepressionModeOverFill, FindDepressions, "Find depressions")
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK_CAPTURE(DepressionModeOverFill, DepthInSink, "Depth In Sink")
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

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
