// Flow routing on the synthetic benchmark DEMs, filled first.
//
// The DEMs are filled by a plain priority flood (every cell raised to the
// lowest level from which water can leave the grid), so flats remain where
// depressions were; the routings treat flat cells as outlets.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "hydrology/run_flow_routing.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;

using kuv::bench::filledBenchmarkDem;

// A routing context for the DEM with the flow routing tool's hooks (the
// benchmark host shows nothing).
kuv::RoutingContext routing(int size, bool memory, kuv::FlowAlgorithm alg) {
    kuv::RoutingContext f = kuv::routingContext(size, size, 10.0f);
    f.optimizeForMemory = memory;
    f.hooks = kuv::flowRoutingHooks(alg, memory);
    return f;
}

// Times `route(f, dem)` on the filled DEM of the given size, a fresh run of
// `alg` in memory or speed mode; route returns the grid it computed. On the
// gradient-filled DEM, memory mode also reports the number of levels.
template <class Route>
void timeRouting(benchmark::State& state, int size, bool gradient, bool memory,
                 kuv::FlowAlgorithm alg, Route route) {
    const BorderedGrid& dem = filledBenchmarkDem(size, gradient);
    kuv::RoutingContext f = routing(size, memory, alg);
    for (auto _ : state) {
        BorderedGrid result = route(f, dem);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    if (gradient && memory) state.counters["levels"] = f.loopNum - 1;
}

BorderedGrid d8PointerAndArea(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::D8CA(f, kuv::createPointerD8(f, dem));
}

BorderedGrid rho8PointerAndArea(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.randomField = kuv::drawRandomField(f.totalCol, f.totalRow, kuv::host().random());
    return kuv::D8CA(f, kuv::createPointerRho8(f, dem, f.randomField));
}

// FD8 with p = 6; with a random field drawn first it is FRho8.
BorderedGrid fd8Area(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.pVal = 6.0f;
    return kuv::catchArea(f, dem);
}

BorderedGrid frho8Area(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.randomField = kuv::drawRandomField(f.totalCol, f.totalRow, kuv::host().random());
    return fd8Area(f, dem);
}

BorderedGrid fd8Mask(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::createPointer(f, dem);
}

BorderedGrid dinfPointerAndArea(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::DinfCA(f, kuv::createDinfPointer(f, dem));
}

// Arguments: DEM size, memory mode (1) or speed mode (0).
template <kuv::FlowAlgorithm Alg, BorderedGrid (*Route)(kuv::RoutingContext&, const BorderedGrid&)>
void onFilled(benchmark::State& state) {
    timeRouting(state, static_cast<int>(state.range(0)), false, state.range(1) != 0, Alg, Route);
}

// The same routings on the 4000 × 4000 DEM filled with a gradient: long flow
// paths, so memory mode cuts them into many levels. Argument: memory mode.
template <kuv::FlowAlgorithm Alg, BorderedGrid (*Route)(kuv::RoutingContext&, const BorderedGrid&)>
void onDrained(benchmark::State& state) {
    timeRouting(state, 4000, true, state.range(0) != 0, Alg, Route);
}

void BM_D8PointerAndArea(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::D8, d8PointerAndArea>(state);
}
void BM_Rho8PointerAndArea(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::Rho8, rho8PointerAndArea>(state);
}
void BM_FD8Area(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::FD8, fd8Area>(state);
}
void BM_FRho8Area(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::FRho8, frho8Area>(state);
}
void BM_FD8Mask(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::FD8, fd8Mask>(state);
}
void BM_DinfPointerAndArea(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::DInfinity, dinfPointerAndArea>(state);
}
void BM_D8PointerAndAreaDrained(benchmark::State& state) {
    onDrained<kuv::FlowAlgorithm::D8, d8PointerAndArea>(state);
}
void BM_FD8AreaDrained(benchmark::State& state) {
    onDrained<kuv::FlowAlgorithm::FD8, fd8Area>(state);
}
void BM_DinfPointerAndAreaDrained(benchmark::State& state) {
    onDrained<kuv::FlowAlgorithm::DInfinity, dinfPointerAndArea>(state);
}

// The accumulation alone, its pointer grid made before the timing.
// Arguments: DEM size, memory mode.
template <BorderedGrid (*Pointer)(kuv::RoutingContext&, const BorderedGrid&),
          BorderedGrid (*Area)(kuv::RoutingContext&, const BorderedGrid&)>
void areaOnly(benchmark::State& state, kuv::FlowAlgorithm alg) {
    const int size = static_cast<int>(state.range(0));
    kuv::RoutingContext f = routing(size, state.range(1) != 0, alg);
    const BorderedGrid pointer = Pointer(f, filledBenchmarkDem(size));
    for (auto _ : state) {
        BorderedGrid result = Area(f, pointer);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}
BorderedGrid d8Pointer(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::createPointerD8(f, dem);
}
BorderedGrid d8Area(kuv::RoutingContext& f, const BorderedGrid& p) {
    return kuv::D8CA(f, p);
}
BorderedGrid dinfPointer(kuv::RoutingContext& f, const BorderedGrid& dem) {
    return kuv::createDinfPointer(f, dem);
}
BorderedGrid dinfArea(kuv::RoutingContext& f, const BorderedGrid& p) {
    return kuv::DinfCA(f, p);
}
void BM_D8AreaOnly(benchmark::State& state) {
    areaOnly<d8Pointer, d8Area>(state, kuv::FlowAlgorithm::D8);
}
void BM_DinfAreaOnly(benchmark::State& state) {
    areaOnly<dinfPointer, dinfArea>(state, kuv::FlowAlgorithm::DInfinity);
}
void BM_D8PointerOnly(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::D8, d8Pointer>(state);
}
void BM_DinfPointerOnly(benchmark::State& state) {
    onFilled<kuv::FlowAlgorithm::DInfinity, dinfPointer>(state);
}

// ---- ADRA, FD8-Quinn and the calculator's D8 area ----
//
// Their peak memory is measured from the kernel's high-water mark of the
// resident set, reset before each run: run one benchmark alone
// (--benchmark_filter=...) for clean figures.

using kuv::bench::resetPeak;
using kuv::bench::statusKiB;

// The DEM grid to the converted area grid: the D8 pointer grid the share
// rules read, the accumulation and the conversion to specific area.
BorderedGrid adraLinear(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.LB = 0.0f;
    f.UB = 200.0f;
    f.sigmoidTransition = false;
    f.createStreams = true;
    kuv::ProportionalArea p = kuv::adraArea(f, dem, kuv::createPointerD8(f, dem));
    kuv::convertAreas(f, p.area);
    return std::move(p.area);
}
BorderedGrid adraSigmoidal(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.LB = 0.0f;
    f.UB = 200.0f;
    f.sigmoidTransition = true;
    f.createStreams = true;
    kuv::ProportionalArea p = kuv::adraArea(f, dem, kuv::createPointerD8(f, dem));
    kuv::convertAreas(f, p.area);
    return std::move(p.area);
}
BorderedGrid quinn(kuv::RoutingContext& f, const BorderedGrid& dem) {
    f.CIT = 100000.0f;
    f.pVal = 3.0f;
    kuv::ProportionalArea p = kuv::quinnArea(f, dem, kuv::createPointerD8(f, dem));
    kuv::convertAreas(f, p.area);
    return std::move(p.area);
}

// Times a proportional routing; counts cells a second and the peak bytes a
// cell of the run, the DEM's 4 bytes included.
template <BorderedGrid (*Route)(kuv::RoutingContext&, const BorderedGrid&)>
void proportional(benchmark::State& state, kuv::FlowAlgorithm alg) {
    const int size = static_cast<int>(state.range(0));
    const bool memory = state.range(1) != 0;
    const BorderedGrid& dem = filledBenchmarkDem(size);
    kuv::RoutingContext f = routing(size, memory, alg);
    const double cells = static_cast<double>(size) * size;
    double peak = 0.0;
    for (auto _ : state) {
        const long before = statusKiB("VmRSS");
        resetPeak();
        BorderedGrid result = Route(f, dem);
        benchmark::DoNotOptimize(result.data());
        const double run = static_cast<double>(statusKiB("VmHWM") - before) * 1024.0;
        peak = std::max(peak, run / cells + 4.0);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    state.counters["peak_bytes_per_cell"] = peak;
}
void BM_AdraLinearArea(benchmark::State& state) {
    proportional<adraLinear>(state, kuv::FlowAlgorithm::ADRA);
}
void BM_AdraSigmoidalArea(benchmark::State& state) {
    proportional<adraSigmoidal>(state, kuv::FlowAlgorithm::ADRA);
}
void BM_FD8QuinnArea(benchmark::State& state) {
    proportional<quinn>(state, kuv::FlowAlgorithm::FD8Quinn);
}

// calcD8ContribArea on files: read, pointer, area, write. The peak is the
// run's own, over one row of the image.
void BM_CalcD8ContribArea(benchmark::State& state) {
    namespace fs = std::filesystem;
    const int size = static_cast<int>(state.range(0));
    const bool memory = state.range(1) != 0;
    const fs::path folder =
        fs::temp_directory_path() / ("kuv_bench_calc_d8_" + std::to_string(size));
    fs::create_directories(folder);
    const fs::path header = folder / "dem.dep";
    {
        kuv::bench::writeFloatHeader(header, size, size, 10.0, 0, 1);
        const BorderedGrid& dem = filledBenchmarkDem(size);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(dem.rowPtr(r) + 1),
                    static_cast<std::streamsize>(size) * 4);
    }
    const double cells = static_cast<double>(size) * size;
    double peak = 0.0;
    for (auto _ : state) {
        const long before = statusKiB("VmRSS");
        resetPeak();
        if (!kuv::calcD8ContribArea(header, folder / "area.dep", "SCA", 1.0f, memory, false))
            state.SkipWithError("calcD8ContribArea failed");
        const double run = static_cast<double>(statusKiB("VmHWM") - before) * 1024.0;
        peak = std::max(peak, run / cells);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    state.counters["peak_bytes_per_cell"] = peak;
    fs::remove_all(folder);
}

// ---- Whole runs of the flow routing tool ----
//
// runFlowRouting on files, end to end: the DEM read, the pointer and the
// area, the area written (specific area, no streams file), and with
// `pointer` the pointer file too. Arguments: DEM size, memory mode, the
// FlowAlgorithm number, the threads (0: all cores) and the pointer file. The
// time is wall time.
void BM_FlowRoutingRun(benchmark::State& state) {
    namespace fs = std::filesystem;
    const int size = static_cast<int>(state.range(0));
    const bool memory = state.range(1) != 0;
    const auto alg = static_cast<kuv::FlowAlgorithm>(state.range(2));
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(3)));
    const bool pointer = state.range(4) != 0;
    // A folder of this process's own, so that two programs can run at once.
    const fs::path folder =
        fs::temp_directory_path() /
        ("kuv_bench_flow_run_" + std::to_string(size) + "_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        kuv::bench::writeFloatHeader(folder / "dem.dep", size, size, 10.0, 0, 1);
        const BorderedGrid& dem = filledBenchmarkDem(size);
        std::ofstream d(folder / "dem.kuv", std::ios::binary);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(dem.rowPtr(r) + 1),
                    static_cast<std::streamsize>(size) * 4);
    }
    kuv::host().setWorkingDirectory(folder);
    for (auto _ : state) {
        kuv::FlowRoutingOptions o;
        o.demName = "dem";
        o.algorithm = alg;
        o.optimizeForMemory = memory;
        o.pointerFile = pointer;
        o.catchmentArea = true;
        o.exponentText = alg == kuv::FlowAlgorithm::FD8Quinn ? "3" : "6";
        o.createStreamsFile = false;
        if (!kuv::runFlowRouting(o)) state.SkipWithError("runFlowRouting failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void runs(benchmark::internal::Benchmark* b) {
    using A = kuv::FlowAlgorithm;
    for (int size : {1000, 4000})
        for (A alg : {A::D8, A::Rho8, A::FD8, A::FRho8, A::DInfinity, A::ADRA, A::FD8Quinn})
            for (int memory : {0, 1}) b->Args({size, memory, static_cast<int>(alg), 0, 0});
    // D8 and Rho8 on one thread and on all, with and without the pointer
    // file (at 1,000² for instruction counts under callgrind).
    for (int size : {1000, 4000})
        for (A alg : {A::D8, A::Rho8})
            for (int threads : {1, 0})
                for (int pointer : {0, 1})
                    b->Args({size, 0, static_cast<int>(alg), threads, pointer});
    b->ArgNames({"size", "memory", "alg", "threads", "pointer"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : {1000, 4000})
        for (int memory : {0, 1}) b->Args({size, memory});
    b->ArgNames({"size", "memory"})->Unit(benchmark::kMillisecond)->Iterations(2);
}

void drained(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->ArgName("memory")->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_D8PointerAndArea)->Apply(sizes);
BENCHMARK(BM_Rho8PointerAndArea)->Apply(sizes);
BENCHMARK(BM_FD8Area)->Apply(sizes);
BENCHMARK(BM_FRho8Area)->Apply(sizes);
BENCHMARK(BM_FD8Mask)
    ->Args({4000, 1})
    ->ArgNames({"size", "memory"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_DinfPointerAndArea)->Apply(sizes);
BENCHMARK(BM_D8PointerOnly)->Apply(sizes);
BENCHMARK(BM_D8AreaOnly)->Apply(sizes);
BENCHMARK(BM_DinfPointerOnly)->Apply(sizes);
BENCHMARK(BM_DinfAreaOnly)->Apply(sizes);
BENCHMARK(BM_D8PointerAndAreaDrained)->Apply(drained);
BENCHMARK(BM_FD8AreaDrained)->Apply(drained);
BENCHMARK(BM_DinfPointerAndAreaDrained)->Apply(drained);
BENCHMARK(BM_AdraLinearArea)->Apply(sizes);
BENCHMARK(BM_AdraSigmoidalArea)->Apply(sizes);
BENCHMARK(BM_FD8QuinnArea)->Apply(sizes);
BENCHMARK(BM_CalcD8ContribArea)->Apply(sizes);
BENCHMARK(BM_FlowRoutingRun)->Apply(runs);

}  // namespace
