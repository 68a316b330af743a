// Grabs the stand-in main window with each top menu open, every submenu and
// the toolbar to PNG files, to be looked at (KUV_GRAB_DIR, default
// /tmp/kuv_menus).
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <filesystem>

#include "menus_fixture.h"
#include "shell/main_menus.h"
#include "shell/toolbar.h"
#include "shell/view_modes.h"

namespace kuv::gui {
namespace {

std::filesystem::path grabFolder() {
    const char* dir = std::getenv("KUV_GRAB_DIR");
    std::filesystem::path p = dir ? dir : "/tmp/kuv_menus";
    std::filesystem::create_directories(p);
    return p;
}

QString file(const std::string& name) {
    return QString::fromStdString((grabFolder() / (name + ".png")).string());
}

void grabSubmenus(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        QMenu* sub = a->menu();
        if (!sub) continue;
        sub->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        EXPECT_TRUE(sub->grab().save(file("submenu_" + sub->objectName().toStdString() + "_" +
                                          std::to_string(sub->property("index").toInt()))));
        sub->hide();
        grabSubmenus(sub);
    }
}

TEST(MenusGrab, MainWindowWithEachTopMenuOpenAndTheToolbar) {
    kuv::test::registerFakeDialogs();
    {
        kuv::test::StandInMainWindow main;
        main.window.resize(1000, 640);
        Toolbar::Hooks th;
        th.setHelpText = [&main](const QString& t) { main.lblHelp->setText(t); };
        auto* bar = new Toolbar(main.strip, main.area->viewport(),
                                kuv::test::programFolder() / "toolbar", th);
        MenuHooks mh;
        mh.toolbarStrip = main.strip;
        mh.toolbar = bar;
        MainMenus menus(&main.window, mh);
        QCoreApplication::processEvents();

        // The toolbar in its three states, enlarged three times.
        bar->buttonMouseMove("imgReclass", 0, 100, 100);
        bar->buttonMouseDown("imgSlope");
        QPixmap strip = main.strip->grab(QRect(0, 0, 540, main.strip->height()));
        EXPECT_TRUE(strip.scaled(strip.size() * 3).save(file("toolbar_x3")));
        EXPECT_TRUE(main.window.grab().save(file("main")));

        QMenuBar* menuBar = main.window.menuBar();
        for (QAction* top : menuBar->actions()) {
            QMenu* m = top->menu();
            const QRect r = menuBar->actionGeometry(top);
            m->popup(menuBar->mapToGlobal(r.bottomLeft()));
            QCoreApplication::processEvents();
            QImage shot = main.window.grab().toImage();
            {
                QPainter p(&shot);
                p.drawPixmap(main.window.mapFromGlobal(m->pos()), m->grab());
            }
            EXPECT_TRUE(shot.save(file("menu_" + m->objectName().toStdString())));
            m->hide();
            grabSubmenus(m);
        }
        viewModes() = {};
    }
    kuv::test::unregisterFakeDialogs();
}

}  // namespace
}  // namespace kuv::gui
