/*
 * Passes the caller's registrar one factory per dialog, keyed by form name; nothing is constructed
 * until a factory is called, and each call allocates anew.
 */
#include "georeferencing/register_georeferencing_dialogs.h"

#include "georeferencing/frmDatum.h"
#include "georeferencing/frmProjection.h"
#include "georeferencing/frmRectify.h"

namespace kuv::gui {

void registerGeoreferencingDialogs(const GeoreferencingDialogRegistrar& registerDialog) {
    registerDialog("frmProjection", [] { return new frmProjection; });
    registerDialog("frmDatum", [] { return new frmDatum; });
    registerDialog("frmRectify", [] { return new frmRectify; });
}

}  // namespace kuv::gui
