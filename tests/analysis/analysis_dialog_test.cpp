// The distance, cost and patch dialogs under the offscreen platform, opened
// by their menu items and toolbar buttons: captions, defaults, the Cost
// Accumulation and Drainage Path presets, the Polygon Analysis presets,
// what a click or Enter does, and a picture of each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>

#include "analysis/analysis_fixture.h"
#include "analysis/frmArea.h"
#include "analysis/frmBuffer.h"
#include "analysis/frmCostPath.h"
#include "analysis/frmFilter.h"
#include "analysis/frmPatternAnalysis.h"
#include "analysis/frmSpread.h"
#include "analysis/register_analysis_dialogs.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "terrain/frmDepit.h"
#include "terrain/register_terrain_dialogs.h"

namespace kuv::test {
namespace {

using gui::frameOf;

// Each test gets a main window and a dialog registry filled in the constructor; the destructor
// empties both again, because the registry, the mode query and the main window pointer belong to
// the gui layer and outlive a single test. `rec`, used throughout, gathers the messages and
// reports that the dialogs raise, so a test clears it before it checks the next step's messages.
class AnalysisDialogs : public ::testing::Test, public AnalysisFixture {
  protected:
    AnalysisDialogs() {
        // One adapter serves both register functions. It takes the factory by value and moves it
        // on into the registry.
        const auto registrar = [](const std::string& name, std::function<QWidget*()> factory) {
            gui::registerDialog(name, std::move(factory));
        };
        gui::registerAnalysisDialogs(registrar);
        gui::registerTerrainDialogs(registrar);
    }
    ~AnalysisDialogs() override {
        // The names are spelled out by hand, so a dialog that a test newly relies on has to be
        // added here too if it is not to stay registered for the tests that follow.
        for (const char* name : {"frmArea", "frmBuffer", "frmCostPath", "frmFilter",
                                 "frmPatternAnalysis", "frmSpread", "frmDepit", "frmFlat"})
            gui::unregisterDialog(name);
        gui::setModeQuery("frmDepit", nullptr);
        // The gui layer lets go of the main window before the window is destroyed on the next
        // line; in the other order it would hold a dangling pointer for a moment. Any dialog still
        // open is closed last.
        gui::setMainWindow(nullptr, nullptr);
        main_.window.reset();
        closeTopLevelWindows();
    }

    // At 96 dots per inch a pixel is 15 twips (1440 / 96). The expected positions below are
    // multiples of 15, so the comparison is exact: 240 twips is 16 pixels, 735 is 49.
    static int twips(int pixels) { return pixels * 15; }
    // Asks whether the widget would be seen once its window is shown, so the answer depends on
    // hide and show calls on the widget and the parents between, not on the state of the window
    // itself.
    static bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }

    ScopedMainWindow main_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

// One dialog class serves two commands. The plain opener offers the choice between the two radio
// buttons; the Cost Accumulation preset fixes it, hides it and moves the remaining frames.
TEST_F(AnalysisDialogs, SpreadAndCostAccumulation) {
    // The dialogs are held in QPointer, which turns null when the object is deleted. That is how
    // the tests tell a closed dialog from an open one without touching freed memory.
    QPointer<gui::frmSpread> d = openCommand<gui::frmSpread>("mnuSpread");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Spread (Distance)");
    EXPECT_EQ(d->Frame1->title(), "Input Seeding Image:");
    EXPECT_TRUE(d->optIso->isChecked());
    EXPECT_FALSE(shown(d->txtFriction));
    EXPECT_FALSE(shown(d->Label1));
    QTest::mouseClick(d->optNoniso, Qt::LeftButton);
    EXPECT_TRUE(shown(d->txtFriction) && shown(d->cmdOpen2) && shown(d->Label1));
    // The text is entered while the box is visible, to show that hiding the friction row does not
    // clear it.
    d->txtFriction->setText("cost");
    QTest::mouseClick(d->optIso, Qt::LeftButton);
    EXPECT_FALSE(shown(d->txtFriction) || shown(d->cmdOpen2) || shown(d->Label1));
    EXPECT_EQ(d->txtFriction->text(), "cost");
    EXPECT_TRUE(savePicture(frameOf(d), "frmSpread"));

    // Enter in the source box does nothing; in the output box it runs.
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    EXPECT_TRUE(rec.messages.empty());
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    // The refusal is the sign that Enter started a run: the test has filled neither name box, so a
    // run ends at the name check.
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kNoInputOrOutputName});
    d->unload();

    QPointer<gui::frmSpread> toolbar = openCommand<gui::frmSpread>("imgSpread");
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(frameOf(toolbar)->windowTitle(), "Spread (Distance)");

    QPointer<gui::frmSpread> c = openCommand<gui::frmSpread>("mnuCostAccum");
    ASSERT_TRUE(c);
    // The toolbar's dialog is still loaded here, so two different addresses really mean two
    // instances.
    EXPECT_NE(c.data(), toolbar.data()) << "a new instance per opener";
    EXPECT_EQ(frameOf(c)->windowTitle(), "Cost Accumulation");
    EXPECT_TRUE(c->optNoniso->isChecked());
    EXPECT_FALSE(c->optIso->isChecked());
    // The preset leaves optNoniso checked but hides both buttons, and the label too, since the
    // frame's new title now says what the box is for.
    EXPECT_FALSE(shown(c->optIso) || shown(c->optNoniso) || shown(c->Label1));
    EXPECT_TRUE(shown(c->txtFriction) && shown(c->cmdOpen2));
    EXPECT_EQ(twips(c->txtFriction->y()), 240);
    EXPECT_EQ(c->Frame1->title(), "Source Image:");
    EXPECT_EQ(c->Frame3->title(), "Cost Surface Image");
    EXPECT_EQ(twips(c->Frame3->height()), 735);
    EXPECT_EQ(twips(c->Frame3->y()), 960);
    EXPECT_EQ(twips(c->Frame2->y()), 1800);
    EXPECT_EQ(twips(c->cmdOK->y()), 2640);
    EXPECT_EQ(twips(c->cmdExit->y()), 2640);
    EXPECT_TRUE(savePicture(frameOf(c), "frmSpread_cost_accumulation"));
    // Friction is forced: an empty cost surface box is refused.
    c->txtDEM->setText("src");
    c->txtOutput->setText("out");
    // The source exists and the source and output names are filled in, which leaves the empty cost
    // surface name as the one thing to refuse.
    image("src", {{1, 0}});
    rec.clear();
    QTest::keyClick(c->txtFriction, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kNoFrictionName});
    EXPECT_TRUE(c);
}

// Both commands open the same class, and the preset changes the captions but not the member names.
// For a drainage path, txtFriction takes the DEM and txtDEM the source image.
TEST_F(AnalysisDialogs, CostAndDrainagePathways) {
    QPointer<gui::frmCostPath> d = openCommand<gui::frmCostPath>("mnuCostPath");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Cost Pathway Analysis");
    EXPECT_EQ(d->Frame3->title(), "Cost Accumulation Image:");
    EXPECT_EQ(d->Frame1->title(), "Destination Image");
    EXPECT_EQ(d->Frame2->title(), "Output Name:");
    EXPECT_TRUE(savePicture(frameOf(d), "frmCostPath"));
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    EXPECT_TRUE(rec.messages.empty());
    QTest::keyClick(d->txtFriction, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kNoInputOrOutputName});

    QPointer<gui::frmCostPath> drain = openCommand<gui::frmCostPath>("mnuDrainPath");
    ASSERT_TRUE(drain);
    EXPECT_EQ(frameOf(drain)->windowTitle(), "Drainage Path Analysis");
    EXPECT_EQ(drain->Frame3->title(), "DEM Name:");
    EXPECT_EQ(drain->Frame1->title(), "Source Image Name:");
    EXPECT_TRUE(savePicture(frameOf(drain), "frmCostPath_drainage"));

    // A refused size stays in the dialog.
    image("dem", {{3, 2, 1}});
    image("src", {{1, 0}});
    drain->txtFriction->setText("dem");
    drain->txtDEM->setText("src");
    drain->txtOutput->setText("out");
    rec.clear();
    QTest::mouseClick(drain->cmdOK, Qt::LeftButton);
    settle();
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kCostSurfaceSizeDiffers});
    ASSERT_TRUE(drain);
    EXPECT_TRUE(frameOf(drain)->isVisible());
    // A run: the dialog closes afterwards and the paths are written.
    image("src", {{1, 0, 0}});
    rec.clear();
    QTest::keyClick(drain->txtOutput, Qt::Key_Return);
    settle();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts().front();
    EXPECT_EQ(read("out"), (Rows{{1, 1, 1}}));
    EXPECT_FALSE(drain);
}

TEST_F(AnalysisDialogs, BufferValueBoxes) {
    QPointer<gui::frmBuffer> d = openCommand<gui::frmBuffer>("mnuBuffer");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Buffer");
    EXPECT_EQ(d->txtBufferSize->text(), "");
    EXPECT_EQ(d->txtBackground->text(), "0");
    EXPECT_EQ(d->txtBufferVal->text(), "1");
    EXPECT_EQ(d->Label1->text(), "Buffer size (meters):");
    // Tests the one flag, as the alignment may also carry a vertical part.
    EXPECT_TRUE(d->txtBufferVal->alignment() & Qt::AlignRight);
    EXPECT_TRUE(savePicture(frameOf(d), "frmBuffer"));

    // A value box selects its text when it takes the focus.
    frameOf(d)->activateWindow();
    d->txtBackground->setFocus();
    settle();
    // Focus depends on the platform activating the window. Where it does not, the selection check
    // is skipped rather than failed.
    if (d->txtBackground->hasFocus()) {
        EXPECT_EQ(d->txtBackground->selectedText(), "0");
    }
    QTest::keyClicks(d->txtBufferSize, "12.5");
    EXPECT_TRUE(rec.messages.empty());
    QTest::keyClick(d->txtBufferSize, Qt::Key_Left);
    QTest::keyClick(d->txtBufferSize, Qt::Key_Home);
    EXPECT_TRUE(rec.messages.empty()) << "keys that type nothing pass";
    // Home has left the cursor in front of the text; without End the letter would give "a12.5".
    QTest::keyClick(d->txtBufferSize, Qt::Key_End);
    QTest::keyClicks(d->txtBufferSize, "a");
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Invalid value"});
    EXPECT_EQ(rec.messages[0].title, kTitleError);
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(d->txtBufferSize->text(), "12.5a") << "warned, and typed anyway";
    // The box may have its text selected from taking the focus earlier. End drops the selection,
    // so the minus is added to the "0" instead of replacing it.
    QTest::keyClick(d->txtBackground, Qt::Key_End);
    QTest::keyClicks(d->txtBackground, "-");
    EXPECT_EQ(d->txtBackground->text(), "0-");

    // Enter in a value box runs: the names are checked first.
    rec.clear();
    // The size box still holds "12.5a" and the background "0-", yet the message is about the
    // names, which proves the order of the checks.
    QTest::keyClick(d->txtBufferVal, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(),
              std::vector<std::string>{"It is necessary to enter an Image or Output name."});

    // With cells of 30 and a buffer size of 30, the neighbours on both sides of the 3 lie exactly
    // at the limit and get the buffer value 1. The last cell is 60 away and gets the background 0,
    // while the source cell keeps its 3.
    image("in", {{0, 3, 0, 0}}, 30.0);
    d->txtDEM->setText("in");
    d->txtOutput->setText("out");
    d->txtBufferSize->setText("30");
    d->txtBackground->setText("0");
    rec.clear();
    // Key_Enter is the keypad's key; it has to run the dialog just as Key_Return does.
    QTest::keyClick(d->txtBufferSize, Qt::Key_Enter);
    settle();
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(read("out"), (Rows{{1, 3, 1, 0}}));
    EXPECT_FALSE(d);
}

// The menu item and the toolbar button share one instance, while Polygon Analysis opens its own.
// The output image frame is visible only while image output is chosen.
TEST_F(AnalysisDialogs, AreaOpeners) {
    QPointer<gui::frmArea> d = openCommand<gui::frmArea>("mnuArea");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Area");
    EXPECT_EQ(openCommand<gui::frmArea>("imgArea"), d.data()) << "the shared instance";
    EXPECT_TRUE(d->optImage->isChecked());
    EXPECT_TRUE(d->optPixels->isChecked());
    EXPECT_TRUE(shown(d->Frame4));
    EXPECT_TRUE(savePicture(frameOf(d), "frmArea"));
    d->optText->click();
    EXPECT_TRUE(d->optText->isChecked());
    EXPECT_FALSE(shown(d->Frame4));
    d->optImage->click();
    EXPECT_TRUE(shown(d->Frame4));
    EXPECT_EQ(d->Frame4->title(), "Output Image:");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    EXPECT_TRUE(rec.messages.empty()) << "Enter does not run";

    QPointer<gui::frmArea> polygon = openCommand<gui::frmArea>("mnuSubPA(2)");
    ASSERT_TRUE(polygon);
    EXPECT_NE(polygon.data(), d.data()) << "a new instance from Polygon Analysis";

    image("classes", {{1, 1, 2}});
    polygon->txtDEM->setText("classes");
    polygon->optText->click();
    polygon->cmdOK->click();
    settle();
    // Asserted, not merely expected, because the next line indexes the first report. Of the cells
    // 1, 1, 2, class 2 has one; the running total is then 3 cells, or 100 percent.
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_NE(rec.reports[0].text.find("2\t1.000\t3.000\t100.000"), std::string::npos);
}

// The index in the menu key picks the preset: 0 checks the dominant neighbour option, 1 the
// perimeter option with image output on and text output off.
TEST_F(AnalysisDialogs, PolygonAnalysisPresets) {
    QPointer<gui::frmPatternAnalysis> n = openCommand<gui::frmPatternAnalysis>("mnuSubPA(0)");
    ASSERT_TRUE(n);
    EXPECT_EQ(frameOf(n)->windowTitle(), "Polygon Analysis");
    EXPECT_TRUE(n->optDominantNeighbour->isChecked());
    EXPECT_TRUE(n->Label1->font().bold());
    QPointer<gui::frmPatternAnalysis> p = openCommand<gui::frmPatternAnalysis>("mnuSubPA(1)");
    ASSERT_TRUE(p);
    EXPECT_NE(p.data(), n.data());
    EXPECT_TRUE(p->optPerimeter->isChecked());
    EXPECT_TRUE(p->chkImageOutput->isChecked());
    EXPECT_FALSE(p->chkTextOutput->isChecked());
    EXPECT_TRUE(savePicture(frameOf(p), "frmPatternAnalysis"));

    // The output name is cleared on both changes of the check box: "x" goes when image output is
    // switched off, and "y", set while it is off, goes when it is switched on again.
    p->txtOutput->setText("x");
    QTest::mouseClick(p->chkImageOutput, Qt::LeftButton);
    EXPECT_FALSE(p->Frame2->isEnabled());
    EXPECT_EQ(p->txtOutput->text(), "");
    p->txtOutput->setText("y");
    QTest::mouseClick(p->chkImageOutput, Qt::LeftButton);
    EXPECT_TRUE(p->Frame2->isEnabled());
    EXPECT_EQ(p->txtOutput->text(), "");

    // A missing input: the message, and the focus back in the input box.
    p->txtInput->setText("none");
    p->txtOutput->setText("out");
    QTest::keyClick(p->txtOutput, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"File does not exist."});
    ASSERT_TRUE(p);
    // Real focus needs an active window, which may be lacking here. In that case no widget has the
    // focus, or the dialog itself still remembers the input box as its focus widget; either is
    // accepted.
    EXPECT_TRUE(p->txtInput->hasFocus() || QApplication::focusWidget() == nullptr ||
                p->focusWidget() == p->txtInput);
}

// Clump is a use of frmDepit, chosen by the opener. The child widgets are looked up by object
// name, so renaming one breaks these lookups at run time, not at compile time.
TEST_F(AnalysisDialogs, ClumpFromItsMenuItemAndButton) {
    for (const char* key : {"mnuGroup", "imgClump"}) {
        QPointer<gui::frmDepit> d = openCommand<gui::frmDepit>(key);
        ASSERT_TRUE(d) << key;
        EXPECT_EQ(frameOf(d)->windowTitle(), "Clump") << key;
        auto* diagonals = d->findChild<QCheckBox*>("chkDiag");
        ASSERT_NE(diagonals, nullptr);
        EXPECT_TRUE(diagonals->isChecked());
        EXPECT_TRUE(shown(diagonals));
        // Unloaded so that the next opener, and the run after the loop, do not meet the dialog of
        // this pass.
        d->unload();
    }
    QPointer<gui::frmDepit> d = openCommand<gui::frmDepit>("mnuGroup");
    // Equal cells touch only at their corners, so the result depends on the diagonals box being
    // checked. The two 1 cells form clump 0 and the two 0 cells clump 1, numbered from 0 in the
    // order met; zeros are grouped like any other value.
    image("in", {{1, 0}, {0, 1}});
    d->findChild<QLineEdit*>("txtDEM")->setText("in");
    d->findChild<QLineEdit*>("txtOutput")->setText("out");
    QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(read("out"), (Rows{{0, 1}, {1, 0}}));
}

// The chosen shape is painted blue and the other black, and options() must follow the clicks. The
// openers fall into two kinds: mnuFilter and imgFilter share an instance, the Image Processing and
// percentile items each open another.
TEST_F(AnalysisDialogs, FilterOpenersAndShapes) {
    QPointer<gui::frmFilter> d = openCommand<gui::frmFilter>("mnuFilter");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Filter");
    EXPECT_EQ(openCommand<gui::frmFilter>("imgFilter"), d.data()) << "the shared instance";
    EXPECT_TRUE(d->optMean->isChecked());
    EXPECT_EQ(d->cboWindowSize->currentText(), "3");
    EXPECT_EQ(d->cboWindowSize->count(), 11);
    // The list has to be editable because sizes outside it may be typed, as the run at the end
    // does.
    EXPECT_TRUE(d->cboWindowSize->isEditable());
    EXPECT_EQ(d->Picture1->fill(), QColor(0, 0, 255));
    EXPECT_EQ(d->Picture2->fill(), QColor(0, 0, 0));
    EXPECT_TRUE(d->options().square);
    EXPECT_TRUE(savePicture(frameOf(d), "frmFilter"));
    QTest::mouseClick(d->Picture1, Qt::LeftButton);
    EXPECT_TRUE(d->options().square) << "a click on the blue shape changes nothing";
    QTest::mouseClick(d->Picture2, Qt::LeftButton);
    EXPECT_FALSE(d->options().square);
    EXPECT_EQ(d->Picture1->fill(), QColor(0, 0, 0));
    EXPECT_EQ(d->Picture2->fill(), QColor(0, 0, 255));
    QTest::mouseClick(d->Picture1, Qt::LeftButton);
    EXPECT_TRUE(d->options().square);

    // The shared instance keeps its entries while it stays loaded.
    d->txtDEM->setText("kept");
    d->optMedian->setChecked(true);
    d->unload();
    settle();
    EXPECT_FALSE(d);
    QPointer<gui::frmFilter> fresh = openCommand<gui::frmFilter>("mnuFilter");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->txtDEM->text(), "") << "a closed shared instance starts afresh";
    fresh->txtDEM->setText("kept");
    EXPECT_EQ(openCommand<gui::frmFilter>("imgFilter")->txtDEM->text(), "kept");

    QPointer<gui::frmFilter> ip = openCommand<gui::frmFilter>("mnuSubIP(1)");
    ASSERT_TRUE(ip);
    EXPECT_NE(ip.data(), fresh.data()) << "a new instance from Image Processing";
    QPointer<gui::frmFilter> p = openCommand<gui::frmFilter>("mnuElevPercentile");
    ASSERT_TRUE(p);
    EXPECT_NE(p.data(), fresh.data());
    EXPECT_TRUE(p->optPercentile->isChecked());
    EXPECT_EQ(p->options().kind, FilterKind::Percentile);
    EXPECT_EQ(p->Frame2->title(), "Output File Name:");
    EXPECT_TRUE(savePicture(frameOf(p), "frmFilter_percentile"));

    // A typed size reaches the engine; Enter in the output box runs.
    image("dem", {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}});
    p->txtDEM->setText("dem");
    p->txtOutput->setText("pct");
    p->cboWindowSize->setEditText("4");
    QTest::keyClick(p->txtOutput, Qt::Key_Return);
    settle();
    EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts().front();
    EXPECT_FALSE(p);
    // At the right corner the window holds 3, 4, 5 and 3, 2, 1. None exceeds the cell's own 5, so
    // six of six count and the result is 100.
    EXPECT_EQ(read("pct")[0][4], 100.0f);
    // At the left corner the window holds 1, 2, 3 and 5, 4, 3, where only the cell itself is not
    // above 1: one of six. A window of 3 would see four cells and give 25. The comparison is
    // exact, so the expected value is worked in double and narrowed to float once.
    EXPECT_EQ(read("pct")[0][0], static_cast<float>(100.0 * (1.0 / 6.0)))
        << "size 4: the window of 5, six cells on the grid at the corner";
}

}  // namespace
}  // namespace kuv::test
