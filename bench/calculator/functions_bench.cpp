// The calculator's comparisons, numeric, trigonometric and Boolean functions
// on 4,000² grids in memory, one operation per iteration. Reports cells per
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "calculator/bedmas.h"
#include "calculator/calc_state.h"
#include "support/synthetic_dem.h"

namespace {

constexpr int kSize = 4000;
constexpr double kCells = static_cast<double>(kSize) * kSize;

// Only the two dimensions are set. Both the input grids and every iteration's state start from
// this, so their sizes always agree.
kuv::CalcState baseState() {
    kuv::CalcState s;
    s.calcCols = s.calcRows = kSize;
    return s;
}

// The synthetic DEM's cells scaled so that the largest is `top` (0 keeps
// them as they are).
std::shared_ptr<kuv::CalcGrid> cellsOf(std::uint32_t seed, float top) {
    const kuv::BorderedGrid dem = kuv::bench::syntheticDem(kSize, seed);
    auto g = std::make_shared<kuv::CalcGrid>(kuv::makeCalcGrid(baseState()));
    // The DEM carries a ring, so its own cells start at column 1. The + 1 skips the ring cell, and
    // each row is copied without its border.
    for (int r = 1; r <= kSize; ++r)
        std::copy(dem.rowPtr(r) + 1, dem.rowPtr(r) + 1 + kSize, g->rowPtr(r));
    if (top > 0) {
        float* v = g->data();
        float high = 0;
        for (std::size_t i = 0; i < g->size(); ++i) high = std::max(high, std::abs(v[i]));
        // Dividing by the largest magnitude first keeps signs and proportions: with high 400 and
        // top 80, a cell of 100 becomes 20.
        for (std::size_t i = 0; i < g->size(); ++i) v[i] = v[i] / high * top;
    }
    return g;
}

// Components 1 and 2 are intermediate results (or component 2 the number 100).
void runOperation(benchmark::State& state, const std::string& expression, bool withNumber,
                  float top = 0) {
    const std::shared_ptr<kuv::CalcGrid> first = cellsOf(1, top);
    const std::shared_ptr<kuv::CalcGrid> second = cellsOf(2, top);
    for (auto _ : state) {
        // Rebuilding the state and copying up to two grids of 16 million floats is kept out of the
        // measured time.
        state.PauseTiming();
        kuv::CalcState calc = baseState();
        calc.components = {"'xTmp1'", withNumber ? "100" : "'xTmp2'"};
        // A fresh copy for each iteration, so nothing the operation does to its operands reaches
        // the next one. Grid numbers follow the bracketed numbers: grids[1] belongs to [1], whose
        // text is components[0].
        calc.grids[1] = std::make_shared<kuv::CalcGrid>(*first);
        if (!withNumber) calc.grids[2] = std::make_shared<kuv::CalcGrid>(*second);
        // The count is one above the last component in use, so with [1] and [2] present it is 3,
        // the number the result takes.
        calc.componentCount = 3;
        calc.componentExpression = expression;
        std::string sub = expression;
        state.ResumeTiming();
        kuv::bedmas(calc, sub);
        // Exactly one operation must have run: the count goes from 3 to 4 and the result is in
        // grids[3]. Without this check a refused expression would be reported as a very fast one.
        if (!calc.calcOK || calc.componentCount != 4) std::abort();
        benchmark::DoNotOptimize(calc.grids[3]->data());
    }
    // The library multiplies the value by the iterations and divides by the time: 5 iterations in
    // 0.4 s give 5 × 16,000,000 / 0.4 = 200 million cells/s.
    state.counters["cells/s"] =
        benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
}

// The arguments are variadic so that an operation can leave out `top` and get its default of 0.
#define KUV_OPERATION(name, ...)          \
    void BM_##name(benchmark::State& s) { \
        runOperation(s, __VA_ARGS__);     \
    }                                     \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Iterations(5)

KUV_OPERATION(EqualImages, "[1]=[2]", false);
KUV_OPERATION(LessImages, "[1]<[2]", false);
KUV_OPERATION(GreaterEqualNumber, "[1]&[2]", true);
KUV_OPERATION(MinImages, "min([1],[2])", false);
KUV_OPERATION(MaxNumber, "max([1],[2])", true);
// One-argument functions pass true as well: the expression never uses [2], and the number saves
// copying a second grid while the component count stays the same.
KUV_OPERATION(Abs, "abs([1])", true);
KUV_OPERATION(And, "AND([1],[2])", false);
KUV_OPERATION(Or, "OR([1],[2])", false);
KUV_OPERATION(Xor, "XR([1],[2])", false);
KUV_OPERATION(Not, "NOT([1],[2])", false);
KUV_OPERATION(Log, "log([1])", true);
KUV_OPERATION(Ln, "ln([1])", true);
KUV_OPERATION(Sqrt, "sqrt([1])", true);
// Scaled to 80 because e^80 is about 5.5e34, still a finite float, whereas e^89 would overflow.
KUV_OPERATION(Exp, "Exp([1])", true, 80.0f);
KUV_OPERATION(Sin, "sin([1])", true);
KUV_OPERATION(Cos, "cos([1])", true);
KUV_OPERATION(Tan, "tan([1])", true);
// Arcsine and arccosine are defined only from -1 to 1, so these two scale the cells into that
// range.
KUV_OPERATION(ArcSin, "as([1])", true, 1.0f);
KUV_OPERATION(ArcCos, "ac([1])", true, 1.0f);
KUV_OPERATION(ArcTan, "at([1])", true);

}  // namespace
