// Coordinate System Transformations: the two conversions one call a point,
// the four resamplings at 4,000² output cells over the synthetic DEM (a
// geographic input of 2^-12 degree cells from 83 W, 44 N, and a UTM input of
// 10 m cells in zone 17N), the whole raster run (read, resample, write), and
// the vector and text branches at a million vertices or points.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_files.h"
#include "georeferencing/projection_resampling.h"
#include "georeferencing/run_projection.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "support/synthetic_dem.h"
#include "vector/vector_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kuv;

// Times the projection between geographic and UTM coordinates, from single points up to complete
// runs on raster, vector and text files. The in-memory resamplings share one driver that takes the
// resampling function as a parameter, and stateFor gives them matching input edges, zone and
// output corners. The file runs share wgs84Options and runEach: each benchmark writes its input
// into a Folder, sets its options and hands over the loop. The raster run also uses stateFor, to
// choose a cell size that gives about the wanted number of output cells.
constexpr int kSize = 4000;
const Ellipsoid kWgs = ellipsoidFromAxes(6378137, 6356752.314245);

struct Folder : bench::WorkFolder {
    Folder() : WorkFolder("projection") {}
};

// The state of a projection over the benchmark's input, 4,000² output cells.
ProjectionRunState stateFor(bool toUTM) {
    ProjectionRunState s;
    s.ellipsoid = kWgs;
    // Both directions read an input of 4,000 × 4,000 cells; only the edges and the zone differ
    // below.
    s.inCols = s.inRows = kSize;
    if (toUTM) {
        s.inWest = -83;
        s.inSouth = 44;
        s.inEast = -83 + kSize / 4096.0;
        s.inNorth = 44 + kSize / 4096.0;
        // The north-east corner, about 44.98 N and 82.02 W, lies in zone 17 (84 to 78 W), the same
        // zone the other direction names outright.
        s.zone = zoneForPoint(s.inNorth, s.inEast);
    } else {
        s.inWest = 300000;
        s.inSouth = 4800000;
        s.inEast = 300000 + 10.0 * kSize;
        s.inNorth = 4800000 + 10.0 * kSize;
        s.zone = utmZone(17, false);
    }
    // The corners are worked out from the ellipsoid, edges and zone, so those must be set first.
    transformCorners(s, toUTM);
    // Set after the corners so that the output is exactly 4,000 × 4,000 cells and fits the grid
    // that resample allocates.
    s.outCols = s.outRows = kSize;
    return s;
}

void BM_LatLongToUTM(benchmark::State& st) {
    std::mt19937 gen(1);
    // The longitudes cover the full six degrees of zone 17, three on each side of its central
    // meridian at 81 W.
    std::uniform_real_distribution<double> lat(40, 50), lon(-84, -78);
    std::vector<double> la(4096), lo(4096);
    for (std::size_t i = 0; i < la.size(); ++i) {
        // Converted to radians here so that the timed loop holds only the projection itself.
        la[i] = lat(gen) * kDegToRad;
        lo[i] = lon(gen) * kDegToRad;
    }
    const UtmZone z = utmZone(17, false);
    for (auto _ : st) {
        double sum = 0;
        for (std::size_t i = 0; i < la.size(); ++i) {
            double e, n;
            latLongToUTM(la[i], lo[i], kWgs.majorAxis, kWgs.eccSquared, kWgs.eccentricity,
                         kWgs.eccPrimeSquared, z, e, n);
            sum += e + n;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_LatLongToUTM);

void BM_UtmToLatLong(benchmark::State& st) {
    std::mt19937 gen(2);
    // Eastings reach 300 km to each side of the central meridian's 500,000, and the northings lie
    // at roughly 40 to 50 degrees north.
    std::uniform_real_distribution<double> e(200000, 800000), n(4400000, 5500000);
    std::vector<double> es(4096), ns(4096);
    for (std::size_t i = 0; i < es.size(); ++i) {
        es[i] = e(gen);
        ns[i] = n(gen);
    }
    const UtmZone z = utmZone(17, false);
    for (auto _ : st) {
        double sum = 0;
        for (std::size_t i = 0; i < es.size(); ++i) {
            double la, lo;
            utmToLatLong(es[i], ns[i], kWgs.majorAxis, kWgs.eccSquared, kWgs.eccentricity,
                         kWgs.eccPrimeSquared, kWgs.e1, z, la, lo);
            sum += la + lo;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_UtmToLatLong);

using Member = bool (*)(BorderedGrid&, BorderedGrid&, float, const ProjectionRunState&);

// The argument: the thread count (0 all cores).
void resample(benchmark::State& st, Member member, bool toUTM) {
    // Holds the thread count until the function returns, so it covers all iterations.
    const speed::ScopedThreadCount threads(static_cast<int>(st.range(0)));
    const BorderedGrid dem = bench::syntheticDem(kSize);
    const ProjectionRunState s = stateFor(toUTM);
    BorderedGrid out(1, kSize, 1, kSize, 0.0f);
    for (auto _ : st) {
        st.PauseTiming();
        // The resampling takes its input grid by non-const reference, so each iteration starts
        // from a fresh copy of the DEM; the copy of 16 million floats is kept out of the time.
        BorderedGrid in = dem;
        st.ResumeTiming();
        member(out, in, 0, s);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kSize) * kSize);
}
void BM_ResampleToUTMNearest(benchmark::State& st) {
    resample(st, resampleToUTMNearest, true);
}
void BM_ResampleToUTMBilinear(benchmark::State& st) {
    resample(st, resampleToUTMBilinear, true);
}
void BM_ResampleToLatLongNearest(benchmark::State& st) {
    resample(st, resampleToLatLongNearest, false);
}
void BM_ResampleToLatLongBilinear(benchmark::State& st) {
    resample(st, resampleToLatLongBilinear, false);
}
// One thread first, then all cores, so the two lines of a pair show the gain from threading.
BENCHMARK(BM_ResampleToUTMNearest)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleToUTMBilinear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleToLatLongNearest)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ResampleToLatLongBilinear)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Options of a run on the WGS 84 ellipsoid, geographic to UTM.
ProjectionOptions wgs84Options(GeoFileType type, const char* input) {
    // The axes are given as text and must match kWgs, because the raster benchmark derives its
    // cell size from a state built on that ellipsoid.
    ProjectionOptions o;
    o.fileType = type;
    o.inputName = input;
    o.outputName = "utm";
    o.majorAxis = "6378137";
    o.minorAxis = "6356752.314245";
    return o;
}

// Runs the projection once an iteration.
void runEach(benchmark::State& st, const ProjectionOptions& o) {
    for (auto _ : st) {
        // The copy keeps the options of one run from affecting the next; it is timed, but is tiny
        // beside reading and writing the files.
        ProjectionOptions run = o;
        if (!runProjection(run, {})) st.SkipWithError("run failed");
    }
}

// The whole raster run, geographic to UTM, about 4,000² output cells; the
// argument is the thread count (0 all cores).
void BM_RunProjectionRaster(benchmark::State& st) {
    const speed::ScopedThreadCount threads(static_cast<int>(st.range(0)));
    Folder folder;
    const ProjectionRunState s = stateFor(true);
    // The image gets the edges of the state, so the run sees the same extent from which the cell
    // size below is derived.
    bench::writeImagePair(folder.path / "geo.dep", bench::syntheticDem(kSize), s.inNorth, s.inSouth,
                          s.inEast, s.inWest);
    // The longer side of the projected extent gets about 4,000 cells and the shorter one fewer.
    // Here that is the north-south side, nearly one degree or about 110 km, which gives cells of a
    // little over 27 m.
    const double side = std::max(s.maxEasting - s.minEasting, s.maxNorthing - s.minNorthing);
    ProjectionOptions o = wgs84Options(GeoFileType::RasterImage, "geo");
    o.gridResolution = std::to_string(side / kSize);
    runEach(st, o);
}
BENCHMARK(BM_RunProjectionRaster)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A vector file of 1,000 lines of 1,000 vertices, to UTM (two passes).
void BM_RunProjectionVector(benchmark::State& st) {
    Folder folder;
    {
        VectorFileHeader h;
        h.north = 45;
        h.south = 44;
        h.east = -82;
        h.west = -83;
        VectorFileWriter w(folder.path / "lines.vtr", h);
        std::vector<VectorVertex> v(1000);
        for (int r = 0; r < 1000; ++r) {
            // Vertices are offsets in degrees from 0 to 0.999, inside the one-degree box of the
            // header; successive lines lie 0.001 degrees apart.
            for (int k = 0; k < 1000; ++k)
                v[static_cast<std::size_t>(k)] = {k / 1000.0f, r / 1000.0f};
            w.write(static_cast<float>(r), v.data(), v.size());
        }
        // The file is finished and the writer destroyed before runEach opens it for reading.
        w.finish();
    }
    runEach(st, wgs84Options(GeoFileType::VectorFile, "lines"));
    st.SetItemsProcessed(st.iterations() * 1000000);
}
BENCHMARK(BM_RunProjectionVector)->Unit(benchmark::kMillisecond);

// A coordinate text file of 10^6 points, to UTM.
void BM_RunProjectionText(benchmark::State& st) {
    Folder folder;
    {
        // Binary mode writes the "\r\n" below unchanged on any platform. The stream closes at the
        // end of this block, which flushes the last lines before the run reads them.
        std::ofstream f(folder.path / "pts.txt", std::ios::binary);
        std::mt19937 gen(3);
        std::uniform_real_distribution<double> lat(44, 45), lon(-83, -82);
        char line[64];
        for (int i = 0; i < 1000000; ++i) {
            // Latitude comes first, then longitude. A line such as "44.123456 -82.123456" takes 22
            // characters with its line end, well within the buffer.
            std::snprintf(line, sizeof line, "%.6f %.6f\r\n", lat(gen), lon(gen));
            f << line;
        }
    }
    // The input is named without its extension, although the file on disk is pts.txt.
    runEach(st, wgs84Options(GeoFileType::TextFile, "pts"));
    st.SetItemsProcessed(st.iterations() * 1000000);
}
BENCHMARK(BM_RunProjectionText)->Unit(benchmark::kMillisecond);

}  // namespace
