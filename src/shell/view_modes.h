#pragma once
// Switches that change how image windows react to the mouse. The Terrain
// Analysis menu's two profile toggles and the toolbar's measure button write
// them; image windows read them. All three are off at start.

namespace kuv::gui {

struct ViewModes {
    bool profileMode = false;        // left clicks collect a profile line
    bool streamProfileMode = false;  // a release traces the flow path from the cell
    bool distanceMode = false;       // drags measure a straight-line distance
};

// The one set for the whole program.
ViewModes& viewModes();

}  // namespace kuv::gui
