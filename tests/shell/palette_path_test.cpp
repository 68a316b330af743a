// The palette manager and the scale-bar and grid dialogs as the user
// reaches them in the program: from the Display menu and the toolbar, with
// the sample DEM shown in a palette made in the manager.
#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <chrono>
#include <filesystem>

#include "dialogs/app_context.h"
#include "dialogs/frmDialog.h"
#include "dialogs/frmDialog2.h"
#include "display/frmCoord.h"
#include "display/frmGrid.h"
#include "display/frmPalette.h"
#include "display/frmPic.h"
#include "display/frmScale.h"
#include "display/scale_bar_box.h"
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

namespace fs = std::filesystem;

// Sets up a program folder with toolbar and palettes and a separate working directory holding the
// sample DEM, then starts the program on them. The window is declared last, so it is destroyed
// before the host and the folders.
class PalettePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"toolbar", "palettes"})
            fs::copy(kuv::test::programFolder() / f, folder / f, fs::copy_options::recursive);
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(kuv::test::programFolder() / "Samples" / f, wd / f);
        startUp(window, host, {folder.path(), std::chrono::milliseconds(0)});
        // Set after startUp, because start-up chooses a working directory of its own and would
        // replace this one.
        host.setWorkingDirectory(wd.path());
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // A test that stops early can leave the manager open with unsaved edits. The answer is
        // queued before the close because the question is asked during it; after a complete run
        // the manager is already gone and this is skipped.
        if (frmPalette* p = frmPalette::loaded()) {
            host.queueAnswer(MessageAnswer::No);
            frameOf(p)->close();
        }
        window.close();
        kuv::test::settle();
        kuv::setHost(nullptr);
        kuv::shellFlags() = {};
    }

    kuv::test::TempDir folder, wd;
    RecordingHost host;
    frmKUV window;
};

TEST_F(PalettePathTest, ARampMadeInTheManagerColoursTheSampleDemWithGridAndScaleBar) {
    window.menus()->trigger("mnuPalette");
    frmPalette* m = frmPalette::loaded();
    ASSERT_NE(m, nullptr);
    QWidget* frame = frameOf(m);
    EXPECT_EQ(frame->size(), QSize(twips(frmPalette::kWidth), twips(frmPalette::kHeight)));
    EXPECT_EQ(frame->y(), twips(1000));
    // One pixel of tolerance allows for halves lost in the two integer divisions.
    EXPECT_NEAR(frame->x(), window.width() / 2 - frame->width() / 2, 1);
    // A ramp from dark blue to yellow, saved as "ramp".
    m->txtRow->setText("0");
    m->txtRed->setText("0");
    m->txtGreen->setText("0");
    m->txtBlue->setText("120");
    m->cmdSet->click();
    m->txtRow->setText("255");
    m->txtRed->setText("255");
    m->txtGreen->setText("255");
    m->txtBlue->setText("0");
    m->cmdSet->click();
    m->txtFrom->setText("0");
    m->txtTo->setText("255");
    m->cmdBlend->click();
    // Opening it again must bring back the same manager, with the ramp still unsaved in it.
    window.menus()->trigger("mnuPalette");
    EXPECT_EQ(frmPalette::loaded(), m);
    m->mnuSave->trigger();
    frmDialog2* save = frmDialog2::current();
    ASSERT_NE(save, nullptr);
    // Typed without an extension; the file that appears is ramp.plt, and the palette is then known
    // as "ramp".
    save->txtFileName->setText("ramp");
    save->cmdOK->click();
    kuv::test::settle();
    ASSERT_TRUE(fs::exists(folder / "palettes" / "ramp.plt"));
    EXPECT_EQ(m->paletteName(), "ramp");

    // The sample DEM, given the ramp from the attributes panel.
    DisplayRequest r;
    r.txtDEM = "sample_dem";
    r.txtPalette = "high_relief";
    r.txtMin = "300";
    r.txtMax = "629.74";
    frmPic* w = nullptr;
    ASSERT_EQ(frmPic::display(r, &w), LoadResult::Shown)
        << ::testing::PrintToString(host.messageTexts());
    kuv::test::settle();
    // Makes this image the one the panel works on, so the palette picked below goes to it.
    w->gotFocus();
    frmCoord* panel = frmCoord::loaded();
    ASSERT_NE(panel, nullptr);
    panel->openPalette();
    frmDialog* pick = frmDialog::current();
    ASSERT_NE(pick, nullptr);
    // The picker wants the full file name, while the image's state below holds the name without
    // its extension.
    ASSERT_TRUE(pick->selectFile("ramp.plt"));
    pick->cmdOK->click();
    kuv::test::settle();
    EXPECT_EQ(w->state().txtPalette, "ramp");
    // The lowest cells are dark blue, the highest yellow.
    EXPECT_EQ(w->state().paletteColours.rgb.front(), (std::array<std::uint8_t, 3>{0, 0, 120}));

    // Display Scale Bar: the dialog beside the panel; OK draws and ticks.
    QAction* scaleItem = window.menus()->action("mnuScalebar");
    ASSERT_TRUE(scaleItem->isEnabled());
    window.menus()->trigger("mnuScalebar");
    frmScale* s = nullptr;
    // The dialog is found by casting the widget of each MDI child, which also shows that it opened
    // inside the main window.
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (auto* d = qobject_cast<frmScale*>(sub->widget())) s = d;
    ASSERT_NE(s, nullptr);
    const QRect panelFrame = frameOf(panel)->geometry();
    EXPECT_EQ(frameOf(s)->pos(),
              QPoint(panelFrame.x() + panelFrame.width() + twips(100), panelFrame.y()));
    // Opening the dialog must not tick the item yet; the tick comes with OK, once the bar is
    // drawn.
    EXPECT_FALSE(scaleItem->isChecked());
    s->cmdOK->click();
    kuv::test::settle();
    EXPECT_TRUE(scaleItem->isChecked());
    EXPECT_TRUE(w->picScalebar()->isVisible());

    // Display Grid, likewise.
    QAction* gridItem = window.menus()->action("mnuGrid");
    window.menus()->trigger("mnuGrid");
    frmGrid* g = frmGrid::loaded();
    ASSERT_NE(g, nullptr);
    g->txtGridSpace->setText("500");
    // Red, green and blue are packed as one number, a byte each; 255 in all three gives 16777215,
    // white.
    g->setSampleColour(255 + 256 * 255 + 65536 * 255);
    g->cmdOK->click();
    kuv::test::settle();
    EXPECT_TRUE(gridItem->isChecked());
    EXPECT_EQ(w->state().chkHSTag, "1");
    EXPECT_TRUE(kuv::test::savePicture(w, "palette_path_sample_dem"));

    // The checked items switch them off again.
    window.menus()->trigger("mnuScalebar");
    EXPECT_FALSE(scaleItem->isChecked());
    EXPECT_FALSE(w->picScalebar()->isVisible());
    window.menus()->trigger("mnuGrid");
    EXPECT_FALSE(gridItem->isChecked());
    EXPECT_EQ(w->state().chkHSTag, "0");

    // The toolbar button restores a minimised manager.
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());
    // Confirms that the frame really shrank, so that the full size checked after the click can
    // come only from restoring it.
    EXPECT_LT(frame->height(), twips(frmPalette::kHeight));
    window.toolbar()->buttonClick("imgPalette");
    EXPECT_EQ(frame->size(), QSize(twips(frmPalette::kWidth), twips(frmPalette::kHeight)));
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(frmPalette::loaded(), m);
    // Nothing has been asked or reported so far, so the single message expected at the end must
    // come from the close.
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());

    // Leaving the program with unsaved edits asks once; No lets them go.
    m->cmdReverseClick();
    host.queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(window.close());
    kuv::test::settle();
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"Save changes to the palette ramp?"}));
    EXPECT_EQ(frmPalette::loaded(), nullptr);
}

}  // namespace
}  // namespace kuv::gui
