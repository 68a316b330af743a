#pragma once
// The main window's menu bar, built from the menu tables.
//
// Every item carries its control name as object name and its element index
// (-1 for a single control) in the property "index"; image windows find the
// items whose state they manage with menuItem(). An item that opens a dialog
// whose class is not registered, or whose action has no hook, is disabled.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "shell/menu_tables.h"

class QAction;
class QMainWindow;
class QMenu;
class QMdiSubWindow;

namespace kuv::gui {

class Toolbar;

struct MenuHooks {
    // Image output (an item without its hook is disabled).
    std::function<void()> printImage;
    std::function<void()> copyToClipboard;
    std::function<void()> saveMetafile;
    // The active image window: switches its scale bar off; removes its grid.
    std::function<void()> scaleBarOff;
    std::function<void()> gridOff;
    // Number of open image windows (Tile and Cascade act when above 1).
    std::function<int()> imageWindowCount;
    // Replaces the default exit (closing the main window).
    std::function<void()> exit;
    // The toolbar strip Picture1 (Toolbar Visible is disabled without it)
    // and the toolbar whose buttons some items repaint.
    QWidget* toolbarStrip = nullptr;
    Toolbar* toolbar = nullptr;
    // Commands the shell runs itself, by item key ("mnuSetWD", "mnuImIdrisi(1)"),
    // in place of the row's own command.
    std::map<std::string, std::function<void()>> commands;
};

class MainMenus : public QObject {
    Q_OBJECT

  public:
    // Builds the menu bar of `window` from menuTables().
    MainMenus(QMainWindow* window, MenuHooks hooks);

    QAction* action(const QString& name, int index = -1) const;
    QMenu* menu(const QString& name, int index = -1) const;
    const MenuRow* row(const QString& name, int index = -1) const;

    // Chooses an item as the user would; a name or index without a row does nothing.
    void trigger(const QString& name, int index = -1);

    // Enables the items that are enabled by design and whose command is
    // available now (call after registering dialogs late); the items other
    // windows manage are left alone.
    void refreshAvailability();

    // The two Window menu arrangements.
    void tileImages();
    void cascadeImages();

    MenuHooks& hooks() { return hooks_; }

  private:
    struct Entry {
        const MenuRow* row;
        QAction* action;
    };

    bool available(const MenuRow& row) const;
    void run(const MenuRow& row, QAction* action, bool wasChecked);
    std::vector<QMdiSubWindow*> arrangedWindows() const;
    int panelRightEdge() const;
    void fillWindowList();

    QMainWindow* window_;
    MenuHooks hooks_;
    std::vector<Entry> entries_;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowList_;
};

// The main window's menu item with that control name and index, or nullptr.
QAction* menuItem(const QString& name, int index = -1);

}  // namespace kuv::gui
