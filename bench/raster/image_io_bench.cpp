// readImage and writeImage of a 10,000 × 10,000 image (400 MB), each beside a
// plain sequential read or write of the same bytes in the same run; and a
// run's keeping aside of the image it replaces (a hard link, or where links
// are refused a copy) beside the bare link or copy of the data file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "raster/file_steps.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/run_outputs.h"
#include "support/bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 10000;
constexpr std::size_t kCells = static_cast<std::size_t>(kSize) * kSize;

// The benchmark's own folder with one input image, removed at exit.
struct Workspace {
    fs::path dir;
    fs::path header;
    std::vector<float> values;

    Workspace() {
        dir = fs::temp_directory_path() / ("kuv_bench_raster_io_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        header = dir / "in.dep";
        kuv::bench::writeFloatHeader(header, kSize, kSize, 1.0, 0, 1);
        values.resize(kCells);
        for (std::size_t i = 0; i < kCells; ++i) values[i] = static_cast<float>(i % 100003) * 0.25f;
        plainWrite(kuv::dataPathOf(header));
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void plainWrite(const fs::path& p) const {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f || std::fwrite(values.data(), sizeof(float), kCells, f) != kCells) std::abort();
        std::fclose(f);
    }
};

// Each write starts with no dirty pages left by the one before, so that the
// kernel's write-back throttling does not favour whichever runs first.
void settle(benchmark::State& state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

Workspace& workspace() {
    static Workspace w;
    return w;
}

using kuv::dataPathOf;

void BM_PlainRead(benchmark::State& state) {
    Workspace& w = workspace();
    std::vector<float> buffer(kCells);
    const fs::path data = dataPathOf(w.header);
    for (auto _ : state) {
        std::FILE* f = std::fopen(data.c_str(), "rb");
        if (!f || std::fread(buffer.data(), sizeof(float), kCells, f) != kCells) {
            state.SkipWithError("plain read failed");
            break;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCells * 4);
}

void BM_ReadImage(benchmark::State& state) {
    Workspace& w = workspace();
    kuv::BorderedGrid grid = kuv::BorderedGrid::withRing(kSize, kSize);
    const double factor = state.range(0) == 0 ? 1.0 : kuv::kFeet;
    for (auto _ : state) {
        if (!kuv::readImage(w.header, grid, kuv::kRingValue, factor)) {
            state.SkipWithError("readImage failed");
            break;
        }
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCells * 4);
}

void BM_PlainWrite(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path out = w.dir / "plain.kuv";
    for (auto _ : state) {
        settle(state);
        w.plainWrite(out);
    }
    fs::remove(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCells * 4);
}

void BM_WriteImage(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        kuv::BorderedGrid grid = kuv::BorderedGrid::withRing(kSize, kSize, kuv::kRingValue);
        for (int r = 1; r <= kSize; ++r)
            std::memcpy(grid.rowPtr(r) + 1,
                        w.values.data() + static_cast<std::size_t>(r - 1) * kSize,
                        kSize * sizeof(float));
        fs::path out = w.dir / "block.dep";
        ::sync();
        state.ResumeTiming();
        if (!kuv::writeImage(w.header, std::move(grid), out, 1, kSize, 1, kSize)) {
            state.SkipWithError("writeImage failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCells * 4);
}

void BM_WriteImageWhole(benchmark::State& state) {
    Workspace& w = workspace();
    kuv::BorderedGrid array(1, kSize, 1, kSize);
    std::memcpy(array.data(), w.values.data(), kCells * sizeof(float));
    for (auto _ : state) {
        settle(state);
        fs::path out = w.dir / "whole.dep";
        if (!kuv::writeImageWhole(w.header, array, out, 1, kSize, 1, kSize)) {
            state.SkipWithError("writeImageWhole failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCells * 4);
}

// A run that records the input image as an output it replaces and lets the
// kept files go (keep()): arg 0 keeps them by hard links, 1 by copies (hard
// links refused).
void BM_KeepAside(benchmark::State& state) {
    Workspace& w = workspace();
    const bool copy = state.range(0) == 1;
    const kuv::seam::ScopedFileStepHook hook([&](kuv::seam::FileStep step, const fs::path&) {
        return !(copy && step == kuv::seam::FileStep::KeepLink);
    });
    for (auto _ : state) {
        settle(state);
        kuv::RunOutputs outputs;
        if (!outputs.recordImage(w.header)) {
            state.SkipWithError("recordImage failed");
            break;
        }
        outputs.keep();
    }
}

// The same files linked or copied (std::filesystem) and removed.
void BM_PlainKeepAside(benchmark::State& state) {
    Workspace& w = workspace();
    const bool copy = state.range(0) == 1;
    for (auto _ : state) {
        settle(state);
        for (const fs::path& file : {w.header, dataPathOf(w.header)}) {
            const fs::path kept = w.dir / ("." + file.filename().string() + "_plain.keep");
            if (copy)
                fs::copy_file(file, kept);
            else
                fs::create_hard_link(file, kept);
            fs::remove(kept);
        }
    }
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteImage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteImageWhole)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KeepAside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainKeepAside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
