// Rendering and hillshading a 10,000 × 10,000 image.
//
//   bench_display_render --benchmark_filter=Render     opening and rendering a view
//   bench_display_render --benchmark_filter=Hillshade  (alone: its peak memory counts)
//
// The image (400 MB) is written once to the system's temporary folder.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "display/hillshade.h"
#include "display/view_geometry.h"
#include "display/view_render.h"
#include "raster/image_header.h"
#include "support/bench_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

constexpr int kSize = 10000;

// The header of a 10,000 × 10,000 terrain in the temporary folder.
const fs::path& bigImage() {
    static const fs::path header = [] {
        fs::path dir = fs::temp_directory_path() / "kuv_display_bench";
        fs::create_directories(dir);
        fs::path h = dir / "big.dep";
        fs::path d = dir / "big.kuv";
        std::error_code ec;
        if (fs::exists(d, ec) && fs::file_size(d, ec) == 4ull * kSize * kSize) return h;
        kuv::bench::writeFloatHeader(h, kSize, kSize, 30.0, 0, 1000);
        std::ofstream df(d, std::ios::binary);
        std::vector<float> row(kSize);
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c)
                row[c] =
                    static_cast<float>(500.0 + 200.0 * std::sin(c / 700.0) * std::cos(r / 900.0) +
                                       30.0 * std::sin((c + 2 * r) / 60.0));
            df.write(reinterpret_cast<const char*>(row.data()), sizeof(float) * kSize);
        }
        return h;
    }();
    return header;
}

PaletteColours ramp(int shift) {
    PaletteColours p;
    for (int k = 0; k < 256; ++k)
        p.rgb.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>((k + shift) % 256),
                         static_cast<std::uint8_t>(255 - k)});
    return p;
}

// A main window that gives the image a window about 1,000 pixels wide.
RenderInput plannedInput(const ImageHeader& h, const PaletteColours& pal) {
    ViewArea area{1120 * 15.0, 1180 * 15.0, 60 * 15.0, 30 * 15.0, 0.0};
    SamplingPlan plan = planSampling(h.cols, h.rows, 8.0f, area, 90.0f, 96);
    RenderInput in;
    in.dataPath = dataPathOf(bigImage());
    in.cols = h.cols;
    in.rows = h.rows;
    in.step = plan.step;
    in.sampledCols = plan.sampledCols;
    in.sampledRows = plan.sampledRows;
    in.min = 0;
    in.max = 1000;
    in.palette = &pal;
    in.n = pal.maxIndex();
    return in;
}

// Opening (header) and rendering the full extent, every time with a fresh
// window state; the data file is in the page cache after the first read.
void BM_RenderOpenFullView(benchmark::State& state) {
    bigImage();  // written, and read once, before the timing
    {
        PaletteColours warm = ramp(0);
        ImageHeader h;
        readHeader(bigImage(), h);
        ViewRenderer r;
        Dib dib;
        r.render(plannedInput(h, warm), dib);
    }
    PaletteColours pal = ramp(0);
    std::uint64_t bytes = 0;
    int sampled = 0;
    for (auto _ : state) {
        ImageHeader h;
        readHeader(bigImage(), h);
        RenderInput in = plannedInput(h, pal);
        ViewRenderer r;
        Dib dib;
        if (r.render(in, dib) != RenderStatus::Ok) state.SkipWithError("render failed");
        bytes = r.bytesRead();
        sampled = in.sampledCols;
        benchmark::DoNotOptimize(dib.bits.data());
    }
    state.counters["bytes_read"] = static_cast<double>(bytes);
    state.counters["drawn_cols"] = sampled;
}
BENCHMARK(BM_RenderOpenFullView)->Unit(benchmark::kMillisecond);

// The same view again after a palette change (and an equalised mapping).
void BM_RenderAfterPaletteChange(benchmark::State& state) {
    PaletteColours first = ramp(0), second = ramp(80);
    ImageHeader h;
    readHeader(bigImage(), h);
    RenderInput in = plannedInput(h, first);
    ViewRenderer r;
    Dib dib;
    r.render(in, dib);
    const std::uint64_t before = r.bytesRead();
    in.palette = &second;
    in.mapping = ColourMapping::Equalised;
    for (auto _ : state) {
        if (r.render(in, dib) != RenderStatus::Ok) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(dib.bits.data());
    }
    state.counters["new_bytes_read"] = static_cast<double>(r.bytesRead() - before);
}
BENCHMARK(BM_RenderAfterPaletteChange)->Unit(benchmark::kMillisecond);

// The resident set's high-water mark in KiB.
long peakKiB() {
    return kuv::bench::statusKiB("VmHWM");
}

// Hillshading the whole image (recomputed each time: the contrast changes).
void BM_Hillshade(benchmark::State& state) {
    ImageHeader h;
    readHeader(bigImage(), h);
    const long before = peakKiB();
    int contrast = 30;
    for (auto _ : state) {
        contrast = contrast == 30 ? 31 : 30;
        if (calcHillshade(bigImage(), h.cols, h.rows, h.gridRes, contrast) !=
            HillshadeOutcome::Computed)
            state.SkipWithError("hillshade failed");
    }
    const double cells = static_cast<double>(h.cols) * h.rows;
    state.counters["peak_bytes_per_cell"] = (peakKiB() - before) * 1024.0 / cells;
    HillshadeCacheRegistry::instance().release(hillshadeCachePath(bigImage()));
}
BENCHMARK(BM_Hillshade)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
