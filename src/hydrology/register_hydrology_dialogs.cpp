#include "hydrology/register_hydrology_dialogs.h"

#include "hydrology/frmCatchmentArea.h"
#include "hydrology/frmChemAccum.h"
#include "hydrology/frmDN.h"
#include "hydrology/frmDownslopeChange.h"
#include "hydrology/frmDrain.h"
#include "hydrology/frmHyposometric.h"
#include "hydrology/frmMainChannel.h"
#include "hydrology/frmMetrics.h"
#include "hydrology/frmNetworkIndex.h"
#include "hydrology/frmSTA.h"
#include "hydrology/frmWatershed.h"

namespace kuv::gui {

void registerHydrologyDialogs(const HydrologyDialogRegistrar& registerDialog) {
    // Created hidden and framed as a fixed child window; the command places
    // it (Top 750 twips), applies its presets and shows it.
    registerDialog("frmCatchmentArea", [] { return new frmCatchmentArea; });
    // One shared instance; the command places it (Top 500 twips) and shows it.
    registerDialog("frmDN", [] { return new frmDN; });
    // One shared instance; the menu item and the toolbar button place it
    // (Top 500 twips) and show it.
    registerDialog("frmWatershed", [] { return new frmWatershed; });
    // One shared instance; the menu items and the toolbar button tick its
    // outputs.
    registerDialog("frmSTA", [] { return new frmSTA; });
    // A new instance per click for these three; the command places them (Top
    // 1000 twips).
    registerDialog("frmChemAccum", [] { return new frmChemAccum; });
    registerDialog("frmDownslopeChange", [] { return new frmDownslopeChange; });
    registerDialog("frmNetworkIndex", [] { return new frmNetworkIndex; });
    // One shared instance each; the menu items place them (Top 1000 twips).
    registerDialog("frmMetrics", [] { return new frmMetrics; });
    registerDialog("frmHyposometric", [] { return new frmHyposometric; });
    registerDialog("frmDrain", [] { return new frmDrain; });
    // A new instance per click; the command places it (Top 1000 twips).
    registerDialog("frmMainChannel", [] { return new frmMainChannel; });
}

}  // namespace kuv::gui
