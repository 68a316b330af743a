#pragma once
// The hydrology dialogs the menus and the toolbar open, for the shell's
// registry of dialog classes. The shell passes its registering function:
//     registerHydrologyDialogs(&registerDialog);
// frmCatchmentArea is opened as a new instance per command; frmADRA keeps
// its own shared instance (frmADRA::load) and is opened by no menu.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using HydrologyDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerHydrologyDialogs(const HydrologyDialogRegistrar& registerDialog);

}  // namespace kuv::gui
