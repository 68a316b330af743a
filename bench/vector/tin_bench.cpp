// TINs: Create TIN (read, triangulate, write both files) of 10^6 uniform
// random points in file order and of 10^6 contour-like vertices (closed
// lines over a smooth surface, in line order); the triangulation alone of
// those and of a 1,000² grid row by row, with each way of finding the
// large circles; the fast triangulation against the plain full-scan one
// at 50,000 points (the triangle lists must be identical); rasterising
// the uniform TIN (2·10^6 triangles) into a 4,000² grid; writing and
// reading the TIN files of 2·10^6 triangles.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "vector/run_create_tin.h"
#include "vector/run_rasterize_tin.h"
#include "vector/tin_files.h"
#include "vector/tin_oracles.h"
#include "vector/tin_raster.h"
#include "vector/tin_triangulation.h"
#include "vector/vector_file.h"

namespace {

namespace fs = std::filesystem;

constexpr double kExtent = 10000.0;
constexpr std::size_t kPoints = 1000000;

std::vector<kuv::TINVertex> uniformPoints(std::size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<float> u(0.0f, static_cast<float>(kExtent));
    std::vector<kuv::TINVertex> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = u(gen), y = u(gen);
        v.push_back({x, y, 100.0 + 50.0 * std::sin(x / 900.0) * std::cos(y / 700.0)});
    }
    return v;
}

// Closed lines around the hills of a smooth surface: rings of varying
// radius about several centres, each vertex one unit or so from the last.
std::vector<kuv::TINVertex> contourVertices(std::size_t n) {
    std::vector<kuv::TINVertex> v;
    v.reserve(n);
    const double centres[4][2] = {{2500, 2500}, {7500, 2500}, {2500, 7500}, {7500, 7500}};
    int ring = 0;
    while (v.size() < n) {
        const double* c = centres[ring % 4];
        const double r = 20.0 + 11.0 * (ring / 4);
        const int steps = static_cast<int>(2 * 3.14159265358979 * r / 2.0) + 8;
        for (int k = 0; k <= steps && v.size() < n; ++k) {
            const double a = 2 * 3.14159265358979 * (k % steps) / steps;
            const double rr = r * (1.0 + 0.15 * std::sin(3 * a + ring));
            v.push_back({static_cast<float>(c[0] + rr * std::cos(a)),
                         static_cast<float>(c[1] + rr * std::sin(a)), 500.0 - ring});
        }
        ++ring;
    }
    return v;
}

struct Workspace {
    fs::path dir;
    Workspace() {
        dir = fs::temp_directory_path() / ("kuv_bench_tin_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        save("uniform.vtr", uniformPoints(kPoints, 1));
        save("contours.vtr", contourVertices(kPoints));
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void save(const std::string& name, const std::vector<kuv::TINVertex>& points) {
        kuv::VectorFileHeader h{0, 1, kExtent, 0, kExtent, 0};
        kuv::VectorFileWriter w(dir / name, h);
        for (const auto& p : points)
            w.writePoint(static_cast<float>(p.z), static_cast<float>(p.x), static_cast<float>(p.y));
        w.finish();
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

// The TIN of the uniform points, made once by the first benchmark that
// reads it (so that the others run without it in their profile).
const fs::path& uniformTin() {
    static const fs::path tin = [] {
        Workspace& w = workspace();
        fs::path out = w.dir / "uniform_tin.vtr";
        kuv::createTIN(w.dir / "uniform.vtr", out);
        return out;
    }();
    return tin;
}

void createTin(benchmark::State& state, const char* input) {
    Workspace& w = workspace();
    for (auto _ : state) {
        fs::path out = w.dir / "bench_tin.vtr";
        if (!kuv::createTIN(w.dir / input, out)) state.SkipWithError("createTIN failed");
    }
}

void BM_CreateTinUniform(benchmark::State& state) {
    createTin(state, "uniform.vtr");
}
BENCHMARK(BM_CreateTinUniform)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CreateTinContours(benchmark::State& state) {
    createTin(state, "contours.vtr");
}
BENCHMARK(BM_CreateTinContours)->Unit(benchmark::kMillisecond)->Iterations(1);

// The triangulation alone, the points already in memory, with the large
// circles found as the points' mean step chooses (0), by cell (1) or by
// travel (2).
void triangulate(benchmark::State& state, const std::vector<kuv::TINVertex>& points) {
    const auto way = static_cast<kuv::TinLargeCircles>(state.range(0));
    for (auto _ : state) {
        kuv::TinTriangulation tin;
        tin.vertexList.push_back({});
        tin.vertexList.insert(tin.vertexList.end(), points.begin(), points.end());
        tin.pointCount = points.size();
        state.counters["triangles"] =
            static_cast<double>(kuv::delaunayTriangulate(tin, tin.pointCount, way));
    }
}

void BM_TriangulateUniform(benchmark::State& state) {
    triangulate(state, uniformPoints(kPoints, 1));
}
BENCHMARK(BM_TriangulateUniform)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0);

void BM_TriangulateContours(benchmark::State& state) {
    triangulate(state, contourVertices(kPoints));
}
BENCHMARK(BM_TriangulateContours)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

// A grid of 1,000 × 1,000 points row by row: points in line order with
// cocircular squares everywhere.
void BM_TriangulateGridRows(benchmark::State& state) {
    std::vector<kuv::TINVertex> grid;
    grid.reserve(kPoints);
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 1000; ++c) grid.push_back({c * 10.0 + 5.0, r * 10.0 + 5.0, 0.0});
    triangulate(state, grid);
}
BENCHMARK(BM_TriangulateGridRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(2);

// The fast and the plain triangulation of the same 50,000 points (uniform
// ones as the mean step chooses, 0; contour-like ones by cell, 1, and by
// travel, 2); fails unless both give the same triangles in the same order.
void BM_TriangulationAgainstFullScan50k(benchmark::State& state) {
    const auto way = static_cast<kuv::TinLargeCircles>(state.range(0));
    const auto points =
        way == kuv::TinLargeCircles::Automatic ? uniformPoints(50000, 5) : contourVertices(50000);
    for (auto _ : state) {
        kuv::TinTriangulation tin;
        tin.vertexList.push_back({});
        tin.vertexList.insert(tin.vertexList.end(), points.begin(), points.end());
        tin.pointCount = points.size();
        kuv::delaunayTriangulate(tin, tin.pointCount, way);
        const auto plain = kuv::test::plainTriangulation(points);
        if (plain != tin.triangleList) state.SkipWithError("the triangle lists differ");
        state.counters["triangles"] = static_cast<double>(tin.triangleCount);
    }
}
BENCHMARK(BM_TriangulationAgainstFullScan50k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

void BM_RasterizeUniformTin4000(benchmark::State& state) {
    Workspace& w = workspace();
    kuv::LoadedTin tin;
    kuv::readTIN(uniformTin(), tin);
    state.counters["triangles"] = tin.tinTriangleCount;
    const float res = static_cast<float>(kExtent / 3999.0);
    for (auto _ : state) {
        const auto shape =
            kuv::tinGridShape(tin.hdrNorth, tin.hdrSouth, tin.hdrEast, tin.hdrWest, res);
        state.counters["cols"] = static_cast<double>(shape.cols);
        if (!kuv::writeTINGrid(w.dir / "grid.dep", tin, shape))
            state.SkipWithError("writeTINGrid failed");
    }
}
BENCHMARK(BM_RasterizeUniformTin4000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadTin2M(benchmark::State& state) {
    for (auto _ : state) {
        kuv::LoadedTin tin;
        if (!kuv::readTIN(uniformTin(), tin)) state.SkipWithError("readTIN failed");
        state.counters["triangles"] = tin.tinTriangleCount;
    }
}
BENCHMARK(BM_ReadTin2M)->Unit(benchmark::kMillisecond);

void BM_WriteTin2M(benchmark::State& state) {
    Workspace& w = workspace();
    kuv::TinTriangulation tin;
    kuv::readVectorPoints(w.dir / "uniform.vtr", tin);
    kuv::delaunayTriangulate(tin, tin.pointCount);
    state.counters["triangles"] = tin.triangleCount;
    for (auto _ : state) {
        fs::path out = w.dir / "written.vtr";
        if (!kuv::writeTIN(tin, w.dir / "uniform.vtr", out)) state.SkipWithError("writeTIN failed");
    }
}
BENCHMARK(BM_WriteTin2M)->Unit(benchmark::kMillisecond);

}  // namespace
