/*
 * Builds the main window's menu bar from the rows of menuTables() and carries out the items the
 * user chooses. The constructor pairs each item's action with its row in entries_, and lookups,
 * availability and triggering all work from those pairs. A chosen item goes to run(), where a
 * command registered in hooks_ under the row's key takes precedence over the row's built-in
 * action. The Window menu's list is rebuilt each time that menu opens, and tiling and cascading
 * place the child windows to the right of the attributes panel.
 */
#include "shell/main_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>

#include "dialogs/app_context.h"
#include "settings/shared_flags.h"
#include "shell/toolbar.h"

namespace kuv::gui {

namespace {

constexpr char kIndexProperty[] = "index";

void name(QObject* object, const std::string& objectName, int index) {
    object->setObjectName(QString::fromStdString(objectName));
    object->setProperty(kIndexProperty, index);
}

// The object name alone need not be unique, so the index must agree too. An object without the
// property reads as index 0.
bool matches(const QObject* object, const QString& objectName, int index) {
    return object->objectName() == objectName && object->property(kIndexProperty).toInt() == index;
}

}  // namespace

// The table rows must outlive this object, because entries_ and the triggered handlers keep
// pointers to them rather than copies.
MainMenus::MainMenus(QMainWindow* window, MenuHooks hooks)
    : QObject(window), window_(window), hooks_(std::move(hooks)) {
    QMenuBar* bar = window_->menuBar();
    for (const TopMenu& top : menuTables()) {
        QMenu* topMenu = bar->addMenu(QString::fromStdString(top.caption));
        name(topMenu, top.name, top.index);
        // The menu's own action gets the same name and index, so menuItem() can find a submenu's
        // entry as well as a plain item.
        name(topMenu->menuAction(), top.name, top.index);
        if (top.name == "mnuWindow") windowMenu_ = topMenu;

        std::vector<QMenu*> parents{topMenu};
        for (const MenuRow& r : top.rows) {
            // The vector holds the open menus by level, and cutting it to level + 1 closes the
            // deeper ones. After a level 0 submenu, a level 1 row goes into it, and the next level
            // 0 row drops back to the top menu. A row may be at most one level deeper than the
            // submenu above it, since resize would otherwise fill the gap with null pointers.
            parents.resize(static_cast<size_t>(r.level) + 1);
            QMenu* parent = parents.back();
            const QString caption = QString::fromStdString(r.caption);
            switch (r.kind) {
                case RowKind::Submenu: {
                    QMenu* m = parent->addMenu(caption);
                    name(m, r.name, r.index);
                    name(m->menuAction(), r.name, r.index);
                    m->menuAction()->setVisible(r.visible);
                    parents.push_back(m);
                    break;
                }
                case RowKind::Separator: {
                    QAction* s = parent->addSeparator();
                    name(s, r.name, r.index);
                    break;
                }
                case RowKind::Item: {
                    QAction* a = parent->addAction(caption);
                    name(a, r.name, r.index);
                    a->setVisible(r.visible);
                    a->setCheckable(r.checkable);
                    a->setChecked(r.checked);
                    if (!r.shortcut.empty()) {
                        a->setShortcut(QKeySequence(QString::fromStdString(r.shortcut)));
                    }
                    const MenuRow* rowPointer = &r;
                    connect(a, &QAction::triggered, this, [this, rowPointer, a] {
                        // A checkable item has been toggled by the time this runs.
                        run(*rowPointer, a, a->isCheckable() ? !a->isChecked() : false);
                    });
                    // Only plain items are recorded, so action(), row() and trigger() do not find
                    // submenus or separators.
                    entries_.push_back({&r, a});
                    break;
                }
            }
        }
    }
    if (windowMenu_) connect(windowMenu_, &QMenu::aboutToShow, this, &MainMenus::fillWindowList);
    // An item needs both the table's enabled flag and an available command.
    for (const Entry& e : entries_) e.action->setEnabled(e.row->enabled && available(*e.row));
}

QAction* MainMenus::action(const QString& objectName, int index) const {
    for (const Entry& e : entries_) {
        if (matches(e.action, objectName, index)) return e.action;
    }
    return nullptr;
}

// The search is recursive, so nested submenus are found as well as the top menus.
QMenu* MainMenus::menu(const QString& objectName, int index) const {
    for (QMenu* m : window_->menuBar()->findChildren<QMenu*>(objectName)) {
        if (matches(m, objectName, index)) return m;
    }
    return nullptr;
}

const MenuRow* MainMenus::row(const QString& objectName, int index) const {
    for (const Entry& e : entries_) {
        if (matches(e.action, objectName, index)) return e.row;
    }
    return nullptr;
}

void MainMenus::trigger(const QString& objectName, int index) {
    // A disabled or hidden item cannot be chosen.
    QAction* a = action(objectName, index);
    if (a && a->isEnabled() && a->isVisible()) a->trigger();
}

void MainMenus::refreshAvailability() {
    for (const Entry& e : entries_) {
        // Items the table disables are left alone, so a state set on them elsewhere survives a
        // refresh.
        if (e.row->enabled) e.action->setEnabled(available(*e.row));
    }
}

bool MainMenus::available(const MenuRow& r) const {
    // A registered command makes the item available whatever its built-in action needs.
    if (hooks_.commands.count(r.key())) return true;
    switch (r.action) {
        case MenuAction::OpenDialog:
            return isCommandAvailable(r.open);
        case MenuAction::PrintImage:
            return static_cast<bool>(hooks_.printImage);
        case MenuAction::Clipboard:
            return static_cast<bool>(hooks_.copyToClipboard);
        case MenuAction::Metafile:
            return static_cast<bool>(hooks_.saveMetafile);
        case MenuAction::ToolbarVisible:
            return hooks_.toolbarStrip != nullptr;
        default:
            return true;
    }
}

void MainMenus::run(const MenuRow& r, QAction* a, bool wasChecked) {
    // The registered command replaces everything below, the toolbar repaint included. An empty
    // function makes the item do nothing.
    if (auto it = hooks_.commands.find(r.key()); it != hooks_.commands.end()) {
        if (it->second) it->second();
        return;
    }
    if (!r.repaintsButton.empty() && hooks_.toolbar) {
        hooks_.toolbar->repaintButton(QString::fromStdString(r.repaintsButton));
    }
    switch (r.action) {
        case MenuAction::None:
            break;
        case MenuAction::OpenDialog:
            openTool(r.open);
            break;
        case MenuAction::Exit:
            if (hooks_.exit) {
                hooks_.exit();
            } else {
                window_->close();
            }
            break;
        case MenuAction::PrintImage:
            if (hooks_.printImage) hooks_.printImage();
            break;
        case MenuAction::CloseImage:
            // The active child window, whatever it is; nothing when there is none.
            if (QMdiArea* area = mdiArea()) {
                // currentSubWindow() still names the window when the application is not the active
                // one, where activeSubWindow() would give null.
                if (QMdiSubWindow* sub = area->currentSubWindow()) sub->close();
            }
            break;
        case MenuAction::Clipboard:
            if (hooks_.copyToClipboard) hooks_.copyToClipboard();
            break;
        case MenuAction::Metafile:
            if (hooks_.saveMetafile) hooks_.saveMetafile();
            break;
        case MenuAction::ScaleBar:
        case MenuAction::Grid:
            // The dialog checks the item on its OK; the item never checks itself.
            a->setChecked(false);
            // A checked item is switched off through its hook, and an unchecked one opens its
            // dialog. Clearing the check above does not call run() again, because setChecked()
            // does not emit triggered.
            if (wasChecked) {
                const auto& off =
                    r.action == MenuAction::ScaleBar ? hooks_.scaleBarOff : hooks_.gridOff;
                if (off) off();
            } else {
                openTool(r.open);
            }
            break;
        case MenuAction::AttributesVisible: {
            if (QWidget* panel = sharedDialog(r.open.dialogClass)) {
                if (wasChecked) {
                    frameOf(panel)->hide();
                } else {
                    // Both need showing: a panel that was hidden by itself would stay hidden
                    // inside a visible frame.
                    panel->show();
                    frameOf(panel)->show();
                }
            }
            a->setChecked(!wasChecked);
            break;
        }
        case MenuAction::ToolbarVisible:
            if (hooks_.toolbarStrip) {
                // isHidden() looks at the strip's own state, while isVisible() would also be false
                // whenever its window is not shown.
                const bool visible = hooks_.toolbarStrip->isHidden();
                hooks_.toolbarStrip->setVisible(visible);
                a->setChecked(visible);
            }
            break;
        case MenuAction::Tile:
            tileImages();
            break;
        case MenuAction::Cascade:
            cascadeImages();
            break;
        case MenuAction::Profile:
        case MenuAction::StreamProfile: {
            // The reference changes the shared flag itself. The check mark is then set from the
            // flag and not from the click, so the two agree even if the flag was changed
            // elsewhere.
            bool& mode = r.action == MenuAction::Profile ? kuv::shellFlags().profileMode
                                                         : kuv::shellFlags().streamProfileMode;
            mode = !mode;
            a->setChecked(mode);
            break;
        }
    }
}

// Every child window in load order but the attributes panel, shown or hidden.
std::vector<QMdiSubWindow*> MainMenus::arrangedWindows() const {
    std::vector<QMdiSubWindow*> windows;
    QMdiArea* area = mdiArea();
    if (!area) return windows;
    QWidget* panel = existingSharedDialog("frmCoord");
    // The area lists frames, not the dialogs inside them, so the panel is compared by its frame.
    QWidget* panelFrame = panel ? frameOf(panel) : nullptr;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub != panelFrame) windows.push_back(sub);
    }
    return windows;
}

// The attributes panel's right edge, whether it is shown or not; 0 without a panel.
int MainMenus::panelRightEdge() const {
    QWidget* panel = existingSharedDialog("frmCoord");
    if (!panel) return 0;
    const QRect r = frameOf(panel)->geometry();
    // QRect::right() would be one pixel less: a panel at 0 with width 200 gives 200 here, the
    // first free column.
    return r.x() + r.width();
}

// Lays the windows out in two columns at their own sizes, and does nothing for fewer than two
// image windows. With a panel edge at 200 and three windows of 300 by 250, they go to (200, 0),
// (500, 0) and (200, 250).
void MainMenus::tileImages() {
    if (!hooks_.imageWindowCount || hooks_.imageWindowCount() <= 1) return;
    const int x0 = panelRightEdge();
    int x = x0;
    int y = 0;
    for (QMdiSubWindow* w : arrangedWindows()) {
        // A minimised or maximised window cannot be moved and is passed over.
        if (w->isMinimized() || w->isMaximized()) continue;
        w->move(x, y);
        if (x == x0) {
            x = x0 + w->width();
        } else {
            x = x0;
            // The next row starts below the right-hand window of the pair.
            y = w->y() + w->height();
        }
    }
}

void MainMenus::cascadeImages() {
    if (!hooks_.imageWindowCount || hooks_.imageWindowCount() <= 1) return;
    const int x0Twips = panelRightEdge() * kTwipsPerPixel;
    int k = 0;
    for (QMdiSubWindow* w : arrangedWindows()) {
        if (w->isMinimized() || w->isMaximized()) continue;
        // The offset is added in twips and converted once, so rounding does not build up from step
        // to step. The third window moved lies 800 twips right of and below the first; skipped
        // windows use up no step.
        w->move(twips(x0Twips + 400 * k), twips(400 * k));
        ++k;
    }
}

// Below its two items the Window menu lists the open child windows by caption.
void MainMenus::fillWindowList() {
    for (QAction* a : windowList_) {
        // removeAction() only takes the entry out of the menu. The action would live on as the
        // menu's child, so it is deleted too, once control is back in the event loop.
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    QMdiArea* area = mdiArea();
    if (!area) return;
    int n = 0;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden()) continue;
        // The separator comes with the first visible window, so an empty list leaves none behind.
        if (n == 0) {
            QAction* s = windowMenu_->addSeparator();
            s->setObjectName("windowListSeparator");
            windowList_.push_back(s);
        }
        ++n;
        QString title = sub->windowTitle();
        // A single ampersand would mark a shortcut letter, so "A & B" becomes "A && B" to show as
        // written.
        title.replace('&', "&&");
        // The first nine entries can be chosen by their digit: the third reads "&3 title", while
        // the tenth is a plain "10 title".
        const QString text =
            n <= 9 ? QString("&%1 %2").arg(n).arg(title) : QString("%1 %2").arg(n).arg(title);
        QAction* a = windowMenu_->addAction(text);
        a->setObjectName("windowListEntry");
        a->setCheckable(true);
        a->setChecked(sub == area->currentSubWindow());
        // The window may be destroyed while its entry still exists; the guarded pointer is then
        // null and the entry does nothing.
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            if (QMdiArea* a = target->mdiArea()) a->setActiveSubWindow(target);
        });
        windowList_.push_back(a);
    }
}

// Searches the main window's menu bar directly, so callers need no MainMenus object, and submenu
// entries and separators are found too. Gives null when there is no main window or no match.
QAction* menuItem(const QString& objectName, int index) {
    QMainWindow* main = mainWindow();
    if (!main) return nullptr;
    for (QAction* a : main->menuBar()->findChildren<QAction*>(objectName)) {
        if (matches(a, objectName, index)) return a;
    }
    return nullptr;
}

}  // namespace kuv::gui
