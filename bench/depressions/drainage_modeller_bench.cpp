// The dynamic drainage network modeller on the bowl terrain (4,000², 10,000
// bowls) with the .dif and level images of one morphometrics run made here:
// the flooding (cascade, outlet mask, every level) with the level images
// already in memory, reading those images alone, the flat gradient on the
// flooded surface, the D8, Rho8, FD8 and FRho8 pointers and areas on the
// flat-treated surface, and whole runs on files with their peak bytes a
// cell (run a whole run alone with --benchmark_filter for a clean peak).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "depressions/ddnm_flooding.h"
#include "depressions/depression_bench_files.h"
#include "depressions/depression_info.h"
#include "depressions/depression_names.h"
#include "depressions/outlet_ids.h"
#include "depressions/run_drainage_modeller.h"
#include "depressions/run_morphometrics.h"
#include "hydrology/ddnm_routing.h"
#include "raster/image_header.h"
#include "raster/legacy_image_io.h"
#include "raster/row_strips.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

constexpr double kRunoffDepth = 0.05;  // metres: fills some bowls, partly fills others

// The bowl terrain in its folder after one morphometrics run, the .dif read
// back, the outlet with the most depressions draining into it, and the
// surfaces the routing benchmarks start from.
struct Prepared {
    explicit Prepared(int size) : folder(bench::bowlDem(size, size == 4000 ? 10000 : 625), "ddnm") {
        ScopedHost scope(folder.host);
        DepressionMorphometricsOptions o;
        o.demName = "dem";
        morphometricsOk = runDepressionMorphometrics(o);
        int lineNum = 0;
        morphometricsOk = morphometricsOk && prepareInfoFile(folder.dir / "dem.dif", rows, lineNum);
        run.demHeader = folder.dir / "dem.dep";
        morphometricsOk = morphometricsOk && readHeader(run.demHeader, run.demInfo);
        run.workingDirectory = folder.dir;
        run.baseName = depressionBaseName(run.demHeader);
        run.totalRow = run.totalCol = size;
        run.gridRes = 1.0f;
        std::vector<int> inflows(rows.size(), 0);
        for (std::size_t k = 1; k < rows.size(); ++k) {
            levels = std::max(levels, static_cast<int>(rows[k].nestingLevel));
            const std::int32_t to = linkedRow(rows[k].drainsTo, rows.size());
            if (to) ++inflows[static_cast<std::size_t>(to)];
        }
        outlet = static_cast<std::int32_t>(std::max_element(inflows.begin(), inflows.end()) -
                                           inflows.begin());
        dem.allocate(size, size, kRingValue);
        morphometricsOk =
            morphometricsOk && readLegacyImage(run.demHeader, dem, kRingValue, 1, size, size);
    }
    bench::DemFolder folder;
    bool morphometricsOk = false;
    std::vector<DifLine> rows;
    ddnm::ModellerRun run;
    int levels = 0;
    std::int32_t outlet = 0;
    LegacyGrid<double> dem;
    LegacyGrid<double> flooded;  // the flooded surface, made on first use
    LegacyGrid<double> routed;   // flooded, pits filled and flats treated
};

Prepared& prepared(int size) {
    static std::map<int, std::unique_ptr<Prepared>> made;
    auto& p = made[size];
    if (!p) p = std::make_unique<Prepared>(size);
    return *p;
}

bool readLevels(Prepared& p, std::vector<LegacyGrid<int>>& extents,
                std::vector<LegacyGrid<int>>& sheds) {
    extents.resize(static_cast<std::size_t>(p.levels));
    sheds.resize(static_cast<std::size_t>(p.levels));
    for (int j = 1; j <= p.levels; ++j) {
        auto& e = extents[static_cast<std::size_t>(j - 1)];
        auto& w = sheds[static_cast<std::size_t>(j - 1)];
        e.allocate(p.run.totalRow, p.run.totalCol);
        w.allocate(p.run.totalRow, p.run.totalCol);
        if (!readLegacyImage(
                depressionImagePath(p.run.workingDirectory, p.run.baseName, extentSuffix(j)), e,
                9999, 1, p.run.totalRow, p.run.totalCol) ||
            !readLegacyImage(
                depressionImagePath(p.run.workingDirectory, p.run.baseName, watershedSuffix(j)), w,
                9999, 1, p.run.totalRow, p.run.totalCol))
            return false;
    }
    return true;
}

// The cascade, the outlet mask from the watershed images and the flooding
// of every level, the images in memory.
bool flood(const Prepared& p, const std::vector<LegacyGrid<int>>& extents,
           const std::vector<LegacyGrid<int>>& sheds, LegacyGrid<double>& matrixB,
           const LegacyGrid<double>& matrixB_2, LegacyGrid<std::uint8_t>& matOutletCA,
           LegacyGrid<std::uint8_t>& marks) {
    const ddnm::RunoffTable runoff = ddnm::cascadeRunoff(kRunoffDepth, p.rows);
    std::vector<std::uint8_t> pending = ddnm::connectedToOutlet(runoff, p.rows, p.outlet);
    for (const auto& w : sheds) ddnm::markWatersheds(w, pending, matOutletCA);
    for (int j = 1; j <= p.levels; ++j) {
        std::int32_t bad = 0;
        if (!ddnm::depressFill(extents[static_cast<std::size_t>(j - 1)], matrixB, matrixB_2, p.rows,
                               j, marks, runoff, p.run.gridRes, bad))
            return false;
    }
    return true;
}

const LegacyGrid<double>& flooded(Prepared& p) {
    if (p.flooded.rows() == 0) {
        std::vector<LegacyGrid<int>> extents, sheds;
        readLevels(p, extents, sheds);
        p.flooded = p.dem;
        LegacyGrid<std::uint8_t> mask(p.run.totalRow, p.run.totalCol, 0),
            marks(p.run.totalRow, p.run.totalCol, 0);
        flood(p, extents, sheds, p.flooded, p.dem, mask, marks);
    }
    return p.flooded;
}

const LegacyGrid<double>& routed(Prepared& p) {
    if (p.routed.rows() == 0) {
        p.routed = flooded(p);
        ddnm::preprocessFlats(p.routed);
    }
    return p.routed;
}

void cellsPerSecond(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

Prepared& preparedOrSkip(benchmark::State& state) {
    Prepared& p = prepared(static_cast<int>(state.range(0)));
    if (!p.morphometricsOk) state.SkipWithError("the morphometrics run failed");
    return p;
}

void Flooding(benchmark::State& state) {
    Prepared& p = preparedOrSkip(state);
    std::vector<LegacyGrid<int>> extents, sheds;
    if (!readLevels(p, extents, sheds)) state.SkipWithError("a level image was not read");
    LegacyGrid<double> matrixB;
    LegacyGrid<std::uint8_t> mask, marks;
    for (auto _ : state) {
        state.PauseTiming();
        matrixB = p.dem;
        mask.allocate(p.run.totalRow, p.run.totalCol, 0);
        marks.allocate(p.run.totalRow, p.run.totalCol, 0);
        state.ResumeTiming();
        if (!flood(p, extents, sheds, matrixB, p.dem, mask, marks))
            state.SkipWithError("the flooding refused an id");
    }
    state.counters["levels"] = p.levels;
    state.counters["depressions"] = static_cast<double>(p.rows.size() - 1);
    cellsPerSecond(state, p.run.totalRow);
}

// What the run reads beside the flooding: every extent and watershed image.
void FloodingReadLevels(benchmark::State& state) {
    Prepared& p = preparedOrSkip(state);
    for (auto _ : state) {
        std::vector<LegacyGrid<int>> extents, sheds;
        if (!readLevels(p, extents, sheds)) state.SkipWithError("a level image was not read");
    }
    state.counters["images"] = 2.0 * p.levels;
}

void PreprocessFlats(benchmark::State& state) {
    Prepared& p = preparedOrSkip(state);
    const LegacyGrid<double>& surface = flooded(p);
    LegacyGrid<double> z;
    int passes = 0;
    speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        z = surface;
        state.ResumeTiming();
        passes = ddnm::preprocessFlats(z);
    }
    state.counters["passes"] = passes;
    cellsPerSecond(state, p.run.totalRow);
}

LegacyGrid<double> fieldOf(int size) {
    LegacyGrid<double> f(size, size, 0.0);
    std::mt19937 gen(58);
    std::uniform_int_distribution<int> k(0, 999);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) f(r, c) = k(gen) / 1000.0;
    return f;
}

// 0 D8, 1 Rho8, 2 FD8 (the FRho8 pointer is the same function), as
// FlowAlgorithm numbers.
void Pointer(benchmark::State& state) {
    Prepared& p = preparedOrSkip(state);
    const LegacyGrid<double>& z = routed(p);
    const int alg = static_cast<int>(state.range(1));
    const LegacyGrid<double> field = fieldOf(p.run.totalRow);
    speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        LegacyGrid<double> pointer = alg == 2   ? ddnm::dispersivePointer(z)
                                     : alg == 1 ? ddnm::singleFlowPointer(z, 1.0, &field)
                                                : ddnm::singleFlowPointer(z, 1.0, nullptr);
        benchmark::DoNotOptimize(pointer.data());
    }
    cellsPerSecond(state, p.run.totalRow);
}

// The area in cells, with its peak bytes a cell beyond the surface (and the
// random field) resident before. 0 D8, 1 Rho8, 2 FD8, 3 FRho8; one thread
// (the scans) or all (the strips).
void Area(benchmark::State& state) {
    Prepared& p = preparedOrSkip(state);
    const LegacyGrid<double>& z = routed(p);
    const int alg = static_cast<int>(state.range(1));
    const LegacyGrid<double> field = fieldOf(p.run.totalRow);
    const double cells = static_cast<double>(p.run.totalRow) * p.run.totalCol;
    double peak = 0;
    speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        LegacyGrid<double> area = alg == 3   ? ddnm::dispersiveArea(z, 1.0, 100, &field)
                                  : alg == 2 ? ddnm::dispersiveArea(z, 1.0, 5, nullptr)
                                  : alg == 1 ? ddnm::singleFlowArea(z, 1.0, &field)
                                             : ddnm::singleFlowArea(z, 1.0, nullptr);
        benchmark::DoNotOptimize(area.data());
        peak = std::max(peak,
                        static_cast<double>(bench::statusKiB("VmHWM") - before) * 1024.0 / cells);
    }
    state.counters["run_bytes_per_cell"] = peak;
    cellsPerSecond(state, p.run.totalRow);
}

// runDrainageNetworkModeller on files: the DEM, the .dif and the level
// images read, the cascade, the flooding, both flooded images, pit filling,
// the flats, the pointer and the area written; no outlet. The peak is the
// run's own bytes a cell. 0 D8, 1 Rho8, 2 FD8, 3 FRho8.
void WholeRun(benchmark::State& state) {
    Prepared& p = preparedOrSkip(state);
    ScopedHost scope(p.folder.host);
    const double cells = static_cast<double>(p.run.totalRow) * p.run.totalCol;
    double peak = 0;
    speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        DrainageModellerOptions o;
        o.demName = "dem";
        o.infoFileName = "dem";
        o.runoffText = "0.05";
        o.algorithm = static_cast<FlowAlgorithm>(state.range(1));
        o.pointerFile = true;
        o.fillSinglePixelPits = true;
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        if (!runDrainageNetworkModeller(o)) state.SkipWithError("the run failed");
        peak = std::max(peak,
                        static_cast<double>(bench::statusKiB("VmHWM") - before) * 1024.0 / cells);
    }
    state.counters["peak_bytes_per_cell"] = peak;
    cellsPerSecond(state, p.run.totalRow);
}

BENCHMARK(Flooding)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FloodingReadLevels)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PreprocessFlats)
    ->ArgsProduct({{4000}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Pointer)
    ->ArgsProduct({{4000}, {0, 1, 2}, {1, 0}})
    ->ArgNames({"size", "alg", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Area)
    ->ArgsProduct({{4000}, {0, 1, 2, 3}, {1, 0}})
    ->ArgNames({"size", "alg", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// 1,000² (625 bowls) for instruction counts under callgrind, where the
// 4,000² runs take too long.
BENCHMARK(WholeRun)
    ->ArgsProduct({{1000, 4000}, {0, 1, 2, 3}, {1, 0}})
    ->ArgNames({"size", "alg", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
