// Compare Statistical Distributions on the benchmark DEM (seed 1) and a
// second one (seed 2) at 1,000 × 1,000 and 4,000 × 4,000, one core: the
// shared sort of a whole image's values (its radix path against std::sort),
// the statistics, the Kolmogorov-Smirnov scan and the Mann-Whitney ranks on
// sorted samples, and whole runs on files without masks (warm cache).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/distribution_sample.h"
#include "analysis/distribution_tests.h"
#include "analysis/quick_sort.h"
#include "analysis/run_distribution_comparison.h"
#include "host/host.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

fs::path folder() {
    return fs::temp_directory_path() / "kuv_bench_distribution";
}

// The DEM's cells in file order (rows north to south), as a sample is read.
std::vector<float> demValues(int size, std::uint32_t seed) {
    const BorderedGrid dem = kuv::bench::syntheticDem(size, seed);
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) v.push_back(dem(c, r));
    return v;
}

const std::vector<float>& cachedValues(int size, std::uint32_t seed) {
    static std::vector<float> cache[2][2];
    std::vector<float>& v = cache[size == 4000][seed == 2];
    if (v.empty()) v = demValues(size, seed);
    return v;
}

const kuv::Sample& cachedSample(int size, std::uint32_t seed) {
    static kuv::Sample cache[2][2];
    kuv::Sample& s = cache[size == 4000][seed == 2];
    if (s.empty()) s = kuv::buildSample(cachedValues(size, seed), {}, 0.0f);
    return s;
}

fs::path demFile(int size, std::uint32_t seed) {
    fs::create_directories(folder());
    const std::string name = "dem" + std::to_string(size) + "_" + std::to_string(seed);
    const fs::path header = folder() / (name + ".dep");
    if (fs::exists(header)) return header;
    const std::vector<float>& v = cachedValues(size, seed);
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    kuv::bench::writeFloatHeader(header, size, size, 1.0, *lo, *hi);
    std::ofstream d(folder() / (name + ".kuv"), std::ios::binary);
    d.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(4 * v.size()));
    return header;
}

void setValueRate(benchmark::State& state, double values) {
    state.counters["values/s"] =
        benchmark::Counter(values, benchmark::Counter::kIsIterationInvariantRate);
}

// A copy of the whole image's values sorted by `sort`. Arguments: size, seed.
template <class Sort>
void sortValues(benchmark::State& state, Sort sort) {
    const int size = static_cast<int>(state.range(0));
    const auto seed = static_cast<std::uint32_t>(state.range(1));
    const std::vector<float>& values = cachedValues(size, seed);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> copy = values;
        state.ResumeTiming();
        sort(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    setValueRate(state, static_cast<double>(values.size()));
}

void SharedSort(benchmark::State& state) {
    sortValues(state, [](std::vector<float>& v) {
        kuv::quickSort(v, 0, static_cast<std::ptrdiff_t>(v.size()) - 1);
    });
}

void StdSort(benchmark::State& state) {
    sortValues(state, [](std::vector<float>& v) { std::sort(v.begin(), v.end()); });
}

// `step` over both sorted samples (seeds 1 and 2) of one size; values/s
// counts both.
template <class Step>
void onSamples(benchmark::State& state, Step step) {
    const int size = static_cast<int>(state.range(0));
    const kuv::Sample& a = cachedSample(size, 1);
    const kuv::Sample& b = cachedSample(size, 2);
    for (auto _ : state) step(a, b);
    setValueRate(state, static_cast<double>(a.size() + b.size()));
}

void Statistics(benchmark::State& state) {
    onSamples(state, [](const kuv::Sample& a, const kuv::Sample& b) {
        benchmark::DoNotOptimize(kuv::sampleStatistics(a));
        benchmark::DoNotOptimize(kuv::sampleStatistics(b));
    });
}

void KolmogorovSmirnov(benchmark::State& state) {
    onSamples(state, [](const kuv::Sample& a, const kuv::Sample& b) {
        benchmark::DoNotOptimize(kuv::kolmogorovSmirnov(a, b));
    });
}

void MannWhitney(benchmark::State& state) {
    onSamples(state, [](const kuv::Sample& a, const kuv::Sample& b) {
        benchmark::DoNotOptimize(kuv::mannWhitney(a, b));
    });
}

// The whole run on two files without masks, both tests, the report shown
// by the headless host's stand-in (a host that drops it).
class QuietHost : public kuv::HeadlessHost {
  public:
    void showReport(const std::string&, const std::string& text, kuv::ReportSize) override {
        benchmark::DoNotOptimize(text.data());
    }
};

void WholeRun(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const fs::path first = demFile(size, 1), second = demFile(size, 2);
    QuietHost quiet;
    kuv::ScopedHost scope(quiet);
    kuv::DistributionOptions o;
    o.firstName = first.string();
    o.firstUsesMask = false;
    o.secondName = second.string();
    o.secondUsesMask = false;
    if (!kuv::runDistributionComparison(o)) state.SkipWithError("the run failed");
    for (auto _ : state)
        if (!kuv::runDistributionComparison(o)) state.SkipWithError("the run failed");
    setValueRate(state, 2.0 * size * size);
}

}  // namespace

BENCHMARK(SharedSort)
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({4000, 1})
    ->Args({4000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(StdSort)->Args({4000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Statistics)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(KolmogorovSmirnov)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MannWhitney)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeRun)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
