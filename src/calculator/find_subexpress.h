#pragma once
// The sub-expression search: what an evaluation round works on.

#include <string>

#include "calculator/calc_state.h"

namespace kuv {

// Chooses state.subExpression from `expression` (the run passes
// state.componentExpression): the text inside the innermost, rightmost
// bracket pair when it holds an operator; the whole call when the pair holds
// none and belongs to a function or statement; the whole expression when no
// bracket is left. A redundant pair (at the start, or after an operator, "("
// or ",") is removed from `expression` instead, with state.reBracket set to 1
// when another "(" remains. A pair after anything else is an unknown
// function or a missing operator: "Unknown function or missing operator: "
// and the text before the bracket are shown and state.calcOK becomes false.
void findSubExpress(CalcState& state, std::string& expression);

}  // namespace kuv
