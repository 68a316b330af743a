// The arithmetic sections of the evaluator: "^"; "*" and "/"; "+", "-" and
// negation. Within one bracket level a power comes first (rightmost first),
// then products and quotients left to right, then sums and differences left
// to right; a minus at the start, or after a comparison or a comma, negates
// the term after it at the level of sums.
#include <cmath>
#include <memory>
#include <string_view>

#include "calculator/bedmas.h"
#include "calculator/bedmas_frame.h"
#include "calculator/calc_text.h"
#include "host/host.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

struct Binary {
    CalcOperand a;
    CalcOperand b;
    std::string text;  // the operation text: "[a]" op "[b]"
};

// Reads the references on both sides of the operator at p and their
// operands. A missing left operand shows `missingLeft`; a malformed
// reference (two operators in a row, an operator with nothing after it)
// shows "An error exists in the expression.". False once it has refused.
bool readBinary(CalcState& state, const std::string& expression, std::size_t p,
                const char* missingLeft, Binary& op) {
    std::size_t begin = 0, end = 0;
    bool missing = false;
    const auto ka = leftReference(expression, p, begin, missing);
    if (missing) {
        refuseOperation(state, missingLeft);
        return false;
    }
    if (!ka) {
        refuseExpressionError(state);
        return false;
    }
    const auto kb = rightReference(expression, p, end);
    if (!kb) {
        refuseExpressionError(state);
        return false;
    }
    op.text = expression.substr(begin, end - begin);
    return loadOperand(state, *ka, op.a) && loadOperand(state, *kb, op.b);
}

// The grid the result goes into: an operand's own cells, which nothing needs
// once the operation has replaced its reference.
std::shared_ptr<CalcGrid> resultCells(const CalcState& state, const Binary& op) {
    return resultGrid(state, {&op.a, &op.b});
}

// One row of a binary operation: out[c] = f(a, b) over the cells from
// `at`, an operand that is no image giving its number to every cell.
template <class F>
void cellRow(const Binary& op, std::size_t at, std::size_t cols, float* orow, F& f) {
    const float* a = op.a.isImage() ? op.a.grid->data() + at : nullptr;
    const float* b = op.b.isImage() ? op.b.grid->data() + at : nullptr;
    const float x = op.a.number, y = op.b.number;
    if (a && b) {
        for (std::size_t c = 0; c < cols; ++c) orow[c] = f(a[c], b[c]);
    } else if (a) {
        for (std::size_t c = 0; c < cols; ++c) orow[c] = f(a[c], y);
    } else {
        for (std::size_t c = 0; c < cols; ++c) orow[c] = f(x, b[c]);
    }
}

// Runs f over every cell, row by row with progress after each row. `afterRow`
// is called after a row's cells are done and before its progress is shown.
template <class F, class AfterRow>
void cellLoop(CalcState& state, const Binary& op, CalcGrid& out, F f, AfterRow afterRow) {
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    float* o = out.data();
    for (int r = 1; r <= state.calcRows; ++r) {
        const std::size_t at = static_cast<std::size_t>(r - 1) * cols;
        cellRow(op, at, cols, o + at, f);
        afterRow();
        reportRowProgress(state, r);
    }
}

// The same for an f that depends on its two values only: the rows in
// strips over the cores, the progress of every row afterwards.
template <class F>
void cellLoop(CalcState& state, const Binary& op, CalcGrid& out, F f) {
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    float* o = out.data();
    forEachCalcRow(state, [&](int r) {
        const std::size_t at = static_cast<std::size_t>(r - 1) * cols;
        cellRow(op, at, cols, o + at, f);
    });
}

SectionResult storeCells(CalcState& state, std::string& expression, const Binary& op,
                         std::shared_ptr<CalcGrid> cells) {
    storeImageResult(state, expression, op.text, std::move(cells));
    return SectionResult::Left;
}

SectionResult power(CalcState& state, std::string& expression, std::size_t p) {
    Binary op;
    if (!readBinary(state, expression, p, "Expected value or image as exponent base", op))
        return SectionResult::Left;
    if (!op.a.isImage() && op.b.isImage())
        return refuseOperation(state, "Images cannot be exponents to numbers.");
    if (!op.a.isImage()) {
        const double v =
            std::pow(static_cast<double>(op.a.number), static_cast<double>(op.b.number));
        storeNumberResult(state, expression, op.text, formatDouble(v));
        return SectionResult::Left;
    }
    auto out = resultCells(state, op);
    cellLoop(state, op, *out, [](float u, float v) {
        return toSingle(std::pow(static_cast<double>(u), static_cast<double>(v)));
    });
    return storeCells(state, expression, op, std::move(out));
}

SectionResult divide(CalcState& state, std::string& expression, std::size_t p) {
    Binary op;
    if (!readBinary(state, expression, p, "Expected value or image in division", op))
        return SectionResult::Left;
    if (!op.a.isImage() && !op.b.isImage()) {
        if (op.b.number == 0.0f) return refuseOperation(state, "Division by zero.");
        storeNumberResult(state, expression, op.text, formatSingle(op.a.number / op.b.number));
        return SectionResult::Left;
    }
    auto out = resultCells(state, op);
    // A zero divisor gives the cell 9999; the first such cell of the
    // operation shows one warning, and the operation goes on.
    std::size_t zeros = 0;
    bool warned = false;
    cellLoop(
        state, op, *out,
        [&zeros](float u, float v) {
            zeros += v == 0.0f;
            return v == 0.0f ? 9999.0f : u / v;
        },
        [&] {
            if (zeros == 0 || warned) return;
            warned = true;
            host().message(MessageIcon::Exclamation, kTitleError,
                           "Division by zero. Cells will be assigned 9999 value.");
        });
    return storeCells(state, expression, op, std::move(out));
}

SectionResult multiply(CalcState& state, std::string& expression, std::size_t p) {
    Binary op;
    if (!readBinary(state, expression, p, "Expected value or image in mulitplication", op))
        return SectionResult::Left;
    if (!op.a.isImage() && !op.b.isImage()) {
        storeNumberResult(state, expression, op.text, formatSingle(op.a.number * op.b.number));
        return SectionResult::Left;
    }
    auto out = resultCells(state, op);
    cellLoop(state, op, *out, [](float u, float v) { return u * v; });
    return storeCells(state, expression, op, std::move(out));
}

SectionResult add(CalcState& state, std::string& expression, std::size_t p) {
    Binary op;
    if (!readBinary(state, expression, p, "Expected value or image in addition", op))
        return SectionResult::Left;
    if (!op.a.isImage() && !op.b.isImage()) {
        storeNumberResult(state, expression, op.text, formatSingle(op.a.number + op.b.number));
        return SectionResult::Left;
    }
    auto out = resultCells(state, op);
    cellLoop(state, op, *out, [](float u, float v) { return u + v; });
    return storeCells(state, expression, op, std::move(out));
}

SectionResult subtract(CalcState& state, std::string& expression, std::size_t p) {
    Binary op;
    // A subtraction always has a component before it: a minus with none is a negation.
    if (!readBinary(state, expression, p, kExpressionError, op)) return SectionResult::Left;
    if (!op.a.isImage() && !op.b.isImage()) {
        storeNumberResult(state, expression, op.text, formatSingle(op.a.number - op.b.number));
        return SectionResult::Left;
    }
    auto out = resultCells(state, op);
    cellLoop(state, op, *out, [](float u, float v) { return u - v; });
    return storeCells(state, expression, op, std::move(out));
}

SectionResult negate(CalcState& state, std::string& expression, std::size_t p) {
    std::size_t end = 0;
    const auto kb = rightReference(expression, p, end);
    if (!kb) return refuseExpressionError(state);
    CalcOperand b;
    if (!loadOperand(state, *kb, b)) return SectionResult::Left;
    const std::string text = expression.substr(p, end - p);
    if (!b.isImage()) {
        storeNumberResult(state, expression, text, formatSingle(-1.0f * b.number));
        return SectionResult::Left;
    }
    ownCells(b);
    std::shared_ptr<CalcGrid> out = b.grid;
    float* cells = out->data();
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    for (int r = 1; r <= state.calcRows; ++r) {
        float* row = cells + static_cast<std::size_t>(r - 1) * cols;
        for (std::size_t c = 0; c < cols; ++c) row[c] = -1.0f * row[c];
        reportRowProgress(state, r);
    }
    storeImageResult(state, expression, text, std::move(out));
    return SectionResult::Left;
}

// A minus negates when it opens the sub-expression, follows a comparison
// operator or a comma, or has no component before it at all.
bool isNegation(const std::string& expression, std::size_t p) {
    if (p == 0) return true;
    if (std::string_view("=?<>|&,").find(expression[p - 1]) != std::string_view::npos) return true;
    return expression.rfind('[', p - 1) == std::string::npos;
}

}  // namespace

SectionResult powerSection(CalcState& state, std::string& expression) {
    const std::size_t p = expression.rfind('^');
    if (p == std::string::npos) return SectionResult::NotFound;
    return power(state, expression, p);
}

SectionResult productSection(CalcState& state, std::string& expression) {
    const std::size_t p = expression.find_first_of("*/");
    if (p == std::string::npos) return SectionResult::NotFound;
    return expression[p] == '/' ? divide(state, expression, p) : multiply(state, expression, p);
}

SectionResult sumSection(CalcState& state, std::string& expression) {
    const std::size_t p = expression.find_first_of("+-");
    if (p == std::string::npos) return SectionResult::NotFound;
    if (expression[p] == '+') return add(state, expression, p);
    if (isNegation(expression, p)) return negate(state, expression, p);
    return subtract(state, expression, p);
}

}  // namespace kuv
