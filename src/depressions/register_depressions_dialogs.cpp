/*
 * Hands the registrar five pairs of a class name and a factory; each lambda constructs its dialog
 * only when it is called and gives the caller a raw pointer to the new object.
 */
#include "depressions/register_depressions_dialogs.h"

#include "depressions/frmContourDepressions.h"
#include "depressions/frmDDNM.h"
#include "depressions/frmDRT.h"
#include "depressions/frmDepShape.h"
#include "depressions/velm.h"

namespace kuv::gui {

void registerDepressionsDialogs(const DepressionsDialogRegistrar& registerDialog) {
    registerDialog("Velm", [] { return new Velm; });
    registerDialog("frmDRT", [] { return new frmDRT; });
    registerDialog("frmContourDepressions", [] { return new frmContourDepressions; });
    registerDialog("frmDepShape", [] { return new frmDepShape; });
    registerDialog("frmDDNM", [] { return new frmDDNM; });
}

}  // namespace kuv::gui
