#pragma once
// The depression tools' dialogs, by the form names the menus open them by:
// Velm (Morphometrics and Connectivity), frmDRT (Simulate Discharge
// Patterns) and frmDDNM (Simulate Drainage Patterns), one shared instance
// each. The factory
// returns a hidden dialog, already framed as a child window; the opener
// places and shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using DepressionsDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

// Calls `registerDialog` once for each dialog class of the area.
void registerDepressionsDialogs(const DepressionsDialogRegistrar& registerDialog);

}  // namespace kuv::gui
