#pragma once
// The terrain dialogs the menus and the toolbar open, for the shell's
// registry of dialog classes: frmFlat (Common Terrain Attributes), a new
// instance for Slope, Aspect, the curvatures and the toolbar's slope button,
// the shared instance for Shaded Relief. The factory returns a hidden
// dialog, already framed as a child window; the opener chooses its output
// option, places it and shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using TerrainDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerTerrainDialogs(const TerrainDialogRegistrar& registerDialog);

}  // namespace kuv::gui
