// Cross tabulation on class images of 1,000 classes each, made from the
// benchmark DEM (seed 1) and a second DEM (seed 2) in equal-width bands,
// at 1,000² and 4,000², one core: tabulating in memory with the dense and
// with the sparse table (both passes), writing the two text sections, and
// whole runs on files (both sections without and with the pair-code image;
// the classes are 0..999, so their codes fit), with the peak bytes a cell.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_bench_support.h"
#include "analysis/cross_tab_statistics.h"
#include "analysis/cross_tabulation.h"
#include "analysis/run_crosstab.h"
#include "host/host.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;
using kuv::CrossTableStorage;

constexpr int kClasses = 1000;

// The DEM of `seed` in kClasses bands of equal width over its range.
BorderedGrid classImage(int size, std::uint32_t seed) {
    BorderedGrid g = kuv::bench::syntheticDem(size, seed);
    float lo = g(1, 1), hi = lo;
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) {
            lo = std::min(lo, g(c, r));
            hi = std::max(hi, g(c, r));
        }
    const float width = (hi - lo) / static_cast<float>(kClasses);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c)
            g(c, r) = std::min(std::floor((g(c, r) - lo) / width), kClasses - 1.0f);
    return g;
}

const BorderedGrid& classes(int size, std::uint32_t seed) {
    static std::map<std::pair<int, std::uint32_t>, BorderedGrid> cache;
    auto it = cache.find({size, seed});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(size, seed), classImage(size, seed)).first;
    return it->second;
}

void tabulate(benchmark::State& state, CrossTableStorage storage) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& a = classes(size, 1);
    const BorderedGrid& b = classes(size, 2);
    std::size_t pairs = 0;
    for (auto _ : state) {
        const kuv::CrossTable t = kuv::crossTabulate(a, b, nullptr, -999.0f, storage);
        pairs = t.rows().size() + t.columns().size();
        benchmark::DoNotOptimize(t.total());
    }
    state.counters["rows+columns"] = static_cast<double>(pairs);
    const kuv::CrossTable t = kuv::crossTabulate(a, b, nullptr, -999.0f, storage);
    std::vector<std::int64_t> counts;
    double met = 0;
    for (std::size_t r = 0; r < t.rows().size(); ++r) {
        t.rowCounts(r, counts);
        for (std::int64_t n : counts) met += n != 0;
    }
    state.counters["pairs met"] = met;
    kuv::bench::cellsPerSecond(state, static_cast<double>(size) * size);
}

void TabulateDense(benchmark::State& state) {
    tabulate(state, CrossTableStorage::Dense);
}
void TabulateSparse(benchmark::State& state) {
    tabulate(state, CrossTableStorage::Sparse);
}

// The two text sections of the 4,000² table into memory.
void WriteSections(benchmark::State& state) {
    const kuv::CrossTable t = kuv::crossTabulate(classes(4000, 1), classes(4000, 2), nullptr,
                                                 -999.0f, CrossTableStorage::Automatic);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        kuv::writeCrossTabTables(out, t, "first", "second", "");
        kuv::writeCrossTabStatistics(out, t);
        bytes = out.str().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void writePair(const fs::path& dir, const std::string& name, const BorderedGrid& g) {
    const int size = g.cols();
    kuv::bench::writeFloatHeader(dir / (name + ".dep"), size, size, 1.0, 0, kClasses - 1);
    std::ofstream d(dir / (name + ".kuv"), std::ios::binary);
    for (int r = 1; r <= size; ++r)
        d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
}

void wholeRun(benchmark::State& state, bool image) {
    kuv::bench::BenchFolder folder("kuv_bench_crosstab");
    kuv::bench::wholeRun(
        state,
        [&](int size) {
            writePair(folder.dir, "first" + std::to_string(size), classes(size, 1));
            writePair(folder.dir, "second" + std::to_string(size), classes(size, 2));
        },
        [&](const std::string& size) {
            kuv::CrossTabOptions o;
            o.firstName = "first" + size;
            o.secondName = "second" + size;
            o.outputName = image ? "pairs" : "";
            o.textFileName = "table";
            return kuv::runCrossTabulation(o);
        });
}

void RunTextOnly(benchmark::State& state) {
    wholeRun(state, false);
}
void RunWithImage(benchmark::State& state) {
    wholeRun(state, true);
}

#define SIZES ->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(0.5)

BENCHMARK(TabulateDense) SIZES;
BENCHMARK(TabulateSparse) SIZES;
BENCHMARK(WriteSections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(RunTextOnly) SIZES;
BENCHMARK(RunWithImage) SIZES;

}  // namespace
