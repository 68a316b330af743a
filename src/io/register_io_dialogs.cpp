#include "io/register_io_dialogs.h"

#include "io/frmBlankImage.h"
#include "io/frmDEMFormat.h"
#include "io/frmIE.h"
#include "io/frmImportSRTM.h"

namespace kuv::gui {

void registerIODialogs(const IODialogRegistrar& registerDialog) {
    registerDialog("frmIE", [] { return new frmIE; });
    registerDialog("frmImportSRTM", [] { return new frmImportSRTM; });
    registerDialog("frmBlankImage", [] { return new frmBlankImage; });
    registerDialog("frmDEMFormat", [] { return new frmDEMFormat; });
}

}  // namespace kuv::gui
