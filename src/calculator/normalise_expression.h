#pragma once
// The expression normaliser: the one spelling the tokeniser and the
// evaluator know.

#include <string>

namespace kuv {

// Rewrites a typed expression: brackets of every kind become round ones,
// "<>", "<=" and ">=" become "?", "|" and "&", the accepted spellings of the
// Boolean and arc functions, of IF, CROSSTAB and the statements become the
// internal names, "rad(" becomes a multiplication by the degree-to-radian
// factor, and each IF condition gets a bracket pair of its own (closed before
// the first comma of the IF's own bracket, so that a call or an IF nested in
// the condition keeps its commas; an IF whose bracket holds no such comma is
// left open). Names between apostrophes are left as they are. A minus directly
// behind "/", "*", "+", "-" or "^" shows "Improper negation. Please use
// brackets." once through the host; the text is returned all the same.
std::string normaliseExpression(const std::string& expression);

}  // namespace kuv
