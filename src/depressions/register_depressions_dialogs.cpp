#include "depressions/register_depressions_dialogs.h"

#include "depressions/frmContourDepressions.h"
#include "depressions/frmDepShape.h"

namespace kuv::gui {

void registerDepressionsDialogs(const DepressionsDialogRegistrar& registerDialog) {
    registerDialog("frmContourDepressions", [] { return new frmContourDepressions; });
    registerDialog("frmDepShape", [] { return new frmDepShape; });
}

}  // namespace kuv::gui
