// Speed of the terrain derivatives on the synthetic fractal DEM at 1,000²
// and 4,000² cells, one core: cells per second of each compute pass, and
// the seconds of each whole file procedure (read, compute, write) with the
// file cache warm.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/bench_support.h"
#include "support/synthetic_dem.h"
#include "terrain/curvature.h"
#include "terrain/run_derivatives.h"
#include "terrain/shaded_relief.h"
#include "terrain/slope_aspect.h"

namespace {

using kuv::BorderedGrid;
namespace fs = std::filesystem;

// Cell spacing given to each compute pass and also used to write the scratch header, so the
// in-memory passes and the file procedures describe the same terrain. At 1,000 cells the header's
// edges span 10,000.
constexpr float kCellSize = 10.0f;

using kuv::bench::benchmarkDem;

// The same DEM with its edges replicated into the ring, as the curvatures
// take it.
const BorderedGrid& replicatedDem(int size) {
    // Kept for the life of the process. A std::map never moves its elements, so a reference
    // returned for one size stays valid when another size is added later.
    static std::map<int, BorderedGrid> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        // A copy on purpose: benchmarkDem returns its shared cached grid, and replicateEdges
        // changes its argument in place. The slope, aspect and relief passes still need the cached
        // grid with its 999999 ring.
        BorderedGrid g = benchmarkDem(size);
        kuv::replicateEdges(g);
        it = cache.emplace(size, std::move(g)).first;
    }
    return it->second;
}

// Times one in-memory pass. The pass receives only the size and fetches its own grid from a cache,
// so both caches are filled before the loop; otherwise the first iteration would also pay for
// generating the DEM. Allocating and freeing the result grid is inside the timed region.
void timePass(benchmark::State& state, const std::function<BorderedGrid(int)>& pass) {
    const int size = static_cast<int>(state.range(0));
    benchmarkDem(size);
    replicatedDem(size);
    for (auto _ : state) {
        BorderedGrid out = pass(size);
        benchmark::DoNotOptimize(out.data());
    }
    // The library multiplies this per-iteration count by the iterations and divides by the
    // measured time: size 1,000 is 1,000,000 cells, so 10 iterations in 0.5 s report 20 million
    // cells/s.
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void SlopePercentPass(benchmark::State& state) {
    timePass(state, [](int n) {
        return kuv::slopeGrid(benchmarkDem(n), kCellSize, kuv::SlopeUnits::Percent);
    });
}
void SlopeDegreesPass(benchmark::State& state) {
    timePass(state, [](int n) {
        return kuv::slopeGrid(benchmarkDem(n), kCellSize, kuv::SlopeUnits::Degrees);
    });
}
void AspectPass(benchmark::State& state) {
    timePass(state, [](int n) { return kuv::aspectGrid(benchmarkDem(n), kCellSize); });
}
void MaximumDownwardSlopePass(benchmark::State& state) {
    timePass(state, [](int n) { return kuv::slopeD8Grid(benchmarkDem(n), kCellSize); });
}
void ShadedReliefPass(benchmark::State& state) {
    timePass(state, [](int n) { return kuv::shadedReliefGrid(benchmarkDem(n), kCellSize, 45.0); });
}
// The three curvature passes read the grid with replicated edges, unlike the passes above, which
// read the one with the constant ring.
void PlanCurvaturePass(benchmark::State& state) {
    timePass(state, [](int n) {
        return kuv::curvatureGrid(replicatedDem(n), kCellSize, kuv::Curvature::Plan);
    });
}
void ProfileCurvaturePass(benchmark::State& state) {
    timePass(state, [](int n) {
        return kuv::curvatureGrid(replicatedDem(n), kCellSize, kuv::Curvature::Profile);
    });
}
void TangentialCurvaturePass(benchmark::State& state) {
    timePass(state, [](int n) {
        return kuv::curvatureGrid(replicatedDem(n), kCellSize, kuv::Curvature::Tangential);
    });
}

// The DEM of a size as an image pair in a scratch folder, written once.
fs::path demFile(int size) {
    // The size is part of the folder name, so the two sizes never share files. RemoveScratch
    // builds the same name again, so change both together.
    const fs::path folder =
        fs::temp_directory_path() / ("kuv_bench_terrain_" + std::to_string(size));
    const fs::path header = folder / "dem.dep";
    if (fs::exists(header)) return header;
    fs::create_directories(folder);
    // The range 0 to 500 is a fixed nominal one, not measured from the cells.
    kuv::bench::writeFloatHeader(header, size, size, kCellSize, 0, 500);
    // The stream is flushed and closed when this function returns, before the caller hands the
    // header to a procedure.
    std::ofstream d(folder / "dem.kuv", std::ios::binary);
    const BorderedGrid& g = benchmarkDem(size);
    // Rows and columns count from 1 inside the ring. Starting at column 1 and writing 4 bytes for
    // each of size cells leaves the ring out of the file: 16,000 bytes a row at size 4,000.
    for (int r = 1; r <= size; ++r)
        d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * size);
    return header;
}

void timeProcedure(benchmark::State& state,
                   const std::function<bool(const fs::path&, fs::path&)>& procedure) {
    const int size = static_cast<int>(state.range(0));
    const fs::path header = demFile(size);
    fs::path warm = header.parent_path() / "out.dep";
    procedure(header, warm);  // warms the file cache
    for (auto _ : state) {
        // Built afresh each time because the procedure takes the path by non-const reference and
        // may change it.
        fs::path out = header.parent_path() / "out.dep";
        if (!procedure(header, out)) state.SkipWithError("the procedure failed");
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void CalcSlopeDegreesFile(benchmark::State& state) {
    timeProcedure(state, [](const fs::path& in, fs::path& out) {
        return kuv::calcSlope(in, out, 1.0, "degrees");
    });
}
void CalcSlopePercentFile(benchmark::State& state) {
    timeProcedure(state, [](const fs::path& in, fs::path& out) {
        return kuv::calcSlope(in, out, 1.0, "percent");
    });
}
void CalcAspectFile(benchmark::State& state) {
    timeProcedure(state,
                  [](const fs::path& in, fs::path& out) { return kuv::calcAspect(in, out, 1.0); });
}
void CalcSlopeD8File(benchmark::State& state) {
    timeProcedure(state,
                  [](const fs::path& in, fs::path& out) { return kuv::calcSlopeD8(in, out); });
}
void CalcShadedReliefFile(benchmark::State& state) {
    timeProcedure(state, [](const fs::path& in, fs::path& out) {
        return kuv::calcShadedRelief(in, out, 1.0, 45.0);
    });
}
void CalcPlanCurvFile(benchmark::State& state) {
    timeProcedure(
        state, [](const fs::path& in, fs::path& out) { return kuv::calcPlanCurv(in, out, 1.0); });
}
void CalcProfCurvFile(benchmark::State& state) {
    timeProcedure(
        state, [](const fs::path& in, fs::path& out) { return kuv::calcProfCurv(in, out, 1.0); });
}
void CalcTanCurvFile(benchmark::State& state) {
    timeProcedure(state,
                  [](const fs::path& in, fs::path& out) { return kuv::calcTanCurv(in, out, 1.0); });
}

// Expands to the calls chained onto a BENCHMARK registration, with the semicolon left to the place
// of use.
#define SIZES ->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(0.5)

BENCHMARK(SlopePercentPass) SIZES;
BENCHMARK(SlopeDegreesPass) SIZES;
BENCHMARK(AspectPass) SIZES;
BENCHMARK(MaximumDownwardSlopePass) SIZES;
BENCHMARK(ShadedReliefPass) SIZES;
BENCHMARK(PlanCurvaturePass) SIZES;
BENCHMARK(ProfileCurvaturePass) SIZES;
BENCHMARK(TangentialCurvaturePass) SIZES;
BENCHMARK(CalcSlopeDegreesFile) SIZES;
BENCHMARK(CalcSlopePercentFile) SIZES;
BENCHMARK(CalcAspectFile) SIZES;
BENCHMARK(CalcSlopeD8File) SIZES;
BENCHMARK(CalcShadedReliefFile) SIZES;
BENCHMARK(CalcPlanCurvFile) SIZES;
BENCHMARK(CalcProfCurvFile) SIZES;
BENCHMARK(CalcTanCurvFile) SIZES;

// Removes the scratch folders when the program ends.
struct RemoveScratch {
    ~RemoveScratch() {
        // These must be the sizes listed in SIZES, or a new size would leave its folder behind. A
        // folder that was never made, as when a filter skips the file benchmarks, is no error for
        // remove_all.
        for (int size : {1000, 4000})
            fs::remove_all(fs::temp_directory_path() /
                           ("kuv_bench_terrain_" + std::to_string(size)));
    }
} removeScratch;

}  // namespace
