#include "vector/register_vector_dialogs.h"

#include "vector/frmIEVec.h"
#include "vector/frmPoints.h"

namespace kuv::gui {

void registerVectorDialogs(const VectorDialogRegistrar& registerDialog) {
    registerDialog("frmPoints", [] { return new frmPoints; });
    registerDialog("frmIEVec", [] { return new frmIEVec; });
}

}  // namespace kuv::gui
