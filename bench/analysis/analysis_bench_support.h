#pragma once
// What the analysis benchmarks share beside support/bench_support.h (the
// benchmark DEM by size, the resident set's figures): the cells-a-second
// counter, a working directory of their own, and a whole run on files
// measured with its peak memory in bytes a cell (the growth of the resident set's high-water mark
// over the run, the mark reset first; run one benchmark at a time for a clean peak).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "host/host.h"
#include "raster/grid.h"
#include "support/bench_support.h"

namespace kuv::bench {

inline void cellsPerSecond(benchmark::State& state, double cells) {
    state.counters["cells/s"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

// A folder of the benchmark's own, the host's working directory, removed
// at exit.
struct BenchFolder {
    std::filesystem::path dir;
    explicit BenchFolder(const std::string& name) {
        dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        host().setWorkingDirectory(dir);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Times `run` (given the size as text) on files `prepare` has made once for
// that size, and counts its peak bytes a cell.
template <class Prepare, class Run>
void wholeRun(benchmark::State& state, Prepare&& prepare, Run&& run) {
    const int size = static_cast<int>(state.range(0));
    prepare(size);
    double peak = 0.0;
    for (auto _ : state) {
        const long before = statusKiB("VmRSS");
        resetPeak();
        if (!run(std::to_string(size))) state.SkipWithError("the run failed");
        peak = std::max(peak, static_cast<double>(statusKiB("VmHWM") - before) * 1024.0 /
                                  (static_cast<double>(size) * size));
    }
    state.counters["peak_bytes_per_cell"] = peak;
}

}  // namespace kuv::bench
