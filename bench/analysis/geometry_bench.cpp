// Grid geometry on the benchmark DEM at 1,000² and 4,000², one core: cells
// a second of the rotations, reflections, block totals and resampling in
// memory, and the seconds of whole runs on files with their peak memory in
// bytes a cell (as in transforms_bench.cpp: run one at a time for a clean
// peak).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/analysis_bench_support.h"
#include "analysis/pixel_aggregation.h"
#include "analysis/resample_grid.h"
#include "analysis/rotate_reflect.h"
#include "analysis/run_aggregation.h"
#include "analysis/run_resample.h"
#include "analysis/run_subregion.h"
#include "analysis/run_transform.h"
#include "host/host.h"
#include "raster/row_strips.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

// Callers fetch the grid before their timing loop, so that making the DEM is not measured.
const BorderedGrid& dem(int size) {
    return kuv::bench::benchmarkDem(size);
}

// A square image with its south-west corner at (0, 0). The cell size follows from the extent:
// 1,000 cells over 10,000 units give 10.
kuv::ImageHeader headerOf(int size, double extent) {
    kuv::ImageHeader h;
    h.cols = h.rows = size;
    h.north = h.east = extent;
    h.south = h.west = 0;
    h.gridRes = static_cast<float>(extent / size);
    return h;
}

void rate(benchmark::State& state, double cells) {
    kuv::bench::cellsPerSecond(state, cells);
}

void RotateReflect(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    // The argument is cast unchecked, so 0 to 4 in the registration below must stay valid values
    // of the enum. The result grid is made inside the loop, so its allocation is part of the time.
    const auto kind = static_cast<kuv::TransformKind>(state.range(1));
    const BorderedGrid& in = dem(size);
    for (auto _ : state) {
        BorderedGrid out = kuv::rotateReflect(in, kind);
        benchmark::DoNotOptimize(out.data());
    }
    rate(state, static_cast<double>(size) * size);
}
BENCHMARK(RotateReflect)
    ->ArgsProduct({{1000, 4000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

void Aggregate(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto output = static_cast<kuv::AggregationOutput>(state.range(1));
    // Must outlive the loop, since the thread count holds only for this object's scope; 0 means
    // all cores.
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    const BorderedGrid& in = dem(size);
    for (auto _ : state) {
        BorderedGrid out = kuv::aggregateBlocks(in, 3, output);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the source cells read, not the far fewer blocks produced.
    rate(state, static_cast<double>(size) * size);
}
// Twelve runs: two sizes, three outputs, two thread settings. Real time is needed because the
// default, the main thread's CPU time, would leave out the work of other threads.
BENCHMARK(Aggregate)
    ->ArgNames({"size", "output", "threads"})
    ->ArgsProduct({{1000, 4000}, {0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Resample(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto method = static_cast<kuv::ResampleMethod>(state.range(1));
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    // The destination's cells a third of a source cell off the source's.
    const kuv::ImageHeader s = headerOf(size, size * 10.0);
    kuv::ImageHeader d = s;
    // West and east move together, so width and cell size stay the same. The first column's centre
    // goes from 5 to 8.3, between the source centres 5 and 15; the rows stay aligned.
    d.west += 3.3;
    d.east += 3.3;
    // Made once and overwritten by each iteration, so its allocation is not timed, unlike in the
    // two benchmarks above.
    BorderedGrid out = BorderedGrid::withRing(size, size);
    const BorderedGrid& in = dem(size);
    for (auto _ : state) {
        kuv::resampleGrid(in, s, out, d, method);
        benchmark::DoNotOptimize(out.data());
    }
    rate(state, static_cast<double>(size) * size);
}
BENCHMARK(Resample)
    ->ArgNames({"size", "method", "threads"})
    ->ArgsProduct({{1000, 4000}, {0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Whole runs on files ----

struct Workspace {
    // Must stay declared before dir, which refers into it. Do not copy a Workspace: the copy's
    // destructor would delete the shared directory.
    kuv::bench::BenchFolder folder{"kuv_bench_geometry"};
    const fs::path& dir = folder.dir;
    void image(const std::string& name, int size) const {
        const BorderedGrid& d = dem(size);
        kuv::bench::writeFloatHeader(dir / (name + ".dep"), size, size, 10.0, 0, 1);
        std::ofstream f(dir / (name + ".kuv"), std::ios::binary);
        // Rows and columns start at 1 to leave out the ring around the grid; a row of 4,000 cells
        // gives 16,000 bytes.
        for (int r = 1; r <= size; ++r)
            f.write(reinterpret_cast<const char*>(d.rowPtr(r) + 1),
                    static_cast<std::streamsize>(size * sizeof(float)));
    }
    // The library may call a benchmark several times while it settles the iteration count; the map
    // keeps the files from being written again each time. A size is marked only after all its
    // files are written.
    void prepare(int size) {
        static std::map<int, bool> done;
        if (done[size]) return;
        const std::string s = std::to_string(size);
        image("dem" + s, size);
        image("dst" + s, size);
        // A sub-region 100 cells inside every edge.
        kuv::bench::writeFloatHeader(dir / ("sub" + s + ".dep"), 1, 1, (size - 100) * 10, 1000,
                                     (size - 100) * 10, 1000, 0, 1);
        done[size] = true;
    }
};

// Made on first use, which also sets the host's working directory, so the bare image names below
// resolve there. The folder goes at program exit.
Workspace& workspace() {
    static Workspace w;
    return w;
}

// The size must be the benchmark's first argument, as the shared wholeRun reads it there and hands
// it to `run` as text. Memory resident before a run is subtracted from its peak.
template <class Run>
void wholeRun(benchmark::State& state, Run&& run) {
    kuv::bench::wholeRun(
        state, [](int size) { workspace().prepare(size); }, run);
}

void RunRotate(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        kuv::TransformOptions o{"dem" + s, "rot" + s, kuv::TransformKind::Rotate90CW};
        return kuv::runTransform(o);
    });
}
// Real time also counts waiting for the disk.
BENCHMARK(RunRotate)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunCrop(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        kuv::SubregionOptions o{"dem" + s, "sub" + s, "crop" + s};
        return kuv::runSubregion(o);
    });
}
BENCHMARK(RunCrop)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// threads 0 all cores.
void RunAggregation(benchmark::State& state) {
    // Set before wholeRun so that it covers each timed run; the size takes argument 0, the threads
    // argument 1.
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    wholeRun(state, [](const std::string& s) {
        kuv::AggregationOptions o{"dem" + s, "agg" + s, "3", kuv::AggregationOutput::Mean};
        return kuv::runAggregation(o);
    });
}
BENCHMARK(RunAggregation)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{4000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// method 0 nearest, 1 bilinear, 2 cubic; threads 0 all cores.
void RunResample(benchmark::State& state) {
    const auto method = static_cast<kuv::ResampleMethod>(state.range(1));
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    wholeRun(state, [method](const std::string& s) {
        kuv::ResampleOptions o{"dem" + s, "dst" + s, method};
        return kuv::runResample(o);
    });
}
BENCHMARK(RunResample)
    ->ArgNames({"size", "method", "threads"})
    ->ArgsProduct({{4000}, {0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
