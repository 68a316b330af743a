// The raster calculator on 4,000² images: a whole run of 'a'+'b'*'c' beside
// reading the three images and writing one (the run's own file work), and
// the per-cell operations on grids in memory. Reports cells per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "calculator/bedmas.h"
#include "calculator/calc_images.h"
#include "calculator/calc_state.h"
#include "calculator/do_calc.h"
#include "host/host.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 4000;
// 16,000,000 cells, the work of one iteration in every rate reported here.
constexpr double kCells = static_cast<double>(kSize) * kSize;

// The benchmark's working directory with the images a, b and c (the
// synthetic DEM under three seeds), removed at exit.
struct Workspace {
    fs::path dir;

    Workspace() {
        // The process id in the name keeps two runs at the same time from writing and removing
        // each other's images.
        dir = fs::temp_directory_path() / ("kuv_bench_calculator_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) write(names[i], static_cast<std::uint32_t>(i + 1));
        // BM_DoCalc names its images without a folder, so the host must point here before the
        // calculator runs.
        kuv::host().setWorkingDirectory(dir);
    }
    ~Workspace() {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, std::uint32_t seed) const {
        const kuv::BorderedGrid dem = kuv::bench::syntheticDem(kSize, seed);
        kuv::bench::writeFloatHeader(dir / (name + ".dep"), kSize, kSize, 1.0, 0, 1);
        std::FILE* f = std::fopen((dir / (name + ".kuv")).c_str(), "wb");
        // The + 1 steps over the ring cell at the start of each row. A file that did not open or a
        // short write aborts, so no benchmark goes on to time an incomplete image.
        for (int r = 1; r <= kSize; ++r)
            if (!f || std::fwrite(dem.rowPtr(r) + 1, sizeof(float), kSize, f) != kSize)
                std::abort();
        std::fclose(f);
    }
};

// The first call writes all three images, so each benchmark calls this before its loop to keep
// that work out of the timing.
Workspace& workspace() {
    static Workspace w;
    return w;
}

// Describes the 4,000 × 4,000 area that makeCalcGrid and outputBinary2 work from. Asking for the
// folder also makes sure the images exist.
kuv::CalcState runState() {
    kuv::CalcState s;
    s.calcCols = s.calcRows = kSize;
    s.calcNorth = s.calcEast = kSize;
    s.workingDirectory = workspace().dir;
    return s;
}

void BM_DoCalc(benchmark::State& state) {
    // Called only for its effect: the images and the host's working directory must be in place
    // before doCalc.
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        kuv::HeadlessCalcUi ui("out", "'a'+'b'*'c'");
        if (!kuv::doCalc(calc, ui)) std::abort();
    }
    state.counters["cells/s"] =
        benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadThreeWriteOne(benchmark::State& state) {
    const fs::path dir = workspace().dir;
    const kuv::CalcState calc = runState();
    for (auto _ : state) {
        // The grids are made inside the timed loop, so their allocation counts towards the cost of
        // the file work.
        kuv::CalcGrid a = kuv::makeCalcGrid(calc), b = kuv::makeCalcGrid(calc),
                      c = kuv::makeCalcGrid(calc);
        if (!kuv::prepareDEM(dir / "a.dep", a) || !kuv::prepareDEM(dir / "b.dep", b) ||
            !kuv::prepareDEM(dir / "c.dep", c))
            std::abort();
        fs::path out = dir / "plain.dep";
        if (!kuv::outputBinary2(calc, c, out)) std::abort();
        // Only c is written out again; a and b are marked as used so that reading them counts as
        // needed work.
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["cells/s"] =
        benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
}

// One operation of the evaluator on grids in memory: components 1 and 2 are
// intermediate results (or component 2 the number 1.5).
void runOperation(benchmark::State& state, const std::string& expression, bool withNumber) {
    workspace();
    const kuv::CalcState base = runState();
    const kuv::BorderedGrid dem1 = kuv::bench::syntheticDem(kSize, 1);
    const kuv::BorderedGrid dem2 = kuv::bench::syntheticDem(kSize, 2);
    auto cellsOf = [&](const kuv::BorderedGrid& dem) {
        auto g = std::make_shared<kuv::CalcGrid>(kuv::makeCalcGrid(base));
        // Copies the interior row by row: the DEM's row pointer starts at its ring cell, hence the
        // + 1, while the calculator's row is filled from its start.
        for (int r = 1; r <= kSize; ++r)
            std::copy(dem.rowPtr(r) + 1, dem.rowPtr(r) + 1 + kSize, g->rowPtr(r));
        return g;
    };
    for (auto _ : state) {
        state.PauseTiming();
        // The evaluation changes the state, so each iteration starts from a copy of base, and
        // filling its grids stays outside the timing.
        kuv::CalcState calc = base;
        // The list counts from 0 but components are numbered from 1, so entry 0 is [1] in the
        // expression and its cells go into grids[1].
        calc.components = {"'xTmp1'", withNumber ? "1.5" : "'xTmp2'"};
        calc.grids[1] = cellsOf(dem1);
        if (!withNumber) calc.grids[2] = cellsOf(dem2);
        // The next free component number, one past the two operands. A single operation stores its
        // result as component 3 and raises the count to 4, which the check after bedmas relies on.
        calc.componentCount = 3;
        calc.componentExpression = expression;
        // A separate string for each call, which leaves expression unchanged for the next
        // iteration.
        std::string sub = expression;
        state.ResumeTiming();
        kuv::bedmas(calc, sub);
        if (!calc.calcOK || calc.componentCount != 4) std::abort();
        benchmark::DoNotOptimize(calc.grids[3]->data());
    }
    state.counters["cells/s"] =
        benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AddImages(benchmark::State& s) {
    runOperation(s, "[1]+[2]", false);
}
void BM_SubtractImages(benchmark::State& s) {
    runOperation(s, "[1]-[2]", false);
}
void BM_MultiplyImages(benchmark::State& s) {
    runOperation(s, "[1]*[2]", false);
}
void BM_DivideImages(benchmark::State& s) {
    runOperation(s, "[1]/[2]", false);
}
void BM_PowerImages(benchmark::State& s) {
    runOperation(s, "[1]^[2]", false);
}
// With true, component 2 is the number 1.5, so the same expression text now combines one grid with
// a constant and grids[2] is never filled.
void BM_AddNumber(benchmark::State& s) {
    runOperation(s, "[1]+[2]", true);
}
void BM_SubtractNumber(benchmark::State& s) {
    runOperation(s, "[1]-[2]", true);
}
void BM_MultiplyNumber(benchmark::State& s) {
    runOperation(s, "[1]*[2]", true);
}
void BM_DivideNumber(benchmark::State& s) {
    runOperation(s, "[1]/[2]", true);
}
void BM_PowerNumber(benchmark::State& s) {
    runOperation(s, "[1]^[2]", true);
}
void BM_Negate(benchmark::State& s) {
    // The expression uses component 1 alone; passing true merely spares the filling of a second
    // grid.
    runOperation(s, "-[1]", true);
}

}  // namespace

// The count is fixed at five because each iteration covers 16 million cells, and the operations
// below also rebuild their grids with the clock stopped, which a minimum time would not take into
// account.
BENCHMARK(BM_ReadThreeWriteOne)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DoCalc)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SubtractImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MultiplyImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DivideImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PowerImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddNumber)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SubtractNumber)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MultiplyNumber)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DivideNumber)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PowerNumber)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Negate)->Unit(benchmark::kMillisecond)->Iterations(5);
