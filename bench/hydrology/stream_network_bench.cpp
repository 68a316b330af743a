// Deriving stream networks on the synthetic benchmark DEMs, filled first,
// end to end from image files (read, pointers, threshold, erasing, write),
// and erasing short streams alone on a network thresholded from an FD8
// specific area, whose many isolated heads drain far through non-stream
// cells.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "hydrology/routing_engine.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/d8_pointer.h"
#include "raster/image_io.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

constexpr float kCellSize = 10.0f;
// SCA threshold: 100 cells of 10 m.
constexpr float kScaThreshold = 1000.0f;
constexpr float kMinLength = 10.0f;
// FD8 spreads the area over the hillslopes, and the filled DEM's flats stop
// it: a low threshold (5 cells) gives a network of many short, isolated heads.
constexpr float kFd8Threshold = 50.0f;

// The images of one DEM size in a scratch folder: the filled DEM, its D8
// specific area and a slope image of 5 degrees.
struct Images {
    explicit Images(int size)
        : folder(fs::temp_directory_path() / ("kuv_bench_streams_" + std::to_string(size))) {
        fs::create_directories(folder);
        const fs::path tmpl = folder / "template.dep";
        { kuv::bench::writeFloatHeader(tmpl, size, size, kCellSize); }
        const BorderedGrid dem = kuv::bench::priorityFloodFill(kuv::bench::syntheticDem(size));
        write(tmpl, BorderedGrid(dem), "dem");
        kuv::RoutingContext ctx = kuv::routingContext(size, size, kCellSize);
        BorderedGrid sca = kuv::D8CA(ctx, kuv::createPointerD8(ctx, dem));
        for (int r = 1; r <= size; ++r) {
            float* row = sca.rowPtr(r);
            for (int c = 1; c <= size; ++c) row[c] *= kCellSize;
        }
        write(tmpl, std::move(sca), "sca");
        write(tmpl, BorderedGrid::withRing(size, size, 5.0f), "slope");
    }
    ~Images() { fs::remove_all(folder); }
    void write(const fs::path& tmpl, BorderedGrid&& grid, const char* name) {
        const int n = grid.cols();
        fs::path out = folder / (std::string(name) + ".dep");
        kuv::writeImage(tmpl, std::move(grid), out, 1, n, 1, n, "float");
    }
    fs::path operator/(const char* name) const { return folder / name; }
    fs::path folder;
};

const Images& images(int size) {
    static std::map<int, std::unique_ptr<Images>> cache;
    auto& slot = cache[size];
    if (!slot) slot = std::make_unique<Images>(size);
    return *slot;
}

// Arguments: size, and with `threaded` the thread count (0 all).
template <class Run>
void timeDerivation(benchmark::State& state, Run run, bool threaded = false) {
    const int size = static_cast<int>(state.range(0));
    const Images& im = images(size);
    kuv::speed::ScopedThreadCount threads(threaded ? static_cast<int>(state.range(1)) : 0);
    for (auto _ : state) {
        fs::path out = im / "net.dep";
        if (!run(im, out)) state.SkipWithError("the derivation failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

void BM_OandM(benchmark::State& state) {
    timeDerivation(state, [](const Images& im, fs::path& out) {
        return kuv::deriveNetOandM(im / "dem.dep", im / "sca.dep", out, 1.0f, kScaThreshold,
                                   kMinLength);
    });
}
void BM_Montgomery(benchmark::State& state) {
    timeDerivation(state, [](const Images& im, fs::path& out) {
        return kuv::deriveNetMontgomery(im / "dem.dep", im / "sca.dep", im / "slope.dep", out, 1.0f,
                                        5.0f, 2.0f, kMinLength, false);
    });
}
void BM_PeukerDouglas(benchmark::State& state) {
    timeDerivation(state, [](const Images& im, fs::path& out) {
        return kuv::deriveNetPandD(im / "dem.dep", out);
    });
}
void BM_Douglas(benchmark::State& state) {
    timeDerivation(
        state,
        [](const Images& im, fs::path& out) { return kuv::deriveNetDouglas(im / "dem.dep", out); },
        true);
}
void BM_JohnstonRosenfeld(benchmark::State& state) {
    timeDerivation(
        state,
        [](const Images& im, fs::path& out) { return kuv::deriveNetJandR(im / "dem.dep", out); },
        true);
}

// Erasing alone, on the network of cells whose FD8 specific area (p = 6)
// reaches kFd8Threshold, over the DEM's D8 pointers. Counters: heads, the
// network's cells before and after.
void BM_EraseShortStreamsFD8(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid dem = kuv::bench::priorityFloodFill(kuv::bench::syntheticDem(size));
    kuv::PointerGrid pointer = kuv::PointerGrid::withRing(size, size, 0);
    kuv::calcD8Pointer(dem, "", pointer, 0, size + 1, 0, size + 1, kCellSize);
    kuv::RoutingContext ctx = kuv::routingContext(size, size, kCellSize);
    ctx.pVal = 6.0f;
    BorderedGrid network = kuv::catchArea(ctx, dem);
    std::int64_t before = 0;
    for (int r = 0; r <= size + 1; ++r) {
        float* row = network.rowPtr(r);
        for (int c = 0; c <= size + 1; ++c) {
            const bool inner = r >= 1 && r <= size && c >= 1 && c <= size;
            row[c] = inner && row[c] * kCellSize >= kFd8Threshold ? 1.0f : 0.0f;
            before += row[c] == 1.0f;
        }
    }
    std::int64_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BorderedGrid streams = network;
        state.ResumeTiming();
        kuv::eraseShortStreams(streams, pointer, size, size, kMinLength);
        state.PauseTiming();
        after = 0;
        for (std::size_t i = 0; i < streams.size(); ++i) after += streams.data()[i] == 1.0f;
        state.ResumeTiming();
    }
    state.counters["cellsBefore"] = static_cast<double>(before);
    state.counters["cellsAfter"] = static_cast<double>(after);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(4000)->ArgName("size")->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_OandM)->Apply(sizes);
BENCHMARK(BM_Montgomery)->Apply(sizes);
// The valley methods with one thread and with all.
void sizesAndThreads(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{1000, 4000}, {1, 0}})
        ->ArgNames({"size", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
}

BENCHMARK(BM_PeukerDouglas)->Apply(sizes);
BENCHMARK(BM_Douglas)->Apply(sizesAndThreads);
BENCHMARK(BM_JohnstonRosenfeld)->Apply(sizesAndThreads);
BENCHMARK(BM_EraseShortStreamsFD8)->Apply(sizes);

}  // namespace
