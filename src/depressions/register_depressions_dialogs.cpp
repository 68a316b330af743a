#include "depressions/register_depressions_dialogs.h"

#include "depressions/Velm.h"

namespace kuv::gui {

void registerDepressionsDialogs(const DepressionsDialogRegistrar& registerDialog) {
    registerDialog("Velm", [] { return new Velm; });
}

}  // namespace kuv::gui
