#pragma once
// One calculator run.

#include "calculator/calc_state.h"

namespace kuv {

// Runs the calculator on the two boxes of `ui`: checks the output name and
// the expression, normalises and tokenises it, reduces it one operation per
// round (at most 99 rounds complete) and writes the result as the output
// image pair under the working directory. Messages, status text and
// progress go through the host. Returns true once the output pair is
// written. While a run of `state` is in progress another call does nothing
// and returns false. Nothing but the output pair is written.
bool doCalc(CalcState& state, CalcUi& ui);

}  // namespace kuv
