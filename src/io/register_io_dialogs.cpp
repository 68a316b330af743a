#include "io/register_io_dialogs.h"

#include "display/display_hooks.h"
#include "io/frmBlankImage.h"
#include "io/frmDEMFormat.h"
#include "io/frmFileAtts.h"
#include "io/frmIE.h"
#include "io/frmImportSRTM.h"
#include "shell/tool_opener.h"

namespace kuv::gui {

void registerIODialogs(const IODialogRegistrar& registerDialog) {
    registerDialog("frmIE", [] { return new frmIE; });
    registerDialog("frmImportSRTM", [] { return new frmImportSRTM; });
    registerDialog("frmBlankImage", [] { return new frmBlankImage; });
    registerDialog("frmDEMFormat", [] { return new frmDEMFormat; });
    registerDialog("frmFileAtts", [] { return new frmFileAtts; });
    // The Display Image dialog's "View Image Attributes" opens a new manager.
    displayHooks().openFileAttributes = [] {
        OpenCommand command;
        command.dialogClass = "frmFileAtts";
        command.instance = Instance::New;
        command.top = 1000;
        command.presets = {preset::width(9480), preset::height(5805)};
        openTool(command);
    };
}

}  // namespace kuv::gui
