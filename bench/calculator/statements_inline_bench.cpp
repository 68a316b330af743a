// The inline statements and two procedure statements on the 4,000²
// synthetic DEM, each a whole calculator run on files (read, statement,
// write): IF('dem'>180,'dem',0), CROSSTAB of two class images, RECLASS with
// ten triples, and ZSCORE and CLUMP beside their procedures called directly
// on the same files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/run_clump.h"
#include "analysis/run_zscores.h"
#include "calculator/calc_state.h"
#include "calculator/do_calc.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 4000;

struct Workspace {
    fs::path dir;

    Workspace() {
        dir = fs::temp_directory_path() / ("kuv_bench_inline_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const kuv::BorderedGrid dem = kuv::bench::syntheticDem(kSize, 1);
        // One buffer of 16 million floats (64 MB) serves all three images in turn, so each must be
        // written before the next one overwrites it.
        std::vector<float> cells(static_cast<std::size_t>(kSize) * kSize);
        // Moves from the ringed grid, counted from 1, to a plain array counted from 0: row 2,
        // column 3 goes to index 1 * 4000 + 2 = 4002.
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c)
                cells[static_cast<std::size_t>(r - 1) * kSize + (c - 1)] = dem.rowPtr(r)[c];
        write("dem", cells);
        // Classes 1..12 and 0..11 in blocks, as a classified image has them.
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c)
                cells[static_cast<std::size_t>(r) * kSize + c] =
                    static_cast<float>((r / 50 * 7 + c / 40 * 3) % 12 + 1);
        // Blocks are 50 rows by 40 columns, by integer division. Row 60, column 90 gives 1 * 7 + 2
        // * 3 = 13, 13 % 12 = 1, and + 1 makes class 2.
        write("classA", cells);
        // Blocks of 30 rows by 70 columns, whose edges mostly fall elsewhere than those of classA,
        // so the crosstabulation meets many pairs of classes. Row 65, column 150 gives 2 + 2 * 5 =
        // 12, which wraps to class 0.
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c)
                cells[static_cast<std::size_t>(r) * kSize + c] =
                    static_cast<float>((r / 30 + c / 70 * 5) % 12);
        write("classB", cells);
        kuv::host().setWorkingDirectory(dir);
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::vector<float>& cells) const {
        kuv::bench::writeFloatHeader(dir / (name + ".dep"), kSize, kSize, 1.0, 0, 1);
        std::FILE* f = std::fopen((dir / (name + ".kuv")).c_str(), "wb");
        // The cells have no ring here, so a single call writes the whole image. The count returned
        // must equal the cell count, or the run stops.
        if (!f || std::fwrite(cells.data(), sizeof(float), cells.size(), f) != cells.size())
            std::abort();
        std::fclose(f);
    }
};

Workspace& workspace() {
    // Created on first use and kept until normal exit, so the large images are generated once for
    // all benchmarks here.
    static Workspace w;
    return w;
}

// The common path of the statement benchmarks: the files are made before the loop, the calculator
// state is kept from one iteration to the next, and each run gets a new ui. Any failed run aborts,
// so a refused expression cannot pass as a fast one.
void runExpression(benchmark::State& state, const char* expression) {
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        kuv::HeadlessCalcUi ui("out", expression);
        if (!kuv::doCalc(calc, ui)) std::abort();
    }
}

// With one thread (1) or all cores (0).
void BM_IfStatement(benchmark::State& state) {
    // The setting is scoped to this object, so it must stay a named local that lives until
    // runExpression returns.
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(0)));
    runExpression(state, "IF('dem'>180,'dem',0)");
}

void BM_CrosstabStatement(benchmark::State& state) {
    runExpression(state, "CROSSTAB('classA','classB')");
}

void BM_ReclassTenTriples(benchmark::State& state) {
    // Each triple is a new value followed by its two limits: 1 for 0 to 100, 2 for 100 to 120.
    // Every upper limit is the next lower one, so the ranges leave no gap, and the last runs to
    // 100000 to take in the high cells.
    runExpression(state,
                  "RECLASS('dem',1,0,100,2,100,120,3,120,140,4,140,160,5,160,180,6,180,200,"
                  "7,200,220,8,220,240,9,240,260,10,260,100000)");
}

// The run without a statement: read 'dem', add 0, write.
void BM_ReadAndWriteOnly(benchmark::State& state) {
    // Adding 0 leaves the values alone, so this is the baseline: subtract it from another
    // statement's time to estimate what the statement itself costs.
    runExpression(state, "'dem'+0");
}

void BM_ZScoresDirect(benchmark::State& state) {
    const fs::path dir = workspace().dir;
    for (auto _ : state) {
        fs::path out = dir / "direct.dep";
        if (!kuv::convertToZScores(dir / "dem.dep", out)) std::abort();
    }
}

void BM_ZScoreStatement(benchmark::State& state) {
    runExpression(state, "ZSCORE('dem')");
}

void BM_ClumpDirect(benchmark::State& state) {
    const fs::path dir = workspace().dir;
    for (auto _ : state) {
        fs::path out = dir / "direct.dep";
        // Touching blocks of classA, diagonal ones included, differ in class, so the image holds
        // 80 * 100 = 8,000 separate patches. The true matches the statement's argument below.
        if (!kuv::clump(dir / "classA.dep", out, true)) std::abort();
    }
}

void BM_ClumpStatement(benchmark::State& state) {
    runExpression(state, "CLUMP('classA',true)");
}

}  // namespace

// Registers two cases, whose argument the function reads as state.range(0). The benchmarks below
// have no argument and must not read one.
BENCHMARK(BM_IfStatement)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_CrosstabStatement)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReclassTenTriples)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadAndWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ZScoresDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZScoreStatement)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClumpDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClumpStatement)->Unit(benchmark::kMillisecond)->Iterations(3);
