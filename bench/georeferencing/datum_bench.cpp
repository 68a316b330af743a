// Datum Transformation, WGS 84 to NAD 27 (Clarke 1866) by (8, -160, -176):
// the three geocentric procedures one call a point; the raster heights of
// the synthetic 4,000² DEM with a UTM extent (zone 17N, 10 m cells) and a
// geographic one (2^-12 degree cells) in memory; whole raster runs (read,
// shift, write), also with "None"; a vector file of 10⁶ vertices.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_files.h"
#include "georeferencing/datum_shift.h"
#include "georeferencing/geocentric.h"
#include "georeferencing/run_datum.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "support/synthetic_dem.h"
#include "vector/vector_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

// Times the datum shift at three levels: the single-point conversions over arrays, the raster
// shift on grids in memory, and complete runs that read and write files. Each benchmark prepares
// its input before the timed loop, so making points, grids and files is not measured. The
// file-based runs build a Folder first, which supplies the working directory, the quiet host and
// the datum tables; their options point into it. Random points come from a fixed seed, so they
// repeat from run to run.
constexpr int kSize = 4000;
const Ellipsoid kWgs = ellipsoidFromAxes(6378137, 6356752.314245);
const Ellipsoid kClarke = ellipsoidFromAxes(6378206.4, 6356583.8);

// The WorkFolder base is constructed before the tables are filled and destroyed after them; its
// destructor deletes the directory with the input and output files in it.
struct Folder : bench::WorkFolder {
    DatumTables tables;
    Folder() : WorkFolder("datum") {
        tables.ellipsoids.records = {{"WGS 84", "6378137", "6356752.314245"},
                                     {"Clarke 1866", "6378206.4", "6356583.8"}};
        tables.datums.records = {{"WGS 84", "WGS 84"}, {"NAD 27", "Clarke 1866"}};
        // The NAD 27 row holds -8, 160, 176, the opposite signs of the 8, -160, -176 that the
        // in-memory benchmarks pass directly for the way from WGS 84 to NAD 27.
        tables.regions.records = {{"WGS 84", "Global", "WGS 84", "0", "0", "0"},
                                  {"NAD 27", "CONUS", "Clarke 1866", "-8", "160", "176"}};
    }
    // The result keeps a pointer to this object's tables, so the Folder must outlive the options
    // and their copies.
    DatumOptions options(GeoFileType type, const char* input, bool utm) const {
        DatumOptions o;
        o.fileType = type;
        o.inputName = input;
        o.outputName = "out";
        o.projection = utm ? CoordinateSystem::UTM : CoordinateSystem::LatLong;
        o.zoneItem = "17N";
        o.tables = &tables;
        // These are positions in the records above, 0 for WGS 84 and 1 for NAD 27, so reordering
        // the records would change the transformation that is timed.
        o.from = {0, 0};
        o.to = {1, 1};
        return o;
    }
};

// Edges go in as north, south, east, west. In UTM 4,000 cells of 10 m make 40 km, so north is
// 4,840,000 and east 340,000; in degrees 4,000 / 4,096 = 0.9765625, so north is 44.9765625 and
// east -82.0234375.
GridExtent extentFor(bool utm) {
    if (utm) return {4800000 + 10.0 * kSize, 4800000, 300000 + 10.0 * kSize, 300000, kSize, kSize};
    return {44 + kSize / 4096.0, 44, -83 + kSize / 4096.0, -83, kSize, kSize};
}

void BM_GeodeticToGeocentric(benchmark::State& st) {
    std::mt19937 gen(1);
    // Angles are in radians: about 34 to 46 degrees north and 86 to 74 degrees west.
    std::uniform_real_distribution<double> lat(0.6, 0.8), lon(-1.5, -1.3), h(0, 2000);
    std::vector<double> a(4096), b(4096), c(4096);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = lat(gen), b[i] = lon(gen), c[i] = h(gen);
    for (auto _ : st) {
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            double x, y, z;
            geodeticToGeocentric(a[i], b[i], c[i], kWgs.majorAxis, kWgs.eccSquared, x, y, z);
            sum += x + y + z;
        }
        // The sum depends on all three results of each call, so the compiler cannot drop the
        // conversions as unused.
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_GeodeticToGeocentric);

void BM_ShiftGeocentric(benchmark::State& st) {
    std::vector<double> x(4096, 1e6), y(4096, -4e6), z(4096, 4e6);
    for (auto _ : st) {
        for (std::size_t i = 0; i < x.size(); ++i) shiftGeocentric(x[i], y[i], z[i], 8, -160, -176);
        benchmark::DoNotOptimize(x.data());
    }
    st.SetItemsProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_ShiftGeocentric);

void BM_GeocentricToGeodetic(benchmark::State& st) {
    std::vector<double> x(4096), y(4096), z(4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        geodeticToGeocentric(0.6 + i * 1e-5, -1.4 + i * 1e-5, 100, kWgs.majorAxis, kWgs.eccSquared,
                             x[i], y[i], z[i]);
    // The second eccentricity squared, e² / (1 - e²), is the same for all points, so it is worked
    // out once outside the timing; for Clarke 1866 it is about 0.00677 / 0.99323 = 0.00681.
    const double ep2 = kClarke.eccSquared / (1 - kClarke.eccSquared);
    for (auto _ : st) {
        double sum = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            double la, lo, h;
            geocentricToGeodetic(x[i], y[i], z[i], kClarke.majorAxis, kClarke.minorAxis,
                                 kClarke.eccSquared, ep2, la, lo, h);
            sum += la + lo + h;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_GeocentricToGeodetic);

// The second argument: the thread count (0 all cores).
void BM_ShiftRasterHeights(benchmark::State& st) {
    const bool utm = st.range(0) == 1;
    const speed::ScopedThreadCount threads(static_cast<int>(st.range(1)));
    const BorderedGrid dem = bench::syntheticDem(kSize);
    const DatumShift s = makeDatumShift(kWgs, kClarke, 8, -160, -176, utm, utmZone(17, false));
    // One output grid serves all iterations, so its allocation is not timed.
    BorderedGrid out(1, kSize, 1, kSize, 0.0f);
    for (auto _ : st) {
        shiftRasterHeights(out, dem, extentFor(utm), s, {});
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kSize) * kSize);
}
// Wall-clock time is used because the CPU time of the calling thread would leave out work done on
// other threads.
BENCHMARK(BM_ShiftRasterHeights)
    ->ArgNames({"utm", "threads"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Whole runs: 1 UTM, 0 geographic; with the unit "None" when the second is
// 1; the third is the thread count (0 all cores).
void BM_RunDatumRaster(benchmark::State& st) {
    const bool utm = st.range(0) == 1;
    const speed::ScopedThreadCount threads(static_cast<int>(st.range(2)));
    Folder folder;
    const GridExtent e = extentFor(utm);
    bench::writeImagePair(folder.path / "dem.dep", bench::syntheticDem(kSize), e.north, e.south,
                          e.east, e.west);
    DatumOptions o = folder.options(GeoFileType::RasterImage, "dem", utm);
    // An empty unit stands for "None".
    if (st.range(1) == 1) o.unit.reset();
    for (auto _ : st) {
        // Each iteration gets its own copy, so a change the run makes to its options cannot reach
        // the next one.
        DatumOptions run = o;
        if (!runDatumTransformation(run, {})) st.SkipWithError("run failed");
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kSize) * kSize);
}
BENCHMARK(BM_RunDatumRaster)
    ->Args({1, 0, 1})
    ->Args({0, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 0, 0})
    ->Args({0, 0, 0})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 1,000 lines of 1,000 vertices in UTM, heights in metres (two passes).
void BM_RunDatumVector(benchmark::State& st) {
    Folder folder;
    {
        VectorFileHeader h;
        h.north = 4810000;
        h.south = 4800000;
        h.east = 310000;
        h.west = 300000;
        VectorFileWriter w(folder.path / "lines.vtr", h);
        std::vector<VectorVertex> v(1000);
        for (int r = 0; r < 1000; ++r) {
            // Vertices are offsets of 0 to 9,990 m, not full UTM coordinates, and stay inside the
            // 10 km box of the header.
            for (int k = 0; k < 1000; ++k) v[static_cast<std::size_t>(k)] = {k * 10.0f, r * 10.0f};
            w.write(static_cast<float>(r), v.data(), v.size());
        }
        w.finish();
    }
    DatumOptions o = folder.options(GeoFileType::VectorFile, "lines", true);
    for (auto _ : st) {
        DatumOptions run = o;
        if (!runDatumTransformation(run, {})) st.SkipWithError("run failed");
    }
    // Vertices are counted once although the run makes two passes; the rectification benchmark
    // counts both, so the two rates do not compare directly.
    st.SetItemsProcessed(st.iterations() * 1000000);
}
BENCHMARK(BM_RunDatumVector)->Unit(benchmark::kMillisecond);

}  // namespace
