#include "shell/tool_dialogs.h"

#include "shell/tool_opener.h"

namespace kuv::gui {

// One line per dialog class, e.g.
//     registerDialog("frmRemoveDeps", [] { return new frmRemoveDeps; });
// A menu item or toolbar button whose class is not listed here is disabled.
void registerToolDialogs() {}

}  // namespace kuv::gui
