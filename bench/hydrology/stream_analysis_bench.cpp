// The stream network analyses end to end from image files, on the filled
// synthetic benchmark DEMs with a D8 area-threshold network derived by the
// network procedure: Strahler order and Shreve magnitude with statistics,
// link classes with the report, link numbers, and flow-path lengths with
// the network as mask and without one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/routing_engine.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/image_io.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

// Measures six stream analyses from reading their images to writing the result. The first
// benchmark of a size builds an Images object, which leaves a filled DEM, its specific area and a
// network derived from both in a scratch folder; later benchmarks of that size reuse it. timeTool
// fetches the images before the timed loop, puts a recording host in place and calls the tool it
// was given as a lambda. Results of one size go to the same out.dep, each run replacing the last.
constexpr float kCellSize = 10.0f;
// The share of the cells that the derived network covers.
constexpr double kStreamShare = 0.02;

// Owns the scratch folder: the constructor fills it and the destructor deletes it, so the paths
// are good only while the object lives. A copy would delete the folder under the original; pass it
// by reference.
struct Images {
    explicit Images(int size)
        : folder(fs::temp_directory_path() / ("kuv_bench_analysis_" + std::to_string(size))) {
        fs::create_directories(folder);
        const fs::path tmpl = folder / "template.dep";
        { kuv::bench::writeFloatHeader(tmpl, size, size, kCellSize); }
        const BorderedGrid dem = kuv::bench::priorityFloodFill(kuv::bench::syntheticDem(size));
        // A copy is written because write takes its grid as an rvalue and the pointers below still
        // need dem.
        write(tmpl, BorderedGrid(dem), "dem");
        kuv::RoutingContext ctx = kuv::routingContext(size, size, kCellSize);
        BorderedGrid sca = kuv::D8CA(ctx, kuv::createPointerD8(ctx, dem));
        std::vector<float> values;
        values.reserve(static_cast<std::size_t>(size) * size);
        for (int r = 1; r <= size; ++r) {
            float* row = sca.rowPtr(r);
            // Cell counts become specific area, 100 cells giving 1000, and the same product goes
            // into the grid and the list, so a threshold taken from the list fits the image
            // exactly.
            for (int c = 1; c <= size; ++c) values.push_back(row[c] *= kCellSize);
        }
        // The SCA threshold that about kStreamShare of the cells reach.
        const auto at =
            values.begin() +
            static_cast<std::ptrdiff_t>(static_cast<double>(values.size()) * (1.0 - kStreamShare));
        // For size 1000 the threshold is the value at about position 980,000 of 1,000,000 in
        // ascending order. Cells equal to it count as stream too, so ties can lift the share above
        // 2%; hence the count below.
        std::nth_element(values.begin(), at, values.end());
        const float threshold = *at;
        std::int64_t n = 0;
        for (const float v : values) n += v >= threshold;
        streamShare = static_cast<double>(n) / (static_cast<double>(size) * size);
        write(tmpl, std::move(sca), "sca");
        fs::path net = folder / "net.dep";
        kuv::deriveNetOandM(folder / "dem.dep", folder / "sca.dep", net, 1.0f, threshold, 0.0f);
    }
    ~Images() { fs::remove_all(folder); }
    void write(const fs::path& tmpl, BorderedGrid&& grid, const char* name) {
        const int n = grid.cols();
        fs::path out = folder / (std::string(name) + ".dep");
        kuv::writeImage(tmpl, std::move(grid), out, 1, n, 1, n, "float");
    }
    fs::path operator/(const char* name) const { return folder / name; }
    fs::path folder;
    double streamShare = 0.0;
};

// Builds the images on the first request for a size and keeps them until the program exits. If the
// constructor throws, the slot stays null and the next call tries again.
const Images& images(int size) {
    static std::map<int, std::unique_ptr<Images>> cache;
    auto& slot = cache[size];
    if (!slot) slot = std::make_unique<Images>(size);
    return *slot;
}

template <class Run>
void timeTool(benchmark::State& state, Run run) {
    const int size = static_cast<int>(state.range(0));
    const Images& im = images(size);
    // The reports go to a recording host, not to the console.
    kuv::RecordingHost quiet;
    // Declared after quiet so that it is destroyed first and the host outlives its use.
    kuv::ScopedHost scope(quiet);
    for (auto _ : state) {
        quiet.clear();
        fs::path out = im / "out.dep";
        if (!run(im, out)) state.SkipWithError("the tool failed");
    }
    state.counters["streamShare"] = im.streamShare;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

void BM_StreamOrder(benchmark::State& state) {
    timeTool(state, [](const Images& im, fs::path& out) {
        return kuv::streamOrder(im / "dem.dep", im / "net.dep", out, 1.0f, true, 1.0f);
    });
}
void BM_StreamMagnitude(benchmark::State& state) {
    timeTool(state, [](const Images& im, fs::path& out) {
        return kuv::streamMagnitude(im / "dem.dep", im / "net.dep", out, 1.0f, true, 1.0f);
    });
}
void BM_StreamLinkClass(benchmark::State& state) {
    timeTool(state, [](const Images& im, fs::path& out) {
        return kuv::streamLinkClass(im / "dem.dep", im / "net.dep", out, 1.0f, true, 1.0f);
    });
}
void BM_StreamLinkIndex(benchmark::State& state) {
    timeTool(state, [](const Images& im, fs::path& out) {
        return kuv::streamLinkIndex(im / "dem.dep", im / "net.dep", out, 1.0f, 1.0f);
    });
}
// The output path comes second here and the network third, the reverse of the other tools; both
// are paths, so a swap would still compile.
void BM_FlowLengthMasked(benchmark::State& state) {
    timeTool(state, [](const Images& im, fs::path& out) {
        return kuv::downslopeFlowLength(im / "dem.dep", out, im / "net.dep", 1.0f, true, 1.0f);
    });
}
void BM_FlowLengthUnmasked(benchmark::State& state) {
    timeTool(state, [](const Images& im, fs::path& out) {
        return kuv::downslopeFlowLength(im / "dem.dep", out, im / "net.dep", 1.0f, false,
                                        -99999.0f);
    });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(4000)->ArgName("size")->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_StreamOrder)->Apply(sizes);
BENCHMARK(BM_StreamMagnitude)->Apply(sizes);
BENCHMARK(BM_StreamLinkClass)->Apply(sizes);
BENCHMARK(BM_StreamLinkIndex)->Apply(sizes);
BENCHMARK(BM_FlowLengthMasked)->Apply(sizes);
BENCHMARK(BM_FlowLengthUnmasked)->Apply(sizes);

}  // namespace
