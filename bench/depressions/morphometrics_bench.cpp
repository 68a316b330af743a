// The depression morphometrics run and the runoff tracker. The run: level 1 of the raw benchmark
// terrain in memory (the glyph pointer with its level pass; bottoms and watersheds; edges, outlets,
// extent, catchment and volume), the whole run on files of a filled terrain with bowls dug into it,
// and the whole run on the raw terrain against writing its images alone.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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
    ElevationGrid g(dem.rows(), dem.cols(), kDemRingValue);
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
BENCHMARK(RunoffTrackerSimulation)->Args({100000, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(RunoffTrackerFiles)->Args({100000, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(RawRunImagesAlone)->Args({1000, 1200})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
