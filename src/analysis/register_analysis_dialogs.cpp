#include "analysis/register_analysis_dialogs.h"

#include "analysis/frmArea.h"
#include "analysis/frmBuffer.h"
#include "analysis/frmCostPath.h"
#include "analysis/frmFilter.h"
#include "analysis/frmPatternAnalysis.h"
#include "analysis/frmSpread.h"

namespace kuv::gui {

void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog) {
    registerDialog("frmArea", [] { return new frmArea; });
    registerDialog("frmBuffer", [] { return new frmBuffer; });
    registerDialog("frmCostPath", [] { return new frmCostPath; });
    registerDialog("frmFilter", [] { return new frmFilter; });
    registerDialog("frmPatternAnalysis", [] { return new frmPatternAnalysis; });
    registerDialog("frmSpread", [] { return new frmSpread; });
}

}  // namespace kuv::gui
