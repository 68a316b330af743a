#pragma once
// The vector tools' dialogs, by the form names the menus open them by:
// frmPoints (Convert to Vector Points, a new instance per use) and frmIEVec
// (Import/Export Vector File: the shared instance for the GRASS and XYZ
// commands, a new one for the Idrisi commands). Each factory returns a
// hidden dialog, already framed as a child window; the opener places and
// shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using VectorDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerVectorDialogs(const VectorDialogRegistrar& registerDialog);

}  // namespace kuv::gui
