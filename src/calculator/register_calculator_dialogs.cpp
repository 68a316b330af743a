#include "calculator/register_calculator_dialogs.h"

#include "calculator/frmCalc.h"

namespace kuv::gui {

void registerCalculatorDialogs(const CalculatorDialogRegistrar& registerDialog) {
    // Created hidden and framed as a fixed child window; the command sizes
    // it (8910 × 6435 twips), places it (Top 1000) and shows it.
    registerDialog("frmCalc", [] { return new frmCalc; });
}

}  // namespace kuv::gui
