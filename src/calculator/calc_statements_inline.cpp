// CROSSTAB, IF and RECLASS: the statements computed in memory over the run's
// grid. Each takes its operands through loadOperand, writes its result into
// the cells of an operand that nothing needs afterwards (so a run holds at
// most its two operands and the result) and reports progress per row; the
// dispatch stores the grid like an operator's result.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/cross_tab_code.h"
#include "calculator/bedmas_frame.h"
#include "calculator/calc_statement_checks.h"
#include "calculator/calc_statements.h"
#include "calculator/calc_text.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

constexpr double kExactLimit = 16777216.0;

std::size_t cellCount(const CalcState& state) {
    return static_cast<std::size_t>(state.calcCols) * static_cast<std::size_t>(state.calcRows);
}

// A RECLASS triple: cells from `from` up to but not including `to` become
// `newValue`.
struct ReclassRule {
    float newValue;
    float from;
    float to;
};

void reclassCells(float* cells, std::size_t count, const std::vector<ReclassRule>& rules) {
    // Each cell depends on itself only, so the rules may be applied to a run
    // of cells one rule after the other: every cell still meets them in the
    // order written. Runs of one row keep the cells in the fastest cache.
    for (const ReclassRule& rule : rules) {
        const float newValue = rule.newValue, from = rule.from, to = rule.to;
        for (std::size_t i = 0; i < count; ++i) {
            const float v = cells[i];
            cells[i] = (from <= v && v < to) ? newValue : v;
        }
    }
}

}  // namespace

std::shared_ptr<CalcGrid> solveCrosstab(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "CROSSTAB";
    const StatementCall& call = state.statement;
    if (call.references.size() != 2) {
        refuseStatement(state, wrongComponentCount(keyword));
        return nullptr;
    }
    static const char* const kPlaces[] = {"first", "second"};
    for (std::size_t i = 0; i < 2; ++i)
        if (!statementIsImage(state, i)) {
            refuseStatement(state, statementSyntaxMessage("Expected image", kPlaces[i], keyword));
            return nullptr;
        }
    CalcOperand a, b;
    if (!loadOperand(state, call.references[0], a) || !loadOperand(state, call.references[1], b))
        return nullptr;

    // The classes are the cells rounded half to even. The digits of the
    // second class come from the largest class of the whole second image.
    // Rounding keeps the order of values and is symmetric about 0, so the
    // largest |class| of the first image and the extreme classes of the
    // second are the rounded extremes of the cells (cells without a value
    // take no part).
    const std::size_t n = cellCount(state);
    const float* av = a.grid->data();
    const float* bv = b.grid->data();
    float largestAbsCell = 0.0f, largestCell = 0.0f, smallestCell = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float first = std::fabs(av[i]);
        largestAbsCell = first > largestAbsCell ? first : largestAbsCell;
        largestCell = bv[i] > largestCell ? bv[i] : largestCell;
        smallestCell = bv[i] < smallestCell ? bv[i] : smallestCell;
    }
    const double largestAbsFirst = nearestEven(largestAbsCell);
    const double largestSecond = nearestEven(largestCell);
    const bool negativeSecond = nearestEven(smallestCell) < 0.0;
    if (negativeSecond) {
        refuseStatement(state, "CROSSTAB needs class values of 0 or more in its second image.");
        return nullptr;
    }
    // Infinite classes and classes beyond the exact range cannot fit; the
    // test comes before any conversion to whole numbers.
    if (!(largestAbsFirst <= kExactLimit) || !(largestSecond <= kExactLimit) ||
        !crossTabCodesFit(static_cast<std::int64_t>(largestAbsFirst),
                          static_cast<std::int64_t>(largestSecond))) {
        refuseStatement(
            state,
            "The CROSSTAB codes of these images exceed 16,777,216 and cannot be held exactly.");
        return nullptr;
    }

    // Every class is a whole number below 2^24, so the codes are exact. A
    // cell without a value (NaN) stays NaN.
    const int digits = crossTabCodeDigits(static_cast<std::int64_t>(largestSecond));
    std::shared_ptr<CalcGrid> out = resultGrid(state, {&a, &b});
    float* o = out->data();
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    forEachCalcRow(state, [&](int r) {
        const std::size_t begin = static_cast<std::size_t>(r - 1) * cols;
        crossTabPairCodes(av + begin, bv + begin, digits, o + begin, cols);
    });
    return out;
}

std::shared_ptr<CalcGrid> solveIf(CalcState& state, const std::string& /*expression*/) {
    const StatementCall& call = state.statement;
    if (call.references.size() != 3) {
        refuseStatement(state, wrongComponentCount("IF"));
        return nullptr;
    }
    CalcOperand condition, then, otherwise;
    if (!loadOperand(state, call.references[0], condition)) return nullptr;
    if (!condition.isImage()) {
        refuseStatement(state, "Expected image in logical component of the 'if' statement");
        return nullptr;
    }
    if (!loadOperand(state, call.references[1], then) ||
        !loadOperand(state, call.references[2], otherwise))
        return nullptr;

    // Only a condition cell of exactly 1 takes the then value.
    std::shared_ptr<CalcGrid> out = resultGrid(state, {&condition, &then, &otherwise});
    float* o = out->data();
    const float* c = condition.grid->data();
    const float* t = then.isImage() ? then.grid->data() : nullptr;
    const float* e = otherwise.isImage() ? otherwise.grid->data() : nullptr;
    const float tn = then.number, en = otherwise.number;
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    forEachCalcRow(state, [&](int r) {
        const std::size_t begin = static_cast<std::size_t>(r - 1) * cols;
        const std::size_t end = begin + cols;
        if (t && e) {
            for (std::size_t i = begin; i < end; ++i) o[i] = c[i] == 1.0f ? t[i] : e[i];
        } else if (t) {
            for (std::size_t i = begin; i < end; ++i) o[i] = c[i] == 1.0f ? t[i] : en;
        } else if (e) {
            for (std::size_t i = begin; i < end; ++i) o[i] = c[i] == 1.0f ? tn : e[i];
        } else {
            for (std::size_t i = begin; i < end; ++i) o[i] = c[i] == 1.0f ? tn : en;
        }
    });
    return out;
}

std::shared_ptr<CalcGrid> solveReclass(CalcState& state, const std::string& /*expression*/) {
    const StatementCall& call = state.statement;
    const std::size_t m = call.references.size();
    if (m < 4 || (m - 1) % 3 != 0) {
        refuseExpressionError(state);
        return nullptr;
    }
    if (!statementIsImage(state, 0)) {
        refuseStatement(state, "Expected image in first component of the 'reclass' statement");
        return nullptr;
    }
    std::vector<float> values;
    for (std::size_t i = 1; i < m; ++i) {
        const std::optional<float> v =
            statementIsImage(state, i) ? std::nullopt : calcNumber(call.texts[i]);
        if (!v) {
            refuseStatement(state, "Expected number in component of the 'reclass' statement");
            return nullptr;
        }
        values.push_back(*v);
    }
    std::vector<ReclassRule> rules;
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
        rules.push_back({values[i], values[i + 1], values[i + 2]});

    CalcOperand image;
    if (!loadOperand(state, call.references[0], image)) return nullptr;
    ownCells(image);
    std::shared_ptr<CalcGrid> out = image.grid;
    float* o = out->data();
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    forEachCalcRow(state, [&](int r) {
        reclassCells(o + static_cast<std::size_t>(r - 1) * cols, cols, rules);
    });
    return out;
}

}  // namespace kuv
