#pragma once
// The shared steps of the evaluator's function sections: finding a call,
// reading its one argument, and the cell loop of a one-argument function
// whose cells may refuse.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calculator/bedmas.h"
#include "calculator/bedmas_frame.h"
#include "calculator/calc_state.h"

namespace kuv {

// A one-argument call that has been read: its argument and its rebuilt call
// text.
struct UnaryCall {
    CalcOperand argument;
    std::string text;
};

// Reads the call of `name` that starts at `at`. A call with anything but one
// component between its brackets is refused with "<shownName> takes one
// argument."; an argument that cannot be looked up refuses as every operand
// does. False once it has refused.
bool readUnaryCall(CalcState& state, const std::string& expression, std::size_t at,
                   const std::string& name, const std::string& shownName, UnaryCall& call);

// The image branch of a one-argument function, in place over the argument's
// cells: f(cell) gives the result cell, or no value when the cell is refused;
// the scan then stops there and false is returned (the caller shows its
// message and the partly computed cells are dropped with the run). Progress
// after each row.
template <class F>
bool unaryCells(CalcState& state, CalcGrid& cells, F f) {
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    float* data = cells.data();
    for (int r = 1; r <= state.calcRows; ++r) {
        float* row = data + static_cast<std::size_t>(r - 1) * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            const std::optional<float> v = f(row[c]);
            if (!v) return false;
            row[c] = *v;
        }
        reportRowProgress(state, r);
    }
    return true;
}

// Stores the image branch's result (the argument's own cells, overwritten)
// and leaves.
SectionResult storeUnaryImage(CalcState& state, std::string& expression, UnaryCall& call);
// Stores a folded number and leaves.
SectionResult storeUnaryNumber(CalcState& state, std::string& expression, const UnaryCall& call,
                               const std::string& numberText);

}  // namespace kuv
