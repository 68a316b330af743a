// Rectification: the two resamplings through fits of the three types at
// 4,000² output cells over the synthetic DEM, sixteen GCPs of a rotation, a
// scale and a gentle second- and third-order distortion; the whole raster
// run (read, two fits, resample, write); a vector file of 10⁶ vertices; a
// GCP table of 100,000 rows; and the fit of 10,000 GCPs of the third order,
// direct and iterative.

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "georeferencing/gcp_fit.h"
#include "georeferencing/rectify_resampling.h"
#include "georeferencing/run_rectification.h"
#include "raster/row_strips.h"
#include "support/synthetic_dem.h"
#include "vector/vector_file.h"

namespace {

using namespace kuv;

// Times rectification from ground control points: fitting the polynomials, resampling through
// them, and complete runs on raster and vector files. All control points come from gcps, either
// passed on as vectors or written as text and loaded through a GcpTable. The in-memory resampling
// needs two fits, one from image to map for the output corners and one back from map to image for
// looking up cells. Inputs are made before the timed loops.
constexpr int kSize = 4000;

// GCPs over an image of kSize metres a side.
void gcps(int count, std::vector<double>& ix, std::vector<double>& iy, std::vector<double>& tx,
          std::vector<double>& ty) {
    // The seed is fixed, so a call for 16 points gives the same points each time, and they are
    // also the first 16 of a larger set.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, kSize);
    const double a = 0.2;
    for (int i = 0; i < count; ++i) {
        const double x = u(gen), y = u(gen);
        // Points are appended, so the caller must pass empty vectors.
        ix.push_back(x);
        iy.push_back(y);
        // A rotation of 0.2 radians (about 11.5 degrees) with scales of 1.1 and 0.9. At x = y =
        // 4,000 the x·y term adds 16 m and the x²·y term below takes off 6.4 m, giving about
        // (503,533.6, 4,004,316.5). A third-order polynomial can follow both terms, a second-order
        // one only the first.
        tx.push_back(500000 + std::cos(a) * x * 1.1 - std::sin(a) * y + 1e-6 * x * y);
        ty.push_back(4000000 + std::sin(a) * x + std::cos(a) * y * 0.9 - 1e-10 * x * x * y);
    }
}

void resample(benchmark::State& st) {
    const auto type = static_cast<PolynomialType>(st.range(0));
    const bool bilinear = st.range(1) == 1;
    const speed::ScopedThreadCount threads(static_cast<int>(st.range(2)));
    std::vector<double> ix, iy, tx, ty, residuals;
    // Sixteen points are enough for the third order, which has ten coefficients for each axis.
    gcps(16, ix, iy, tx, ty);
    FitState forward, inverse;
    fitTransformation(ix, iy, tx, ty, type, false, forward, residuals);
    // The same points with source and target exchanged give the fit from map to image, which the
    // resampling uses for its output cells.
    fitTransformation(tx, ty, ix, iy, type, false, inverse, residuals);
    RectifyRunState s;
    s.inNorth = kSize, s.inEast = kSize, s.inCols = s.inRows = kSize;
    // Needs the input edges and the forward fit; the output size is set afterwards, to match the
    // grid allocated below.
    rectifyCorners(s, forward);
    s.outCols = s.outRows = kSize;
    const BorderedGrid dem = bench::syntheticDem(kSize);
    BorderedGrid out(1, kSize, 1, kSize, 0.0f);
    for (auto _ : st) {
        st.PauseTiming();
        // The input is passed by non-const reference, so each iteration works on a fresh copy,
        // made while the clock is stopped.
        BorderedGrid in = dem;
        st.ResumeTiming();
        bilinear ? resampleBilinear(out, in, 0, s, inverse)
                 : resampleNearest(out, in, 0, s, inverse);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kSize) * kSize);
}
BENCHMARK(resample)
    ->ArgNames({"type", "bilinear", "threads"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string gcpText() {
    std::vector<double> ix, iy, tx, ty;
    gcps(16, ix, iy, tx, ty);
    std::string text;
    // One point a line: image x and y, then map x and y, separated by tabs, with the six decimals
    // of std::to_string.
    for (std::size_t i = 0; i < ix.size(); ++i)
        text += std::to_string(ix[i]) + "\t" + std::to_string(iy[i]) + "\t" +
                std::to_string(tx[i]) + "\t" + std::to_string(ty[i]) + "\r\n";
    return text;
}

// type: 1 second, 2 third order; bilinear 0 or 1; threads 0 all cores.
void BM_RunRectificationRaster(benchmark::State& st) {
    const speed::ScopedThreadCount threads(static_cast<int>(st.range(2)));
    bench::WorkFolder folder("rectify");
    bench::writeImagePair(folder.path / "dem.dep", bench::syntheticDem(kSize), kSize, 0, kSize, 0);
    {
        std::ofstream f(folder.path / "gcp.txt", std::ios::binary);
        f << gcpText();
    }
    GcpTable table;
    table.loadGcpFile(folder.path / "gcp.txt");
    RectifyOptions o;
    o.inputName = "dem";
    o.outputName = "out";
    // The four mapped corners span about 5,107 by 4,317 m, so cells of 1.25 m give roughly 4,086 ×
    // 3,453 of them, near the 4,000² of the in-memory benchmark.
    o.gridResolution = "1.25";
    o.type = static_cast<PolynomialType>(st.range(0));
    o.resampling = st.range(1) == 1 ? Resampling::Bilinear : Resampling::NearestNeighbor;
    // The options hold only a pointer, so the table must live until the last run is over.
    o.table = &table;
    for (auto _ : st) {
        RectifyOptions run = o;
        if (!runRectification(run, {})) st.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunRectificationRaster)
    ->ArgNames({"type", "bilinear", "threads"})
    ->ArgsProduct({{1, 2}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RunRectificationVector(benchmark::State& st) {
    bench::WorkFolder folder("rectify_vec");
    {
        VectorFileHeader h;
        h.north = kSize;
        h.east = kSize;
        VectorFileWriter w(folder.path / "lines.vtr", h);
        std::vector<VectorVertex> v(1000);
        for (int r = 0; r < 1000; ++r) {
            // Vertices run from 0 to 3,996 in both directions, inside the 4,000 m square that the
            // control points cover.
            for (int k = 0; k < 1000; ++k) v[static_cast<std::size_t>(k)] = {k * 4.0f, r * 4.0f};
            w.write(static_cast<float>(r), v.data(), v.size());
        }
        w.finish();
        std::ofstream f(folder.path / "gcp.txt", std::ios::binary);
        f << gcpText();
    }
    GcpTable table;
    table.loadGcpFile(folder.path / "gcp.txt");
    RectifyOptions o;
    o.fileType = GeoFileType::VectorFile;
    o.inputName = "lines";
    o.outputName = "out";
    o.type = PolynomialType::ThirdOrder;
    o.table = &table;
    for (auto _ : st) {
        RectifyOptions run = o;
        if (!runRectification(run, {})) st.SkipWithError("run failed");
    }
    // Items are vertices of a pass: the run reads the 10⁶ vertices twice.
    st.SetItemsProcessed(st.iterations() * 2000000);
}
BENCHMARK(BM_RunRectificationVector)->Unit(benchmark::kMillisecond);

// A GCP file of 100,000 lines read into a table, and its used rows.
void BM_GcpTable100k(benchmark::State& st) {
    bench::WorkFolder folder("gcp_table");
    {
        std::vector<double> ix, iy, tx, ty;
        gcps(100000, ix, iy, tx, ty);
        std::ofstream f(folder.path / "gcp.txt", std::ios::binary);
        for (std::size_t i = 0; i < ix.size(); ++i)
            f << std::to_string(ix[i]) << '\t' << std::to_string(iy[i]) << '\t'
              << std::to_string(tx[i]) << '\t' << std::to_string(ty[i]) << "\r\n";
    }
    for (auto _ : st) {
        // A new table for each iteration, so no rows are left over from the load before.
        GcpTable table;
        if (!table.loadGcpFile(folder.path / "gcp.txt")) st.SkipWithError("load failed");
        std::vector<double> ix, iy, tx, ty;
        table.readUsedGCPs(ix, iy, tx, ty);
        benchmark::DoNotOptimize(ix.data());
    }
    st.SetItemsProcessed(st.iterations() * 100000);
}
BENCHMARK(BM_GcpTable100k)->Unit(benchmark::kMillisecond);

void BM_FitThirdOrder(benchmark::State& st) {
    std::vector<double> ix, iy, tx, ty, residuals;
    gcps(10000, ix, iy, tx, ty);
    // Argument 0 times the direct fit and 1 the iterative one, on the same 10,000 points.
    const bool iterative = st.range(0) == 1;
    for (auto _ : st) {
        FitState fit;
        fitTransformation(ix, iy, tx, ty, PolynomialType::ThirdOrder, iterative, fit, residuals);
        benchmark::DoNotOptimize(fit.coefX.data());
    }
}
BENCHMARK(BM_FitThirdOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
