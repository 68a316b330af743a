// Speed of the flow-path and channel-link modes of the terrain-attribute
// dialog on the synthetic fractal DEM at 4,000² cells, one core: whole runs
// through runDepit (read, pointer, compute, write), on the DEM as it is and
// filled so that its former depressions drain (long flow paths), and the
// distance to the outlet, which no command runs, from the DEM grid.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"
#include "terrain/flowpath_attributes.h"
#include "terrain/run_depit.h"

namespace {

using kuv::BorderedGrid;
namespace fs = std::filesystem;

constexpr float kCellSize = 10.0f;

const BorderedGrid& dem(int size, bool filled) {
    static std::map<std::pair<int, bool>, BorderedGrid> cache;
    auto it = cache.find({size, filled});
    if (it == cache.end()) {
        BorderedGrid g = kuv::bench::syntheticDem(size);
        if (filled) g = kuv::bench::priorityFloodFill(std::move(g), true);
        g.setRing(999999.0f);
        it = cache.emplace(std::pair{size, filled}, std::move(g)).first;
    }
    return it->second;
}

void writeImage(const fs::path& header, const BorderedGrid& g) {
    const int cols = g.cols(), rows = g.rows();
    std::ofstream f(header, std::ios::binary);
    f << "min:\t0\r\nmax:\t500\r\nnorth:\t" << rows * kCellSize << "\r\nsouth:\t0\r\neast:\t"
      << cols * kCellSize << "\r\nwest:\t0\r\ncols:\t" << cols << "\r\nrows:\t" << rows
      << "\r\ndata type:\tfloat\r\n";
    fs::path data = header;
    data.replace_extension(".kuv");
    std::ofstream d(data, std::ios::binary);
    for (int r = 1; r <= rows; ++r)
        d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * cols);
}

// A folder with dem, filled and links (every cell a link cell, one link per
// 64 × 64 block), made once per size and set as the working directory.
void demFolder(int size) {
    static std::map<int, fs::path> folders;
    auto it = folders.find(size);
    if (it == folders.end()) {
        const fs::path folder =
            fs::temp_directory_path() / ("kuv_bench_flowpath_" + std::to_string(size));
        fs::create_directories(folder);
        writeImage(folder / "dem.dep", dem(size, false));
        writeImage(folder / "filled.dep", dem(size, true));
        BorderedGrid links = BorderedGrid::withRing(size, size, 999999.0f);
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c)
                links(c, r) = static_cast<float>(1 + (c - 1) / 64 + ((r - 1) / 64) * 64);
        writeImage(folder / "links.dep", links);
        it = folders.emplace(size, folder).first;
    }
    kuv::host().setWorkingDirectory(it->second);
}

void setRate(benchmark::State& state, int size) {
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void WholeRun(benchmark::State& state, const char* mode, const char* input) {
    const int size = static_cast<int>(state.range(0));
    demFolder(size);
    for (auto _ : state) {
        kuv::DepitOptions o;
        o.txtDEM = input;
        o.txtOutput = "out";
        o.Tag = mode;
        o.txtMask = "links";
        o.txtStreamValue = "0";
        o.chkStats = false;
        if (!kuv::runDepit(o)) state.SkipWithError("the run failed");
    }
    setRate(state, size);
}

// The pointer and the walks of the distance to the outlet, without a mask.
void DistToOutletGrid(benchmark::State& state, bool filled) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& g = dem(size, filled);
    for (auto _ : state) {
        kuv::PointerGrid p(g.colLo(), g.colHi(), g.rowLo(), g.rowHi(), 0);
        kuv::calcD8Pointer(g, "", p, g.rowLo(), g.rowHi(), g.colLo(), g.colHi(), kCellSize);
        BorderedGrid out = kuv::distToOutletGrid(p, kCellSize, nullptr, 0.0f);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, size);
}

}  // namespace

#define KUV_FLOWPATH_RUN(name, mode)                          \
    BENCHMARK_CAPTURE(WholeRun, name##Filled, mode, "filled") \
        ->Arg(4000)                                           \
        ->Unit(benchmark::kMillisecond)                       \
        ->Iterations(1);                                      \
    BENCHMARK_CAPTURE(WholeRun, name##Unfilled, mode, "dem")  \
        ->Arg(4000)                                           \
        ->Unit(benchmark::kMillisecond)                       \
        ->Iterations(1)
KUV_FLOWPATH_RUN(MaxUpslopeLength, "flow path length");
KUV_FLOWPATH_RUN(MinUpslopeLength, "minimum flowpath length");
KUV_FLOWPATH_RUN(MeanUpslopeLength, "mean upslope flowpath length");
KUV_FLOWPATH_RUN(MeanUpslopeElevation, "mean upslope elevation");
KUV_FLOWPATH_RUN(MeanUpslopeSlope, "mean upslope slope");
KUV_FLOWPATH_RUN(EdgeContamination, "Edge Contamination");
KUV_FLOWPATH_RUN(InflowingCells, "Number of Inflowing Pixels");
KUV_FLOWPATH_RUN(ValleyBottoms, "Find Valley Pixels");
KUV_FLOWPATH_RUN(DrainageNetwork, "local drainage direction network");
KUV_FLOWPATH_RUN(LinkSlope, "Average Channel Slope");
KUV_FLOWPATH_RUN(LinkLength, "Channel Length");
BENCHMARK_CAPTURE(DistToOutletGrid, Filled, true)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DistToOutletGrid, Unfilled, false)->Arg(4000)->Unit(benchmark::kMillisecond);
