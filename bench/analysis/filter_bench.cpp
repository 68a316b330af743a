// The moving-window kernels on the synthetic DEM at 4,000² in memory, with one
// thread and with all (`threads` 1 or 0); whole runs through filterImage on
// files of the synthetic DEM at 4,000² and 10,000², and with the largest
// window the tool allows on 300², with their peak bytes a cell; and the
// shared sort on 10⁶ random and 10⁶ sorted singles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_bench_support.h"
#include "analysis/filter_kernels.h"
#include "analysis/quick_sort.h"
#include "analysis/run_filter.h"
#include "raster/row_strips.h"

namespace {

constexpr int kSize = 4000;

using Kernel = kuv::BorderedGrid (*)(const kuv::BorderedGrid&, const kuv::FilterWindow&,
                                     const kuv::FilterProgress&);

// Arguments: window size, square (1) or circular (0), threads (0 all).
void kernel(benchmark::State& state, Kernel k) {
    const kuv::BorderedGrid& in = kuv::bench::benchmarkDem(kSize);  // made before the timing
    const kuv::FilterWindow w =
        kuv::makeFilterWindow(static_cast<int>(state.range(0)), state.range(1) != 0);
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        const kuv::BorderedGrid out = k(in, w, {});
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["threads"] = kuv::speed::threadCount();
    kuv::bench::cellsPerSecond(state, static_cast<double>(kSize) * kSize);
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
void BM_Diversity(benchmark::State& s) {
    kernel(s, kuv::diversityFilter);
}
void BM_Modal(benchmark::State& s) {
    kernel(s, kuv::modeFilter);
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

// The keywords by kernel number: 0 mean, 1 nonzero fraction, 2 minimum,
// 3 maximum, 4 high pass, 5 modal, 6 median, 7 diversity, 8 percentile,
// 9 gaussian.
const char* const kKeywords[] = {
    "mean",  "nonzero fraction", "minimum",   "maximum",    "high pass",
    "modal", "median",           "diversity", "percentile", "gaussian"};

// The synthetic DEM of each size as the image "dem<size>" in a folder of
// its own.
struct FilterFiles {
    kuv::bench::BenchFolder folder{"kuv_bench_filters"};
    void prepare(int size) {
        static std::map<int, bool> done;
        if (done[size]) return;
        const kuv::BorderedGrid d = kuv::bench::syntheticDem(size);
        float lo = d(1, 1), hi = lo;
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                lo = std::min(lo, d(c, r));
                hi = std::max(hi, d(c, r));
            }
        const std::string name = "dem" + std::to_string(size);
        kuv::bench::writeFloatHeader(folder.dir / (name + ".dep"), size, size, 1.0, lo, hi);
        std::ofstream f(folder.dir / (name + ".kuv"), std::ios::binary);
        for (int r = 1; r <= size; ++r)
            f.write(reinterpret_cast<const char*>(d.rowPtr(r) + 1),
                    static_cast<std::streamsize>(sizeof(float)) * size);
        done[size] = true;
    }
    std::filesystem::path path(const std::string& name) const {
        return folder.dir / (name + ".dep");
    }
};

FilterFiles& filterFiles() {
    static FilterFiles f;
    return f;
}

// A whole run through filterImage (read, filter, write). Arguments: DEM
// size, kernel number, window size, square (1) or circular (0), threads
// (0 all).
void FilterRun(benchmark::State& state) {
    static kuv::HeadlessHost quiet;
    static kuv::ScopedHost scope(quiet);
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(4)));
    kuv::bench::wholeRun(
        state, [](int size) { filterFiles().prepare(size); },
        [&](const std::string& size) {
            std::filesystem::path out = filterFiles().path("out" + size);
            return kuv::filterImage(filterFiles().path("dem" + size), out,
                                    kKeywords[state.range(1)], static_cast<int>(state.range(2)),
                                    state.range(3) ? "square" : "circular");
        });
    state.counters["threads"] = kuv::speed::threadCount();
}

void inMemoryArgs(benchmark::internal::Benchmark* b, std::initializer_list<int> sizes) {
    for (const int threads : {1, 0})
        for (const int size : sizes) b->Args({size, 1, threads});
}
void three(benchmark::internal::Benchmark* b) {
    inMemoryArgs(b, {3});
}
void eleven(benchmark::internal::Benchmark* b) {
    inMemoryArgs(b, {11});
}
void threeAndEleven(benchmark::internal::Benchmark* b) {
    inMemoryArgs(b, {3, 11});
}
void upTo25(benchmark::internal::Benchmark* b) {
    inMemoryArgs(b, {3, 11, 25});
}
// The square at 3, 11 and 31 and the circle at 11.
void meanArgs(benchmark::internal::Benchmark* b) {
    inMemoryArgs(b, {3, 11, 31});
    for (const int threads : {1, 0}) b->Args({11, 0, threads});
}

// Whole runs at 4,000²: the order statistics at 3, 11 and 25, the others at
// 3 and 11, each with one thread and with all.
void runs4000(benchmark::internal::Benchmark* b) {
    for (const int threads : {1, 0})
        for (int k = 0; k < 10; ++k)
            for (const int size : {3, 11, 25}) {
                if (size == 25 && !(k >= 6 && k <= 8)) continue;
                if (k == 5 && size == 3) continue;
                b->Args({4000, k, size, 1, threads});
            }
    for (const int threads : {1, 0}) b->Args({4000, 7, 11, 0, threads});  // circular diversity
}

// At 10,000²: every kernel at 11 and the mean at 101, all threads; the
// circular diversity at 11.
void runs10000(benchmark::internal::Benchmark* b) {
    for (int k = 0; k < 10; ++k) b->Args({10000, k, 11, 1, 0});
    b->Args({10000, 7, 11, 0, 0});
    b->Args({10000, 0, 101, 1, 0});
}

// The largest window the tool allows on 300² (2 × 300 + 1), every kernel.
void runs300(benchmark::internal::Benchmark* b) {
    for (const int threads : {1, 0})
        for (int k = 0; k < 10; ++k) b->Args({300, k, 601, 1, threads});
}

}  // namespace

BENCHMARK(BM_Mean)->Apply(meanArgs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Minimum)
    ->Apply(threeAndEleven)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_NonZero)->Apply(three)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Median)->Apply(upTo25)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Percentile)
    ->Apply(upTo25)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_Diversity)->Apply(upTo25)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Modal)
    ->Apply(threeAndEleven)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_Gaussian)->Apply(eleven)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QuickSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FilterRun)
    ->Name("FilterRun4000")
    ->Apply(runs4000)
    ->ArgNames({"dem", "kernel", "size", "square", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(FilterRun)
    ->Name("FilterRun10000")
    ->Apply(runs10000)
    ->ArgNames({"dem", "kernel", "size", "square", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(FilterRun)
    ->Name("FilterRunLargestWindow")
    ->Apply(runs300)
    ->ArgNames({"dem", "kernel", "size", "square", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
