#include "depressions/register_depressions_dialogs.h"

#include "depressions/frmContourDepressions.h"

namespace kuv::gui {

void registerDepressionsDialogs(const DepressionsDialogRegistrar& registerDialog) {
    registerDialog("frmContourDepressions", [] { return new frmContourDepressions; });
}

}  // namespace kuv::gui
