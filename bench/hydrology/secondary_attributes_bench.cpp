// Secondary terrain attributes on the filled synthetic benchmark DEMs: the
// in-memory areas of the seven routings in both modes, the index stage
// (both slopes and the three indices) and a whole D8 run with its files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/host.h"
#include "hydrology/run_secondary_attributes.h"
#include "hydrology/secondary_attributes.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;
using kuv::FlowAlgorithm;

using kuv::bench::filledBenchmarkDem;

// Arguments: routing (FlowAlgorithm), DEM size, memory mode (1) or speed (0).
void BM_SecondaryArea(benchmark::State& state) {
    const auto alg = static_cast<FlowAlgorithm>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    const bool memory = state.range(2) != 0;
    const BorderedGrid& dem = filledBenchmarkDem(size);
    for (auto _ : state) {
        kuv::SecondaryAttributesRun run;
        run.routing = kuv::routingContext(size, size, 10.0f);
        run.routing.optimizeForMemory = memory;
        run.txtMaxMu = alg == FlowAlgorithm::FD8Quinn ? "3" : "6";
        if (alg == FlowAlgorithm::Rho8 || alg == FlowAlgorithm::FRho8)
            run.routing.randomField = kuv::drawRandomField(size, size, kuv::host().random());
        BorderedGrid area = run.contributingArea(alg, dem);
        benchmark::DoNotOptimize(area.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

// Both slopes and the three indices over D8 areas computed beforehand.
// Arguments: size, threads (0 all).
void BM_IndexStage(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(1)));
    const BorderedGrid& dem = filledBenchmarkDem(size);
    kuv::SecondaryAttributesRun run;
    run.routing = kuv::routingContext(size, size, 10.0f);
    run.routing.optimizeForMemory = false;
    BorderedGrid as = run.contributingArea(FlowAlgorithm::D8, dem);
    kuv::toSpecificArea(as, 10.0f);
    for (auto _ : state) {
        const BorderedGrid s = kuv::localSlope(dem, 10.0f);
        const BorderedGrid fp = kuv::flowPathSlope(dem, 10.0f);
        bool tooLarge = false;
        const BorderedGrid wi = kuv::wetnessIndexGrid(as, s, tooLarge);
        const BorderedGrid rsp = kuv::streamPowerGrid(as, fp, 1.0, tooLarge);
        const BorderedGrid ls = kuv::lsFactorGrid(as, s, tooLarge);
        benchmark::DoNotOptimize(wi.data());
        benchmark::DoNotOptimize(rsp.data());
        benchmark::DoNotOptimize(ls.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

// ---- Whole runs: files, time and peak memory ----
//
// The peak is the kernel's high-water mark of the resident set, reset
// before each run, less the resident set before it: run one benchmark alone
// (--benchmark_filter=...) for clean figures.

using kuv::bench::resetPeak;
using kuv::bench::statusKiB;

// Writes the filled DEM of the given size as dem.dep / dem.kuv in a
// folder of its own and makes that the working directory.
std::filesystem::path demFolder(int size) {
    const BorderedGrid& dem = filledBenchmarkDem(size);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kuv_sta_bench_" + std::to_string(size));
    std::filesystem::create_directories(dir);
    float lo = dem(1, 1), hi = lo;
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) {
            lo = std::min(lo, dem(c, r));
            hi = std::max(hi, dem(c, r));
        }
    kuv::bench::writeFloatHeader(dir / "dem.dep", size, size, 10.0, lo, hi);
    std::ofstream d(dir / "dem.kuv", std::ios::binary);
    for (int r = 1; r <= size; ++r)
        d.write(reinterpret_cast<const char*>(dem.rowPtr(r) + 1),
                static_cast<std::streamsize>(size * sizeof(float)));
    kuv::host().setWorkingDirectory(dir);
    return dir;
}

// A whole run with all three outputs, reading and writing included.
// Arguments: routing (FlowAlgorithm), DEM size, memory mode (1) or speed
// (0), threads (0 all).
void BM_WholeRun(benchmark::State& state) {
    const auto alg = static_cast<FlowAlgorithm>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(3)));
    const std::filesystem::path dir = demFolder(size);
    const double cells = static_cast<double>(size) * size;
    double peak = 0.0;
    for (auto _ : state) {
        kuv::SecondaryAttributesOptions o;
        o.demName = "dem";
        o.algorithm = alg;
        o.optimizeForMemory = state.range(2) != 0;
        o.exponentText = alg == FlowAlgorithm::FD8Quinn ? "3" : "6";
        o.wetnessIndex = o.streamPower = o.lsFactor = true;
        const long before = statusKiB("VmRSS");
        resetPeak();
        if (!kuv::calcSecondaryAttributes(o)) state.SkipWithError("run failed");
        peak = std::max(peak, static_cast<double>(statusKiB("VmHWM") - before) * 1024.0 / cells);
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
    state.counters["peak_bytes_per_cell"] = peak;
}

void wholeRuns(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 0}) {
        b->Args({static_cast<int>(FlowAlgorithm::D8), 4000, 0, threads});
        b->Args({static_cast<int>(FlowAlgorithm::D8), 4000, 1, threads});
    }
    for (FlowAlgorithm a :
         {FlowAlgorithm::D8, FlowAlgorithm::Rho8, FlowAlgorithm::FD8, FlowAlgorithm::FRho8,
          FlowAlgorithm::DInfinity, FlowAlgorithm::FD8Quinn, FlowAlgorithm::ADRA})
        for (int memory : {0, 1}) b->Args({static_cast<int>(a), 2000, memory, 0});
    b->ArgNames({"routing", "size", "memory", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

// ---- What the status texts cost ----

// A host that keeps every status text it is given and counts the turns of
// the event loop, as a window's label would be set and repainted.
class ShowingHost : public kuv::HeadlessHost {
  public:
    void setStatusCaption(const std::string& text) override {
        shown = text;
        ++texts;
    }
    void processEvents() override { ++turns; }
    std::string shown;
    std::int64_t texts = 0, turns = 0;
};

// D8 area on the unfilled DEM, whose pits and flats are hundreds of
// thousands of outlets. Argument: 0 no hooks, 1 the tool's texts to a host
// that ignores them, 2 the tool's texts to a host that keeps them.
void BM_StatusTextCost(benchmark::State& state) {
    static const BorderedGrid raw = kuv::bench::syntheticDem(4000);
    const int variant = static_cast<int>(state.range(0));
    ShowingHost showing;
    kuv::HeadlessHost ignoring;
    kuv::ScopedHost scope(variant == 2 ? static_cast<kuv::Host&>(showing)
                                       : static_cast<kuv::Host&>(ignoring));
    std::int64_t outlets = 0;
    for (auto _ : state) {
        kuv::RoutingContext ctx = kuv::routingContext(4000, 4000, 10.0f);
        ctx.optimizeForMemory = false;
        BorderedGrid pointer = kuv::createPointerD8(ctx, raw);
        if (variant != 0) ctx.hooks = kuv::secondaryAttributesHooks(FlowAlgorithm::D8, false);
        ctx.hooks.startCellDone = [&outlets, inner = ctx.hooks.startCellDone](std::int32_t done,
                                                                              double count) {
            ++outlets;
            if (inner) inner(done, count);
        };
        BorderedGrid area = kuv::D8CA(ctx, pointer);
        benchmark::DoNotOptimize(area.data());
    }
    state.counters["outlets"] =
        static_cast<double>(outlets) / static_cast<double>(state.iterations());
    state.counters["texts"] = static_cast<double>(showing.texts);
    state.SetItemsProcessed(state.iterations() * 4000 * 4000);
}

void routings(benchmark::internal::Benchmark* b) {
    for (FlowAlgorithm a :
         {FlowAlgorithm::D8, FlowAlgorithm::Rho8, FlowAlgorithm::FD8, FlowAlgorithm::FRho8,
          FlowAlgorithm::DInfinity, FlowAlgorithm::FD8Quinn, FlowAlgorithm::ADRA})
        for (int size : {1000, 4000})
            for (int memory : {0, 1}) b->Args({static_cast<int>(a), size, memory});
    b->ArgNames({"routing", "size", "memory"})->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_SecondaryArea)->Apply(routings);
BENCHMARK(BM_IndexStage)
    ->ArgsProduct({{1000, 4000}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_WholeRun)->Apply(wholeRuns);
BENCHMARK(BM_StatusTextCost)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
