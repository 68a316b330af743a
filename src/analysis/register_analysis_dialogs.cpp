#include "analysis/register_analysis_dialogs.h"

#include "analysis/frmAggregation.h"
#include "analysis/frmComposite.h"
#include "analysis/frmDataGrid.h"
#include "analysis/frmFuzzy.h"
#include "analysis/frmFuzzyCombine.h"
#include "analysis/frmOverlay.h"
#include "analysis/frmReclass.h"
#include "analysis/frmResample.h"
#include "analysis/frmSubregion.h"
#include "analysis/frmTransform.h"

namespace kuv::gui {

void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog) {
    registerDialog("frmAggregation", [] { return new frmAggregation; });
    registerDialog("frmComposite", [] { return new frmComposite; });
    registerDialog("frmDataGrid", [] { return new frmDataGrid; });
    registerDialog("frmFuzzy", [] { return new frmFuzzy; });
    registerDialog("frmFuzzyCombine", [] { return new frmFuzzyCombine; });
    registerDialog("frmOverlay", [] { return new frmOverlay; });
    registerDialog("frmReclass", [] { return new frmReclass; });
    registerDialog("frmResample", [] { return new frmResample; });
    registerDialog("frmSubregion", [] { return new frmSubregion; });
    registerDialog("frmTransform", [] { return new frmTransform; });
}

}  // namespace kuv::gui
