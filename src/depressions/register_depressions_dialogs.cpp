#include "depressions/register_depressions_dialogs.h"

#include "depressions/Velm.h"
#include "depressions/frmDDNM.h"
#include "depressions/frmDRT.h"

namespace kuv::gui {

void registerDepressionsDialogs(const DepressionsDialogRegistrar& registerDialog) {
    registerDialog("Velm", [] { return new Velm; });
    registerDialog("frmDRT", [] { return new frmDRT; });
    registerDialog("frmDDNM", [] { return new frmDDNM; });
}

}  // namespace kuv::gui
