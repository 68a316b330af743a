#pragma once
// The main window's menu tree and toolbar commands as data.
//
// One table per top menu. Each row is an item, a separator or a submenu, at a
// nesting level below its top menu (0 for the top menu's own entries); the
// rows of a submenu follow it one level deeper. An item either opens a dialog
// (its OpenCommand: the dialog class, new or shared instance, presets and
// placement) or does one of the main window's own actions. Numbered groups
// of items (mnuSlope 0 to 4) are rows with the same name and their index.

#include <string>
#include <vector>

#include "shell/tool_opener.h"

namespace kuv::gui {

enum class RowKind { Item, Separator, Submenu };

// What an item does besides (or instead of) opening a dialog.
enum class MenuAction {
    None,               // nothing (hidden items without behaviour)
    OpenDialog,         // the opening sequence with the row's OpenCommand
    Exit,               // closes the main window
    PrintImage,         // prints the active image window
    CloseImage,         // closes the active child window
    Clipboard,          // copies the active image window to the clipboard
    Metafile,           // saves the active image window as a metafile
    ScaleBar,           // checked: switches the scale bar off; else opens the OpenCommand
    Grid,               // checked: switches the grid off; else opens the OpenCommand
    AttributesVisible,  // shows or hides the image attributes panel
    ToolbarVisible,     // shows or hides the toolbar strip
    Tile,               // arranges the child windows in two columns
    Cascade,            // arranges the child windows as a cascade
    Profile,            // toggles profileMode
    StreamProfile,      // toggles streamProfileMode
};

struct MenuRow {
    int level = 0;
    RowKind kind = RowKind::Item;
    std::string name;  // control name
    int index = -1;    // element of a numbered group, -1 for a single control
    std::string caption;
    std::string shortcut;  // a key sequence ("Ctrl+D") or empty
    bool visible = true;
    bool enabled = true;  // at start (image windows enable some later)
    bool checkable = false;
    bool checked = false;  // at start
    MenuAction action = MenuAction::None;
    OpenCommand open;
    std::string repaintsButton;  // a toolbar button repainted before the command

    // Name with the index, as "mnuSlope(2)", or the bare name.
    std::string key() const;
};

struct TopMenu {
    std::string name;
    int index = -1;
    std::string caption;
    std::vector<MenuRow> rows;
};

// The menu bar, in order: File, Display, Pre-processing, Image Processing,
// Statistical Analysis, GIS Analysis, Terrain Analysis, Window, Help.
const std::vector<TopMenu>& menuTables();

// ---- Toolbar ----------------------------------------------------------------

enum class ToolbarRole { Grip, Button, Separator, MeasureToggle };

enum class ToolbarCommand { None, OpenDialog, PrintImage, ToggleDistance };

struct ToolbarRow {
    std::string name;  // the visible control ("imgWD" for imgWD(0))
    int index = -1;    // 0 for a button that is element (0) of a numbered group
    ToolbarRole role = ToolbarRole::Button;
    int width = 360;  // twips
    std::string tooltip;
    std::string help;  // the text in lblHelp while the pointer is over it
    ToolbarCommand command = ToolbarCommand::None;
    OpenCommand open;
    bool releaseShowsNormal = false;  // after release: normal instead of hover
    bool repaintsOnClick = true;
    std::string picture;  // base name of its pictures in the toolbar folder
};

// The row from left to right: grip, buttons, separators, measure toggle.
const std::vector<ToolbarRow>& toolbarTable();

// ---- Computed layouts of the shared dialogs -------------------------------------

// frmDepit with the units frame shown and the options frame below it.
void depitUnitsAndOptionsLayout(QWidget* dialog);
// frmDepit showing only the observer's height in a shortened options frame.
void depitVisibilityLayout(QWidget* dialog);
// frmLandscapePosition without its second-image frame.
void landscapeCompactedLayout(QWidget* dialog);

}  // namespace kuv::gui
