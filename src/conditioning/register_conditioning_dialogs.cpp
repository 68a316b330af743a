/*
 * Hands the registrar one factory per conditioning dialog under its form name; a factory runs
 * `new` only when it is called, so each call makes a separate dialog and passes the raw pointer to
 * its caller.
 */
#include "conditioning/register_conditioning_dialogs.h"

#include "conditioning/frmBreaching.h"
#include "conditioning/frmBurnStreams.h"
#include "conditioning/frmComboTrenchFill.h"
#include "conditioning/frmConstrainedBreaching.h"
#include "conditioning/frmEnforceFlats.h"
#include "conditioning/frmRemoveDeps.h"
#include "conditioning/frmSelectiveDepRemoval.h"

namespace kuv::gui {

void registerConditioningDialogs(const DialogRegistrar& registerDialog) {
    // The string is the lookup key, so it must stay equal to the name the menus use.
    registerDialog("frmRemoveDeps", [] { return new frmRemoveDeps; });
    registerDialog("frmEnforceFlats", [] { return new frmEnforceFlats; });
    registerDialog("frmBurnStreams", [] { return new frmBurnStreams; });
    registerDialog("frmBreaching", [] { return new frmBreaching; });
    registerDialog("frmConstrainedBreaching", [] { return new frmConstrainedBreaching; });
    registerDialog("frmComboTrenchFill", [] { return new frmComboTrenchFill; });
    registerDialog("frmSelectiveDepRemoval", [] { return new frmSelectiveDepRemoval; });
}

}  // namespace kuv::gui
