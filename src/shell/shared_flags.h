#pragma once
// Program-wide switches that the main window, its menus and toolbar and
// the image windows share. All are false when the program starts.

namespace kuv {

struct ShellFlags {
    // The image attributes panel is loaded (set by the image windows,
    // cleared by the panel when it closes).
    bool attributesLoaded = false;
    // Profile drawing in image windows (Terrain Analysis menu toggles).
    bool profileMode = false;
    bool streamProfileMode = false;
    // Distance measuring in image windows (toolbar toggle).
    bool distanceMode = false;
};

ShellFlags& shellFlags();

}  // namespace kuv
