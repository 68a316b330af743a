#pragma once
// The evaluator: one operation of the round's sub-expression.

#include <string>
#include <vector>

#include "calculator/calc_state.h"

namespace kuv {

// What a section of the evaluator did with the sub-expression.
enum class SectionResult {
    NotFound,   // its operator or name is not there: the next section is tried
    Entered,    // found, but it left the routine to the next sections
    Left,       // it performed, refused or failed: the call is over
    Statement,  // it performed a statement: only the end test follows
};

using BedmasSection = SectionResult (*)(CalcState& state, std::string& expression);

struct BedmasSectionEntry {
    const char* name;
    BedmasSection run;  // null for a section not yet built
};

// The order of trial: power; products and quotients; sums, differences and
// negations; the comparisons; min, max, log, ln and sqrt; the trigonometric
// functions; Exp and abs; the Boolean functions; the statements.
const std::vector<BedmasSectionEntry>& bedmasSections();

// Performs at most one operation of `expression` (the round's
// sub-expression, state.subExpression): the first section of the order of
// trial that finds its operator replaces the operation by a new component,
// in `expression` and in state.componentExpression, or refuses (a message,
// state.calcOK false). When no section entered and the sub-expression is the
// whole component expression, state.notDone becomes 0.
void bedmas(CalcState& state, std::string& expression);

// The arithmetic sections.
SectionResult powerSection(CalcState& state, std::string& expression);
SectionResult productSection(CalcState& state, std::string& expression);
SectionResult sumSection(CalcState& state, std::string& expression);
// "=", "?" (typed "<>"), "<", ">", "|" (typed "<=") and "&" (typed ">="),
// tried in that order, each at its rightmost occurrence.
SectionResult comparisonSection(CalcState& state, std::string& expression);
// min, max, log, ln and sqrt; then Exp and abs.
SectionResult numericSection(CalcState& state, std::string& expression);
SectionResult expAbsSection(CalcState& state, std::string& expression);
// sin, cos and tan of degrees; as, ac and at in degrees.
SectionResult trigonometricSection(CalcState& state, std::string& expression);
// AND, OR, XR and NOT over two images.
SectionResult booleanSection(CalcState& state, std::string& expression);

}  // namespace kuv
