// Vector overlays on a picture of 1,000 × 1,000 pixels over a 4,000²
// image (the image window's state; the layers are drawn over a blank
// picture), and the standalone view of a vector file:
//
//   Lines        a layer of 10⁶ vertices (10⁴ lines of 100), read from file
//   Points       a layer of 10⁵ points, read from file
//   LinesCached  the same lines from the window's layer cache (a focus
//                change over unchanged layers), with the cache's bytes a
//                vertex and whether its picture equals the one from file
//   Standalone   the standalone view of the 10⁶-vertex file: its chart
//                drawing made and its chart window opened
//
// The layer files are written once to the system's temporary folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dialogs/frmChart.h"
#include "display/device_drawing.h"
#include "display/layer_cache.h"
#include "display/painter_device.h"
#include "display/vector_display.h"
#include "vector/vector_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

constexpr int kImage = 4000;
constexpr double kCell = 10.0;
constexpr int kPixels = 1000;

fs::path folder() {
    fs::path dir = fs::temp_directory_path() / "kuv_overlay_bench";
    fs::create_directories(dir);
    return dir;
}

const VectorFileHeader kHeader{0, 1000, kImage* kCell, 0, kImage* kCell, 0};

// 10⁴ random walks of 100 vertices over the image.
const fs::path& linesFile() {
    static const fs::path p = [] {
        const fs::path f = folder() / "lines.vtr";
        VectorFileWriter w(f, kHeader, VectorFileWriter::Range::Fixed);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(0, kImage * kCell), step(-200, 200);
        std::vector<VectorVertex> v(100);
        for (int i = 0; i < 10000; ++i) {
            float x = at(rng), y = at(rng);
            for (auto& q : v) {
                q = {x, y};
                x = std::clamp(x + step(rng), 0.0f, float(kImage * kCell));
                y = std::clamp(y + step(rng), 0.0f, float(kImage * kCell));
            }
            w.write(float(i % 1000), v.data(), v.size());
        }
        w.finish();
        return f;
    }();
    return p;
}

const fs::path& pointsFile() {
    static const fs::path p = [] {
        const fs::path f = folder() / "points.vtr";
        VectorFileWriter w(f, kHeader, VectorFileWriter::Range::Fixed);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> at(0, kImage * kCell);
        for (int i = 0; i < 100000; ++i) w.writePoint(float(i % 1000), at(rng), at(rng));
        w.finish();
        return f;
    }();
    return p;
}

const fs::path& paletteFile() {
    static const fs::path p = [] {
        const fs::path f = folder() / "ramp.plt";
        std::string text;
        for (int k = 0; k < 256; ++k)
            text += std::to_string(k) + "\t" + std::to_string(255 - k) + "\t128\r\n";
        std::FILE* out = std::fopen(f.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        return f;
    }();
    return p;
}

// The window as the screen's layer drawing reads it.
struct BenchWindow : DeviceWindow {
    ImageWindowState st;
    explicit BenchWindow(const fs::path& layer) {
        st.cols = st.rows = kImage;
        st.east = st.north = kImage * kCell;
        st.viewWidthCells = st.viewHeightCells = kImage;
        st.listVecOverlay = {layer.string()};
        st.listPalette = {paletteFile().string()};
        st.listLineWidth = {"1"};
        st.listVisible = {"true"};
        st.listPointSize = {"1"};
        st.listFill = {"false"};
    }
    const ImageWindowState& state() const override { return st; }
    WindowBox scaleBarBox() const override { return {}; }
    double scaleWidth() const override { return kImage; }
    bool beginPicture() override { return false; }
    bool pictureRows(int, int, std::uint8_t*, std::size_t) override { return false; }
    int createPalette(PaletteColours& m, const std::string& path) override {
        return readLayerPalette(path, m).value_or(0);
    }
    void setLayerPalette(std::size_t, const std::string&) override {}
    void openSettingsDialog() override {}
};

QImage drawOnce(BenchWindow& w, LayerCache* cache) {
    QImage picture(kPixels, kPixels, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const double s = double(kPixels) / kImage;
    const DeviceMapping m = screenLayerMapping(w.st, s, s, 0.5 * s, 0.5 * s);
    LayerDrawOptions o = screenLayerOptions();
    o.cache = cache;
    QPainter p(&picture);
    gui::PainterDevice device(p);
    bool warned = false;
    drawWindowLayers(w, device, m, o, warned);
    p.end();
    return picture;
}

void Lines(benchmark::State& state) {
    BenchWindow w(linesFile());
    for (auto _ : state) benchmark::DoNotOptimize(drawOnce(w, nullptr));
    state.counters["vertices"] = 1e6;
}
BENCHMARK(Lines)->Unit(benchmark::kMillisecond);

void Points(benchmark::State& state) {
    BenchWindow w(pointsFile());
    for (auto _ : state) benchmark::DoNotOptimize(drawOnce(w, nullptr));
    state.counters["points"] = 1e5;
}
BENCHMARK(Points)->Unit(benchmark::kMillisecond);

void LinesCached(benchmark::State& state) {
    BenchWindow w(linesFile());
    LayerCache cache;
    const QImage fromFile = drawOnce(w, nullptr);
    const QImage first = drawOnce(w, &cache);
    for (auto _ : state) benchmark::DoNotOptimize(drawOnce(w, &cache));
    state.counters["reads"] = double(cache.reads());
    state.counters["bytes_per_vertex"] = double(cache.bytes()) / 1e6;
    state.counters["same_pixels"] = first == fromFile ? 1 : 0;
}
BENCHMARK(LinesCached)->Unit(benchmark::kMillisecond);

void Standalone(benchmark::State& state) {
    PaletteColours pal;
    const int n = readLayerPalette(paletteFile(), pal).value_or(0);
    for (auto _ : state) {
        const auto size = standaloneSize(kHeader, 80, 12000, 600);
        const ChartDrawing d = standaloneChart(linesFile(), *size, &pal, n, {1, 1});
        gui::frmChart* c = gui::frmChart::open(d);
        state.PauseTiming();
        delete c;
        state.ResumeTiming();
    }
}
BENCHMARK(Standalone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
