#pragma once
// The tokeniser: cuts the normalised expression into numbered components.

#include <array>
#include <string_view>

#include "calculator/calc_state.h"

namespace kuv {

// The 60 texts that end a token, in the order they are searched: the 14
// symbols, then the function and statement openers.
extern const std::array<std::string_view, 60> kDelimiters;

// Cuts state.normalisedExpression at its delimiters. Each operand between
// two delimiters, trimmed of blanks, becomes the next component (its text
// appended to state.components) and stands as "[k]" in
// state.componentExpression; symbols and openers are copied, blanks between
// them dropped. A token in front of an opener becomes its first argument.
// Names between apostrophes are taken whole, and a signed exponent stays
// with its number (1.5E-3). componentCount ends as the number of components
// plus one; the intermediate grids are cleared.
void findComponents(CalcState& state);

}  // namespace kuv
