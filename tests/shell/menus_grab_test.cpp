// Grabs the stand-in main window with each top menu open, every submenu and
// the toolbar to PNG files in the build tree, to be looked at; every menu is
// wide enough for its items.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <chrono>
#include <filesystem>

#include "host/recording_host.h"
#include "menus_fixture.h"
#include "settings/shared_flags.h"
#include "shell/frmKUV.h"
#include "shell/main_menus.h"
#include "shell/startup.h"
#include "shell/toolbar.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::gui {
namespace {

// create_directories makes missing parents and accepts a folder that is already there, so this can
// run again for each picture.
std::filesystem::path grabFolder() {
    std::filesystem::path p = kuv::test::pictureFolder() / "menus";
    std::filesystem::create_directories(p);
    return p;
}

QString file(const std::string& name) {
    return QString::fromStdString((grabFolder() / (name + ".png")).string());
}

// Depth first: each submenu is popped up, measured, grabbed and hidden before its own submenus
// follow, so a nested one is not opened while its parent still shows. Actions without a menu are
// skipped, which ends the recursion.
void grabSubmenus(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        QMenu* sub = a->menu();
        if (!sub) continue;
        sub->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        EXPECT_GE(sub->width(), sub->sizeHint().width()) << sub->objectName().toStdString();
        // The index keeps submenus with the same object name apart; without it a later picture
        // would overwrite an earlier one.
        EXPECT_TRUE(sub->grab().save(file("submenu_" + sub->objectName().toStdString() + "_" +
                                          std::to_string(sub->property("index").toInt()))));
        sub->hide();
        grabSubmenus(sub);
    }
}

TEST(MenusGrab, MainWindowWithEachTopMenuOpenAndTheToolbar) {
    namespace fs = std::filesystem;
    kuv::test::registerFakeDialogs();  // so that the items show enabled
    {
        kuv::test::TempDir folder;
        fs::copy(kuv::test::programFolder() / "toolbar", folder / "toolbar",
                 fs::copy_options::recursive);
        RecordingHost host;
        frmKUV window;
        startUp(window, host, {folder.path(), std::chrono::milliseconds(0)});
        // Start-up leaves the window maximised, so it goes back to normal before it is given a
        // fixed size.
        window.showNormal();
        window.resize(1000, 640);
        QCoreApplication::processEvents();
        Toolbar* bar = window.toolbar();
        ASSERT_NE(bar, nullptr);

        // The toolbar with one button hovered and one pressed, enlarged three times.
        bar->buttonMouseMove("imgReclass", 0, 100, 100);
        bar->buttonMouseDown("imgSlope");
        QPixmap strip = window.Picture1()->grab(QRect(0, 0, 540, window.Picture1()->height()));
        EXPECT_TRUE(strip.scaled(strip.size() * 3).save(file("toolbar_x3")));
        EXPECT_TRUE(window.grab().save(file("main")));

        QMenuBar* menuBar = window.menuBar();
        for (QAction* top : menuBar->actions()) {
            QMenu* m = top->menu();
            const QRect r = menuBar->actionGeometry(top);
            m->popup(menuBar->mapToGlobal(r.bottomLeft()));
            QCoreApplication::processEvents();
            EXPECT_GE(m->width(), m->sizeHint().width()) << m->objectName().toStdString();
            // An open menu is a window of its own, so grabbing the main window misses it. It is
            // grabbed separately and painted in at its position, mapped from screen to window
            // coordinates.
            QImage shot = window.grab().toImage();
            {
                // The inner block ends the painter before the image is saved.
                QPainter p(&shot);
                p.drawPixmap(window.mapFromGlobal(m->pos()), m->grab());
            }
            EXPECT_TRUE(shot.save(file("menu_" + m->objectName().toStdString())));
            m->hide();
            grabSubmenus(m);
        }
        window.close();
        kuv::test::settle();
        kuv::setHost(nullptr);
        kuv::shellFlags() = {};
    }
    kuv::test::unregisterFakeDialogs();
}

}  // namespace
}  // namespace kuv::gui
