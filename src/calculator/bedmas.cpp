/*
 * Tries the operator sections in table order and stops at the first that acts, so the table's
 * order is the operators' precedence. Each call thus reduces the expression by one step at most,
 * and notDone tells when nothing is left to reduce.
 */
#include "calculator/bedmas.h"

#include "calculator/calc_statements.h"

namespace kuv {

const std::vector<BedmasSectionEntry>& bedmasSections() {
    static const std::vector<BedmasSectionEntry> sections = {
        {"power", powerSection},
        {"products and quotients", productSection},
        {"sums, differences and negations", sumSection},
        {"comparisons", comparisonSection},
        {"min, max, log, ln, sqrt", numericSection},
        {"sin, cos, tan, as, ac, at", trigonometricSection},
        {"Exp, abs", expAbsSection},
        {"Booleans", booleanSection},
        {"statements", statementSection},
    };
    return sections;
}

void bedmas(CalcState& state, std::string& expression) {
    int entered = 0;
    for (const BedmasSectionEntry& section : bedmasSections()) {
        if (!section.run) continue;
        const SectionResult result = section.run(state, expression);
        if (result == SectionResult::Left) return;
        // Unlike Left, this still reaches the end test, so notDone can drop to 0 in the same call.
        if (result == SectionResult::Statement) break;
        if (result == SectionResult::Entered) ++entered;
    }
    // End test.
    if (entered == 0 && state.componentExpression == expression) state.notDone = 0;
}

}  // namespace kuv
