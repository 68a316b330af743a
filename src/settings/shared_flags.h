#pragma once
// Program-wide switches that the main window's menus and toolbar set and
// the image windows read. All are false when the program starts. (Whether
// the attributes panel is loaded is kept by the image windows.)

namespace kuv {

struct ShellFlags {
    // Profile drawing in image windows (Terrain Analysis menu toggles).
    bool profileMode = false;
    bool streamProfileMode = false;
    // Distance measuring in image windows (toolbar toggle).
    bool distanceMode = false;
};

ShellFlags& shellFlags();

}  // namespace kuv
