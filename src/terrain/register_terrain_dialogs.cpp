#include "terrain/register_terrain_dialogs.h"

#include "terrain/frmFlat.h"

namespace kuv::gui {

void registerTerrainDialogs(const TerrainDialogRegistrar& registerDialog) {
    registerDialog("frmFlat", [] { return new frmFlat; });
}

}  // namespace kuv::gui
