// The terrain and stream statements beside their procedures on the same
// files, on the 4,000² synthetic DEM: SLOPE against calcSlope, and
// STREAMORDER against streamOrder over a Johnston and Rosenfeld network
// derived once beforehand. Each statement run is a whole calculator run
// (the checks, the procedure writing its scratch pair, the pair renamed to
// the output). The `Pairs` benchmarks run the direct call and the statement
// in turns (each first in every other pair) and report the median ratio
// of seven pairs, which a shared machine's load disturbs less than two
// separate figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "calculator/calc_state.h"
#include "calculator/do_calc.h"
#include "host/host.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/image_io.h"
#include "support/synthetic_dem.h"
#include "terrain/run_derivatives.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 4000;
constexpr int kPairs = 7;

struct Workspace {
    fs::path dir;

    Workspace() {
        dir = fs::temp_directory_path() /
              ("kuv_bench_terrain_statements_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The synthetic DEM without its ring, as an image file holds it.
        const kuv::BorderedGrid ringed = kuv::bench::syntheticDem(kSize, 1);
        kuv::BorderedGrid cells(1, kSize, 1, kSize);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c) cells(c, r) = ringed(c, r);
        fs::path dem = dir / "dem.dep";
        if (!kuv::writeImageWithExtent(dem, cells, kSize, 0, kSize, 0)) std::abort();
        fs::path streams = dir / "streams.dep";
        if (!kuv::deriveNetJandR(dem, streams)) std::abort();
        kuv::host().setWorkingDirectory(dir);
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

bool slopeDirect() {
    const fs::path dir = workspace().dir;
    fs::path out = dir / "direct.dep";
    return kuv::calcSlope(dir / "dem.dep", out, 1.0, "degrees");
}

bool streamOrderDirect() {
    const fs::path dir = workspace().dir;
    fs::path out = dir / "direct.dep";
    return kuv::streamOrder(dir / "dem.dep", dir / "streams.dep", out, 1.0f, false, 1.0f);
}

bool statement(const std::string& expression) {
    workspace();
    kuv::CalcState calc;
    kuv::HeadlessCalcUi ui("out", expression);
    return kuv::doCalc(calc, ui);
}

const char* const kSlope = "SLOPE('dem',1,degrees)";
const char* const kStreamOrder = "STREAMORDER('dem',1,'streams',1,false)";

void BM_SlopeDirect(benchmark::State& state) {
    workspace();
    for (auto _ : state)
        if (!slopeDirect()) std::abort();
}

void BM_SlopeStatement(benchmark::State& state) {
    for (auto _ : state)
        if (!statement(kSlope)) std::abort();
}

void BM_StreamOrderDirect(benchmark::State& state) {
    workspace();
    for (auto _ : state)
        if (!streamOrderDirect()) std::abort();
}

void BM_StreamOrderStatement(benchmark::State& state) {
    for (auto _ : state)
        if (!statement(kStreamOrder)) std::abort();
}

double seconds(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of kPairs ratios statement / direct, one pair after the other.
void pairs(benchmark::State& state, const std::function<bool()>& direct,
           const std::string& expression) {
    workspace();
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (int i = 0; i < kPairs; ++i) {
            // Each goes first in every other pair, so that neither always
            // meets the caches and files the other left.
            const auto run = [&] { return statement(expression); };
            double d = 0.0, s = 0.0;
            if (i % 2 == 0) {
                d = seconds(direct);
                s = seconds(run);
            } else {
                s = seconds(run);
                d = seconds(direct);
            }
            ratios.push_back(s / d);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[kPairs / 2];
}

void BM_SlopePairs(benchmark::State& state) {
    pairs(state, slopeDirect, kSlope);
}
void BM_StreamOrderPairs(benchmark::State& state) {
    pairs(state, streamOrderDirect, kStreamOrder);
}

}  // namespace

BENCHMARK(BM_SlopeDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SlopeStatement)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StreamOrderDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StreamOrderStatement)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SlopePairs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StreamOrderPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
