// The conditioning tools' dialogs: what their widgets decide (initial state,
// option clicks, Enter, the increment suggestion, the file dialog's answer,
// hiding and closing by "Keep dialog boxes open", no second run while one is
// in progress), and one fixture DEM run end to end from each.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/frmBreaching.h"
#include "conditioning/frmBurnStreams.h"
#include "conditioning/frmComboTrenchFill.h"
#include "conditioning/frmConstrainedBreaching.h"
#include "conditioning/frmEnforceFlats.h"
#include "conditioning/frmRemoveDeps.h"
#include "conditioning/frmSelectiveDepRemoval.h"
#include "conditioning/register_conditioning_dialogs.h"
#include "conditioning/run_breaching.h"
#include "conditioning/run_impact_reduction.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/main_menus.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmBreaching;
using gui::frmBurnStreams;
using gui::frmComboTrenchFill;
using gui::frmConstrainedBreaching;
using gui::frmDialog;
using gui::frmEnforceFlats;
using gui::frmRemoveDeps;

// A recording host that lets a test look at the dialog while a tool runs
// (at each status text it shows).
class ObservingHost : public RecordingHost {
  public:
    // Empty until a test assigns it. It is called synchronously from inside the running tool, so
    // what it captures by reference must outlive the run, or the hook must be reset to nullptr
    // first.
    std::function<void(const std::string&)> onStatus;
    void setStatus(const std::string& text) override {
        // The base class goes first, so the hook finds the current text already in statusEvents
        // and the host in the state the tool has just asked for.
        RecordingHost::setStatus(text);
        if (onStatus) onStatus(text);
    }
};

// Gives each test its own folder, recording host and setting scope. Tools are run by typing bare
// names such as "dem" into a dialog. The test then checks the host's messages and status texts,
// the dialog's own fate and the files in dir_.
class ConditioningDialogTest : public ::testing::Test {
  protected:
    // With dir_ as the working directory, a typed "dem" means dir_/dem.dep and an output "out"
    // lands in dir_/out.dep, which is where the tests look for it.
    ConditioningDialogTest() : scope_(host_) { host_.setWorkingDirectory(dir_.path()); }

    // The destructor body runs before the members are destroyed, so dialogs a test left open go
    // while host_, its scope and the setting are still in place.
    ~ConditioningDialogTest() override { closeTopLevelWindows(); }

    void keepOpen(bool on) { settings().keepDialogsOpen = on; }

    // Takes the cells row by row, cols * rows of them, and returns the header path. The values
    // themselves go to the .kuv file of the same name, which is why one test can delete the data
    // and keep the header.
    fs::path writeDem(const std::string& name, int cols, int rows, const std::vector<float>& v) {
        fs::path header = dir_ / (name + ".dep");
        writeImageFile(header, cols, rows, v);
        return header;
    }

    // Reads only the .kuv data, row by row, so cell (row r, column c) of a five-column grid is
    // element r * 5 + c. The .dep header is not looked at here.
    std::vector<float> cells(const std::string& name) const {
        return readDataFile(dir_ / (name + ".kuv"));
    }

    // Creates the dialog on the heap because a finished run may delete it. A caller that looks at
    // the dialog after a run should hold the result in a QPointer, which turns null on deletion,
    // where a raw pointer would dangle.
    template <class D>
    D* shown() {
        auto* d = new D;
        gui::showChild(d);
        return d;
    }

    std::vector<std::string> messages() const { return host_.messageTexts(); }

    // Members are built in this order and destroyed in reverse. The constructor needs dir_ for the
    // working directory, and scope_ takes a reference to host_, so host_ must come before scope_
    // and outlive it.
    TempDir dir_;
    ObservingHost host_;
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

// 5 × 5 with a one-cell pit in the centre.
const std::vector<float> kPitDem = {5, 5, 5, 5, 5,  //
                                    5, 4, 4, 4, 5,  //
                                    5, 4, 1, 4, 5,  //
                                    5, 4, 4, 4, 5,  //
                                    5, 5, 5, 5, 3};

// ---- The fill dialog ----------------------------------------------------------

TEST_F(ConditioningDialogTest, FillDialogStartsWithItsDesignState) {
    // A dialog that is neither shown nor run does not delete itself, so it can live on the stack.
    // The tests that run a tool allocate it with new instead.
    frmRemoveDeps d;
    EXPECT_EQ(d.windowTitle(), "Remove Topographic Depressions");
    EXPECT_EQ(d.optPlanchon->text(), "Planchon and Darboux  (Recommended)");
    EXPECT_EQ(d.optJenson->text(), "Jenson and Domingue ");
    EXPECT_TRUE(d.optMeters->isChecked());
    EXPECT_TRUE(d.optPlanchon->isChecked());
    EXPECT_TRUE(d.chkFlats->isChecked());
    const FillOptions o = d.options();
    EXPECT_EQ(o.unit, ElevationUnit::Meters);
    EXPECT_EQ(o.method, FillMethod::PlanchonDarboux);
    EXPECT_TRUE(o.fixFlats);
}

TEST_F(ConditioningDialogTest, FillDialogReadsItsControls) {
    frmRemoveDeps d;
    // The option pointers belong to the dialog above. Meters is checked from the start, so it
    // comes last: clicking it then has to move the selection back from Feet, where a first click
    // would have proved nothing.
    struct Case {
        QRadioButton* option;
        ElevationUnit unit;
    } cases[] = {{d.optDec, ElevationUnit::Decimeters},
                 {d.optCent, ElevationUnit::Centimeters},
                 {d.optFeet, ElevationUnit::Feet},
                 {d.optMeters, ElevationUnit::Meters}};
    for (const Case& c : cases) {
        c.option->click();
        EXPECT_EQ(d.options().unit, c.unit) << c.option->text().toStdString();
    }
    d.optJenson->click();
    d.chkFlats->click();
    d.txtDEM->setText(" dem ");
    d.txtOutput->setText("/x/out.dep");
    const FillOptions o = d.options();
    EXPECT_EQ(o.method, FillMethod::JensonDomingue);
    EXPECT_FALSE(o.fixFlats);
    EXPECT_EQ(o.demName, " dem ");  // as typed; the run procedure trims only to test
    EXPECT_EQ(o.outputName, "/x/out.dep");
}

// A refusal must produce one message and nothing else: no status text, no output header, the
// entries unchanged and OK still enabled for another try.
TEST_F(ConditioningDialogTest, FillRefusalsLeaveTheDialogAsItWas) {
    writeDem("dem", 5, 5, kPitDem);
    struct Case {
        const char* dem;
        const char* output;
        const char* message;
        // The titles differ in the capital of "has", and the comparison is exact, so "An Error has
        // Occurred" and "An Error Has Occurred" are not interchangeable.
        const char* title;
    } cases[] = {
        {"   ", "out", "It is necessary to enter a DEM or Output name.", "An Error has Occurred"},
        {"dem", "  ", "It is necessary to enter a DEM or Output name.", "An Error has Occurred"},
        {"nodem", "out", "DEM file does not exist.", "An Error Has Occurred"},
    };
    for (const Case& c : cases) {
        // The host outlives the loop pass. Without clearing it, the messages of earlier cases
        // would break the count of one below.
        host_.clear();
        QPointer<frmRemoveDeps> d = shown<frmRemoveDeps>();
        d->txtDEM->setText(c.dem);
        d->txtOutput->setText(c.output);
        d->cmdOK->click();
        // A dialog that closes is gone only after pending events have been handled. Checking d
        // before this call could pass for a dialog already on its way out.
        settle();
        ASSERT_TRUE(d) << c.dem;
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->cmdOK->isEnabled());
        ASSERT_EQ(host_.messages.size(), 1u);
        EXPECT_EQ(host_.messages[0].text, c.message);
        EXPECT_EQ(host_.messages[0].title, c.title);
        EXPECT_EQ(host_.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(host_.statusEvents.empty());
        EXPECT_EQ(d->txtDEM->text(), c.dem);
        EXPECT_FALSE(fs::exists(dir_ / "out.dep"));
        // Deletes the outer window rather than the dialog alone. In an MDI area that is the
        // subwindow around it, and the dialog goes with it.
        delete gui::frameOf(d);
    }
}

// Follows one run through all its stages: the key press starts it, the dialog is hidden at each
// status text, the status is cleared at the end, and the dialog is deleted once events are
// processed.
TEST_F(ConditioningDialogTest, EnterInTheOutputBoxFillsAndTheDialogHidesAndCloses) {
    writeDem("dem", 5, 5, kPitDem);
    QPointer<frmRemoveDeps> d = shown<frmRemoveDeps>();
    std::vector<bool> visibleWhileRunning;
    // Samples visibility once per status text, while the tool is still working. The test on d
    // comes first so that a dialog deleted in mid-run counts as not visible and is not
    // dereferenced.
    host_.onStatus = [&](const std::string&) {
        visibleWhileRunning.push_back(d && d->isVisible());
    };
    d->txtDEM->setText("dem");
    // With flat drainage on, the filled area could get small height increments, and the exact
    // comparison with 4 at the end would no longer describe the fill alone.
    d->chkFlats->setChecked(false);
    // Enter in the DEM box does nothing.
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    EXPECT_TRUE(host_.statusEvents.empty());
    EXPECT_TRUE(messages().empty());
    QTest::keyClicks(d->txtOutput, "filled");
    // The run takes place inside this call. The status texts and messages can therefore be checked
    // at once, and only the closing of the dialog needs settle().
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    // GoogleTest evaluates the streamed part only when the expectation fails, so front() is never
    // called on an empty list. The same pattern is used throughout the tests below.
    EXPECT_TRUE(messages().empty()) << messages().front();
    ASSERT_FALSE(host_.statusEvents.empty());
    EXPECT_EQ(host_.statusEvents.front().text, "Running: Fill Depressions (pre-processing)");
    EXPECT_FALSE(host_.statusVisible());
    // Compares with an equally long list of false values, so a single visible moment fails the
    // test. The assertion above that status texts exist keeps this from being a comparison of two
    // empty lists.
    EXPECT_EQ(visibleWhileRunning, std::vector<bool>(visibleWhileRunning.size(), false));
    settle();
    EXPECT_FALSE(d) << "the dialog closes after the run";
    // Element 12 is row 2, column 2 of the 5 × 5 grid, the pit of height 1. Its eight neighbours
    // are all 4, so it rises to 4 and no other cell may change.
    std::vector<float> expected = kPitDem;
    expected[12] = 4;  // the pit is filled to its spill level
    EXPECT_EQ(cells("filled"), expected);
}

// Choosing feet multiplies each height by 0.305: 10 becomes 3.05 and 20 becomes 6.1. The expected
// values are computed in double and then narrowed to float, as the comparison is exact.
TEST_F(ConditioningDialogTest, FeetAreWrittenInTheConvertedUnit) {
    writeDem("dem", 2, 1, {10, 20});
    frmRemoveDeps* d = shown<frmRemoveDeps>();
    d->txtDEM->setText("dem");
    d->txtOutput->setText("m");
    d->optFeet->click();
    // Starts the run directly, without button or key. The raw pointer is enough here because d is
    // not used again after the call.
    d->doYourThing();
    EXPECT_EQ(cells("m"),
              (std::vector<float>{static_cast<float>(10 * 0.305), static_cast<float>(20 * 0.305)}));
}

TEST_F(ConditioningDialogTest, KeepDialogsOpenKeepsTheFillDialogVisibleAndLoaded) {
    keepOpen(true);
    writeDem("dem", 5, 5, kPitDem);
    QPointer<frmRemoveDeps> d = shown<frmRemoveDeps>();
    bool visible = false;
    // Only the value from the last status text is kept. It starts as false, so a run without any
    // status text would fail the check too.
    host_.onStatus = [&](const std::string&) { visible = d->isVisible(); };
    d->txtDEM->setText("dem");
    d->txtOutput->setText("filled");
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->cmdOK->isEnabled());
    EXPECT_EQ(d->txtOutput->text(), "filled");
    EXPECT_TRUE(fs::exists(dir_ / "filled.dep"));
    // Ready for another run with the same entries.
    fs::remove(dir_ / "filled.dep");
    // The header was removed just before, so its presence afterwards can only come from this
    // second run. That shows the dialog was left ready, with its button enabled and its entries
    // intact.
    d->cmdOK->click();
    EXPECT_TRUE(fs::exists(dir_ / "filled.dep"));
}

// Here the failure comes after the entry checks have passed, so with the setting off the dialog
// may already be hidden. It has to come back with its entries instead of closing as it does after
// a successful run.
TEST_F(ConditioningDialogTest, AFailedFillAfterTheChecksGivesTheDialogBackWithItsEntries) {
    writeDem("dem", 5, 5, kPitDem);
    fs::remove(dir_ / "dem.kuv");  // the header is there, the data is not
    for (bool keep : {false, true}) {
        keepOpen(keep);
        host_.clear();
        QPointer<frmRemoveDeps> d = shown<frmRemoveDeps>();
        d->txtDEM->setText("dem");
        d->txtOutput->setText("out");
        d->cmdOK->click();
        settle();
        // Only the last message is compared, so other messages may come before it. A count of one
        // is not demanded, unlike in the tests for refusals.
        EXPECT_EQ(messages().back(), "Filling operation failed.");
        EXPECT_FALSE(host_.statusVisible());
        // Kept open or not, the dialog is there again with its entries.
        ASSERT_TRUE(d);
        EXPECT_TRUE(gui::frameOf(d)->isVisible());
        EXPECT_EQ(d->txtDEM->text(), "dem");
        EXPECT_EQ(d->txtOutput->text(), "out");
        EXPECT_FALSE(fs::exists(dir_ / "out.dep"));
        if (d) delete gui::frameOf(d);
    }
}

// ---- The breaching dialogs -------------------------------------------------------

TEST_F(ConditioningDialogTest, BreachingDialogsStartWithTheirDesignState) {
    frmBreaching b;
    EXPECT_EQ(b.windowTitle(), "Depression Breaching");
    EXPECT_EQ(b.Frame1->title(), "Input DEM:");
    EXPECT_EQ(b.Frame2->title(), "Output DEM Name:");
    EXPECT_EQ(b.Frame3->title(), "Elevation Units:");
    EXPECT_EQ(b.Frame4->title(), "Options:");
    EXPECT_EQ(b.optRegularBreach->text(), "Regular breaching (slower but less impact)");
    EXPECT_EQ(b.optFastBreach->text(), "Fast breaching (faster but greater impact)");
    EXPECT_EQ(b.chkFlats->text(), "Enforce drainage on flats");
    EXPECT_TRUE(b.optMeters->isChecked());
    EXPECT_TRUE(b.optRegularBreach->isChecked());
    EXPECT_TRUE(b.chkFlats->isChecked());
    // These controls are hidden in the dialog yet still hold values. options() reads the length
    // text "5" from them further down, so they must exist and keep their defaults.
    const gui::BreachUnitFrame& u = b.breachUnits;
    EXPECT_EQ(u.length->text(), "5");
    EXPECT_EQ(u.depth->text(), "10");
    // isHidden() reports a widget's own hidden state. In a dialog that was never shown,
    // isVisible() would be false for each widget and could not tell the deliberately hidden ones
    // apart.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             u.length, u.depth, u.lengthLabel, u.depthLabel, u.unitsLabel, u.lengthUnits})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(u.unitsLabel->objectName(), "Label3");
    EXPECT_EQ(u.lengthUnits->count(), 0);
    // Feet and the fast method differ from the initial choice, so the options read back must come
    // from the current state of the controls. Radio buttons in one group exclude each other, so
    // nothing has to be unchecked first.
    b.optFeet->setChecked(true);
    b.optFastBreach->setChecked(true);
    b.chkFlats->setChecked(false);
    const BreachingOptions o = b.options();
    EXPECT_EQ(o.unit, ElevationUnit::Feet);
    EXPECT_EQ(o.method, BreachingMethod::Fast);
    EXPECT_FALSE(o.fixFlats);
    EXPECT_EQ(o.breachLengthText, "5");

    frmConstrainedBreaching c;
    EXPECT_EQ(c.windowTitle(), "Constrained Depression Breaching");
    EXPECT_EQ(c.chkFlats->text(), "Enforce drainage on flats");
    // Frame4 is hidden in this dialog, and a child of a hidden frame cannot be seen. The flats box
    // must therefore sit directly on the dialog.
    EXPECT_EQ(c.chkFlats->parentWidget(), &c);
    EXPECT_TRUE(c.chkFlats->isChecked());
    EXPECT_TRUE(c.Frame4->isHidden());
    EXPECT_EQ(c.Label4->text(), "Max breach length inside depression:");
    EXPECT_EQ(c.Label5->text(), "Max breach length ouside depression:");
    EXPECT_EQ(c.txtMaxLenIn->text(), "2");
    EXPECT_EQ(c.txtMaxLenOut->text(), "2");
    // The items are read by index right after this, so a wrong count stops the test here. In the
    // plain breaching dialog the same list is empty.
    ASSERT_EQ(c.breachUnits.lengthUnits->count(), 2);
    EXPECT_EQ(c.breachUnits.lengthUnits->itemText(0), "pixels");
    EXPECT_EQ(c.breachUnits.lengthUnits->itemText(1), "meters");
    EXPECT_EQ(c.breachUnits.lengthUnits->currentText(), "pixels");
    EXPECT_TRUE(c.breachUnits.lengthUnits->isHidden());
}

TEST_F(ConditioningDialogTest, EnterInTheOutputBoxBreaches) {
    writeDem("dem", 5, 5, kPitDem);
    for (int tool = 0; tool < 2; ++tool) {
        host_.clear();
        // The two dialog classes are handled through a common base pointer and two line edits,
        // which each branch sets from its own type. The line edits belong to the dialog and must
        // not be used once it has closed.
        gui::ToolDialog* d;
        QLineEdit* dem;
        QLineEdit* out;
        if (tool == 0) {
            auto* b = shown<frmBreaching>();
            b->chkFlats->setChecked(false);
            d = b, dem = b->txtDEM, out = b->txtOutput;
        } else {
            auto* c = shown<frmConstrainedBreaching>();
            c->chkFlats->setChecked(false);
            d = c, dem = c->txtDEM, out = c->txtOutput;
        }
        QPointer<gui::ToolDialog> alive = d;
        dem->setText("dem");
        // Return in the input box must start nothing, as in the fill dialog. The check on the
        // status texts comes before the output name is typed, so nothing later can hide a run
        // started here.
        QTest::keyClick(dem, Qt::Key_Return);
        EXPECT_TRUE(host_.statusEvents.empty());
        QTest::keyClicks(out, "breached");
        QTest::keyClick(out, Qt::Key_Return);
        EXPECT_TRUE(messages().empty()) << messages().front();
        ASSERT_FALSE(host_.statusEvents.empty());
        EXPECT_EQ(host_.statusEvents.front().text, "Running: Depression Breaching");
        settle();
        EXPECT_FALSE(alive) << "the dialog closes after the run";
        std::vector<float> expected = kPitDem;
        // Regular breaching lowers the pour cell (the south-east corner
        // path) to the pit; constrained breaching fills the pit instead.
        const std::vector<float> got = cells("breached");
        ASSERT_EQ(got.size(), 25u);
        // Checks only that the grid changed, because the two tools treat the pit differently. The
        // tool index in the failure text tells which pass it was.
        EXPECT_NE(got, kPitDem) << tool;
    }
}

TEST_F(ConditioningDialogTest, ImpactReductionStartsWithItsDesignStateAndNeedsACriterion) {
    frmComboTrenchFill d;
    EXPECT_EQ(d.windowTitle(), "Impact Reduction Approach");
    EXPECT_EQ(d.Frame4->title(), "Options:");
    EXPECT_EQ(d.Label3->text(), "Minimize based on the following criteria:");
    EXPECT_EQ(d.chkNMC->text(), "Number of modified cells");
    EXPECT_EQ(d.chkMAD->text(), "Mean absolute elevation difference");
    EXPECT_EQ(d.chkFlats->text(), "Enforce drainage on flats");
    for (QCheckBox* ticked : {d.chkNMC, d.chkMAD, d.chkFlats}) EXPECT_TRUE(ticked->isChecked());
    EXPECT_TRUE(d.optMeters->isChecked());
    const gui::BreachUnitFrame& u = d.breachUnits;
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             u.length, u.depth, u.lengthLabel, u.depthLabel, u.unitsLabel, u.lengthUnits})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(u.unitsLabel->objectName(), "Label4");
    d.optCent->setChecked(true);
    d.chkMAD->setChecked(false);
    d.chkFlats->setChecked(false);
    const ImpactReductionOptions o = d.options();
    EXPECT_EQ(o.unit, ElevationUnit::Centimeters);
    EXPECT_TRUE(o.minimizeCells);
    EXPECT_FALSE(o.minimizeDifference);
    EXPECT_FALSE(o.fixFlats);

    // Neither criterion: the message, the dialog stays as it was, nothing
    // is read or written.
    writeDem("dem", 5, 5, kPitDem);
    // A second dialog is used because the first is a local object that was never shown. This one
    // goes through a refusal and then a real run, after which it deletes itself.
    auto* shownDialog = shown<frmComboTrenchFill>();
    QPointer<frmComboTrenchFill> alive = shownDialog;
    shownDialog->txtDEM->setText("dem");
    shownDialog->txtOutput->setText("out");
    shownDialog->chkNMC->setChecked(false);
    shownDialog->chkMAD->setChecked(false);
    QTest::keyClick(shownDialog->txtOutput, Qt::Key_Return);
    // Compares the whole list, so one refusal may give only this message. The empty status list
    // below shows that the check comes before any work starts.
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{"At least one criterion must be selected for minimizing."}));
    EXPECT_TRUE(host_.statusEvents.empty());
    ASSERT_TRUE(alive);
    EXPECT_TRUE(gui::frameOf(shownDialog)->isVisible());
    EXPECT_FALSE(fs::exists(dir_ / "out.dep"));

    // One criterion is enough; Enter in the output box runs.
    host_.clear();
    // The same dialog is used again with its names still in place and the cell-count criterion
    // still off. The run thus depends on this one box alone.
    shownDialog->chkMAD->setChecked(true);
    QTest::keyClick(shownDialog->txtOutput, Qt::Key_Return);
    EXPECT_TRUE(messages().empty()) << messages().front();
    ASSERT_FALSE(host_.statusEvents.empty());
    EXPECT_EQ(host_.statusEvents.front().text, "Running: Minimum impact approach (pre-processing)");
    settle();
    EXPECT_FALSE(alive);
    // Only the number of cells is checked, 5 * 5 = 25. The heights depend on which way of removing
    // the pit the criterion favours, and this test leaves that open.
    EXPECT_EQ(cells("out").size(), 25u);
}

// ---- What all three dialogs share ----------------------------------------------

struct DialogCase {
    // Appears only in failure texts, where it tells the passes of a loop over the cases apart.
    const char* name;
    // Returns a new dialog that has not been shown. The test has to show it and, if it does not
    // close itself, delete its frame. The entries refer to the files "dem" and "streams" written
    // by AllDialogsTest.
    std::function<gui::ToolDialog*(fs::path folder)> make;  // filled in, ready to run
    // Calls the tool's own entry method without going through the button, so it still reaches the
    // tool when OK is disabled. The cast is unchecked: run and ok may be used only with a dialog
    // made by the same case.
    std::function<void(gui::ToolDialog*)> run;
    std::function<QPushButton*(gui::ToolDialog*)> ok;
    // Base name without extension. The tests append ".dep" to look for the header.
    const char* output;
    // Describes the run with "Keep dialog boxes open" off. It is false only for stream burning,
    // which stays visible while it works but still closes afterwards.
    bool hidesWhileRunning;
};

// One entry for each dialog, and a second one for breaching with the fast method, since that takes
// another path through the run. A dialog added here takes part in each AllDialogsTest that loops
// over the cases.
std::vector<DialogCase> dialogCases() {
    return {
        {"fill",
         [](fs::path) {
             auto* d = new frmRemoveDeps;
             d->txtDEM->setText("dem");
             d->txtOutput->setText("out");
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmRemoveDeps*>(d)->doYourThing(); },
         [](gui::ToolDialog* d) { return static_cast<frmRemoveDeps*>(d)->cmdOK; }, "out", true},
        {"flat drainage",
         [](fs::path) {
             auto* d = new frmEnforceFlats;
             d->txtDEM->setText("dem");
             d->txtOutput->setText("out");
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmEnforceFlats*>(d)->doYourThing(); },
         [](gui::ToolDialog* d) { return static_cast<frmEnforceFlats*>(d)->cmdOK; }, "out", true},
        {"stream burning",
         [](fs::path) {
             auto* d = new frmBurnStreams;
             d->txtDEM->setText("dem");
             d->txtStreams->setText("streams");
             d->txtOutput->setText("out");
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmBurnStreams*>(d)->burnStreams(); },
         [](gui::ToolDialog* d) { return static_cast<frmBurnStreams*>(d)->cmdOK; }, "out", false},
        {"breaching",
         [](fs::path) {
             auto* d = new frmBreaching;
             d->txtDEM->setText("dem");
             d->txtOutput->setText("out");
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmBreaching*>(d)->doYourThing(); },
         [](gui::ToolDialog* d) { return static_cast<frmBreaching*>(d)->cmdOK; }, "out", true},
        {"fast breaching",
         [](fs::path) {
             auto* d = new frmBreaching;
             d->txtDEM->setText("dem");
             d->txtOutput->setText("out");
             // The only difference from the case before. The regular method is the initial choice
             // and needs no line of its own there.
             d->optFastBreach->setChecked(true);
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmBreaching*>(d)->doYourThing(); },
         [](gui::ToolDialog* d) { return static_cast<frmBreaching*>(d)->cmdOK; }, "out", true},
        {"constrained breaching",
         [](fs::path) {
             auto* d = new frmConstrainedBreaching;
             d->txtDEM->setText("dem");
             d->txtOutput->setText("out");
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmConstrainedBreaching*>(d)->doYourThing(); },
         [](gui::ToolDialog* d) { return static_cast<frmConstrainedBreaching*>(d)->cmdOK; }, "out",
         true},
        {"impact reduction",
         [](fs::path) {
             auto* d = new frmComboTrenchFill;
             d->txtDEM->setText("dem");
             d->txtOutput->setText("out");
             return d;
         },
         [](gui::ToolDialog* d) { static_cast<frmComboTrenchFill*>(d)->doYourThing(); },
         [](gui::ToolDialog* d) { return static_cast<frmComboTrenchFill*>(d)->cmdOK; }, "out",
         true},
    };
}

class AllDialogsTest : public ConditioningDialogTest {
  protected:
    // The base constructor has already set up the folder and the host, so files can be written
    // here. "dem" is the pit grid; "streams" has the same size, as stream burning refuses grids of
    // different dimensions.
    AllDialogsTest() {
        writeDem("dem", 5, 5, kPitDem);
        std::vector<float> streams(25, 0.0f);
        // One stream cell in the centre, row 2, column 2, exactly on the pit of the DEM.
        streams[12] = 1;
        writeDem("streams", 5, 5, streams);
    }
};

TEST_F(AllDialogsTest, ARunningToolCannotBeStartedAgain) {
    for (const DialogCase& c : dialogCases()) {
        keepOpen(true);  // the dialog stays in reach while it runs
        host_.clear();
        QPointer<gui::ToolDialog> d = c.make(dir_.path());
        gui::showChild(d);
        // The button belongs to the dialog. It can be used after the run only because the setting
        // keeps the dialog alive.
        QPushButton* ok = c.ok(d);
        std::vector<bool> okEnabled;
        // Each status text of the run (a run may show several) tries OK,
        // Enter and the run itself again; a second start would show status
        // texts of its own inside the attempt.
        int secondStarts = 0;
        // Guards against re-entry. A second start would show a status text, which calls this same
        // hook again from inside the attempt; without the flag the attempts could nest without
        // end.
        bool trying = false;
        host_.onStatus = [&](const std::string& text) {
            // rfind with position 0 tests for a prefix. Only texts beginning "Running: " trigger
            // an attempt, so progress texts of other kinds pass through untouched.
            if (trying || text.rfind("Running: ", 0) != 0) return;
            trying = true;
            okEnabled.push_back(ok->isEnabled());
            EXPECT_TRUE(d->running());
            // Counted just before the attempts. If the click or the direct call got a tool going,
            // its status text would make the list longer than this.
            const std::size_t before = host_.statusEvents.size();
            // Qt ignores click() on a disabled button, so this alone would test only the button.
            // The direct call that follows goes past the button and tests the run's own guard.
            ok->click();
            c.run(d);
            if (host_.statusEvents.size() != before) ++secondStarts;
            trying = false;
        };
        c.run(d);
        // The hook refers to variables of this loop pass. It must be gone before they are, or the
        // next status text would use dead references.
        host_.onStatus = nullptr;
        EXPECT_EQ(secondStarts, 0) << c.name;
        EXPECT_FALSE(okEnabled.empty()) << c.name;
        for (bool e : okEnabled) EXPECT_FALSE(e) << c.name;
        ASSERT_TRUE(d) << c.name;
        EXPECT_TRUE(ok->isEnabled()) << c.name;
        EXPECT_FALSE(d->running()) << c.name;
        EXPECT_TRUE(messages().empty()) << c.name << ": " << messages().front();
        EXPECT_TRUE(fs::exists(dir_ / (std::string(c.output) + ".dep"))) << c.name;
        delete gui::frameOf(d);
        // Each case writes to "out", so both files are removed before the next one. Otherwise a
        // leftover header would satisfy the existence check for a tool that wrote nothing.
        fs::remove(dir_ / "out.dep");
        fs::remove(dir_ / "out.kuv");
    }
}

TEST_F(AllDialogsTest, TheSettingDecidesWhetherTheDialogHidesAndCloses) {
    for (const DialogCase& c : dialogCases()) {
        for (bool keep : {false, true}) {
            keepOpen(keep);
            host_.clear();
            QPointer<gui::ToolDialog> d = c.make(dir_.path());
            gui::showChild(d);
            std::vector<bool> visible;
            // Samples the dialog at each status text. Whether it still exists is a separate
            // question, answered after settle().
            host_.onStatus = [&](const std::string&) { visible.push_back(d->isVisible()); };
            c.run(d);
            host_.onStatus = nullptr;
            settle();
            const std::string what = std::string(c.name) + (keep ? ", kept open" : "");
            // The loop over the samples would pass without checking anything if the run had shown
            // no status text, so at least one is required first.
            ASSERT_FALSE(visible.empty()) << what;
            // With the setting off, stream burning gives true here and the other cases false; with
            // it on, each case gives true. Survival after the run follows the setting alone, so
            // stream burning is seen throughout and then gone.
            const bool visibleDuringRun = keep || !c.hidesWhileRunning;
            for (bool v : visible) EXPECT_EQ(v, visibleDuringRun) << what;
            EXPECT_EQ(static_cast<bool>(d), keep) << what;
            if (d) {
                EXPECT_TRUE(d->isVisible()) << what;
                delete gui::frameOf(d);
            }
        }
    }
}

TEST_F(AllDialogsTest, CancelClosesTheDialogAndDiscardsItsEntries) {
    for (const DialogCase& c : dialogCases()) {
        QPointer<gui::ToolDialog> d = c.make(dir_.path());
        gui::showChild(d);
        // The button is found by object name, which saves a cast to each dialog class. Its caption
        // is "Cancel" although its name is cmdExit.
        auto* cancel = d->findChild<QPushButton*>("cmdExit");
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        cancel->click();
        settle();
        EXPECT_FALSE(d) << c.name;
        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(fs::exists(dir_ / "out.dep"));
    }
}

// In the MDI area the dialog is a fixed-size child window without minimise
// or maximise buttons, placed 1000 twips down and centred on the main window.
TEST_F(AllDialogsTest, DialogsAreFixedChildWindowsOfTheMainWindow) {
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1200, 800);
    // From here on, frameOf() yields a subwindow of this area for a new dialog. The call must come
    // before the dialogs are made, and it is taken back at the end because the window is a local
    // object.
    gui::setMainWindow(&main, area);
    main.show();
    for (const DialogCase& c : dialogCases()) {
        QPointer<gui::ToolDialog> d = c.make(dir_.path());
        auto* sub = qobject_cast<QMdiSubWindow*>(gui::frameOf(d));
        ASSERT_NE(sub, nullptr) << c.name;
        // Making a dialog must not show it: it still has to be placed, and showing it is a step of
        // its own.
        EXPECT_FALSE(sub->isVisible());
        EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinMaxButtonsHint) << c.name;
        // Equal minimum and maximum sizes are what fix the size of a Qt window.
        EXPECT_EQ(sub->minimumSize(), sub->maximumSize()) << c.name;
        gui::placeStandard(d);
        gui::showChild(d);
        EXPECT_EQ(sub->y(), gui::twips(1000));
        // Centred with integer halves. If the main window is 1200 wide and the frame 400, x is 600
        // - 200 = 400.
        EXPECT_EQ(sub->x(), main.width() / 2 - sub->width() / 2);
        // The frame fits around the dialog's fixed client area.
        EXPECT_EQ(d->size(), d->minimumSize()) << c.name;
        EXPECT_TRUE(sub->rect().contains(d->geometry())) << c.name;
        EXPECT_TRUE(nothingClipped(d));
        EXPECT_TRUE(savePicture(&main, "mdi_" + d->objectName().toStdString()));
        // Closing the frame, as a user would with its close button, has to delete the dialog
        // inside as well as hide it.
        sub->close();
        settle();
        EXPECT_FALSE(d) << c.name;
    }
    // The registered window and area are about to be destroyed with this function, so later tests
    // must not find them.
    gui::setMainWindow(nullptr, nullptr);
}

// ---- The file dialog's answer ---------------------------------------------------

class FileAnswerTest : public AllDialogsTest {
  protected:
    // Picks `file` in the open file dialog and accepts it.
    void answer(const std::string& file) {
        // current() is null when no file dialog is open. A failed ASSERT leaves only this helper,
        // not the calling test, so the caller's own checks still run after it.
        frmDialog* f = frmDialog::current();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->selectFile(file));
        f->doYourThing();
        // Lets the closing of the file dialog finish, so callers can expect current() to be null
        // again.
        settle();
    }
};

TEST_F(FileAnswerTest, TheAnswerFillsTheBoxThatAsked) {
    struct Case {
        std::function<gui::ToolDialog*()> make;
        std::function<void(gui::ToolDialog*)> ask;
        // Object names, looked up with findChild. One table can thus cover dialogs that have no
        // typed access to each other's boxes.
        const char* box;
        // Boxes that must still be empty afterwards. They catch an answer that goes to the wrong
        // box, for example a stream file ending up in the DEM box.
        std::vector<const char*> untouched;
    };
    // Each lambda returns its own dialog type. std::function converts the result to the common
    // base pointer that the table works with.
    auto fill = [] { return new frmRemoveDeps; };
    auto flats = [] { return new frmEnforceFlats; };
    auto burn = [] { return new frmBurnStreams; };
    Case cases[] = {
        {fill,
         [](auto* d) { static_cast<frmRemoveDeps*>(d)->cmdOpenFile->click(); },
         "txtDEM",
         {"txtOutput"}},
        {fill,
         [](auto* d) {
             QTest::mouseDClick(static_cast<frmRemoveDeps*>(d)->txtDEM, Qt::LeftButton);
         },
         "txtDEM",
         {"txtOutput"}},
        {flats,
         [](auto* d) { static_cast<frmEnforceFlats*>(d)->cmdOpenFile->click(); },
         "txtDEM",
         {"txtOutput", "txtIncrement"}},
        {flats,
         [](auto* d) {
             QTest::mouseDClick(static_cast<frmEnforceFlats*>(d)->txtDEM, Qt::LeftButton);
         },
         "txtDEM",
         {"txtOutput", "txtIncrement"}},
        {burn,
         [](auto* d) { static_cast<frmBurnStreams*>(d)->cmdOpenFile->click(); },
         "txtDEM",
         {"txtStreams", "txtOutput"}},
        {burn,
         [](auto* d) { static_cast<frmBurnStreams*>(d)->cmdOpen2->click(); },
         "txtStreams",
         {"txtDEM", "txtOutput"}},
        {burn,
         [](auto* d) {
             QTest::mouseDClick(static_cast<frmBurnStreams*>(d)->txtStreams, Qt::LeftButton);
         },
         "txtStreams",
         {"txtDEM", "txtOutput"}},
    };
    for (const Case& c : cases) {
        QPointer<gui::ToolDialog> d = c.make();
        gui::showChild(d);
        c.ask(d);
        answer("dem.dep");
        ASSERT_TRUE(d);
        // The file picked is "dem.dep", but the box gets the name without its extension, the same
        // form the other tests type by hand.
        EXPECT_EQ(d->findChild<QLineEdit*>(c.box)->text(), "dem") << c.box;
        for (const char* other : c.untouched)
            EXPECT_EQ(d->findChild<QLineEdit*>(other)->text(), "") << c.box << " " << other;
        EXPECT_EQ(frmDialog::current(), nullptr);
        delete gui::frameOf(d);
    }
}

TEST_F(FileAnswerTest, TheBreachingDialogsAskForTheInputByButtonOrDoubleClick) {
    struct Case {
        std::function<gui::ToolDialog*()> make;
        bool doubleClick;
    };
    auto breach = [] { return new frmBreaching; };
    auto constrained = [] { return new frmConstrainedBreaching; };
    auto impact = [] { return new frmComboTrenchFill; };
    // Each of the three dialogs is asked twice, once by its button and once by a double click in
    // the input box. Both ways must open the file dialog and fill the same box.
    const Case cases[] = {{breach, false},     {breach, true},  {constrained, false},
                          {constrained, true}, {impact, false}, {impact, true}};
    for (const Case& c : cases) {
        QPointer<gui::ToolDialog> d = c.make();
        gui::showChild(d);
        auto* dem = d->findChild<QLineEdit*>("txtDEM");
        ASSERT_NE(dem, nullptr);
        if (c.doubleClick)
            QTest::mouseDClick(dem, Qt::LeftButton);
        else
            d->findChild<QPushButton*>("cmdOpenFile")->click();
        answer("dem.dep");
        ASSERT_TRUE(d);
        const std::string name = d->objectName().toStdString();
        EXPECT_EQ(dem->text(), "dem") << name << " " << c.doubleClick;
        EXPECT_EQ(d->findChild<QLineEdit*>("txtOutput")->text(), "") << name;
        EXPECT_EQ(frmDialog::current(), nullptr) << name;
        delete gui::frameOf(d);
    }
}

TEST_F(FileAnswerTest, TheAnswerGoesToTheDialogThatAskedOnly) {
    // Two dialogs of the same class are open, so an answer sent by class name or to the newest
    // dialog would fill b. It has to follow the instance that asked.
    frmRemoveDeps* a = shown<frmRemoveDeps>();
    frmRemoveDeps* b = shown<frmRemoveDeps>();
    a->cmdOpenFile->click();
    answer("streams.dep");
    EXPECT_EQ(a->txtDEM->text(), "streams");
    EXPECT_EQ(b->txtDEM->text(), "");

    // A dialog closed while its file dialog is open takes nothing, and
    // nothing breaks.
    QPointer<frmBurnStreams> c = shown<frmBurnStreams>();
    c->cmdOpen2->click();
    // Closes the asking dialog while its file dialog stays open. The call to answer() below still
    // finds that file dialog, so it outlives the one that asked.
    c->unload();
    settle();
    EXPECT_FALSE(c);
    answer("dem.dep");
    EXPECT_EQ(b->txtDEM->text(), "");
}

// ---- The flat-drainage dialog ----------------------------------------------------

class FlatDialogTest : public ConditioningDialogTest {
  protected:
    // Focus events reach the controls only in an active window, so the constructor waits for
    // activation. It uses EXPECT because GoogleTest's fatal assertions return from the function,
    // which a constructor does not allow.
    FlatDialogTest() {
        d_ = new frmEnforceFlats;
        gui::showChild(d_);
        d_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d_));
    }
    // Moves the focus from one control of the dialog to another.
    static void focus(QWidget* w) {
        // Moving the focus away from a control is what triggers the increment suggestion in these
        // tests. Events are then processed so that the effect is complete on return.
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // A QPointer, because a run with the setting off deletes the dialog. Tests that click OK check
    // it before going on.
    QPointer<frmEnforceFlats> d_;
};

TEST_F(FlatDialogTest, DesignState) {
    EXPECT_EQ(d_->windowTitle(), "Enforce Flat Area Drainage");
    EXPECT_TRUE(d_->optJandD->isChecked());
    EXPECT_FALSE(d_->optGandM->isChecked());
    EXPECT_FALSE(d_->optGandM->isEnabled());
    // The option is disabled, so Qt ignores the click and the first choice stays selected.
    d_->optGandM->click();
    EXPECT_TRUE(d_->optJandD->isChecked());
    EXPECT_EQ(d_->txtIncrement->text(), "");
    EXPECT_TRUE(d_->txtIncrement->alignment() & Qt::AlignRight);
}

TEST_F(FlatDialogTest, LeavingTheDemBoxSuggestsTheIncrementFromTheHeaderMaximum) {
    struct Case {
        // Written as the last argument of the header, and the only input that varies. No data file
        // exists in this test, so the suggestion has to come from the header alone.
        float max;
        // The listed pairs fit 2 × 10^(n - 7) for a maximum with n digits before the point: 500
        // has three and gives 0.0002. 999999 still has six, like 500000, so both give 0.2; 2000000
        // has seven and gives 2. Compared as text, so small values must not appear in exponent
        // form.
        const char* suggestion;
    } cases[] = {{500, "0.0002"}, {50, "0.00002"}, {5000, "0.002"}, {50000, "0.02"},
                 {500000, "0.2"}, {999999, "0.2"}, {2000000, "2"}};
    for (const Case& c : cases) {
        writeHeaderFile(dir_ / "dem.dep", 3, 3, 3, 0, 3, 0, 0, c.max);
        // The box has to hold the focus before it can lose it. The previous pass left the focus in
        // the output box.
        focus(d_->txtDEM);
        d_->txtDEM->setText("dem");
        d_->txtIncrement->setText("7");  // a typed increment gives way to the suggestion
        focus(d_->txtOutput);
        EXPECT_EQ(d_->txtIncrement->text(), c.suggestion) << c.max;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(FlatDialogTest, LeavingTheButtonSuggestsToo) {
    writeHeaderFile(dir_ / "dem.dep", 3, 3, 3, 0, 3, 0, 0, 500);
    d_->txtDEM->setText("dem");
    // The text was set while the box was not being edited, and the focus goes from the button to
    // the output box. So the suggestion must come from leaving the button.
    focus(d_->cmdOpenFile);
    focus(d_->txtOutput);
    EXPECT_EQ(d_->txtIncrement->text(), "0.0002");
}

TEST_F(FlatDialogTest, AnEmptyOrMissingDemLeavesTheIncrementAlone) {
    d_->txtIncrement->setText("0.5");
    focus(d_->txtDEM);
    // Blanks count as no entry, so leaving the box is silent. A name with no file behind it does
    // give a message, but in both cases the typed increment stays.
    d_->txtDEM->setText("  ");
    focus(d_->txtOutput);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(d_->txtIncrement->text(), "0.5");

    focus(d_->txtDEM);
    d_->txtDEM->setText("nodem");
    focus(d_->txtOutput);
    EXPECT_EQ(messages(), std::vector<std::string>{"DEM file does not exist."});
    EXPECT_EQ(host_.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(d_->txtIncrement->text(), "0.5");
}

TEST_F(FlatDialogTest, TheFocusLeavingTheDialogSuggestsNothing) {
    // The name has no file on purpose. If a suggestion were tried when another window takes the
    // focus, it would give the "does not exist" message, so an empty list shows that none was
    // tried.
    d_->txtDEM->setText("nodem");
    focus(d_->txtDEM);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FlatDialogTest, AChosenFileIsSuggestedForOnLeavingTheControlThatAsked) {
    writeHeaderFile(dir_ / "dem.dep", 3, 3, 3, 0, 3, 0, 0, 50);
    for (bool button : {true, false}) {
        d_->txtDEM->clear();
        d_->txtIncrement->clear();
        // The cast gives both branches of the conditional one common type, as a button pointer and
        // a line edit pointer have none by themselves.
        QWidget* asking = button ? static_cast<QWidget*>(d_->cmdOpenFile) : d_->txtDEM;
        focus(asking);
        if (button)
            d_->cmdOpenFile->click();
        else
            QTest::mouseDClick(d_->txtDEM, Qt::LeftButton);
        frmDialog* f = frmDialog::current();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->selectFile("dem.dep"));
        f->doYourThing();
        settle();
        ASSERT_TRUE(d_);
        EXPECT_EQ(d_->txtDEM->text(), "dem");
        // Opening the file dialog takes the focus out of this window, which must not count as
        // leaving the control. The suggestion is still to come at this point.
        EXPECT_EQ(d_->txtIncrement->text(), "") << "no suggestion before the focus moves on";
        d_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d_));
        // After reactivation the focus must be back on the control that asked. Only then does
        // moving on count as leaving it and give 0.00002 for the maximum of 50.
        EXPECT_EQ(QApplication::focusWidget(), asking);
        focus(d_->txtOutput);
        EXPECT_EQ(d_->txtIncrement->text(), "0.00002") << (button ? "button" : "double click");
    }
    EXPECT_TRUE(messages().empty());
}

// Leaving the DEM box suggests the increment before the click that took the
// focus is handled: a name typed and OK clicked at once runs with it.
TEST_F(FlatDialogTest, ANameTypedAndOkClickedAtOnceRunsWithTheSuggestion) {
    writeDem("dem", 5, 5, std::vector<float>(25, 10.0f));
    // Keeps the dialog alive after the run, so that the suggested increment can still be read from
    // its box.
    keepOpen(true);
    d_->txtOutput->setText("drained");
    d_->txtIncrement->setText("");
    d_->txtDEM->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(d_->txtDEM->hasFocus());
    QTest::keyClicks(d_->txtDEM, "dem");
    // A simulated mouse press moves the focus to the button before the release clicks it. Calling
    // click() would leave the focus in the DEM box, and no suggestion would be made before the
    // run.
    QTest::mouseClick(d_->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(messages().empty()) << messages().front();
    ASSERT_TRUE(d_);
    EXPECT_FALSE(d_->txtIncrement->text().isEmpty());
    const std::vector<float> out = cells("drained");
    ASSERT_EQ(out.size(), 25u);
    // The input is flat at 10, so any slope comes from the increment. Elements 12, 6 and 0 are the
    // centre, the ring around it and a corner; only their order is checked, since the suggested
    // step is very small.
    EXPECT_GT(out[12], out[6]);
    EXPECT_GT(out[6], out[0]);
}

TEST_F(FlatDialogTest, TheIncrementBoxSelectsItsTextOnFocus) {
    d_->txtIncrement->setText("0.002");
    focus(d_->txtOutput);
    // QLineEdit selects its text by itself when focus arrives by Tab, but not by mouse. With the
    // mouse reason, a selection can only come from the dialog's own handling.
    d_->txtIncrement->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(d_->txtIncrement->selectedText(), "0.002");
    EXPECT_EQ(d_->txtIncrement->selectionStart(), 0);
}

TEST_F(FlatDialogTest, EnterInEitherNameBoxRunsTheTool) {
    writeDem("dem", 5, 5, std::vector<float>(25, 10.0f));
    for (bool fromDemBox : {true, false}) {
        // Each pass needs a new dialog because the run closes it. The fixture's d_ stays open
        // beside it and takes no part.
        QPointer<frmEnforceFlats> d = shown<frmEnforceFlats>();
        d->txtDEM->setText("dem");
        d->txtOutput->setText("drained");
        d->txtIncrement->setText("0.002");
        QTest::keyClick(fromDemBox ? d->txtDEM : d->txtOutput, Qt::Key_Return);
        settle();
        EXPECT_FALSE(d);
        const std::vector<float> out = cells("drained");
        ASSERT_EQ(out.size(), 25u);
        // Heights grow by one increment per ring inward: edge 10, next ring 10 + 0.002, centre 10
        // + 2 * 0.002 = 10.004. The raised cells are compared with float tolerance, the untouched
        // edge exactly.
        EXPECT_FLOAT_EQ(out[12], 10.004f);
        EXPECT_FLOAT_EQ(out[6], 10.002f);
        EXPECT_EQ(out[0], 10.0f);
        // Removes the result so that the second pass cannot read the first one's output.
        fs::remove(dir_ / "drained.dep");
        fs::remove(dir_ / "drained.kuv");
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(FlatDialogTest, RefusalsLeaveTheDialogAsItWas) {
    writeDem("dem", 3, 3, std::vector<float>(9, 1.0f));
    struct Case {
        const char* dem;
        const char* output;
        const char* increment;
        const char* message;
    } cases[] = {
        {"nodem", "out", "", "DEM file does not exist."},
        {"dem", " ", "", "It is necessary to enter a DEM or Output name."},
        {"dem", "out", "abc", "The increment value must be a number."},
    };
    for (const Case& c : cases) {
        host_.clear();
        d_->txtDEM->setText(c.dem);
        d_->txtOutput->setText(c.output);
        d_->txtIncrement->setText(c.increment);
        // click() does not move the focus, so no suggestion replaces the increment set above. The
        // check that it is unchanged depends on this.
        d_->cmdOK->click();
        settle();
        ASSERT_TRUE(d_);
        EXPECT_TRUE(d_->isVisible());
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(d_->txtIncrement->text(), c.increment);
        EXPECT_FALSE(fs::exists(dir_ / "out.dep"));
    }
}

// ---- The stream-burning dialog -----------------------------------------------------

TEST_F(ConditioningDialogTest, StreamBurningOptionClicksSetTheCoefficientBox) {
    frmBurnStreams* d = shown<frmBurnStreams>();
    EXPECT_EQ(d->windowTitle(), "Burn in Streams");
    EXPECT_TRUE(d->optComplex->isChecked());
    EXPECT_EQ(d->txtDecrement->text(), "1");
    EXPECT_EQ(d->txtDecayCoeff->text(), "1.5");
    EXPECT_TRUE(d->txtDecayCoeff->isEnabled());

    // Simple mode has no decay, so the click clears and disables the coefficient box, and
    // options() reports no gradient.
    d->optSimple->click();
    EXPECT_EQ(d->txtDecayCoeff->text(), "");
    EXPECT_FALSE(d->txtDecayCoeff->isEnabled());
    EXPECT_FALSE(d->options().gradient);

    d->optComplex->click();
    EXPECT_EQ(d->txtDecayCoeff->text(), "1.5");
    EXPECT_TRUE(d->txtDecayCoeff->isEnabled());
    EXPECT_TRUE(d->options().gradient);

    // Clicking the option already selected puts "1.5" back too.
    d->txtDecayCoeff->setText("3");
    // Clicking a radio button that is already checked emits clicked but not toggled. Restoring the
    // default here means the reset must respond to the click itself, not to a change of state.
    d->optComplex->click();
    EXPECT_EQ(d->txtDecayCoeff->text(), "1.5");
}

TEST_F(ConditioningDialogTest, StreamBurningEnterRunsFromTheDemAndStreamBoxesOnly) {
    writeDem("dem", 3, 1, {5, 5, 5});
    writeDem("streams", 3, 1, {0, 2, 0});  // any value other than 0 is a stream
    struct Case {
        // Return behaves differently here from the fill and breaching dialogs: the two input boxes
        // start the run and the output box does not.
        const char* box;
        bool runs;
    } cases[] = {{"txtOutput", false}, {"txtDEM", true}, {"txtStreams", true}};
    for (const Case& c : cases) {
        host_.clear();
        QPointer<frmBurnStreams> d = shown<frmBurnStreams>();
        d->optSimple->click();
        d->txtDEM->setText("dem");
        d->txtStreams->setText("streams");
        d->txtOutput->setText("burned");
        d->txtDecrement->setText("2");
        QTest::keyClick(d->findChild<QLineEdit*>(c.box), Qt::Key_Return);
        settle();
        EXPECT_EQ(fs::exists(dir_ / "burned.dep"), c.runs) << c.box;
        // The dialog survives exactly when nothing ran, since the setting is off and a finished
        // run closes it.
        EXPECT_EQ(static_cast<bool>(d), !c.runs) << c.box;
        EXPECT_TRUE(messages().empty()) << c.box;
        if (c.runs) {
            // Simple mode lowers only the stream cell, by the full decrement: 5 - 2 = 3. A stream
            // value of 2 has no influence on the depth.
            EXPECT_EQ(cells("burned"), (std::vector<float>{5, 3, 5})) << c.box;
            EXPECT_EQ(host_.statusEvents.front().text, "Running: Burn-in streams");
        }
        if (d) delete gui::frameOf(d);
        fs::remove(dir_ / "burned.dep");
        fs::remove(dir_ / "burned.kuv");
    }
}

TEST_F(ConditioningDialogTest, StreamBurningRefusalsLeaveTheDialogOpen) {
    writeDem("dem", 3, 1, {5, 5, 5});
    writeDem("streams", 3, 1, {0, 1, 0});
    // Four columns against the DEM's three, for the case that reaches the comparison of
    // dimensions.
    writeDem("wide", 4, 1, {0, 1, 0, 0});
    struct Case {
        const char* dem;
        const char* streams;
        const char* output;
        const char* decrement;
        bool simple;
        const char* decay;
        const char* message;
        const char* title;
    } cases[] = {
        {"dem", "streams", " ", "1", false, "1.5",
         "It is necessary to enter an Input or Output image name.", "An Error has Occurred"},
        {"dem", "streams", "out", " ", false, "1.5",
         "It is necessary to enter an elevation decrement value.", "An Error has Occurred"},
        {"dem", "", "out", "1", false, "1.5", "It is necessary to enter a stream image name.",
         "An Error has Occurred"},
        {"dem", "streams", "out", "1", false, "", "It is necessary to enter the decay coefficient.",
         "An Error has Occurred"},
        {"nodem", "streams", "out", "1", false, "1.5", "DEM file does not exist.",
         "An Error Has Occurred"},
        {"dem", "nostreams", "out", "1", false, "1.5", "Stream file does not exist.",
         "An Error Has Occurred"},
        {"dem", "wide", "out", "1", true, "", "Images do not have the same dimensions.",
         "An error Has Occurred"},
    };
    for (const Case& c : cases) {
        host_.clear();
        QPointer<frmBurnStreams> d = shown<frmBurnStreams>();
        // Must come before the texts are set, because clicking an option rewrites the coefficient
        // box. A later click would replace the value the case wants to test.
        if (c.simple) d->optSimple->click();
        d->txtDEM->setText(c.dem);
        d->txtStreams->setText(c.streams);
        d->txtOutput->setText(c.output);
        d->txtDecrement->setText(c.decrement);
        // Sets the coefficient even to an empty text. In gradient mode that is itself a refusal,
        // while the simple case for the wide grid is not stopped by it.
        d->txtDecayCoeff->setText(c.decay);
        d->cmdOK->click();
        settle();
        ASSERT_TRUE(d) << c.message;
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->cmdOK->isEnabled());
        ASSERT_EQ(host_.messages.size(), 1u) << c.message;
        EXPECT_EQ(host_.messages[0].text, c.message);
        EXPECT_EQ(host_.messages[0].title, c.title);
        EXPECT_EQ(host_.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(fs::exists(dir_ / "out.dep"));
        EXPECT_FALSE(host_.statusVisible());
        delete gui::frameOf(d);
    }
}

TEST_F(ConditioningDialogTest, StreamBurningRefusesValuesThatAreNotNumbers) {
    writeDem("dem", 3, 1, {5, 5, 5});
    writeDem("streams", 3, 1, {0, 1, 0});
    // Spoils one box at a time while the other keeps its default, "1" or "1.5". Only the number of
    // messages and the icon are checked, not the wording.
    for (const char* box : {"txtDecrement", "txtDecayCoeff"}) {
        host_.clear();
        QPointer<frmBurnStreams> d = shown<frmBurnStreams>();
        d->txtDEM->setText("dem");
        d->txtStreams->setText("streams");
        d->txtOutput->setText("out");
        d->findChild<QLineEdit*>(box)->setText("x1");
        d->cmdOK->click();
        settle();
        ASSERT_TRUE(d) << box;
        ASSERT_EQ(host_.messages.size(), 1u) << box;
        EXPECT_EQ(host_.messages[0].icon, MessageIcon::Exclamation) << box;
        EXPECT_FALSE(fs::exists(dir_ / "out.dep")) << box;
        delete gui::frameOf(d);
    }
}

TEST_F(ConditioningDialogTest, StreamBurningGradientModeEndToEnd) {
    writeDem("dem", 3, 1, {5, 5, 5});
    writeDem("streams", 3, 1, {1, 0, 0});
    QPointer<frmBurnStreams> d = shown<frmBurnStreams>();
    d->txtDEM->setText("dem");
    d->txtStreams->setText("streams");
    d->txtOutput->setText("grad");
    d->txtDecayCoeff->setText("0");  // k = 0 lowers every cell by H
    d->cmdOK->click();
    settle();
    EXPECT_FALSE(d);
    // The decrement box still holds its default of 1, and with a coefficient of 0 distance from
    // the stream makes no difference: each cell becomes 5 - 1 = 4. Gradient mode is the initial
    // choice, so no option is clicked.
    EXPECT_EQ(cells("grad"), (std::vector<float>{4, 4, 4}));
}

// ---- Registration and layout ----------------------------------------------------------

TEST_F(ConditioningDialogTest, RegistrationNamesTheDialogClasses) {
    std::vector<std::string> names;
    gui::registerConditioningDialogs(
        [&](const std::string& name, std::function<QWidget*()> factory) {
            names.push_back(name);
            // A QPointer to whatever the factory returns. The factory must hand over a dialog not
            // yet shown, whose object name equals the name it is registered under; the test then
            // deletes it by its frame.
            QPointer<QWidget> w = factory();
            ASSERT_TRUE(w) << name;
            EXPECT_EQ(w->objectName().toStdString(), name);
            EXPECT_FALSE(gui::frameOf(w)->isVisible()) << name;
            delete gui::frameOf(w);
        });
    // Compares the order as well as the names. A new conditioning dialog has to be added to this
    // list in its place.
    EXPECT_EQ(names, (std::vector<std::string>{"frmRemoveDeps", "frmEnforceFlats", "frmBurnStreams",
                                               "frmBreaching", "frmConstrainedBreaching",
                                               "frmComboTrenchFill", "frmSelectiveDepRemoval"}));
}

TEST_F(ConditioningDialogTest, LayoutsHoldTheirControlsAndArePictured) {
    // The dialogs are left open at the end and closed by the fixture's destructor.
    frmRemoveDeps* fill = shown<frmRemoveDeps>();
    frmEnforceFlats* flats = shown<frmEnforceFlats>();
    frmBurnStreams* burn = shown<frmBurnStreams>();
    frmBreaching* breach = shown<frmBreaching>();
    frmConstrainedBreaching* constrained = shown<frmConstrainedBreaching>();
    frmComboTrenchFill* impact = shown<frmComboTrenchFill>();
    for (QWidget* d :
         std::initializer_list<QWidget*>{fill, flats, burn, breach, constrained, impact}) {
        EXPECT_TRUE(nothingClipped(d));
        EXPECT_TRUE(savePicture(d, d->objectName().toStdString()));
    }
}

// ---- From the Pre-processing menu ------------------------------------------------

// The real dialogs registered and the menus built on a main window, as the
// program starts them.
class PreProcessingMenuTest : public ConditioningDialogTest {
  protected:
    // The menus are built in the body because all members, including registered_, are initialised
    // before it. The dialogs are therefore registered by the time the menus are made, although
    // registered_ is declared after menus_.
    PreProcessingMenuTest() {
        menus_ = std::make_unique<gui::MainMenus>(main_.window.get(), gui::MenuHooks{});
    }
    // Members are destroyed in reverse order, which would end the registration before the menus.
    // Resetting here makes the menus go first, while the registration and the main window still
    // exist.
    ~PreProcessingMenuTest() override { menus_.reset(); }

    // The one dialog of class D the main window holds.
    template <class D>
    D* onlyDialog() {
        // Searches the whole tree below the main window. A dialog of the same class left from an
        // earlier pass would also be counted, so this checks that the old one is really gone. The
        // caller must handle a null result.
        const QList<D*> found = main_.window->findChildren<D*>();
        EXPECT_EQ(found.size(), 1);
        return found.isEmpty() ? nullptr : found.front();
    }

    ScopedMainWindow main_;
    std::unique_ptr<gui::MainMenus> menus_;
    ScopedDialogRegistration registered_{{gui::registerConditioningDialogs}};
};

TEST_F(PreProcessingMenuTest, EachBreachingToolRunsFromItsMenuItem) {
    writeDem("dem", 5, 5, kPitDem);
    QMenu* preprocessing = menus_->menu("mnuPreprocess");
    QMenu* depressions = menus_->menu("mnuDeps");
    ASSERT_TRUE(preprocessing && depressions);
    EXPECT_TRUE(preprocessing->actions().contains(depressions->menuAction()));

    struct Case {
        const char* item;
        // Compared letter for letter, including the ampersand that marks the shortcut key and the
        // spelling used in the menu.
        const char* caption;
        bool fast;
        const char* output;
    };
    const Case cases[] = {
        {"mnuBreach", "Breach All &Depression", false, "regular"},
        {"mnuBreach", "Breach All &Depression", true, "fast"},
        {"mnuConstrainedBreaching", "&Contstrained Breaching", false, "constrained"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        host_.clear();
        QAction* action = menus_->action(c.item);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), c.caption);
        EXPECT_TRUE(depressions->actions().contains(action));
        EXPECT_TRUE(action->isEnabled());
        menus_->trigger(c.item);
        settle();

        // Both branches must set all four pointers, which the shared steps below then use without
        // knowing the dialog's class.
        gui::ToolDialog* dialog;
        QLineEdit* dem;
        QLineEdit* out;
        QPushButton* ok;
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(c.item) == "mnuBreach") {
            auto* b = onlyDialog<frmBreaching>();
            ASSERT_TRUE(b);
            EXPECT_EQ(b->windowTitle(), "Depression Breaching");
            (c.fast ? b->optFastBreach : b->optRegularBreach)->setChecked(true);
            dialog = b, dem = b->txtDEM, out = b->txtOutput, ok = b->cmdOK;
        } else {
            auto* k = onlyDialog<frmConstrainedBreaching>();
            ASSERT_TRUE(k);
            EXPECT_EQ(k->windowTitle(), "Constrained Depression Breaching");
            dialog = k, dem = k->txtDEM, out = k->txtOutput, ok = k->cmdOK;
        }
        EXPECT_TRUE(gui::frameOf(dialog)->isVisible());
        QPointer<gui::ToolDialog> alive = dialog;
        dem->setText("dem");
        out->setText(c.output);
        QTest::mouseClick(ok, Qt::LeftButton);
        settle();

        EXPECT_TRUE(messages().empty()) << messages().front();
        EXPECT_FALSE(alive) << "the dialog closes after the run";
        // The fast method alone fills through the worker and then makes
        // its flow directions.
        bool flowDirections = false;
        // Scans all status texts of the run, since this one comes after the opening text. It is
        // matched exactly as the program writes it.
        for (const auto& e : host_.statusEvents)
            flowDirections = flowDirections || e.text == "Calcualting flow directions";
        EXPECT_EQ(flowDirections, c.fast);
        EXPECT_TRUE(fs::exists(dir_ / (std::string(c.output) + ".dep")));
        const std::vector<float> got = cells(c.output);
        ASSERT_EQ(got.size(), kPitDem.size());
        EXPECT_NE(got, kPitDem) << "the pit is breached or raised";
        // The pit at the centre no longer lies below all its neighbours.
        float lowestNeighbour = 1e30f;
        // Visits rows and columns 1 to 3, the eight cells around the centre, and skips the centre
        // itself. Element r * 5 + k is row r, column k.
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 3; ++k)
                if (r != 2 || k != 2) lowestNeighbour = std::min(lowestNeighbour, got[r * 5 + k]);
        // Holds whether the pit was raised to a neighbour or a neighbour was lowered to the pit.
        // The input would fail: its lowest neighbour is 4 and the centre 1.
        EXPECT_LE(lowestNeighbour, got[2 * 5 + 2]);
        // Goes through the working folder for files whose names begin with "tmp". rfind with
        // position 0 gives npos when the name does not start that way.
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            EXPECT_EQ(entry.path().filename().string().rfind("tmp", 0), std::string::npos)
                << entry.path() << " is left behind";
    }
}

// Selective Depression Filling opens a new dialog with each click, which
// fills the one-cell pit under the default filter.
TEST_F(PreProcessingMenuTest, SelectiveFillingOpensANewDialogEachTime) {
    writeDem("dem", 5, 5, kPitDem);
    QAction* action = menus_->action("mnuSelectiveDepRemoval");
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(menus_->menu("mnuDeps")->actions().contains(action));
    menus_->trigger("mnuSelectiveDepRemoval");
    // The second trigger must add a dialog rather than bring the first one forward, so two are
    // expected below.
    menus_->trigger("mnuSelectiveDepRemoval");
    settle();
    const QList<gui::frmSelectiveDepRemoval*> open =
        main_.window->findChildren<gui::frmSelectiveDepRemoval*>();
    ASSERT_EQ(open.size(), 2);
    QPointer<gui::frmSelectiveDepRemoval> d = open.front();
    // Integer division of 1000 twips by 15 twips per pixel gives 66.
    EXPECT_EQ(gui::frameOf(d)->y(), 1000 / 15);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    d->txtDEM->setText("dem");
    d->txtOutput->setText("selective");
    // The button has to be clicked twice. After the first click the dialog is still there and the
    // button reads "OK"; after the second the dialog closes.
    d->cmdOK->click();
    EXPECT_EQ(d->cmdOK->text(), "OK");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_FALSE(d);
    std::vector<float> expected = kPitDem;
    // The grid has a ring around its 5 × 5 cells, so the cells themselves run from 1 to 5 and are
    // addressed as (column, row). File element 12 is therefore filled(3, 3).
    BorderedGrid filled = BorderedGrid::withRing(5, 5, 999999.0f);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c) filled(c, r) = kPitDem[(r - 1) * 5 + (c - 1)];
    planchonDarbouxFill(filled, 0.0f);
    // Takes the expected centre from the fill routine itself rather than a written number. The
    // other 24 cells stay as in the input, so a change elsewhere fails the comparison.
    expected[12] = filled(3, 3);
    EXPECT_EQ(cells("selective"), expected);
}

}  // namespace
}  // namespace kuv::test
