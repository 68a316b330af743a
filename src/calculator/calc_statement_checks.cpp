/*
 * Supplies the refusal texts that statement procedures share and tests a conversion factor. The
 * text builders only return strings; refuseStatement shows one, and its constant false lets a
 * caller refuse and return in a single expression.
 */
#include "calculator/calc_statement_checks.h"

#include <cmath>
#include <optional>

#include "calculator/bedmas_frame.h"
#include "calculator/calc_text.h"

namespace kuv {

bool refuseStatement(CalcState& state, const std::string& text) {
    refuseOperation(state, text);
    return false;
}

std::string statementSyntaxMessage(const std::string& start, const std::string& place,
                                   const std::string& keyword) {
    return start + " in " + place + " component of the '" + keyword +
           "' statement. Please see syntax.";
}

std::string wrongComponentCount(const std::string& keyword) {
    return "Wrong number of components in the '" + keyword + "' statement. Please see syntax.";
}

std::string unexpectedStatementProblem(const std::string& keyword) {
    return "There was an unexpected problem with the '" + keyword +
           "' statement. Please see syntax.";
}

std::string factorMessage(const std::string& text, const std::string& place,
                          const std::string& keyword, float& factor) {
    const std::optional<float> v = calcNumber(text);
    if (!v) return statementSyntaxMessage("Expected numeric value", place, keyword);
    // The finite test is needed besides the sign test: a NaN compares false with 0 and infinity is
    // above it, so both would pass. 0 and -2 are refused, and `factor` then keeps its old value.
    if (!std::isfinite(*v) || *v <= 0.0f)
        return statementSyntaxMessage("Expected a positive numeric value", place, keyword);
    factor = *v;
    return {};
}

}  // namespace kuv
