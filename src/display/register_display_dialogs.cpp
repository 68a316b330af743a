#include "display/register_display_dialogs.h"

#include "display/display_hooks.h"
#include "display/frmCoord.h"
#include "display/frmDisplayVec.h"
#include "display/frmGrid.h"
#include "display/frmPalette.h"
#include "display/frmScale.h"

namespace kuv::gui {

void registerDisplayDialogs(const DisplayDialogRegistrar& registerDialog) {
    // Only a loaded panel is ever shown: the first image window loads it.
    registerDialog("frmCoord", [] { return static_cast<QWidget*>(frmCoord::loadPanel()); });
    connectAttributesPanel();
    registerDialog("frmPalette", [] { return static_cast<QWidget*>(new frmPalette); });
    registerDialog("frmScale", [] { return static_cast<QWidget*>(new frmScale); });
    registerDialog("frmGrid", [] { return static_cast<QWidget*>(new frmGrid); });
    registerDialog("frmDisplayVec", [] { return static_cast<QWidget*>(frmDisplayVec::shared()); });
    // A double click or right press on a window's scale bar.
    displayHooks().openScaleBarProperties = [](frmPic&) { frmScale::openBesidePanel(); };
}

}  // namespace kuv::gui
