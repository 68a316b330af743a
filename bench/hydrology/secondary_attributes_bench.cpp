// Secondary terrain attributes on the filled synthetic benchmark DEMs: the
// in-memory areas of the seven routings in both modes, the index stage
// (both slopes and the three indices) and a whole D8 run with its files.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/host.h"
#include "hydrology/secondary_attributes.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

using kuv::BorderedGrid;
using kuv::FlowAlgorithm;

const BorderedGrid& filledDem(int size) {
    static std::map<int, BorderedGrid> cache;
    auto it = cache.find(size);
    if (it == cache.end())
        it =
            cache
                .emplace(size, kuv::bench::priorityFloodFill(kuv::bench::syntheticDem(size), false))
                .first;
    return it->second;
}

// Arguments: routing (FlowAlgorithm), DEM size, memory mode (1) or speed (0).
void BM_SecondaryArea(benchmark::State& state) {
    const auto alg = static_cast<FlowAlgorithm>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    const bool memory = state.range(2) != 0;
    const BorderedGrid& dem = filledDem(size);
    for (auto _ : state) {
        kuv::SecondaryAttributesRun run;
        run.routing = kuv::routingContext(size, size, 10.0f);
        run.routing.optimizeForMemory = memory;
        run.txtMaxMu = alg == FlowAlgorithm::FD8Quinn ? "3" : "6";
        if (alg == FlowAlgorithm::Rho8 || alg == FlowAlgorithm::FRho8)
            run.routing.randomField = kuv::drawRandomField(size, size);
        BorderedGrid area = run.contributingArea(alg, dem);
        benchmark::DoNotOptimize(area.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

// Both slopes and the three indices over D8 areas computed beforehand.
void BM_IndexStage(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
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

// A whole run, D8 with all three outputs, reading and writing included.
void BM_WholeD8Run(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& dem = filledDem(size);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kuv_sta_bench_" + std::to_string(size));
    std::filesystem::create_directories(dir);
    {
        float lo = dem(1, 1), hi = lo;
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                lo = std::min(lo, dem(c, r));
                hi = std::max(hi, dem(c, r));
            }
        std::ofstream h(dir / "dem.dep", std::ios::binary);
        h << "min:\t" << lo << "\r\nmax:\t" << hi << "\r\nnorth:\t" << size * 10
          << "\r\nsouth:\t0\r\neast:\t" << size * 10 << "\r\nwest:\t0\r\ncols:\t" << size
          << "\r\nrows:\t" << size << "\r\ndata type:\tfloat\r\n";
        std::ofstream d(dir / "dem.kuv", std::ios::binary);
        for (int r = 1; r <= size; ++r)
            d.write(reinterpret_cast<const char*>(dem.rowPtr(r) + 1),
                    static_cast<std::streamsize>(size * sizeof(float)));
    }
    kuv::host().setWorkingDirectory(dir);
    for (auto _ : state) {
        kuv::SecondaryAttributesOptions o;
        o.demName = "dem";
        o.wetnessIndex = o.streamPower = o.lsFactor = true;
        if (!kuv::calcSecondaryAttributes(o)) state.SkipWithError("run failed");
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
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
BENCHMARK(BM_IndexStage)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WholeD8Run)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
