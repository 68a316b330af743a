#pragma once
// The component tests every statement procedure shares and the texts of
// their refusals.

#include <string>

#include "calculator/calc_state.h"

namespace kuv {

// Shows `text` as the run's refusal and returns false.
bool refuseStatement(CalcState& state, const std::string& text);

// "<start> in <place> component of the '<keyword>' statement. Please see
// syntax."
std::string statementSyntaxMessage(const std::string& start, const std::string& place,
                                   const std::string& keyword);

// "Wrong number of components in the '<keyword>' statement. Please see
// syntax."
std::string wrongComponentCount(const std::string& keyword);

// "There was an unexpected problem with the '<keyword>' statement. Please
// see syntax."
std::string unexpectedStatementProblem(const std::string& keyword);

// A conversion factor: a number above 0. The message of the first test that
// fails ("Expected numeric value", then "Expected a positive numeric
// value"), or empty with `factor` set.
std::string factorMessage(const std::string& text, const std::string& place,
                          const std::string& keyword, float& factor);

}  // namespace kuv
