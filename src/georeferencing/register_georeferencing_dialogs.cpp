#include "georeferencing/register_georeferencing_dialogs.h"

#include "georeferencing/frmProjection.h"

namespace kuv::gui {

void registerGeoreferencingDialogs(const GeoreferencingDialogRegistrar& registerDialog) {
    registerDialog("frmProjection", [] { return new frmProjection; });
}

}  // namespace kuv::gui
