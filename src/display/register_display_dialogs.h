#pragma once
// The image display's dialogs for the shell's registry of dialog classes:
// frmCoord, the attributes panel, whose one shared instance the first image
// window loads and "Image Attributes Visible" hides and shows; the palette
// manager frmPalette; the scale-bar and grid properties frmScale and frmGrid.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using DisplayDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerDisplayDialogs(const DisplayDialogRegistrar& registerDialog);

}  // namespace kuv::gui
