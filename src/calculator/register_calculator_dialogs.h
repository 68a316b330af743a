#pragma once
// The calculator window for the shell's registry of dialog classes. The
// shell passes its registering function:
//     registerCalculatorDialogs(&registerDialog);
// The menu item and the toolbar button open a new frmCalc each time.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using CalculatorDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerCalculatorDialogs(const CalculatorDialogRegistrar& registerDialog);

}  // namespace kuv::gui
