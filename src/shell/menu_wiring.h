#pragma once
// Builds the main window's menu bar and toolbar and connects them to the
// dialogs and windows that exist: the shell's own dialogs, the text editor,
// the help viewer, the Display Image dialog and the image windows, which
// open through their own openers and manage the image menu items.

class QLabel;
class QMainWindow;
class QWidget;

namespace kuv::gui {

class MainMenus;
class Toolbar;

// The menu bar of `window`; `strip` is the toolbar strip Picture1.
MainMenus* buildMainMenus(QMainWindow* window, QWidget* strip);

// The toolbar row in `strip`, its pictures from the program folder's
// toolbar/ folder; help texts go to `lblHelp`, and pointer moves over
// `clientArea` (the MDI area's viewport) clear them.
Toolbar* buildToolbar(QWidget* strip, QWidget* clientArea, QLabel* lblHelp, MainMenus* menus);

}  // namespace kuv::gui
