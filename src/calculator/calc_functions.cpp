/*
 * Turns a call such as sqrt(x) in the expression into a loaded operand, then stores the image or
 * number computed from it against the rebuilt call text. The function sections read first, compute
 * over the argument's cells or number, and store last.
 */
#include "calculator/calc_functions.h"

namespace kuv {

bool readUnaryCall(CalcState& state, const std::string& expression, std::size_t at,
                   const std::string& name, const std::string& shownName, UnaryCall& call) {
    const auto arguments = callArguments(expression, at, name.size());
    if (!arguments || arguments->size() != 1) {
        refuseOperation(state, shownName + " takes one argument.");
        return false;
    }
    call.text = callText(name, *arguments);
    if (!loadOperand(state, arguments->front(), call.argument)) return false;
    ownCells(call.argument);  // the functions overwrite their argument's cells
    return true;
}

SectionResult storeUnaryImage(CalcState& state, std::string& expression, UnaryCall& call) {
    // The grid is handed over here, so the call's argument must not be used for cells afterwards.
    storeImageResult(state, expression, call.text, std::move(call.argument.grid));
    return SectionResult::Left;
}

SectionResult storeUnaryNumber(CalcState& state, std::string& expression, const UnaryCall& call,
                               const std::string& numberText) {
    storeNumberResult(state, expression, call.text, numberText);
    return SectionResult::Left;
}

}  // namespace kuv
