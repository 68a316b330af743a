#pragma once
// The file tools' dialogs, by the form names the menus open them by: frmIE
// (Import/Export Raster: the shared instance for most import and export
// commands and the toolbar, a new one for the ArcView and Surfer commands
// and the vector dialog's "I/E Raster"), frmImportSRTM (Import SRTM Data)
// and frmBlankImage (Create Blank Image), a new instance per opening, and
// frmDEMFormat (Format DEM 'End of Line' Characters), the shared instance. Each factory returns a
// hidden dialog, already framed as a child window; the opener places and shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using IODialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerIODialogs(const IODialogRegistrar& registerDialog);

}  // namespace kuv::gui
