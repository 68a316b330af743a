// The main window as the program starts it: its menu bar and toolbar come
// from the tables, and the shell's own dialogs open from both.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "dialogs/app_context.h"
#include "dialogs/frmValue.h"
#include "display/display_hooks.h"
#include "display/frmCoord.h"
#include "display/frmPic.h"
#include "host/recording_host.h"
#include "menus_fixture.h"
#include "settings/shared_flags.h"
#include "shell/frmAbout.h"
#include "shell/frmKUV.h"
#include "shell/frmSetWD.h"
#include "shell/frmSysSettings.h"
#include "shell/main_menus.h"
#include "shell/startup.h"
#include "shell/tool_opener.h"
#include "shell/toolbar.h"
#include "support/test_support.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

// Runs the real start-up on a temporary program folder for each test. Members are destroyed in
// reverse order, so the window goes before the host it talks to, and the folder goes last.
class MainWindowWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The toolbar pictures must be in place before startUp builds the toolbar from that
        // folder.
        fs::copy(kuv::test::programFolder() / "toolbar", folder / "toolbar",
                 fs::copy_options::recursive);
        startUp(window, host, {folder.path(), std::chrono::milliseconds(0)});
        QCoreApplication::processEvents();
    }
    // Closing and settling come first, while the host is still set, because closing windows may
    // still need it. The host pointer and the shell flags are global, so they are reset here to
    // keep one test from leaking into the next.
    void TearDown() override {
        window.close();
        kuv::test::settle();
        kuv::setHost(nullptr);
        kuv::shellFlags() = {};
    }

    kuv::test::TempDir folder;
    RecordingHost host;
    frmKUV window;
};

TEST_F(MainWindowWiringTest, StartUpBuildsTheMenusAndTheToolbarRow) {
    ASSERT_NE(window.menus(), nullptr);
    ASSERT_NE(window.toolbar(), nullptr);
    QStringList titles;
    for (QAction* a : window.menuBar()->actions()) titles << a->text();
    // The comparison covers order as well as wording; the ampersands mark the keyboard mnemonics
    // and are part of the text.
    EXPECT_EQ(titles, QStringList({"&File", "&Display", "&Pre-processing", "&Image Processing",
                                   "&Statistical Analysis", "&GIS Analysis", "&Terrain Analysis",
                                   "&Window", "&Help"}));
    // The row stands in the strip, centred in its 420 twips.
    QLabel* distance = window.toolbar()->control("imgDistance");
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->parentWidget(), window.Picture1());
    EXPECT_EQ(distance->x(), twips(7633));
    // At 15 twips per pixel 45 twips are 3 pixels. The strip is 420 twips, or 28 pixels, high, so
    // 3 pixels above and below leave 22 for the button.
    EXPECT_EQ(distance->y(), twips(45));
    // Hover help reaches the status bar's label.
    QTest::mouseMove(window.toolbar()->control("imgWD"), QPoint(6, 6));
    EXPECT_EQ(window.lblHelp()->text(), "Set or change the working directory");
    // Moving on to the MDI area must clear the text again, or the last button's help would stay in
    // the status bar.
    QTest::mouseMove(window.mdiArea()->viewport(), QPoint(300, 300));
    EXPECT_EQ(window.lblHelp()->text(), "");
}

TEST_F(MainWindowWiringTest, TheShellsDialogsOpenFromTheMenusAndTheToolbar) {
    window.menus()->trigger("mnuSetWD");
    ASSERT_NE(frmSetWD::instance(), nullptr);
    EXPECT_TRUE(frmSetWD::instance()->isVisible());
    // The pointer is kept so that the toolbar click can be shown to reuse the open dialog instead
    // of making a second one.
    frmSetWD* wd = frmSetWD::instance();
    QTest::mouseClick(window.toolbar()->control("imgWD"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, 6));
    EXPECT_EQ(frmSetWD::instance(), wd);

    window.menus()->trigger("mnuAbout");
    ASSERT_NE(frmAbout::instance(), nullptr);
    EXPECT_TRUE(frmAbout::instance()->isVisible());

    window.menus()->trigger("mnuSysSettings");
    // Both queries are checked: the dialog class's own and the free function, which must agree
    // once the dialog is open.
    EXPECT_TRUE(frmSysSettings::settingsOpen());
    EXPECT_TRUE(settingsOpen());

    // Items of registered tool dialogs are enabled, those of dialogs not
    // built yet disabled; Toolbar Visible works.
    EXPECT_TRUE(window.menus()->action("mnuRemoveDeps")->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuBurnStreams")->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuFlow", 0)->isEnabled());
    EXPECT_TRUE(window.toolbar()->control("imgCA")->isEnabled());
    // The five slope items share one name and are told apart by their index, 0 to 4.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(window.menus()->action("mnuSlope", i)->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuHS")->isEnabled());
    EXPECT_TRUE(window.toolbar()->control("imgSlope")->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuMaxDownSlope")->isEnabled());
    EXPECT_FALSE(window.menus()->action("mnuGroup")->isEnabled()) << "clumping is not built";
    EXPECT_TRUE(window.menus()->action("mnuWatershed")->isEnabled());
    EXPECT_TRUE(window.toolbar()->control("imgWtSd")->isEnabled());
    // The stream-network analyses through the terrain-attribute dialog.
    EXPECT_TRUE(window.menus()->action("mnuStreamOrder", 0)->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuStreamOrder", 1)->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuSc")->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuIndexNum", 0)->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuIndexNum", 1)->isEnabled()) << "link slope";
    EXPECT_TRUE(window.menus()->action("mnuIndexNum", 2)->isEnabled()) << "link length";
    EXPECT_TRUE(window.menus()->action("mnuDistToOutlet")->isEnabled());
    EXPECT_TRUE(window.toolbar()->control("imgSO")->isEnabled());
    window.menus()->trigger("mnuHS");
    // Looks the dialog up by class name without opening it, so a null here would mean that the
    // menu item had opened nothing.
    QWidget* terrain = existingSharedDialog("frmFlat");
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(terrain->isVisible());
    EXPECT_TRUE(terrain->findChild<QAbstractButton*>("optShadedRelief")->isChecked());
    // Compound Terrain Attributes: each item ticks its own output of the
    // one shared dialog; the toolbar button ticks the wetness index and
    // keeps the length-slope tick.
    const char* staOutputs[] = {"checkWI", "checkRSP", "checkLS"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(window.menus()->action("mnuWI", i)->isEnabled());
        window.menus()->trigger("mnuWI", i);
        QWidget* sta = existingSharedDialog("frmSTA");
        ASSERT_NE(sta, nullptr);
        EXPECT_TRUE(sta->isVisible());
        // Exactly one box may be ticked after each pass. At i = 1, for instance, checkRSP must be
        // on and checkWI, ticked by the pass before, off again, so the opener has to clear as well
        // as set.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(sta->findChild<QAbstractButton*>(staOutputs[k])->isChecked(), k == i)
                << i << " " << staOutputs[k];
    }
    ASSERT_TRUE(window.toolbar()->control("imgSTA")->isEnabled());
    // The loop ended on item 2, so checkLS alone is ticked here. The button adds checkWI without
    // clearing, which leaves checkWI and checkLS on and checkRSP off.
    QTest::mouseClick(window.toolbar()->control("imgSTA"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, 6));
    QWidget* sta = existingSharedDialog("frmSTA");
    EXPECT_TRUE(sta->findChild<QAbstractButton*>("checkWI")->isChecked());
    EXPECT_FALSE(sta->findChild<QAbstractButton*>("checkRSP")->isChecked());
    EXPECT_TRUE(sta->findChild<QAbstractButton*>("checkLS")->isChecked());
    window.menus()->trigger("mnuRemoveDeps");
    QWidget* fill = existingSharedDialog("frmRemoveDeps");
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_FALSE(window.toolbar()->control("imgReclass")->isEnabled());
    window.menus()->trigger("mnuToolBar");
    // isHidden tells that the strip itself was hidden, whatever the state of the window around it.
    EXPECT_TRUE(window.Picture1()->isHidden());
}

TEST_F(MainWindowWiringTest, BuiltWindowsOpenAndImageWindowsManageTheImageItems) {
    // Counts the text editors among the MDI children. The cast gives null for any other widget, so
    // each child adds 0 or 1.
    auto editors = [this] {
        int n = 0;
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            n += qobject_cast<frmValue*>(sub->widget()) != nullptr;
        return n;
    };
    window.menus()->trigger("mnuTextEdit");
    QTest::mouseClick(window.toolbar()->control("imgText"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, 6));
    // One editor came from the menu and one from the button: unlike the working directory dialog,
    // each request opens a new window.
    EXPECT_EQ(editors(), 2);
    EXPECT_TRUE(window.menus()->action("mnuContents")->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuDisp")->isEnabled());
    EXPECT_TRUE(window.toolbar()->control("imgFileOpenButton")->isEnabled());

    // An image window loads: the image items come on; the last closes: off.
    ASSERT_TRUE(static_cast<bool>(displayHooks().imageMenus));
    // The hook is called directly, as an image window would call it, so the image items can be
    // tested without loading an image.
    displayHooks().imageMenus(true);
    EXPECT_TRUE(window.menus()->action("mnuCloseImage")->isEnabled());
    EXPECT_TRUE(window.menus()->action("mnuProfile")->isEnabled());
    window.menus()->trigger("mnuProfile");
    EXPECT_TRUE(shellFlags().profileMode);
    // The image windows' mouse handlers see the switches; a double click
    // that ends the profile clears both the switch and its check mark.
    ASSERT_TRUE(static_cast<bool>(displayHooks().mouseModes));
    // mouseModes reports the shell's flags, so the switch set through the menu must show here
    // without any further call.
    EXPECT_TRUE(displayHooks().mouseModes().profile);
    EXPECT_FALSE(displayHooks().mouseModes().distance);
    // Stands for the double click that ends a profile. The flag and the check mark are separate
    // states, and both are checked because clearing just one would leave the menu and the mouse
    // handlers in disagreement.
    displayHooks().profileModeEnded();
    EXPECT_FALSE(shellFlags().profileMode);
    EXPECT_FALSE(window.menus()->action("mnuProfile")->isChecked());
    EXPECT_TRUE(window.menus()->action("mnuComposition")->isEnabled());
    ASSERT_TRUE(static_cast<bool>(displayHooks().helpText));
    displayHooks().helpText("Image window");
    EXPECT_EQ(window.findChild<QLabel*>("lblHelp")->text(), QString("Image window"));
    displayHooks().imageMenuChecks(true, false);
    EXPECT_TRUE(window.menus()->action("mnuScalebar")->isChecked());
    // Switching the image items off must also take away the scale bar's tick set just above, or it
    // would describe an image that is gone.
    displayHooks().imageMenus(false);
    EXPECT_FALSE(window.menus()->action("mnuCloseImage")->isEnabled());
    EXPECT_FALSE(window.menus()->action("mnuProfile")->isChecked());
    EXPECT_FALSE(window.menus()->action("mnuScalebar")->isChecked());
    EXPECT_FALSE(shellFlags().profileMode);
}

TEST_F(MainWindowWiringTest, AnImageShowsTheAttributesPanelWhichTheMenuHidesAndShows) {
    fs::copy(kuv::test::programFolder() / "palettes", folder / "palettes",
             fs::copy_options::recursive);
    kuv::test::TempDir wd;
    // The request names the image as "dem" without folder or extension, so the working directory
    // has to point at the folder where dem.dep is written.
    host.setWorkingDirectory(wd.path());
    // A 30 by 20 grid numbered from 0 gives 600 cells with values 0 to 599, which is why the
    // request below asks for the range 0 to 599.
    std::vector<float> values(30 * 20);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
    kuv::test::writeImageFile(wd / "dem.dep", 30, 20, values, 10.0);
    DisplayRequest r;
    r.txtDEM = "dem";
    r.txtPalette = "high_relief";
    r.txtMin = "0";
    r.txtMax = "599";
    frmPic* w = nullptr;
    ASSERT_EQ(frmPic::display(r, &w), LoadResult::Shown)
        << ::testing::PrintToString(host.messageTexts());
    // Pending events are worked off before the panel and the window positions are examined.
    kuv::test::settle();
    frmCoord* panel = frmCoord::loaded();
    ASSERT_NE(panel, nullptr);
    // The panel sits inside an MDI frame. Position, visibility and window flags belong to that
    // frame, so the checks go through frameOf and not through the panel.
    QWidget* frame = frameOf(panel);
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->height(), twips(frmCoord::kHeight));
    EXPECT_TRUE(frame->isVisible());
    // The view is centred in the part of the main window right of the panel.
    ASSERT_NE(w->subWindow(), nullptr);
    EXPECT_GE(w->subWindow()->x(), frame->width());
    // Called directly because a test window may not get real focus; it fills the panel with this
    // image's name and range.
    w->gotFocus();
    EXPECT_EQ(panel->Label7->text(), "dem");
    EXPECT_EQ(panel->txtMaxVal->text(), "599");
    QAction* item = window.menus()->action("mnuImageAttributesVis");
    ASSERT_TRUE(item->isEnabled());
    ASSERT_TRUE(item->isChecked());
    // The user cannot close it: no close box, and a close is refused.
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    frame->close();
    kuv::test::settle();
    // The same pointer must still be loaded: a panel that closed and came back would be a
    // different object.
    ASSERT_EQ(frmCoord::loaded(), panel);
    EXPECT_TRUE(frame->isVisible());
    // The item is a toggle: the first trigger hides the frame and the second shows the same one
    // again.
    window.menus()->trigger("mnuImageAttributesVis");
    EXPECT_FALSE(frame->isVisible());
    window.menus()->trigger("mnuImageAttributesVis");
    EXPECT_TRUE(frame->isVisible());
    // The hillshading contrast the windows read is the panel's.
    EXPECT_EQ(displayHooks().hillshadeContrast(), "30");
    // This is the last image window, so the panel must go with it and the menu item must turn off.
    w->close();
    kuv::test::settle();
    EXPECT_EQ(frmCoord::loaded(), nullptr);
    EXPECT_FALSE(item->isEnabled());
    // With an image and the panel open, the program still closes.
    ASSERT_EQ(frmPic::display(r, &w), LoadResult::Shown);
    kuv::test::settle();
    ASSERT_NE(frmCoord::loaded(), nullptr);
    // Read before the close, since the window counts as gone from the screen only if it was on it
    // to begin with.
    const bool wasVisible = window.isVisible();
    // The panel refuses a close by the user, so this shows that its refusal does not block the
    // main window's close.
    EXPECT_TRUE(window.close());
    kuv::test::settle();
    EXPECT_EQ(frmCoord::loaded(), nullptr);
    EXPECT_EQ(ImageWindows::count(), 0);
    if (wasVisible) {
        EXPECT_FALSE(window.isVisible());
    }
}

}  // namespace
}  // namespace kuv::gui
