// The calculator's front end on long expressions, over a small image: a
// whole run of a 1 MB expression refused in its first round ("Division by
// zero.": normalising, the checks, tokenising and one round), the
// normalising and tokenising of a valid expression of 100,000 terms (both
// must stay under 0.2 s: the tokeniser takes one pass over the text), and
// for comparison a 1 MB expression that runs to the round limit (99 rounds,
// each scanning the whole component expression).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "calculator/calc_state.h"
#include "calculator/do_calc.h"
#include "calculator/find_components.h"
#include "calculator/normalise_expression.h"
#include "host/host.h"
#include "support/bench_support.h"

namespace {

namespace fs = std::filesystem;

// The working directory with the 3 × 2 image a, removed at exit.
struct Workspace {
    fs::path dir;

    Workspace() {
        dir = fs::temp_directory_path() / ("kuv_bench_tokenising_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        kuv::bench::writeFloatHeader(dir / "a.dep", 3, 2, 1.0, 1, 6);
        const float cells[6] = {1, 2, 3, 4, 5, 6};
        std::FILE* f = std::fopen((dir / "a.kuv").c_str(), "wb");
        if (!f || std::fwrite(cells, sizeof(float), 6, f) != 6) std::abort();
        std::fclose(f);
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

// `start` followed by "+1.5" terms up to `bytes` characters.
std::string longSum(std::size_t bytes, const std::string& start) {
    std::string text = start;
    text.reserve(bytes + 4);
    while (text.size() < bytes) text += "+1.5";
    return text;
}

// 'a', then `terms` - 1 terms of every kind the tokeniser cuts: numbers with
// signed exponents, names with delimiters inside, functions and brackets.
std::string mixedTerms(int terms) {
    static const char* kTerms[] = {"+2.5E-3", "*'a'", "-min('a',2)", "/('a'+1)",
                                   "+'my-a'", "^2",   "+sqrt('a')",  "-IF(('a'>1),1,0)"};
    std::string text = "'a'";
    for (int i = 1; i < terms; ++i) text += kTerms[i % 8];
    return text;
}

// A whole run that fails; the benchmark stops if it succeeds.
void refusedRun(benchmark::State& state, const std::string& expression) {
    workspace();
    kuv::CalcState calc;
    for (auto _ : state) {
        kuv::HeadlessCalcUi ui("out", expression);
        if (kuv::doCalc(calc, ui)) std::abort();
        benchmark::DoNotOptimize(calc.componentCount);
    }
    state.counters["bytes"] = static_cast<double>(expression.size());
    state.counters["components"] = static_cast<double>(calc.componentCount - 1);
}

void BM_RunOfAOneMegabyteExpressionRefusedAtOnce(benchmark::State& state) {
    refusedRun(state, longSum(1 << 20, "5/0+'a'"));
}

void BM_RunOfAOneMegabyteExpressionToTheRoundLimit(benchmark::State& state) {
    refusedRun(state, longSum(1 << 20, "'a'"));
}

void BM_TokeniseOneHundredThousandTerms(benchmark::State& state) {
    const std::string expression = mixedTerms(100000);
    kuv::CalcState calc;
    for (auto _ : state) {
        calc.componentExpression.clear();
        calc.normalisedExpression = kuv::normaliseExpression(expression);
        kuv::findComponents(calc);
        benchmark::DoNotOptimize(calc.componentExpression.data());
    }
    state.counters["bytes"] = static_cast<double>(expression.size());
    state.counters["components"] = static_cast<double>(calc.componentCount - 1);
}

}  // namespace

BENCHMARK(BM_RunOfAOneMegabyteExpressionRefusedAtOnce)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RunOfAOneMegabyteExpressionToTheRoundLimit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TokeniseOneHundredThousandTerms)->Unit(benchmark::kMillisecond)->Iterations(3);
