#pragma once
// The georeferencing tools' dialogs, by the form names the menus open them
// by: frmProjection (Coordinate System Transformations), frmDatum (Datum
// Transformation) and frmRectify (Rectification), a new instance per use. Each factory returns a
// hidden dialog, already framed as a child window; the opener places and shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using GeoreferencingDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerGeoreferencingDialogs(const GeoreferencingDialogRegistrar& registerDialog);

}  // namespace kuv::gui
