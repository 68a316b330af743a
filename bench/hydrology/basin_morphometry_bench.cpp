// Basin morphometry on the filled benchmark DEM at 4,000², in the page
// cache: a watershed image of 64 square basins of 500 × 500 cells, a stream
// image of the cells whose D8 area exceeds 1,000 cells and that area as the
// contributing-area image. Each algorithm alone in memory (the basin flow
// directions and longest paths, the four shape passes, the hypsometric
// passes without and with a mask, the drainage density and main channel
// passes, and the landed D8 pointer they start from), and each whole run
// through its run procedure (reading, the report text built, no window)
// with the run's peak bytes a cell (run one alone with --benchmark_filter
// for a clean peak). The basin pointer, its longest paths and the shape run
// also at 1,000² (4 basins), small enough to count instructions with
// callgrind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "depressions/depression_bench_files.h"
#include "host/host.h"
#include "hydrology/basin_flow_paths.h"
#include "hydrology/basin_metrics.h"
#include "hydrology/drainage_density.h"
#include "hydrology/hypsometric_analysis.h"
#include "hydrology/main_channel.h"
#include "hydrology/run_drainage_density.h"
#include "hydrology/run_hypsometric.h"
#include "hydrology/run_main_channel.h"
#include "hydrology/run_shape_indices.h"
#include "raster/d8_pointer.h"
#include "raster/image_io.h"
#include "raster/legacy_image_io.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

constexpr float kRing = 999999.0f;
constexpr int kBasinSide = 500;

// A host that keeps no report: the runs build their text, nothing prints it.
class QuietHost : public HeadlessHost {
  public:
    void showReport(const std::string&, const std::string&, ReportSize) override {}
};

// The basin of a cell: 1 .. 64, row-major by 500 × 500 squares.
float basinOf(int r, int c) {
    return static_cast<float>((r - 1) / kBasinSide * 8 + (c - 1) / kBasinSide + 1);
}

// The D8 area in cells of each cell over the landed pointer's codes.
BorderedGrid d8Area(const PointerGrid& pointer, int size) {
    BorderedGrid area = BorderedGrid::withRing(size, size, 0.0f);
    std::vector<double> a(static_cast<std::size_t>(size + 2) * (size + 2), 0.0);
    std::vector<std::uint8_t> in(a.size(), 0);
    const std::size_t width = static_cast<std::size_t>(size) + 2;
    const d8::Offsets nb(size + 2);
    const auto receiver = [&](std::size_t i) -> std::ptrdiff_t {
        const int r = static_cast<int>(i / width), c = static_cast<int>(i % width);
        if (r < 1 || r > size || c < 1 || c > size) return -1;
        const std::uint8_t code = pointer(c, r);
        for (int k = 0; k < 8; ++k)
            if (code == d8::code[k]) {
                const std::size_t j = i + static_cast<std::size_t>(nb[k]);
                const int jr = static_cast<int>(j / width), jc = static_cast<int>(j % width);
                return jr < 1 || jr > size || jc < 1 || jc > size ? -1
                                                                  : static_cast<std::ptrdiff_t>(j);
            }
        return -1;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::ptrdiff_t j = receiver(i);
        if (j >= 0) ++in[static_cast<std::size_t>(j)];
    }
    std::vector<std::size_t> order;
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c)
            if (!in[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)])
                order.push_back(static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c));
    for (std::size_t q = 0; q < order.size(); ++q) {
        const std::size_t i = order[q];
        a[i] += 1.0;
        const std::ptrdiff_t j = receiver(i);
        if (j < 0) continue;
        a[static_cast<std::size_t>(j)] += a[i];
        if (--in[static_cast<std::size_t>(j)] == 0) order.push_back(static_cast<std::size_t>(j));
    }
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c)
            area(c, r) = static_cast<float>(
                a[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)]);
    return area;
}

// The four images in a working directory, and the grids in memory in the
// forms the algorithms take.
struct Prepared {
    explicit Prepared(int size)
        : dem(bench::priorityFloodFill(bench::syntheticDem(size))), folder(dem, "basins") {
        ScopedHost scope(host);
        host.setWorkingDirectory(folder.dir);
        this->size = size;
        pointer = PointerGrid::withRing(size, size);
        calcD8Pointer(dem, folder.dir / "dem.dep", pointer, 0, size + 1, 0, size + 1, 1.0f);
        area = d8Area(pointer, size);
        watershed = BorderedGrid::withRing(size, size, kRing);
        streams = BorderedGrid::withRing(size, size, kRing);
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                watershed(c, r) = basinOf(r, c);
                streams(c, r) = area(c, r) > 1000.0f ? 1.0f : 0.0f;
            }
        const fs::path header = folder.dir / "dem.dep";
        for (const auto& [name, grid] :
             {std::pair<const char*, const BorderedGrid*>{"ws", &watershed},
              {"streams", &streams},
              {"area", &area}}) {
            fs::path out = folder.dir / (std::string(name) + ".dep");
            BorderedGrid copy = *grid;
            written =
                written && writeImage(header, std::move(copy), out, 1, size, 1, size, "float");
        }
        legacyDem.allocate(size, size, kRing);
        legacyMask.allocate(size, size, kRing);
        floatMask.allocate(size, size, kRing);
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                legacyDem(r, c) = dem(c, r);
                legacyMask(r, c) = watershed(c, r);
                floatMask(r, c) = watershed(c, r);
            }
        frame = {size, size, 1.0f, -99999999.0};
    }
    int size = 0;
    BorderedGrid dem;
    bench::DemFolder folder;
    QuietHost host;
    bool written = true;
    PointerGrid pointer;
    BorderedGrid area, watershed, streams;
    LegacyGrid<double> legacyDem, legacyMask;
    LegacyGrid<float> floatMask;
    basin::BasinFrame frame;
};

Prepared& prepared(benchmark::State& state) {
    static std::map<int, std::unique_ptr<Prepared>> made;
    const int size = static_cast<int>(state.range(0));
    auto& p = made[size];
    if (!p) p = std::make_unique<Prepared>(size);
    if (!p->written) state.SkipWithError("an image was not written");
    return *p;
}

void cellsPerSecond(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Times `run` and keeps its peak bytes a cell beyond what was resident;
// `prepare` runs before each, untimed.
template <class Run, class Prepare>
void withPeak(benchmark::State& state, int size, Run&& run, Prepare&& prepare) {
    const double cells = static_cast<double>(size) * size;
    double peak = 0;
    for (auto _ : state) {
        if (state.error_occurred()) break;
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        run();
        peak = std::max(peak,
                        static_cast<double>(bench::statusKiB("VmHWM") - before) * 1024.0 / cells);
    }
    state.counters["peak_bytes_per_cell"] = peak;
    cellsPerSecond(state, size);
}
template <class Run>
void withPeak(benchmark::State& state, int size, Run&& run) {
    withPeak(state, size, run, [] {});
}

// ---- The algorithms alone ----

void D8PointerLanded(benchmark::State& state) {
    Prepared& p = prepared(state);
    ScopedHost scope(p.host);
    PointerGrid pointer = PointerGrid::withRing(p.size, p.size);
    for (auto _ : state) {
        calcD8Pointer(p.dem, p.folder.dir / "dem.dep", pointer, 0, p.size + 1, 0, p.size + 1, 1.0f);
        benchmark::DoNotOptimize(pointer.data());
    }
    cellsPerSecond(state, p.size);
}

void BasinPointer(benchmark::State& state) {
    Prepared& p = prepared(state);
    speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    LegacyGrid<std::uint8_t> flow;
    withPeak(state, p.size, [&] {
        basin::createPointer(p.legacyDem, flow, p.legacyMask, p.frame);
        benchmark::DoNotOptimize(flow.data());
    });
}

// createPointer and the longest paths together, as the shape run calls
// them: over the single-precision watershed grid, the DEM grid becoming the
// working copy (a fresh copy before each run, untimed).
void BasinFlowPaths(benchmark::State& state) {
    Prepared& p = prepared(state);
    speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    LegacyGrid<double> lengths(p.size, p.size, 0.0), z;
    withPeak(
        state, p.size,
        [&] {
            basin::maxFlowpathInPlace(z, lengths, p.floatMask, p.frame);
            benchmark::DoNotOptimize(lengths.data());
        },
        [&] { z = p.legacyDem; });
}

// The same through the public form over double grids, which copies the DEM.
void BasinFlowPathsPublic(benchmark::State& state) {
    Prepared& p = prepared(state);
    LegacyGrid<double> lengths(p.size, p.size, 0.0);
    withPeak(state, p.size, [&] {
        basin::maxFlowpath(p.legacyDem, lengths, p.legacyMask, p.frame);
        benchmark::DoNotOptimize(lengths.data());
    });
}

// The four passes and the report text.
void ShapePasses(benchmark::State& state) {
    Prepared& p = prepared(state);
    LegacyGrid<double> z;
    withPeak(
        state, p.size,
        [&] {
            const basin::BasinTable t = basin::basinMetrics(p.floatMask, z, p.frame);
            benchmark::DoNotOptimize(basin::shapeIndexReport(t).size());
        },
        [&] { z = p.legacyDem; });
}

// 0 without a mask, 1 with the mask and basin 28.
void HypsometricPasses(benchmark::State& state) {
    Prepared& p = prepared(state);
    LegacyGrid<float> dem(p.size, p.size, kRing), mask(p.size, p.size, kRing);
    for (int r = 1; r <= p.size; ++r)
        for (int c = 1; c <= p.size; ++c) {
            dem(r, c) = p.dem(c, r);
            mask(r, c) = p.watershed(c, r);
        }
    const bool masked = state.range(1) != 0;
    speed::ScopedThreadCount threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        const basin::Hypsometry h =
            basin::hypsometricAnalysis(dem, masked ? &mask : nullptr, masked ? 28.0 : 1.0, 1.0f);
        benchmark::DoNotOptimize(h.integral);
    }
    cellsPerSecond(state, p.size);
}

void DrainageDensityPass(benchmark::State& state) {
    Prepared& p = prepared(state);
    for (auto _ : state) {
        const basin::DrainageTable t =
            basin::drainageDensity(p.streams, p.pointer, p.watershed, 1.0, -99999999.0, 1.0f);
        benchmark::DoNotOptimize(t.size());
    }
    cellsPerSecond(state, p.size);
}

void MainChannelPasses(benchmark::State& state) {
    Prepared& p = prepared(state);
    BorderedGrid out = BorderedGrid::withRing(p.size, p.size, 0.0f);
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(out.data(), out.data() + out.size(), 0.0f);
        state.ResumeTiming();
        basin::mainChannel(p.streams, p.pointer, p.area, out);
        benchmark::DoNotOptimize(out.data());
    }
    cellsPerSecond(state, p.size);
}

// ---- Whole runs through the run procedures ----

void ShapeIndicesRun(benchmark::State& state) {
    Prepared& p = prepared(state);
    speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    ScopedHost scope(p.host);
    withPeak(state, p.size, [&] {
        ShapeIndexOptions o;
        o.txtMask = "ws";
        o.txtDEM = "dem";
        if (!runShapeIndices(o)) state.SkipWithError("the run failed");
    });
}

// 0 without a mask, 1 with the mask and basin 28; the text only.
void HypsometricRun(benchmark::State& state) {
    Prepared& p = prepared(state);
    ScopedHost scope(p.host);
    withPeak(state, p.size, [&] {
        HypsometricOptions o;
        o.txtDEM = "dem";
        o.chkChart = false;
        o.chkText = true;
        o.optYes = state.range(1) != 0;
        o.txtMask = "ws";
        o.txtStreamValue = "28";
        if (!runHypsometric(o)) state.SkipWithError("the run failed");
    });
}

void DrainageDensityRun(benchmark::State& state) {
    Prepared& p = prepared(state);
    ScopedHost scope(p.host);
    withPeak(state, p.size, [&] {
        DrainageDensityOptions o;
        o.txtDEM = "streams";
        o.txtSV = "1";
        o.txtDEM2 = "dem";
        o.txtMask = "ws";
        if (!runDrainageDensity(o)) state.SkipWithError("the run failed");
    });
}

void MainChannelRun(benchmark::State& state) {
    Prepared& p = prepared(state);
    ScopedHost scope(p.host);
    withPeak(state, p.size, [&] {
        MainChannelOptions o;
        o.txtInput = {"streams", "dem", "area"};
        o.txtOutput = "channel";
        if (!runMainChannel(o)) state.SkipWithError("the run failed");
    });
}

BENCHMARK(D8PointerLanded)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BasinPointer)
    ->ArgsProduct({{4000, 1000}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BasinFlowPaths)
    ->ArgsProduct({{4000, 1000}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BasinFlowPathsPublic)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ShapePasses)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HypsometricPasses)
    ->ArgsProduct({{4000}, {0, 1}, {1, 0}})
    ->ArgNames({"size", "mask", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(DrainageDensityPass)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MainChannelPasses)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ShapeIndicesRun)
    ->ArgsProduct({{4000, 1000}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(HypsometricRun)
    ->ArgsProduct({{4000}, {0, 1}})
    ->ArgNames({"size", "mask"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(DrainageDensityRun)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MainChannelRun)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
