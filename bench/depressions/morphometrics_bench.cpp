// The depression morphometrics run and the runoff tracker. The run: level 1 of the raw benchmark
// terrain in memory (the glyph pointer with its level pass; bottoms and watersheds; edges, outlets,
// extent, catchment and volume), the whole run on files of a filled terrain with bowls dug into it,
// and the whole run on the raw terrain against writing its images alone;
// the whole run on a smooth surface with noise, level by level.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "depressions/depression_bench_files.h"
#include "depressions/depression_bottoms.h"
#include "depressions/depression_measures.h"
#include "depressions/depression_watersheds.h"
#include "depressions/glyph_pointer.h"
#include "depressions/run_morphometrics.h"
#include "depressions/run_runoff_tracker.h"
#include "depressions/runoff_tracker.h"
#include "host/host.h"
#include "raster/legacy_image_io.h"
#include "raster/row_strips.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

ElevationGrid legacyOf(const BorderedGrid& dem) {
    ElevationGrid g(dem.rows(), dem.cols(), kRingValue);
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c) g(r, c) = static_cast<double>(dem(c, r));
    return g;
}

MorphometricsRun runOf(int size) {
    MorphometricsRun run;
    run.totalRow = run.totalCol = size;
    run.gridRes = 1.0f;
    return run;
}

void cellsPerSecond(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void LevelOnePointer(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const ElevationGrid dem = legacyOf(bench::syntheticDem(size));
    const MorphometricsRun run = runOf(size);
    GlyphGrid flow;
    speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        velm::createPointer(run, dem, flow);
        benchmark::DoNotOptimize(flow.data());
    }
    cellsPerSecond(state, size);
}

void LevelOneBottomsAndWatersheds(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const ElevationGrid dem = legacyOf(bench::syntheticDem(size));
    MorphometricsRun run = runOf(size);
    GlyphGrid flow;
    velm::createPointer(run, dem, flow);
    DepressionLabels dep, ws;
    for (auto _ : state) {
        run.totalDepressNum = 0;
        velm::depBottom(run, dep, flow);
        velm::labelWatersheds(run, ws, flow, dep);
        benchmark::DoNotOptimize(ws.data());
    }
    cellsPerSecond(state, size);
}

void LevelOneMeasures(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const ElevationGrid dem = legacyOf(bench::syntheticDem(size));
    MorphometricsRun run = runOf(size);
    GlyphGrid flow;
    velm::createPointer(run, dem, flow);
    DepressionLabels dep, ws, ndc, extent;
    velm::depBottom(run, dep, flow);
    velm::labelWatersheds(run, ws, flow, dep);
    DepressInfoTable info;
    for (auto _ : state) {
        velm::watershedEdge(run, ndc, ws);
        depressInfoFile(run, info);
        velm::interiorDep(dep, info);
        velm::findOutlet(run, ndc, dem, info);
        velm::markDepExtent(run, extent, dem, ws, info);
        velm::catchmentArea(run, ws, info);
        velm::depressVol(run, extent, dem, info);
        benchmark::DoNotOptimize(info.data());
    }
    cellsPerSecond(state, size);
}

// A working directory with the DEM written as dem.dep.
struct Folder : bench::DemFolder {
    explicit Folder(const BorderedGrid& dem) : DemFolder(dem, "depressions") {}
};

void runOnFiles(benchmark::State& state, const BorderedGrid& dem) {
    Folder folder(dem);
    ScopedHost scope(folder.host);
    for (auto _ : state) {
        DepressionMorphometricsOptions o;
        o.demName = "dem";
        if (!runDepressionMorphometrics(o)) state.SkipWithError("the run failed");
    }
    cellsPerSecond(state, dem.cols());
}

using bench::bowlDem;

void BowlRun(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    runOnFiles(state, bowlDem(size, static_cast<int>(state.range(1))));
}

void RawRun(benchmark::State& state) {
    runOnFiles(state, bench::syntheticDem(static_cast<int>(state.range(0))));
}

// Writing as many label images as the raw run writes, alone.
void RawRunImagesAlone(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid dem = bench::syntheticDem(size);
    const int images = static_cast<int>(state.range(1));
    Folder folder(dem);
    ScopedHost scope(folder.host);
    DepressionLabels labels(size, size, 0);
    for (auto _ : state)
        for (int k = 0; k < images; ++k) {
            fs::path out = folder.dir / ("image" + std::to_string(k % 8) + ".dep");
            writeLegacyImage(folder.dir / "dem.dep", labels, out, 1, size, 1, size, "float");
        }
}

// A smooth surface (a plane rising 1 m in 50 cells to the south-east, with
// waves of 30 m some 1,300 and 1,600 cells long) plus uniform noise in
// [0, noise) m, seed 58.
BorderedGrid noisyDem(int size, double noise) {
    BorderedGrid dem = BorderedGrid::withRing(size, size, 999999.0f);
    std::mt19937 gen(58);
    std::uniform_real_distribution<double> u(0.0, noise);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c)
            dem(c, r) = static_cast<float>(
                100.0 + 0.02 * (r + c) + 30.0 * std::sin(r / 200.0) * std::sin(c / 250.0) + u(gen));
    return dem;
}

// The whole run on the noisy DEM with every level kept, stopped after
// `levels` levels through the free-space seam (which also keeps 30 GB of
// the disk free for other programs, over the run's own reserve). The seam
// is asked once before each level, so its calls time the levels: `first_s`
// is the start of the run to the start of level 2 (reading, pointer,
// bottoms, watersheds and level 1), the later levels' times are printed a
// line each, their least, median and largest in the counters;
// `peak_bytes_per_cell` and `written_GB` are the run's own.
void NoisyRun(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const double noise = static_cast<double>(state.range(1)) / 100.0;
    const int levels = static_cast<int>(state.range(2));
    speed::ScopedThreadCount threads(static_cast<int>(state.range(3)));
    constexpr std::uintmax_t kKeptFree = 30'000'000'000;
    const std::uintmax_t image = static_cast<std::uintmax_t>(size) * size * 4 + 1024;
    const fs::space_info before = fs::space(fs::temp_directory_path());
    if (before.available < kKeptFree + (2 * static_cast<std::uintmax_t>(levels) + 3) * image) {
        state.SkipWithError("the disk would fall below 30 GB free");
        return;
    }
    std::unique_ptr<Folder> folder;
    {
        const BorderedGrid dem = noisyDem(size, noise);
        folder = std::make_unique<Folder>(dem);
    }
    ScopedHost scope(folder->host);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> levelStarts;
    velm::ScopedFreeSpace space([&](const fs::path& dir) {
        levelStarts.push_back(Clock::now());
        fs::space_info info = fs::space(dir);
        info.available = static_cast<int>(levelStarts.size()) > levels
                             ? 0
                             : info.available - std::min(info.available, kKeptFree);
        return info;
    });
    const long rss = bench::statusKiB("VmRSS");
    bench::resetPeak();
    Clock::time_point start;
    for (auto _ : state) {
        start = Clock::now();
        DepressionMorphometricsOptions o;
        o.demName = "dem";
        runDepressionMorphometrics(o);
    }
    const double cells = static_cast<double>(size) * size;
    state.counters["peak_bytes_per_cell"] =
        static_cast<double>(bench::statusKiB("VmHWM") - rss) * 1024.0 / cells;
    std::uintmax_t written = 0;
    for (const auto& e : fs::directory_iterator(folder->dir))
        if (e.path().stem() != "dem") written += e.file_size();
    state.counters["written_GB"] = static_cast<double>(written) / 1e9;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // Levels done: each call of the seam after the first ends one.
    const int done = static_cast<int>(levelStarts.size()) - 1;
    state.counters["levels"] = done;
    if (done >= 1) state.counters["first_s"] = seconds(levelStarts[1] - start);
    std::vector<double> later;
    for (int k = 2; k <= done; ++k) {
        later.push_back(seconds(levelStarts[k] - levelStarts[k - 1]));
        std::fprintf(stderr, "level %d: %.2f s\n", k, later.back());
    }
    if (!later.empty()) {
        std::sort(later.begin(), later.end());
        state.counters["later_min_s"] = later.front();
        state.counters["later_median_s"] = later[later.size() / 2];
        state.counters["later_max_s"] = later.back();
    }
}

// A .dif of n depressions: ids 1 to 1,000 drain off the DEM and take the
// water of higher ids (a spill in the next pass); the others drain mostly to
// a higher id nearby (a spill in the same pass); a tenth is nested.
std::vector<DifLine> forest(int n) {
    std::mt19937 gen(56);
    std::uniform_real_distribution<double> area(10, 1000), volume(0, 5000);
    std::uniform_int_distribution<int> near(1, 20), low(1, 1000), tenth(0, 9);
    std::vector<DifLine> rows(1);
    for (int id = 1; id <= n; ++id) {
        DifLine d;
        d.nestingLevel = 1;
        d.depressionId = id;
        d.watershedArea = area(gen);
        d.depressionVolume = volume(gen);
        d.nestedIn = tenth(gen) == 0 ? DifLink{DifLink::Kind::Number, static_cast<double>(n)}
                                     : DifLink{DifLink::Kind::NotApplicable, 0};
        if (id <= 1000) {
            d.drainsTo = {DifLink::Kind::Exterior, 0};
        } else {
            const int up = id + near(gen);
            d.drainsTo = {DifLink::Kind::Number,
                          static_cast<double>(up <= n && tenth(gen) < 8 ? up : low(gen))};
        }
        d.nestedIn = id <= 1000 ? DifLink{DifLink::Kind::NotApplicable, 0} : d.nestedIn;
        rows.push_back(d);
    }
    return rows;
}

std::vector<drt::PrecipStep> storm(int steps) {
    std::mt19937 gen(57);
    std::uniform_int_distribution<int> tenth(0, 9);
    std::uniform_real_distribution<double> depth(0.0001, 0.01);
    std::vector<drt::PrecipStep> s;
    for (int t = 0; t < steps; ++t)
        s.push_back({static_cast<double>(t), tenth(gen) ? depth(gen) : 0});
    return s;
}

void RunoffTrackerSimulation(benchmark::State& state) {
    const auto rows = forest(static_cast<int>(state.range(0)));
    const auto series = storm(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto report = drt::trackRunoff(rows, series, 1.0, 1);
        benchmark::DoNotOptimize(report.steps.data());
    }
    state.counters["depression-steps/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.range(1),
                           benchmark::Counter::kIsIterationInvariantRate);
}

// Reading the .dif and the series, and writing the report.
void RunoffTrackerFiles(benchmark::State& state) {
    const auto rows = forest(static_cast<int>(state.range(0)));
    const auto series = storm(static_cast<int>(state.range(1)));
    const fs::path dir =
        fs::temp_directory_path() / ("kuv_bench_drt_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "forest.dif", std::ios::binary);
        f << kDepressInfoHeader << "\r\n";
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const DifLine& d = rows[i];
            f << "1 " << i << " interior 1 1 10 1 1 " << d.watershedArea << " "
              << d.depressionVolume << " 1 ";
            if (d.drainsTo.kind == DifLink::Kind::Exterior)
                f << "exterior";
            else
                f << d.drainsTo.value;
            f << " "
              << (d.nestedIn.kind == DifLink::Kind::NotApplicable ? std::string("N/A")
                                                                  : std::to_string(rows.size()))
              << "\r\n";
        }
        std::ofstream p(dir / "storm.txt", std::ios::binary);
        for (const auto& s : series) p << s.time << "\t" << s.depth << "\r\n";
    }
    HeadlessHost host;
    ScopedHost scope(host);
    const auto report = drt::trackRunoff(rows, series, 1.0, 1);
    for (auto _ : state) {
        std::vector<DifLine> read;
        int lines = 0;
        std::vector<drt::PrecipStep> steps;
        if (!prepareInfoFile(dir / "forest.dif", read, lines) ||
            !drt::createPrecipFile(steps, dir / "storm.txt"))
            state.SkipWithError("a read failed");
        if (!drt::writeRunoffReport(report, dir / "forest.dif"))
            state.SkipWithError("the write failed");
    }
    fs::remove_all(dir);
}

BENCHMARK(LevelOnePointer)
    ->ArgsProduct({{1000, 4000}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LevelOneBottomsAndWatersheds)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelOneMeasures)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BowlRun)
    ->Args({1000, 625, 1})
    ->Args({1000, 625, 0})
    ->Args({4000, 10000, 1})
    ->Args({4000, 10000, 0})
    ->ArgNames({"size", "bowls", "threads"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RawRun)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NoisyRun)
    ->Args({2000, 40, 20, 1})
    ->Args({2000, 40, 20, 0})
    ->ArgNames({"size", "noise_cm", "levels", "threads"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
// The 10,000² DEM (5-6 GB of memory, 0.8 GB of images a level) only when
// KUV_BENCH_NOISY_10000 is set.
const bool noisyLarge = [] {
    if (std::getenv("KUV_BENCH_NOISY_10000"))
        benchmark::RegisterBenchmark("NoisyRun", NoisyRun)
            ->Args({10000, 40, 20, 1})
            ->Args({10000, 40, 20, 0})
            ->Args({10000, 300, 20, 0})
            ->ArgNames({"size", "noise_cm", "levels", "threads"})
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    return true;
}();
BENCHMARK(RunoffTrackerSimulation)->Args({100000, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(RunoffTrackerFiles)->Args({100000, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(RawRunImagesAlone)->Args({1000, 1200})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
