#include "io/register_io_dialogs.h"

#include "dialogs/dialog_registry.h"
#include "display/display_hooks.h"
#include "io/frmBlankImage.h"
#include "io/frmDEMFormat.h"
#include "io/frmFileAtts.h"
#include "io/frmIE.h"
#include "io/frmImportSRTM.h"

namespace kuv::gui {

void registerIODialogs(const IODialogRegistrar& registerDialog) {
    registerDialog("frmIE", [] { return new frmIE; });
    registerDialog("frmImportSRTM", [] { return new frmImportSRTM; });
    registerDialog("frmBlankImage", [] { return new frmBlankImage; });
    registerDialog("frmDEMFormat", [] { return new frmDEMFormat; });
    registerDialog("frmFileAtts", [] { return new frmFileAtts; });
    // The Display Image dialog's "View Image Attributes" opens a new manager.
    displayHooks().openFileAttributes = [] {
        // Sized as the File menu's command sizes it, then placed and shown.
        QWidget* dialog = obtainDialog("frmFileAtts", Instance::New);
        if (!dialog) return;
        setDialogSize(dialog, 9480, 5805);
        placeDialog(dialog, Placement::Standard, 1000);
        showDialog(dialog);
    };
}

}  // namespace kuv::gui
