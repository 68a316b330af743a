/*
 * Supplies the caller's registrar with pairs of a form name and a factory, so that dialogs can be
 * opened by name. Registering builds no widget by itself: `new` runs when a factory is called. The
 * lambdas capture nothing, so the registrar may keep them after the function returns. The dialog
 * headers are needed because each class must be seen to convert to QWidget*.
 */
#include "analysis/register_analysis_dialogs.h"

#include "analysis/frmAggregation.h"
#include "analysis/frmArea.h"
#include "analysis/frmBuffer.h"
#include "analysis/frmComposite.h"
#include "analysis/frmCorrelation.h"
#include "analysis/frmCostPath.h"
#include "analysis/frmCrosstab.h"
#include "analysis/frmDataGrid.h"
#include "analysis/frmExtract.h"
#include "analysis/frmFilter.h"
#include "analysis/frmFuzzy.h"
#include "analysis/frmFuzzyCombine.h"
#include "analysis/frmHistogram.h"
#include "analysis/frmKS.h"
#include "analysis/frmOverlay.h"
#include "analysis/frmPatternAnalysis.h"
#include "analysis/frmRandom.h"
#include "analysis/frmReclass.h"
#include "analysis/frmResample.h"
#include "analysis/frmSpread.h"
#include "analysis/frmStretch.h"
#include "analysis/frmSubregion.h"
#include "analysis/frmTransform.h"

namespace kuv::gui {

// The registrar is called at once, in the order written, and must hold a target: calling an empty
// std::function throws std::bad_function_call.
void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog) {
    // The name is plain text that the compiler does not compare with the class beside it, so a
    // mistyped one still builds.
    registerDialog("frmArea", [] { return new frmArea; });
    registerDialog("frmBuffer", [] { return new frmBuffer; });
    registerDialog("frmCostPath", [] { return new frmCostPath; });
    registerDialog("frmFilter", [] { return new frmFilter; });
    registerDialog("frmPatternAnalysis", [] { return new frmPatternAnalysis; });
    registerDialog("frmSpread", [] { return new frmSpread; });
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
    // This factory makes a new frmExtract at each call, so sharing one instance is up to the code
    // that calls it.
    registerDialog("frmExtract", [] { return new frmExtract; });
    registerDialog("frmRandom", [] { return new frmRandom; });
    registerDialog("frmStretch", [] { return new frmStretch; });
    registerDialog("frmHistogram", [] { return new frmHistogram; });
    registerDialog("frmCorrelation", [] { return new frmCorrelation; });
    registerDialog("frmKS", [] { return new frmKS; });
    registerDialog("frmCrosstab", [] { return new frmCrosstab; });
}

}  // namespace kuv::gui
