#include "display/register_display_dialogs.h"

#include "display/frmCoord.h"

namespace kuv::gui {

void registerDisplayDialogs(const DisplayDialogRegistrar& registerDialog) {
    // Only a loaded panel is ever shown: the first image window loads it.
    registerDialog("frmCoord", [] { return static_cast<QWidget*>(frmCoord::loadPanel()); });
    connectAttributesPanel();
}

}  // namespace kuv::gui
