/*
 * Keeps the program's one set of switches, built on the first call.
 */
#include "shell/view_modes.h"

namespace kuv::gui {

ViewModes& viewModes() {
    static ViewModes modes;
    return modes;
}

}  // namespace kuv::gui
