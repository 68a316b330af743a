// Watershed delineation on the synthetic benchmark DEMs, filled with
// increments so that every cell drains: seed labelling, the stream seeds
// (links, orders, magnitudes), hillslope grouping, and the dialog's run and
// the calculator's seed-image procedure from image files.
//
// The stream image marks the cells whose D8 contributing area is at least
// 100 cells.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hydrology/hillslope_groups.h"
#include "hydrology/run_watershed.h"
#include "hydrology/run_watershed_from_seeds.h"
#include "hydrology/stream_seeds.h"
#include "hydrology/watershed_labelling.h"
#include "raster/d8_pointer.h"
#include "raster/image_io.h"
#include "raster/neighbours.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;
using kuv::PointerGrid;

// Times watershed code at two levels: procedures on grids in memory, and whole runs that read and
// write images. Both draw on one Inputs object per size, which holds the pointer, stream and seed
// grids as members and also writes the DEM, streams and seeds to a scratch folder. It is built on
// first use, outside the timed loops. The procedures change their grid in place, so those
// benchmarks hand them a new copy in each iteration, made with the timer paused, and the cached
// grids stay as built.
constexpr float kCellSize = 10.0f;
constexpr int kStreamArea = 100;

// Holds the inputs of one DEM size and owns their folder, which the destructor deletes. The
// constructor's order matters: the pointers come from the filled DEM, the streams from the
// pointers, and the files are written last from copies, since the members are still needed in
// memory.
struct Inputs {
    explicit Inputs(int size)
        : size(size),
          folder(fs::temp_directory_path() / ("kuv_bench_watershed_" + std::to_string(size))) {
        fs::create_directories(folder);
        const fs::path tmpl = folder / "template.dep";
        { kuv::bench::writeFloatHeader(tmpl, size, size, kCellSize); }
        const BorderedGrid dem =
            kuv::bench::priorityFloodFill(kuv::bench::syntheticDem(size), true);
        pointer = PointerGrid::withRing(size, size);
        kuv::calcD8Pointer(dem, "", pointer, 0, size + 1, 0, size + 1, kCellSize);
        // Reads the pointer member, so it must follow calcD8Pointer.
        streams = streamImage();
        // Seeds: 1,000 random cells; outlets: 100 random points.
        std::mt19937 gen(3);
        std::uniform_int_distribution<int> cell(1, size);
        seeds = BorderedGrid::withRing(size, size, kuv::kRingValue);
        // Two draws can hit the same cell, where the later number replaces the earlier, so there
        // may be slightly fewer than 1,000 seeds. The outlets below go on with the same generator:
        // changing the number of seeds moves them too.
        for (int i = 1; i <= 1000; ++i) seeds(cell(gen), cell(gen)) = static_cast<float>(i);
        for (int i = 0; i < 100; ++i) {
            if (!outlets.empty()) outlets += "\r\n";
            // For size 1000, column draws 1 to 1000 give x from 0 to 9990, and row draws 1 to 1000
            // give y from 10000 down to 10. A tab parts x from y, and CR LF parts the points, with
            // none after the last.
            outlets += std::to_string((cell(gen) - 1) * kCellSize) + "\t" +
                       std::to_string((size - cell(gen) + 1) * kCellSize);
        }
        write(tmpl, BorderedGrid(dem), "dem");
        write(tmpl, BorderedGrid(streams), "streams");
        write(tmpl, BorderedGrid(seeds), "seeds");
    }
    ~Inputs() { fs::remove_all(folder); }

    // 1 where the D8 contributing area reaches kStreamArea cells, else 0.
    BorderedGrid streamImage() const {
        // The width counts the ring column on each side, so cell (c, r) has index r * w + c in the
        // pointer and area arrays alike.
        const int w = size + 2;
        const kuv::d8::Offsets off(w);
        // Each cell starts at 1 because it counts itself in its contributing area.
        std::vector<std::int32_t> area(static_cast<std::size_t>(w) * (size + 2), 1);
        std::vector<std::uint8_t> inflow(area.size(), 0);
        const std::uint8_t* p = pointer.data();
        // Gives the index of the cell that i drains to, or -1 if i has no direction or drains into
        // the ring. Callers pass inner cells only, so the neighbour's index stays inside the
        // array.
        auto next = [&](std::size_t i) -> std::ptrdiff_t {
            const int k = kuv::directionOfCode(p[i]);
            if (k < 0) return -1;
            const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + off[k];
            return p[j] == kuv::d8::Ring ? -1 : j;
        };
        // A cell has at most eight neighbours draining into it, so a byte is enough for the count.
        for (std::size_t i = 0; i < area.size(); ++i)
            if (p[i] != kuv::d8::Ring)
                if (std::ptrdiff_t j = next(i); j >= 0) ++inflow[j];
        std::vector<std::size_t> stack;
        for (std::size_t i = 0; i < area.size(); ++i)
            if (p[i] != kuv::d8::Ring && inflow[i] == 0) stack.push_back(i);
        // Passes areas downstream. A cell is pushed only when its last inflow has been added, so
        // its area is final when it is popped, whatever the order of the stack. Two heads joining
        // in one cell give it 1 + 1 + 1 = 3.
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            if (std::ptrdiff_t j = next(i); j >= 0) {
                area[j] += area[i];
                if (--inflow[j] == 0) stack.push_back(static_cast<std::size_t>(j));
            }
        }
        BorderedGrid s = BorderedGrid::withRing(size, size, kuv::kRingValue);
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c)
                s(c, r) = area[static_cast<std::size_t>(r) * w + c] >= kStreamArea ? 1.0f : 0.0f;
        return s;
    }
    void write(const fs::path& tmpl, BorderedGrid&& grid, const char* name) {
        fs::path out = folder / (std::string(name) + ".dep");
        kuv::writeImage(tmpl, std::move(grid), out, 1, size, 1, size, "float");
    }
    // Returns a string, as the names in WatershedOptions are filled from it; callers that need a
    // path join with folder instead.
    std::string operator/(const char* name) const { return (folder / name).string(); }

    int size;
    fs::path folder;
    PointerGrid pointer;
    BorderedGrid streams, seeds;
    std::string outlets;
};

// Keeps each size until the program exits, so benchmarks of one size share the same seeds, streams
// and files.
const Inputs& inputs(int size) {
    static std::map<int, std::unique_ptr<Inputs>> cache;
    auto& slot = cache[size];
    if (!slot) slot = std::make_unique<Inputs>(size);
    return *slot;
}

void cells(benchmark::State& state, int size) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

// Works on the same seeds that BM_WatershedFromSeeds reads from its image, so the two differ by
// the reading, the pointers and the writing.
void BM_LabelWatersheds(benchmark::State& state) {
    const Inputs& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid s = in.seeds;
        state.ResumeTiming();
        kuv::labelWatersheds(in.pointer, s);
        benchmark::DoNotOptimize(s.data());
    }
    cells(state, in.size);
}

// Shared loop of the three stream procedures, each of which overwrites the stream grid with its
// result; without the new copy a second iteration would start from numbers instead of 0 and 1.
template <class Procedure>
void streamProcedure(benchmark::State& state, Procedure procedure) {
    const Inputs& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid s = in.streams;
        state.ResumeTiming();
        procedure(in.pointer, s);
        benchmark::DoNotOptimize(s.data());
    }
    cells(state, in.size);
}

void BM_StreamIndex(benchmark::State& state) {
    streamProcedure(state, [](const PointerGrid& p, BorderedGrid& s) { kuv::streamIndex(p, s); });
}
void BM_StrahlerOrder(benchmark::State& state) {
    streamProcedure(state, [](const PointerGrid& p, BorderedGrid& s) { kuv::strahlerOrder(p, s); });
}
void BM_ShreveMagnitude(benchmark::State& state) {
    streamProcedure(state,
                    [](const PointerGrid& p, BorderedGrid& s) { kuv::shreveMagnitude(p, s); });
}

// The grid the hillslope method groups: link areas, stream cells 0.
void BM_GroupHillslopes(benchmark::State& state) {
    const Inputs& in = inputs(static_cast<int>(state.range(0)));
    BorderedGrid prepared = in.streams;
    // The link numbers serve as seeds for the labelling, so the stream cells can be set to 0 only
    // after it. The test reads in.streams because prepared no longer holds the 0 and 1 marks.
    kuv::streamIndex(in.pointer, prepared);
    kuv::labelWatersheds(in.pointer, prepared);
    for (int r = 1; r <= in.size; ++r)
        for (int c = 1; c <= in.size; ++c)
            if (in.streams(c, r) == 1.0f) prepared(c, r) = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid g = prepared;
        state.ResumeTiming();
        kuv::groupHillslopes(g);
        benchmark::DoNotOptimize(g.data());
    }
    cells(state, in.size);
}

// Sets the stream image and the outlet list for either method, so the two benchmarks differ in
// nothing but the method.
void runFromFiles(benchmark::State& state, kuv::WatershedMethod method) {
    const Inputs& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kuv::WatershedOptions o;
        o.demName = in / "dem.dep";
        o.imageName = in / "streams.dep";
        o.seedList = in.outlets;
        o.outputName = in / "out";
        o.method = method;
        if (!kuv::delineateWatersheds(o)) state.SkipWithError("run failed");
    }
    cells(state, in.size);
}
void BM_DelineatePoints(benchmark::State& state) {
    runFromFiles(state, kuv::WatershedMethod::Digitize);
}
void BM_DelineateHillslopes(benchmark::State& state) {
    runFromFiles(state, kuv::WatershedMethod::Hillslopes);
}

void BM_WatershedFromSeeds(benchmark::State& state) {
    const Inputs& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fs::path out = in.folder / "calc.dep";
        if (!kuv::watershedFromSeeds(in.folder / "dem.dep", 1.0, in.folder / "seeds.dep", out))
            state.SkipWithError("run failed");
    }
    cells(state, in.size);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(4000)->ArgName("size")->Unit(benchmark::kMillisecond)->Iterations(2);
}

}  // namespace

BENCHMARK(BM_LabelWatersheds)->Apply(sizes);
BENCHMARK(BM_StreamIndex)->Apply(sizes);
BENCHMARK(BM_StrahlerOrder)->Apply(sizes);
BENCHMARK(BM_ShreveMagnitude)->Apply(sizes);
BENCHMARK(BM_GroupHillslopes)->Apply(sizes);
BENCHMARK(BM_DelineatePoints)->Apply(sizes);
BENCHMARK(BM_WatershedFromSeeds)->Apply(sizes);
BENCHMARK(BM_DelineateHillslopes)->Apply(sizes);
