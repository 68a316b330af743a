// Calculator statements and scripts: DEPFILL on the 4,000² synthetic DEM
// beside fillDepressions on the same file (the statement adds at most one
// rename), DEPFILL of an intermediate (one more write), and a script of
// 1,000 statements 'a'+1 over a 100² image beside 1,000 runs started one by
// one (the stepping's own cost). The fill and the DEPFILL runs take a thread
// count (the argument; 0 all cores).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "calculator/calc_script.h"
#include "calculator/calc_state.h"
#include "calculator/do_calc.h"
#include "conditioning/run_fill.h"
#include "host/host.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 4000;
constexpr int kSmall = 100;
constexpr int kStatements = 1000;

struct Workspace {
    fs::path dir;

    Workspace() {
        // The process id keeps two benchmark processes running at once from sharing, and at exit
        // deleting, the same folder.
        dir = fs::temp_directory_path() / ("kuv_bench_statements_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        write("dem", kSize, 1);
        write("small", kSmall, 2);
        // Binary mode keeps the written \r\n as it is on every platform. Each line assigns the
        // same output and reads only 'small', so no statement depends on the one before.
        std::ofstream script(dir / "steps.rcs", std::ios::binary);
        for (int i = 0; i < kStatements; ++i) script << "out='small'+1\r\n";
        // The expressions and the script call use bare names such as 'dem' and "steps", so the
        // working directory has to be this folder before any run starts.
        kuv::host().setWorkingDirectory(dir);
    }
    ~Workspace() {
        // The error_code overload reports a failure instead of throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, int size, std::uint32_t seed) const {
        const kuv::BorderedGrid dem = kuv::bench::syntheticDem(size, seed);
        kuv::bench::writeFloatHeader(dir / (name + ".dep"), size, size, 1.0, 0, 1);
        std::FILE* f = std::fopen((dir / (name + ".kuv")).c_str(), "wb");
        // Rows are written one at a time because the grid has a ring: + 1 starts at the first real
        // cell and `size` floats stop before the right border. A file that did not open or a short
        // write aborts, since later timings would rest on a broken image.
        for (int r = 1; r <= size; ++r)
            if (!f || std::fwrite(dem.rowPtr(r) + 1, sizeof(float), size, f) !=
                          static_cast<std::size_t>(size))
                std::abort();
        std::fclose(f);
    }
};

Workspace& workspace() {
    // Built on the first call and destroyed at normal exit, so all benchmarks share one set of
    // files. Each benchmark calls this before its loop, which leaves the set-up out of the timing.
    static Workspace w;
    return w;
}

void BM_FillDepressionsDirect(benchmark::State& state) {
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(0)));
    const fs::path dir = workspace().dir;
    for (auto _ : state) {
        fs::path out = dir / "direct.dep";
        // The 1.0 and false match the 1 and false of the DEPFILL statement below; change them
        // together or the two figures no longer compare.
        if (!kuv::fillDepressions(dir / "dem.dep", out, 1.0, false)) std::abort();
    }
}

void BM_DepFillStatement(benchmark::State& state) {
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(0)));
    // Called only for its effect: the files and the working directory must exist before the first
    // statement.
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        kuv::HeadlessCalcUi ui("out", "DEPFILL('dem',1,false)");
        if (!kuv::doCalc(calc, ui)) std::abort();
    }
}

void BM_DepFillOfAnIntermediate(benchmark::State& state) {
    const kuv::speed::ScopedThreadCount threads(static_cast<int>(state.range(0)));
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        // Multiplying by 1 leaves the elevations as they are but makes the argument a computed
        // grid rather than a named image, so the fill's input is the same as in the plain
        // statement.
        kuv::HeadlessCalcUi ui("out", "DEPFILL('dem'*1,1,false)");
        if (!kuv::doCalc(calc, ui)) std::abort();
    }
}

void BM_ScriptOfSmallStatements(benchmark::State& state) {
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        // No output or expression is given here, since both come from the lines of the script.
        kuv::HeadlessCalcUi ui;
        if (!kuv::runCalcScript(calc, ui, "steps")) std::abort();
    }
    state.counters["statements/s"] =
        benchmark::Counter(kStatements, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RunsStartedOneByOne(benchmark::State& state) {
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        // The same statement as in the script, as often, with the same image. One state serves all
        // runs, but each run gets its own ui, whose construction is part of the measured time.
        for (int i = 0; i < kStatements; ++i) {
            kuv::HeadlessCalcUi ui("out", "'small'+1");
            if (!kuv::doCalc(calc, ui)) std::abort();
        }
    }
    state.counters["statements/s"] =
        benchmark::Counter(kStatements, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Real time is needed because the default is the main thread's CPU time, which would leave out
// work done on other threads and make the runs on all cores look too fast.
BENCHMARK(BM_FillDepressionsDirect)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_DepFillStatement)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_DepFillOfAnIntermediate)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_ScriptOfSmallStatements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunsStartedOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);
