#include "analysis/register_analysis_dialogs.h"

#include "analysis/frmExtract.h"
#include "analysis/frmRandom.h"
#include "analysis/frmStretch.h"

namespace kuv::gui {

void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog) {
    registerDialog("frmExtract", [] { return new frmExtract; });
    registerDialog("frmRandom", [] { return new frmRandom; });
    registerDialog("frmStretch", [] { return new frmStretch; });
}

}  // namespace kuv::gui
