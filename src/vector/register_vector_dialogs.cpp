/*
 * Pairs each vector dialog's name with a function that creates a new, parentless instance, so that
 * dialogs can be opened by name; nothing is built until such a function is called.
 */
#include "vector/register_vector_dialogs.h"

#include "vector/frmContour.h"
#include "vector/frmIEVec.h"
#include "vector/frmPoints.h"
#include "vector/frmPolygon.h"
#include "vector/frmStreamVec.h"
#include "vector/frmTIN2Grid.h"

namespace kuv::gui {

void registerVectorDialogs(const VectorDialogRegistrar& registerDialog) {
    registerDialog("frmPoints", [] { return new frmPoints; });
    // frmIEVec::openForExport asks for this exact name.
    registerDialog("frmIEVec", [] { return new frmIEVec; });
    registerDialog("frmContour", [] { return new frmContour; });
    registerDialog("frmPolygon", [] { return new frmPolygon; });
    registerDialog("frmStreamVec", [] { return new frmStreamVec; });
    registerDialog("frmTIN2Grid", [] { return new frmTIN2Grid; });
}

}  // namespace kuv::gui
