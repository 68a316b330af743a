// The statistics procedures end to end on the benchmark DEM at 4,000 × 4,000
// (files in the temporary folder, warm cache): z-scores, the three contrast
// stretches, the feature statistics over 10,000 blocks of 40 × 40 cells
// beside the cost of reading both images and writing one, and the random
// fields with one swap pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/image_correlation.h"
#include "analysis/image_histogram.h"
#include "analysis/random_field.h"
#include "analysis/run_correlation.h"
#include "analysis/run_extract.h"
#include "analysis/run_histogram.h"
#include "analysis/run_random.h"
#include "analysis/run_stretch.h"
#include "analysis/run_zscores.h"
#include "analysis_bench_support.h"
#include "host/host.h"
#include "raster/image_io.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "raster/tool_input.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

constexpr int kSize = 4000;
constexpr int kBlock = 40;

fs::path folder() {
    return fs::temp_directory_path() / "kuv_bench_analysis";
}

// Writes a ringed grid's interior as an image pair with the given range.
fs::path writePair(const std::string& name, const BorderedGrid& g, float lo, float hi) {
    fs::create_directories(folder());
    const fs::path header = folder() / (name + ".dep");
    if (fs::exists(header)) return header;
    kuv::bench::writeFloatHeader(header, kSize, kSize, 1.0, lo, hi);
    std::ofstream d(folder() / (name + ".kuv"), std::ios::binary);
    for (int r = 1; r <= kSize; ++r)
        d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * kSize);
    return header;
}

fs::path demFile() {
    const BorderedGrid dem = kuv::bench::syntheticDem(kSize);
    float lo = dem(1, 1), hi = lo;
    for (int r = 1; r <= kSize; ++r)
        for (int c = 1; c <= kSize; ++c) {
            lo = std::min(lo, dem(c, r));
            hi = std::max(hi, dem(c, r));
        }
    return writePair("dem", dem, lo, hi);
}

fs::path featureFile() {
    BorderedGrid f = BorderedGrid::withRing(kSize, kSize);
    const int perRow = kSize / kBlock;
    for (int r = 1; r <= kSize; ++r)
        for (int c = 1; c <= kSize; ++c)
            f(c, r) = static_cast<float>(((r - 1) / kBlock) * perRow + (c - 1) / kBlock + 1);
    return writePair("features", f, 1, static_cast<float>(perRow * perRow));
}

void timeRun(benchmark::State& state, const std::function<bool()>& run) {
    if (!run()) state.SkipWithError("the procedure failed");  // warms the file cache
    for (auto _ : state)
        if (!run()) state.SkipWithError("the procedure failed");
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(kSize) * kSize,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void ZScores(benchmark::State& state) {
    const fs::path in = demFile();
    timeRun(state, [&] {
        fs::path out = folder() / "out.dep";
        return kuv::convertToZScores(in, out);
    });
}

void Stretch(benchmark::State& state, const char* method) {
    const fs::path in = demFile();
    timeRun(state, [&] {
        fs::path out = folder() / "out.dep";
        return kuv::contrastStretch(in, out, method, 255, 0, 1, true);
    });
}
void StretchLinear(benchmark::State& s) {
    Stretch(s, "linear");
}
void StretchSaturation(benchmark::State& s) {
    Stretch(s, "linear saturation");
}
void StretchHisto(benchmark::State& s) {
    Stretch(s, "histo");
}

// What the feature statistics are measured against: both images read and
// one image written.
void ReadBothWriteOne(benchmark::State& state) {
    const fs::path data = demFile();
    const fs::path features = featureFile();
    timeRun(state, [&] {
        kuv::ImageHeader h;
        BorderedGrid a, b;
        if (!kuv::readInputImage(data, h, a, kuv::kRingValue, 1.0)) return false;
        if (!kuv::readInputImage(features, h, b, kuv::kRingValue, 1.0)) return false;
        fs::path out = folder() / "out.dep";
        return kuv::writeImage(features, std::move(b), out, 1, kSize, 1, kSize);
    });
}

void Extract(benchmark::State& state, const char* word, bool image) {
    const fs::path data = demFile();
    const fs::path features = featureFile();
    timeRun(state, [&] {
        return kuv::extractStats(data, features, folder() / "stats", folder() / "stats", word,
                                 image, true, -9999999.0f, 0.5f);
    });
}
void ExtractAverage(benchmark::State& s) {
    Extract(s, "average", true);
}
void ExtractSd(benchmark::State& s) {
    Extract(s, "sd", true);
}
void ExtractAll(benchmark::State& s) {
    Extract(s, "all", false);
}
void ExtractPercentile(benchmark::State& s) {
    Extract(s, "percentile", true);
}
void ExtractDiversity(benchmark::State& s) {
    Extract(s, "diversity", true);
}
void ExtractDominant(benchmark::State& s) {
    Extract(s, "dominant", true);
}

void Random(benchmark::State& state, const char* distribution) {
    const fs::path base = demFile();
    kuv::host().seedRandom(1);
    timeRun(state, [&] {
        fs::path out = folder() / "out.dep";
        return kuv::generateRandomField(base, out, distribution, 0, 1, 0);
    });
}
void RandomUniform(benchmark::State& s) {
    Random(s, "uniform");
}
void RandomNormal(benchmark::State& s) {
    Random(s, "normal");
}

// One swap pass (16 million attempts) and the recompute of S.
void SwapPass(benchmark::State& state) {
    BorderedGrid field = kuv::newRandomFieldGrid(kSize, kSize);
    std::mt19937 gen(3);
    kuv::drawUniformField(field, 0, 1, gen);
    for (auto _ : state) {
        kuv::swapPass(field, true, gen);
        benchmark::DoNotOptimize(kuv::totalDeviation(field));
    }
    state.counters["attempts/s"] = benchmark::Counter(
        static_cast<double>(kSize) * kSize, benchmark::Counter::kIsIterationInvariantRate);
}

// The two above with a thread count (0: all cores), for the one-thread
// figures beside the all-thread ones.
void ExtractPercentileThreads(benchmark::State& s) {
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(s.range(0)));
    Extract(s, "percentile", true);
}
void SwapPassThreads(benchmark::State& s) {
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(s.range(0)));
    SwapPass(s);
}

#define ONCE ->Unit(benchmark::kMillisecond)->MinTime(0.5)

BENCHMARK(ZScores) ONCE;
BENCHMARK(StretchLinear) ONCE;
BENCHMARK(StretchSaturation) ONCE;
BENCHMARK(StretchHisto) ONCE;
BENCHMARK(ReadBothWriteOne) ONCE;
BENCHMARK(ExtractAverage) ONCE;
BENCHMARK(ExtractSd) ONCE;
BENCHMARK(ExtractAll) ONCE;
BENCHMARK(ExtractPercentile) ONCE;
BENCHMARK(ExtractDiversity) ONCE;
BENCHMARK(ExtractDominant) ONCE;
BENCHMARK(RandomUniform) ONCE;
BENCHMARK(RandomNormal) ONCE;
BENCHMARK(SwapPass) ONCE;
BENCHMARK(ExtractPercentileThreads)->Arg(1)->Arg(0) ONCE;
BENCHMARK(SwapPassThreads)->Arg(1)->Arg(0) ONCE;

struct RemoveScratch {
    ~RemoveScratch() { fs::remove_all(folder()); }
} removeScratch;

}  // namespace

// ---- Image Histogram and Image Correlation ----
// The counts and the correlation's two passes in memory, on the benchmark
// DEM and on one of another seed, at 1,000² and 4,000²; and whole runs on
// files (warm cache) with their peak bytes a cell, the report kept quiet.

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

const BorderedGrid& seededDem(int size, int seed) {
    static std::map<std::pair<int, int>, BorderedGrid> cache;
    auto it = cache.find({size, seed});
    if (it == cache.end())
        it = cache
                 .emplace(std::make_pair(size, seed),
                          kuv::bench::syntheticDem(size, static_cast<std::uint32_t>(seed)))
                 .first;
    return it->second;
}

std::pair<float, float> rangeOf(const BorderedGrid& g) {
    float lo = g(1, 1), hi = lo;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) {
            lo = std::min(lo, g(c, r));
            hi = std::max(hi, g(c, r));
        }
    return {lo, hi};
}

// Counting into bins of 1 (a few hundred bins over the DEM's range).
void HistogramCounts(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = seededDem(size, static_cast<int>(state.range(1)));
    const auto [lo, hi] = rangeOf(dem);
    const kuv::HistogramLayout layout = kuv::histogramLayout(lo, hi, 1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(kuv::histogramCounts(dem, nullptr, 1, layout, false));
    state.counters["bins"] = layout.numBins;
    kuv::bench::cellsPerSecond(state, static_cast<double>(size) * size);
}
BENCHMARK(HistogramCounts)
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({4000, 1})
    ->Args({4000, 2})
    ->Unit(benchmark::kMillisecond);

// Both passes of the correlation of the two DEMs; cells/s counts the cells
// of one pass, so each pass runs at least that fast.
void CorrelationPasses(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& a = seededDem(size, 1);
    const BorderedGrid& b = seededDem(size, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(kuv::pearsonCorrelation(a, b, std::nullopt, std::nullopt));
    kuv::bench::cellsPerSecond(state, 2.0 * size * size);
}
BENCHMARK(CorrelationPasses)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The DEMs of seeds 1 and 2 as image pairs "dem<size>_<seed>" in a folder
// of their own.
struct StatisticsFiles {
    kuv::bench::BenchFolder folder{"kuv_bench_image_statistics"};
    void write(int size, int seed) const {
        const BorderedGrid& d = seededDem(size, seed);
        const auto [lo, hi] = rangeOf(d);
        const std::string name = "dem" + std::to_string(size) + "_" + std::to_string(seed);
        kuv::bench::writeFloatHeader(folder.dir / (name + ".dep"), size, size, 1.0, lo, hi);
        std::ofstream f(folder.dir / (name + ".kuv"), std::ios::binary);
        for (int r = 1; r <= size; ++r)
            f.write(reinterpret_cast<const char*>(d.rowPtr(r) + 1),
                    static_cast<std::streamsize>(sizeof(float)) * size);
    }
    void prepare(int size) {
        static std::map<int, bool> done;
        if (done[size]) return;
        write(size, 1);
        write(size, 2);
        done[size] = true;
    }
    std::string path(const std::string& size, int seed) const {
        return (folder.dir / ("dem" + size + "_" + std::to_string(seed))).string();
    }
};

StatisticsFiles& statisticsFiles() {
    static StatisticsFiles f;
    return f;
}

// A headless host whose reports go nowhere.
class QuietHost : public kuv::HeadlessHost {
  public:
    void showReport(const std::string&, const std::string&, kuv::ReportSize) override {}
};

template <class Run>
void statisticsRun(benchmark::State& state, Run&& run) {
    static QuietHost quiet;
    static kuv::ScopedHost scope(quiet);
    kuv::bench::wholeRun(
        state, [](int size) { statisticsFiles().prepare(size); }, run);
}

// The whole Image Histogram run: read, count into bins of 1, chart (the
// chart goes nowhere without an interface).
void RunHistogram(benchmark::State& state) {
    statisticsRun(state, [](const std::string& s) {
        const auto [lo, hi] = rangeOf(seededDem(std::stoi(s), 1));
        kuv::HistogramOptions o;
        o.imageName = statisticsFiles().path(s, 1);
        o.binSizeText = "1";
        o.lowestText = kuv::formatSingle(lo);
        o.highestText = kuv::formatSingle(hi);
        return kuv::runHistogram(o);
    });
}
BENCHMARK(RunHistogram)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole Image Correlation run of the two DEMs, report included.
void RunCorrelation(benchmark::State& state) {
    statisticsRun(state, [](const std::string& s) {
        kuv::CorrelationOptions o{statisticsFiles().path(s, 1), statisticsFiles().path(s, 2), "",
                                  ""};
        return kuv::runCorrelation(o);
    });
}
BENCHMARK(RunCorrelation)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
