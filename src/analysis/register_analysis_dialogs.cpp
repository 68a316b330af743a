#include "analysis/register_analysis_dialogs.h"

#include "analysis/frmComposite.h"
#include "analysis/frmFuzzy.h"
#include "analysis/frmFuzzyCombine.h"
#include "analysis/frmOverlay.h"
#include "analysis/frmReclass.h"

namespace kuv::gui {

void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog) {
    registerDialog("frmComposite", [] { return new frmComposite; });
    registerDialog("frmFuzzy", [] { return new frmFuzzy; });
    registerDialog("frmFuzzyCombine", [] { return new frmFuzzyCombine; });
    registerDialog("frmOverlay", [] { return new frmOverlay; });
    registerDialog("frmReclass", [] { return new frmReclass; });
}

}  // namespace kuv::gui
