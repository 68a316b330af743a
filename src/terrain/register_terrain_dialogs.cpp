#include "terrain/register_terrain_dialogs.h"

#include "dialogs/dialog_registry.h"
#include "terrain/frmDepit.h"
#include "terrain/frmFlat.h"
#include "terrain/run_depit.h"

namespace kuv::gui {

void registerTerrainDialogs(const TerrainDialogRegistrar& registerDialog) {
    registerDialog("frmFlat", [] { return new frmFlat; });
    registerDialog("frmDepit", [] { return new frmDepit; });
    // A frmDepit command is enabled exactly when its mode's row is built.
    setModeQuery("frmDepit", [](const std::string& word) { return isDepitModeBuilt(word); });
}

}  // namespace kuv::gui
