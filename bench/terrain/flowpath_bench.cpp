// Speed of the flow-path and channel-link modes of the terrain-attribute
// dialog on the synthetic fractal DEM at 4,000² cells, one core: whole runs
// through runDepit (read, pointer, compute, write), on the DEM as it is and
// filled so that its former depressions drain (long flow paths), and the
// compute of each from the DEM grid with the D8 pointer (the distance to
// the outlet, which no command runs, only so).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"
#include "terrain/channel_links.h"
#include "terrain/flowpath_attributes.h"
#include "terrain/run_depit.h"

namespace {

using kuv::BorderedGrid;
namespace fs = std::filesystem;

constexpr float kCellSize = 10.0f;

// The benchmark DEM, or that DEM filled with the gradient, made once a size.
const BorderedGrid& dem(int size, bool filled) {
    return filled ? kuv::bench::filledBenchmarkDem(size, true) : kuv::bench::benchmarkDem(size);
}

// The cells go into a second file beside the header, under the same name with the extension .kuv;
// the path given as the header is not changed, as the extension is replaced on a copy.
void writeImage(const fs::path& header, const BorderedGrid& g) {
    const int cols = g.cols(), rows = g.rows();
    kuv::bench::writeFloatHeader(header, cols, rows, kCellSize, 0, 500);
    fs::path data = header;
    data.replace_extension(".kuv");
    std::ofstream d(data, std::ios::binary);
    // Rows 1 to rows are the DEM proper, and the + 1 steps over the ring cell at the left, so no
    // border value reaches the file. Each write is 4 bytes a cell, 16,000 bytes for a row of 4,000
    // columns.
    for (int r = 1; r <= rows; ++r)
        d.write(reinterpret_cast<const char*>(g.rowPtr(r) + 1), 4L * cols);
}

// A folder with dem, filled and links (every cell a link cell, one link per
// 64 × 64 block), made once per size and set as the working directory.
void demFolder(int size) {
    // The map lives as long as the process, so the files are written at the first call for a size
    // and reused by each later benchmark. A new process starts with an empty map and writes them
    // again into the same folder, whose name holds only the size.
    static std::map<int, fs::path> folders;
    auto it = folders.find(size);
    if (it == folders.end()) {
        const fs::path folder =
            fs::temp_directory_path() / ("kuv_bench_flowpath_" + std::to_string(size));
        fs::create_directories(folder);
        writeImage(folder / "dem.dep", dem(size, false));
        writeImage(folder / "filled.dep", dem(size, true));
        BorderedGrid links = BorderedGrid::withRing(size, size, 999999.0f);
        // Block numbers run along a row of blocks and step by 64 from one row of blocks to the
        // next: cell (1, 1) gets 1, cell (65, 1) gets 2, cell (1, 65) gets 65 and cell (4000,
        // 4000) gets 1 + 62 + 62 × 64 = 4031. They stay distinct up to 64 blocks across, that is
        // 4,096 columns; beyond that a block would share its number with one in the next row. They
        // start at 1, so no cell holds the 0 that WholeRun passes as txtStreamValue.
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c)
                links(c, r) = static_cast<float>(1 + (c - 1) / 64 + ((r - 1) / 64) * 64);
        writeImage(folder / "links.dep", links);
        it = folders.emplace(size, folder).first;
    }
    // Set on each call, also when the folder already exists, because WholeRun names its files
    // without a path.
    kuv::host().setWorkingDirectory(it->second);
}

void setRate(benchmark::State& state, int size) {
    // The counter takes the cells of one iteration; the library multiplies by the iterations and
    // divides by the time. At 4,000² that is 16 million cells, so a run of 2 seconds shows 8
    // million cells/s. The cast comes before the product, which is thus formed in double and
    // cannot overflow int.
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void WholeRun(benchmark::State& state, const char* mode, const char* input) {
    const int size = static_cast<int>(state.range(0));
    // Called before the loop, so that making the DEMs and writing the images stays out of the
    // timing.
    demFolder(size);
    for (auto _ : state) {
        kuv::DepitOptions o;
        o.txtDEM = input;
        o.txtOutput = "out";
        o.Tag = mode;
        // The mask and the stream value are set for every mode alike, so that one function serves
        // the link modes and the others.
        o.txtMask = "links";
        o.txtStreamValue = "0";
        o.chkStats = false;
        // SkipWithError marks the benchmark as failed but does not leave the function. The runs
        // are registered with one iteration, so the loop ends after a failure all the same.
        if (!kuv::runDepit(o)) state.SkipWithError("the run failed");
    }
    setRate(state, size);
}

// The pointer grid takes the index bounds of the DEM, ring included, and the pointer pass is given
// those same bounds, so both grids can be addressed with the same column and row.
kuv::PointerGrid pointerOf(const BorderedGrid& g) {
    kuv::PointerGrid p(g.colLo(), g.colHi(), g.rowLo(), g.rowHi(), 0);
    kuv::calcD8Pointer(g, "", p, g.rowLo(), g.rowHi(), g.colLo(), g.colHi(), kCellSize);
    return p;
}

// The compute of a mode from the DEM grid, the D8 pointer included.
template <class Compute>
void GridPass(benchmark::State& state, bool filled, Compute compute) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& g = dem(size, filled);
    for (auto _ : state) {
        // The pointer is made anew in each iteration, inside the timing. To get the cost of a
        // compute alone, subtract the PointerOnly time for the same DEM from that of the mode.
        const kuv::PointerGrid p = pointerOf(g);
        auto out = compute(g, p);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, size);
}

// The baseline for the other passes: it does no work on the grid beyond reading one byte. The
// vector is there because GridPass calls data() on whatever the compute returns.
const auto kPointerOnly = [](const BorderedGrid&, const kuv::PointerGrid& p) {
    return std::vector<std::uint8_t>(1, p.data()[0]);
};
const auto kLongest = [](const BorderedGrid&, const kuv::PointerGrid& p) {
    return kuv::upslopeLengthGrid(p, kCellSize, kuv::UpslopeLength::Longest);
};
const auto kMean = [](const BorderedGrid&, const kuv::PointerGrid& p) {
    return kuv::upslopeLengthGrid(p, kCellSize, kuv::UpslopeLength::Mean);
};
const auto kMeanSlope = [](const BorderedGrid& g, const kuv::PointerGrid& p) {
    return kuv::meanUpslopeSlopeGrid(g, p, kCellSize);
};
const auto kMeanElevation = [](const BorderedGrid& g, const kuv::PointerGrid& p) {
    return kuv::meanUpslopeElevGrid(g, p);
};
const auto kEdge = [](const BorderedGrid&, const kuv::PointerGrid& p) {
    return kuv::edgeContaminationGrid(p);
};
const auto kInflow = [](const BorderedGrid&, const kuv::PointerGrid& p) {
    return kuv::inflowingGrid(p);
};
const auto kValleys = [](const BorderedGrid& g, const kuv::PointerGrid& p) {
    return kuv::valleyGrid(g, p, kCellSize);
};
// Every cell a link cell, one link per 64 × 64 block.
const BorderedGrid& blockLinks(int size) {
    // The same numbering as the links image of demFolder, so the grid passes and the whole runs
    // work on the same links. The returned reference stays valid as further sizes are added, since
    // a std::map does not move its elements.
    static std::map<int, BorderedGrid> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        BorderedGrid links = BorderedGrid::withRing(size, size, 999999.0f);
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c)
                links(c, r) = static_cast<float>(1 + (c - 1) / 64 + ((r - 1) / 64) * 64);
        it = cache.emplace(size, std::move(links)).first;
    }
    return it->second;
}
// The column count stands for the size of the link grid, so the DEM has to be square. The summary
// is required by the call and dropped.
const auto kLinkLength = [](const BorderedGrid& g, const kuv::PointerGrid& p) {
    kuv::LinkSummary summary;
    return kuv::linkLengthGrid(p, blockLinks(g.cols()), 0.0, kCellSize, summary);
};
// The slope comes from the elevations, so the pointer is not used here, yet its time is still in
// the result because GridPass makes it for every compute.
const auto kLinkSlope = [](const BorderedGrid& g, const kuv::PointerGrid&) {
    kuv::LinkSummary summary;
    return kuv::averageLinkSlopeGrid(kuv::linkCellSlopeGrid(g, kCellSize), blockLinks(g.cols()),
                                     0.0, summary);
};
const auto kDistance = [](const BorderedGrid&, const kuv::PointerGrid& p) {
    return kuv::distToOutletGrid(p, kCellSize, nullptr, 0.0f);
};

}  // namespace

// Registers a mode twice, on the filled and on the unfilled image, with one timed run each. The
// last line has no semicolon; the use of the macro supplies it.
#define KUV_FLOWPATH_RUN(name, mode)                          \
    BENCHMARK_CAPTURE(WholeRun, name##Filled, mode, "filled") \
        ->Arg(4000)                                           \
        ->Unit(benchmark::kMillisecond)                       \
        ->Iterations(1);                                      \
    BENCHMARK_CAPTURE(WholeRun, name##Unfilled, mode, "dem")  \
        ->Arg(4000)                                           \
        ->Unit(benchmark::kMillisecond)                       \
        ->Iterations(1)
// The strings go unchanged into DepitOptions::Tag, so their mixed spelling and capitals have to
// stay as they are.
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
// No iteration count is fixed here, unlike for the whole runs: the library repeats the pass until
// the time is long enough to measure.
#define KUV_GRID_PASS(name, compute)                            \
    BENCHMARK_CAPTURE(GridPass, name##Filled, true, compute)    \
        ->Arg(4000)                                             \
        ->Unit(benchmark::kMillisecond);                        \
    BENCHMARK_CAPTURE(GridPass, name##Unfilled, false, compute) \
        ->Arg(4000)                                             \
        ->Unit(benchmark::kMillisecond)
KUV_GRID_PASS(PointerOnly, kPointerOnly);
KUV_GRID_PASS(LongestUpslopeLength, kLongest);
KUV_GRID_PASS(MeanUpslopeLength, kMean);
KUV_GRID_PASS(MeanUpslopeSlope, kMeanSlope);
KUV_GRID_PASS(MeanUpslopeElevation, kMeanElevation);
KUV_GRID_PASS(EdgeContamination, kEdge);
KUV_GRID_PASS(InflowingCells, kInflow);
KUV_GRID_PASS(ValleyBottoms, kValleys);
KUV_GRID_PASS(DistanceToOutlet, kDistance);
KUV_GRID_PASS(LinkLength, kLinkLength);
KUV_GRID_PASS(LinkSlope, kLinkSlope);
