// The main window's own menu actions: Tile and Cascade, the list of child
// windows, Close Image, the visibility and profile toggles and Exit.
#include <gtest/gtest.h>
#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <memory>

#include "dialogs/app_context.h"
#include "menus_fixture.h"
#include "settings/shared_flags.h"
#include "shell/main_menus.h"
#include "shell/tool_opener.h"

namespace kuv::gui {
namespace {

class WindowMenuTest : public kuv::test::StandInShellTest {
  protected:
    void SetUp() override {
        StandInShellTest::SetUp();
        MenuHooks hooks;
        hooks.toolbarStrip = main->strip;
        // Read at each call, so a test can change imageWindows after the menus are built.
        hooks.imageWindowCount = [this] { return imageWindows; };
        menus = new MainMenus(&main->window, hooks);
    }
    // The attributes panel, loaded first as image windows do, at x 0..149.
    QWidget* loadPanel(bool shown = true) {
        QWidget* panel = sharedDialog("frmCoord");
        // Sizes are in twips, 15 to a pixel here: 150 * 15 makes the panel 150 pixels wide, which
        // is the 150 in the positions expected below.
        setDialogSize(panel, 150 * 15, 400 * 15);
        frameOf(panel)->move(0, 0);
        if (shown) showDialog(panel);
        return frameOf(panel);
    }

    MainMenus* menus = nullptr;
    int imageWindows = 0;
};

TEST_F(WindowMenuTest, TileFillsRowsOfTwoFromThePanelsRightEdge) {
    loadPanel();
    QMdiSubWindow* image1 = main->addWindow("dem1", 200, 120);
    QMdiSubWindow* dialog = main->addWindow("Filter", 180, 90);
    QMdiSubWindow* image2 = main->addWindow("dem2", 210, 100);
    QMdiSubWindow* minimised = main->addWindow("dem3", 100, 100);
    QMdiSubWindow* image4 = main->addWindow("dem4", 100, 100);
    minimised->showMinimized();
    imageWindows = 4;

    menus->trigger("mnuKUVWindow", 0);
    // The panel ends at x 150, where each row starts. The left window is 200 wide, so its
    // neighbour stands at 150 + 200 = 350. That neighbour is 90 high, so the next row starts at y
    // 90, although the left window is 120 high. There the left window is 210 wide, which puts the
    // last one at 360.
    EXPECT_EQ(image1->pos(), QPoint(150, 0));
    EXPECT_EQ(dialog->pos(), QPoint(350, 0));   // against the left window's right edge
    EXPECT_EQ(image2->pos(), QPoint(150, 90));  // below the right window of the row
    EXPECT_TRUE(minimised->isMinimized());      // passed over
    EXPECT_EQ(image4->pos(), QPoint(360, 90));
    EXPECT_EQ(image1->size(), QSize(200, 120));  // moved, never resized
}

TEST_F(WindowMenuTest, CascadeStepsFourHundredTwipsIncludingHiddenWindows) {
    QWidget* panel = loadPanel();
    menus->action("mnuImageAttributesVis")->setEnabled(true);
    // Checked by hand first, so that the trigger has a shown state to turn off.
    menus->action("mnuImageAttributesVis")->setChecked(true);
    menus->trigger("mnuImageAttributesVis");  // hides the panel; it stays loaded
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(menus->action("mnuImageAttributesVis")->isChecked());

    QMdiSubWindow* a = main->addWindow("a", 100, 100);
    QMdiSubWindow* hidden = main->addWindow("hidden", 100, 100);
    hidden->hide();
    QMdiSubWindow* c = main->addWindow("c", 100, 100);
    imageWindows = 2;

    menus->trigger("mnuKUVWindow", 1);
    // The panel is hidden but still loaded, and the cascade still starts at its right edge.
    EXPECT_EQ(a->pos(), QPoint(150, 0));
    EXPECT_EQ(hidden->pos(), QPoint(150 + twips(400), twips(400)));
    // The offset is 800 twips converted in one go, not the converted 400 doubled, so rounding to
    // whole pixels does not add up from window to window.
    EXPECT_EQ(c->pos(), QPoint(150 + twips(800), twips(800)));
}

TEST_F(WindowMenuTest, ArrangementsNeedTwoImageWindows) {
    QMdiSubWindow* a = main->addWindow("a", 100, 100);
    QMdiSubWindow* b = main->addWindow("b", 100, 100);
    // Neither arrangement would put the windows here, so unchanged positions show that both
    // commands did nothing.
    a->move(300, 300);
    b->move(310, 310);
    imageWindows = 1;  // the other is a tool dialog
    menus->trigger("mnuKUVWindow", 0);
    menus->trigger("mnuKUVWindow", 1);
    EXPECT_EQ(a->pos(), QPoint(300, 300));
    EXPECT_EQ(b->pos(), QPoint(310, 310));
    // Without a panel the arrangements start at the left edge.
    imageWindows = 2;
    menus->trigger("mnuKUVWindow", 1);
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_EQ(b->pos(), QPoint(twips(400), twips(400)));
}

TEST_F(WindowMenuTest, WindowMenuListsTheOpenChildWindowsAndActivatesTheChosenOne) {
    QMdiSubWindow* a = main->addWindow("dem & slope", 100, 100);
    QMdiSubWindow* b = main->addWindow("Filter", 100, 100);
    main->addWindow("gone", 100, 100)->hide();
    // The second window is made active, so the first entry starts unchecked and choosing it is a
    // real change.
    main->area->setActiveSubWindow(b);

    QMenu* window = menus->menu("mnuWindow");
    ASSERT_NE(window, nullptr);
    // The list is filled when the menu is about to show; emitting the signal does that without
    // popping the menu up.
    emit window->aboutToShow();
    QStringList texts;
    QAction* first = nullptr;
    for (QAction* act : window->actions()) {
        // The object name tells the list's entries from any other action in the menu.
        if (act->objectName() == "windowListEntry") {
            texts << act->text();
            if (!first) first = act;
        }
    }
    // Qt takes a single & as the mark of a shortcut letter, so one in a caption is doubled. The
    // hidden window gets neither an entry nor a number.
    EXPECT_EQ(texts, QStringList({"&1 dem && slope", "&2 Filter"}));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isChecked());
    first->trigger();
    EXPECT_EQ(main->area->currentSubWindow(), a);

    // Shown again, the list is rebuilt, not appended to.
    emit window->aboutToShow();
    int entries = 0;
    for (QAction* act : window->actions()) entries += act->objectName() == "windowListEntry";
    EXPECT_EQ(entries, 2);
}

TEST_F(WindowMenuTest, CloseImageClosesTheActiveChildWhateverItIs) {
    QWidget* panel = loadPanel();
    QMdiSubWindow* image = main->addWindow("dem", 100, 100);
    // loadPanel returns the panel's frame, not the dialog itself, which is why the cast to a
    // subwindow holds.
    main->area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(panel));
    menus->action("mnuCloseImage")->setEnabled(true);
    menus->trigger("mnuCloseImage");
    kuv::test::settle();
    EXPECT_EQ(existingSharedDialog("frmCoord"), nullptr);
    EXPECT_EQ(main->area->subWindowList().size(), 1);
    EXPECT_EQ(main->area->subWindowList().front(), image);
}

TEST_F(WindowMenuTest, TogglesFlipTheirOwnStateOnly) {
    menus->trigger("mnuToolBar");
    EXPECT_TRUE(main->strip->isHidden());
    EXPECT_FALSE(menus->action("mnuToolBar")->isChecked());
    menus->trigger("mnuToolBar");
    EXPECT_FALSE(main->strip->isHidden());
    EXPECT_TRUE(menus->action("mnuToolBar")->isChecked());

    // The profile toggles are disabled until an image window enables them.
    menus->trigger("mnuProfile");
    // A disabled action ignores its trigger, so the flag stays off.
    EXPECT_FALSE(kuv::shellFlags().profileMode);
    menus->action("mnuProfile")->setEnabled(true);
    menus->action("mnuStreamProfile")->setEnabled(true);
    menus->trigger("mnuProfile");
    EXPECT_TRUE(kuv::shellFlags().profileMode);
    EXPECT_TRUE(menus->action("mnuProfile")->isChecked());
    EXPECT_FALSE(kuv::shellFlags().streamProfileMode);
    menus->trigger("mnuStreamProfile");
    EXPECT_TRUE(kuv::shellFlags().streamProfileMode);
    // The two profile modes do not exclude each other: turning one on or off leaves the other as
    // it was.
    EXPECT_TRUE(kuv::shellFlags().profileMode);
    menus->trigger("mnuProfile");
    EXPECT_FALSE(kuv::shellFlags().profileMode);
    EXPECT_FALSE(menus->action("mnuProfile")->isChecked());
    EXPECT_TRUE(menus->action("mnuStreamProfile")->isChecked());
}

TEST_F(WindowMenuTest, ExitClosesTheMainWindow) {
    ASSERT_TRUE(main->window.isVisible());
    menus->trigger("mnuExit");
    EXPECT_FALSE(main->window.isVisible());

    int exits = 0;
    // Set after the menus were built and still used, so the hook is looked up when Exit is
    // triggered.
    menus->hooks().exit = [&exits] { ++exits; };
    menus->trigger("mnuExit");
    EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace kuv::gui
