// Image output of a 4,000 × 4,000 image, hillshaded, with a grid, a scale
// bar and a line layer of 200,000 vertices:
//
//   bench_display_output --benchmark_filter=Metafile   the metafile export
//   bench_display_output --benchmark_filter=Print      printing to a PDF printer at 600 dpi
//
// Each reports the largest strip of the picture it held and the largest
// growth of the resident set over one run (its peak minus the resident set
// before it; the peak is reset first). The image, its hillshade cache and
// the layer are written once to the system's temporary folder.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/colour_mapping.h"
#include "display/device_drawing.h"
#include "display/hillshade.h"
#include "display/metafile_writer.h"
#include "display/painter_device.h"
#include "display/post_image.h"
#include "display/print_layout.h"
#include "raster/image_header.h"
#include "support/bench_support.h"
#include "vector/vector_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

constexpr int kSize = 4000;
// With 4,000 cells of 10 units the image spans 0 to 40,000 each way. The layer's header and
// coordinates in bigImage() are literals for that extent, so change them together with these two
// constants.
constexpr double kCell = 10.0;

fs::path folder() {
    fs::path dir = fs::temp_directory_path() / "kuv_output_bench";
    fs::create_directories(dir);
    return dir;
}

// The image, its hillshade cache and the layer, made once.
const fs::path& bigImage() {
    // The static initializer runs once per process, but the files stay in the folder, so later
    // runs reuse whatever passes the checks below.
    static const fs::path header = [] {
        const fs::path h = folder() / "big.dep", d = folder() / "big.kuv";
        std::error_code ec;
        // Four bytes a cell make 64,000,000 bytes. A missing file fails the first test, and one
        // cut short by an interrupted run fails the second; both are written again. Only the size
        // is compared, so after changing the formula delete the old file by hand.
        if (!(fs::exists(d, ec) && fs::file_size(d, ec) == 4ull * kSize * kSize)) {
            kuv::bench::writeFloatHeader(h, kSize, kSize, 10.0, 0, 1000);
            std::ofstream df(d, std::ios::binary);
            std::vector<float> row(kSize);
            // The values stay between 500 - 230 = 270 and 500 + 230 = 730, inside the 0 to 1000
            // range given to the header and to the colour mapping. Writing row by row keeps one
            // row of floats in memory.
            for (int r = 0; r < kSize; ++r) {
                for (int c = 0; c < kSize; ++c)
                    row[c] = static_cast<float>(500.0 +
                                                200.0 * std::sin(c / 300.0) * std::cos(r / 400.0) +
                                                30.0 * std::sin((c + 2 * r) / 40.0));
                df.write(reinterpret_cast<const char*>(row.data()), sizeof(float) * kSize);
            }
        }
        const fs::path cache = hillshadeCachePath(h);
        // The cache holds one byte a cell, 16,000,000 bytes. It is tested apart from the image, so
        // a rewritten image does not by itself renew it.
        if (!(fs::exists(cache, ec) && fs::file_size(cache, ec) == 1ull * kSize * kSize))
            calcHillshade(h, kSize, kSize, static_cast<float>(kCell), 30);
        const fs::path layer = folder() / "roads.vtr";
        if (!fs::exists(layer, ec)) {
            VectorFileWriter w(layer, {0, 1, 40000, 0, 40000, 0});
            std::vector<VectorVertex> v;
            // All vertices form one line that stays inside the image: x runs from 200 to just
            // under 39,800 and y swings between 5,000 and 35,000. At t = 0.5, x is 20,000.
            for (int i = 0; i < 200000; ++i) {
                const double t = i / 200000.0;
                v.push_back({static_cast<float>(200 + 39600 * t),
                             static_cast<float>(20000 + 15000 * std::sin(t * 400.0))});
            }
            w.write(0.5f, v.data(), v.size());
            w.finish();
        }
        // Unlike the other files, this one is rewritten in every process. Binary mode keeps the
        // line ends exactly as given.
        std::ofstream pal(folder() / "ramp.plt", std::ios::binary);
        for (int k = 0; k < 256; ++k) pal << k << '\t' << (255 - k) << '\t' << (k / 2) << "\r\n";
        return h;
    }();
    return header;
}

// This palette colours the picture; the layer takes its own from ramp.plt. The green channel
// wraps, so k = 165 gives 255 and k = 166 gives 0.
PaletteColours ramp() {
    PaletteColours p;
    for (int k = 0; k < 256; ++k)
        p.rgb.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>((k + 90) % 256),
                         static_cast<std::uint8_t>(255 - k)});
    return p;
}

// The window as the device drawing reads it: its state and its picture by
// strips from the files.
struct BenchWindow : DeviceWindow {
    ImageWindowState st;
    PaletteColours pal = ramp();
    PostImageStrips strips;
    std::size_t largestBand = 0;

    BenchWindow() {
        // This call also creates the layer and palette files named below if they do not exist yet.
        const fs::path h = bigImage();
        st.cols = st.rows = kSize;
        st.north = st.east = kSize * kCell;
        st.gridRes = static_cast<float>(kCell);
        st.txtName = h.string();
        st.chkHSTag = "1";
        st.chkScalebarTag = "1000";
        st.listFillTag = "0";
        st.listPointSizeTag = "0";
        st.listVisibleTag = "16777215";
        st.chkScalebar = 1;
        st.lblUnitsTag = "5000";
        st.lblZeroTag = "5";
        // The lists run in parallel: entry 0 of each describes the single layer, so a second layer
        // needs an entry in all of them.
        st.listVecOverlay = {(folder() / "roads.vtr").string()};
        st.listPalette = {(folder() / "ramp.plt").string()};
        st.listLineWidth = {"2"};
        st.listPointSize = {"1"};
        st.listFill = {"false"};
        st.listVisible = {"true"};
    }
    WindowGeometry geometry() const { return {kSize, kSize, st.east, 0, st.north, 0, kCell}; }
    const ImageWindowState& state() const override { return st; }
    WindowBox scaleBarBox() const override { return {3400, 3900, 560, 80}; }
    double scaleWidth() const override { return kSize; }
    // Opens the strip reader that pictureRows() draws from, so it has to succeed before any rows
    // are requested.
    bool beginPicture() override {
        PostImageInput in;
        in.dataPath = dataPathOf(bigImage());
        in.cols = in.rows = kSize;
        in.mapping = ColourMapping::ScaledShaded;
        in.min = 0;
        in.max = 1000;
        in.palette = &pal;
        in.n = 255;
        in.shadeCachePath = hillshadeCachePath(bigImage());
        return strips.open(in);
    }
    bool pictureRows(int r0, int r1, std::uint8_t* bytes, std::size_t stride) override {
        // Both r0 and r1 are included, hence the + 1: rows 0 to 99 at a stride of 12,000 bytes
        // count as 1,200,000.
        largestBand = std::max(largestBand, static_cast<std::size_t>(r1 - r0 + 1) * stride);
        return strips.rows(r0, r1, bytes, stride);
    }
    int createPalette(PaletteColours& m, const std::string& path) override {
        // The qualifier is needed because the unqualified name would find this member instead of
        // the free function.
        return kuv::createPalette(m, path).result;
    }
    void setLayerPalette(std::size_t j, const std::string& path) override {
        st.listPalette[j] = path;
    }
    void openSettingsDialog() override {}
};

// Resident set now ("VmRSS") and its peak since the last reset ("VmHWM"),
// in bytes.
long statusBytes(const char* key) {
    return kuv::bench::statusKiB(key) * 1024;
}
using kuv::bench::resetPeak;

void report(benchmark::State& state, const BenchWindow& w, long before) {
    state.counters["strip_MB"] = static_cast<double>(w.largestBand) / 1e6;
    state.counters["rss_growth_MB"] = static_cast<double>(statusBytes("VmHWM") - before) / 1e6;
    // The size of the whole picture held at once, as a yardstick for strip_MB.
    state.counters["picture_MB"] = static_cast<double>(dibRowBytes(kSize)) * kSize / 1e6;
}

void Metafile(benchmark::State& state) {
    // Makes the input files before the loop, so that their creation is not timed.
    bigImage();
    const fs::path out = folder() / "big.wmf";
    long before = 0, growth = 0;
    // Never drawn; it only carries the strip size out of the loop, where each run builds a fresh
    // window inside the timed part.
    BenchWindow w;
    for (auto _ : state) {
        state.PauseTiming();
        // The peak is reset before the resident set is read, so that memory used by earlier runs
        // does not count towards this one. Both happen with the timer paused.
        resetPeak();
        before = statusBytes("VmRSS");
        state.ResumeTiming();
        BenchWindow window;
        MetafileWriter writer(out);
        writer.setWindowExt(kSize, kSize);
        // If drawing fails, the || stops there and finish() is not called.
        if (!drawWindowOnDevice(window, writer, window.geometry(), 1, 0, 0, 2, true) ||
            !writer.finish())
            state.SkipWithError("export failed");
        w.largestBand = window.largestBand;
        state.PauseTiming();
        growth = std::max(growth, statusBytes("VmHWM") - before);
        state.ResumeTiming();
    }
    report(state, w, growth);
    fs::remove(out);
}
BENCHMARK(Metafile)->Unit(benchmark::kMillisecond)->Iterations(3);

void Print(benchmark::State& state) {
    bigImage();
    const fs::path out = folder() / "big.pdf";
    long before = 0, growth = 0;
    BenchWindow w;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        before = statusBytes("VmRSS");
        state.ResumeTiming();
        BenchWindow window;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(out.string()));
        // At 600 dpi the 8.5 × 11 inch page is 5,100 × 6,600 dots.
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QSizeF(8.5, 11), QPageSize::Inch));
        // Puts the origin at the paper's corner instead of the printer's margins; the margins come
        // in through the layout below.
        printer.setFullPage(true);
        PrinterSettings margins;
        margins.paperUnits = "Inches";
        margins.leftMargin = margins.rightMargin = margins.topMargin = margins.bottomMargin = 1;
        // 12240 and 15840 are 8.5 and 11 inches at 1,440 to the inch. They and the 600 repeat the
        // printer's settings above, so change them together.
        const PrintedImageLayout l = layoutPrintedImage(12240, 15840, 600, margins, kSize, kSize);
        // Painting on the printer begins here, so its format, file name, resolution and page must
        // be set by now.
        QPainter painter(&printer);
        gui::PainterDevice device(painter);
        if (!drawWindowOnDevice(window, device, window.geometry(), l.scale, l.offsetX, l.offsetY, 1,
                                false))
            state.SkipWithError("drawing failed");
        // Ending the painter explicitly completes the PDF while the timer runs and before the peak
        // is read.
        painter.end();
        w.largestBand = window.largestBand;
        state.PauseTiming();
        growth = std::max(growth, statusBytes("VmHWM") - before);
        state.ResumeTiming();
    }
    report(state, w, growth);
    fs::remove(out);
}
BENCHMARK(Print)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Lets the program run without a display, yet keeps a platform the user has chosen. It must
    // come before the application object, which reads the variable when constructed.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Qt and the benchmark library have each taken their own options out of argv by now, so
    // anything left over is a mistake and ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
