// The Common Terrain Attributes dialog: what its widgets decide (design
// state, the openers' presets and the shared instance, the sun-angle box,
// the options it hands to the run, refusals, hiding and closing), and the
// sample DEM's slope and shaded relief computed through it and displayed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "conditioning/run_fill.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "display/display_fixture.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/tool_input.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "terrain/frmDepit.h"
#include "terrain/frmFlat.h"
#include "terrain/frmLandscapePosition.h"
#include "terrain/frmViewshed.h"
#include "terrain/register_terrain_dialogs.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmFlat;

// Each test gets a fresh temporary folder as the host's working directory, a main window with a
// known icon, and the registered terrain dialogs. Tests fill in a dialog, click OK, and then read
// the result back from the files in the folder and from the messages the host recorded.
class TerrainDialog : public ::testing::Test {
  protected:
    // The body runs once the members below exist, so the folder, the host and the main window are
    // ready here. Dialogs name their files without a path ("ramp", "out"), and these are looked
    // for in the working directory set first.
    TerrainDialog() {
        host.setWorkingDirectory(dir.path());
        // A real pixmap gives the icon a cache key of its own. Two null icons both have key 0, so
        // without it the icon comparison in DesignState would hold whatever the dialog did.
        QPixmap icon(16, 16);
        icon.fill(Qt::darkGreen);
        main_.window->setWindowIcon(QIcon(icon));
        // Registration hands each name and factory to a callback, which here forwards them to the
        // global registry. TheRegistryGetsTheDialog passes its own callback instead to look at the
        // same pairs.
        gui::registerTerrainDialogs([](const std::string& name, std::function<QWidget*()> factory) {
            gui::registerDialog(name, std::move(factory));
        });
        // Three by three rising east by 1 per cell, cell size 1.
        writeImageFile(dir / "ramp.dep", 3, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2});
    }
    // Runs before the members are destroyed, so the host and the main window are still there to be
    // detached.
    ~TerrainDialog() override {
        // Probes capture a test's locals by reference, and those are gone by now. A failed ASSERT
        // can leave a test before it resets the probe itself, so this comes before anything that
        // might still reach the host.
        host.probe = nullptr;
        gui::unregisterDialog("frmFlat");
        // The registered pointers are cleared while the window still exists. The other way round,
        // they would dangle between the two steps.
        gui::setMainWindow(nullptr, nullptr);
        main_.window.reset();
        closeTopLevelWindows();
    }

    // A new dialog, shown, as an opener leaves it, for the ramp.
    frmFlat* open(const char* output = "out") {
        // The pointer is plain, and a dialog that closes after its run is deleted. Tests that look
        // at the dialog after a run hold it in a QPointer, which then turns null; the others must
        // not use it past that point.
        auto* d = new frmFlat;
        // Placed before it is shown, the order in which the dialog gets its position without a
        // visible jump.
        gui::placeStandard(d);
        gui::showChild(d);
        d->txtDEM->setText("ramp");
        d->txtOutput->setText(output);
        return d;
    }

    // The files in the working directory, the ramp pair left out.
    std::set<std::string> outputs() const {
        // A directory is iterated in no fixed order. The sorted set makes the comparison with an
        // expected list of names independent of it.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            // Only the ramp pair is skipped. An input that a test writes itself, such as
            // marked.dep, is therefore listed among the outputs.
            if (n != "ramp.dep" && n != "ramp.kuv") names.insert(n);
        }
        return names;
    }
    void removeOutputs() const {
        // outputs() returns a finished set, so the files are removed while no directory iteration
        // is under way.
        for (const std::string& n : outputs()) fs::remove(dir / n);
    }
    // The centre cell of a 3 × 3 output.
    float centre(const std::string& name) const {
        // Nine values with indices 0 to 8: index 4 is row 1, column 1 counted from zero, the one
        // ramp cell with neighbours on all sides.
        return readDataFile(dir / (name + ".kuv")).at(4);
    }

    // Returns the first checked output option, or null when none is checked, so callers test for
    // null before they use the name.
    static const QRadioButton* chosenOutput(const frmFlat* d) {
        for (const QRadioButton* o : {d->optSlope, d->optAspect, d->optShadedRelief, d->optPlanCurv,
                                      d->optProfileCurv, d->optTangentialCurv})
            if (o->isChecked()) return o;
        return nullptr;
    }
    // isHidden() reports only a widget's own hidden state, whereas isVisible() would also be false
    // when a parent is not on screen. The label and its box have to change together; a mismatch is
    // recorded as a failure, and the box's state is returned.
    static bool sunAngleShown(const frmFlat* d) {
        EXPECT_EQ(d->Label2->isHidden(), d->txtSunAngle->isHidden());
        return !d->txtSunAngle->isHidden();
    }

    // Members are built in this order and destroyed in reverse. The folder thus outlives the host
    // that works in it, and the host outlives the scope object that refers to it.
    TempDir dir;
    StatusProbeHost host;
    ScopedHost scope{host};
    // KeptOpenTheDialogStaysAndRunsAgain changes settings().keepDialogsOpen and does not put it
    // back in its own body.
    ScopedKeepDialogsOpen keepOpenSetting_;
    ScopedMainWindow main_;
};

TEST_F(TerrainDialog, DesignState) {
    QPointer<frmFlat> d = open();
    EXPECT_EQ(d->objectName(), "frmFlat");
    EXPECT_EQ(d->windowTitle(), "Common Terrain Attributes");
    // The expected size is written in twips and converted by the same helper for width and height.
    EXPECT_EQ(d->size(), QSize(gui::twips(4575), gui::twips(5220)));
    EXPECT_EQ(d->windowIcon().cacheKey(), main_.window->windowIcon().cacheKey());
    // The map is keyed by widget pointer, so its order follows addresses and means nothing. The
    // object name printed on failure tells which caption is wrong.
    const std::map<QWidget*, QString> captions = {
        {d->Frame1, "Input DEM Name:"},
        {d->cmdOpenFile, "..."},
        {d->Label1, "Elev. units:"},
        {d->optMeters, "m"},
        {d->optDec, "dm"},
        {d->optCent, "cm"},
        {d->optFeet, "ft"},
        {d->Frame2, "Output Image Name:"},
        {d->Frame3, "Output:"},
        {d->optSlope, "Slope"},
        {d->optAspect, "Aspect (deg.)"},
        {d->optShadedRelief, "Shaded relief"},
        {d->optPlanCurv, "Plan curvature (deg/m)"},
        {d->optProfileCurv, "Profile curvature (deg/m)"},
        {d->optTangentialCurv, "Tangential curvature (deg/m)"},
        {d->Frame4, "Options:"},
        {d->Label3, "Slope measured in:"},
        {d->optDegrees, "Degrees"},
        {d->optPercent, "Percent"},
        {d->Label2, "angle of sun above horizon:           deg."},
        {d->cmdOK, "OK"},
        {d->cmdExit, "Cancel"},
    };
    for (const auto& [w, caption] : captions) {
        // Group boxes, labels and buttons are separate Qt classes, so at most one of the three
        // casts succeeds. If none does, the text stays empty and the comparison fails, since no
        // expected caption is empty.
        QString text;
        if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        EXPECT_EQ(text, caption) << w->objectName().toStdString();
    }
    // open() has filled both name boxes. They are emptied so that the options read below show the
    // remaining controls in their initial state with empty names.
    d->txtDEM->clear();
    d->txtOutput->clear();
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_TRUE(d->optSlope->isChecked());
    EXPECT_TRUE(d->optDegrees->isChecked());
    EXPECT_EQ(d->txtSunAngle->text(), "45");
    EXPECT_TRUE(d->txtSunAngle->alignment() & Qt::AlignRight);
    EXPECT_FALSE(sunAngleShown(d));

    // The options carry the sun angle as text, "45" and not a number; whether it is acceptable is
    // decided when OK is clicked.
    const TerrainAttributesOptions o = d->options();
    EXPECT_EQ(o.demName, "");
    EXPECT_EQ(o.outputName, "");
    EXPECT_EQ(o.unit, ElevationUnit::Meters);
    EXPECT_EQ(o.output, TerrainOutput::Slope);
    EXPECT_EQ(o.slopeUnits, SlopeUnits::Degrees);
    EXPECT_EQ(o.sunAngle, "45");
}

TEST_F(TerrainDialog, TheControlsAreReadIntoTheRunsOptions) {
    frmFlat* d = open();
    // Slope comes last because it is chosen from the start. Clicked first it would pass even if
    // the click did nothing; here the choice has to come back from tangential curvature.
    const std::pair<QRadioButton*, TerrainOutput> outputs[] = {
        {d->optAspect, TerrainOutput::Aspect},
        {d->optShadedRelief, TerrainOutput::ShadedRelief},
        {d->optPlanCurv, TerrainOutput::PlanCurvature},
        {d->optProfileCurv, TerrainOutput::ProfileCurvature},
        {d->optTangentialCurv, TerrainOutput::TangentialCurvature},
        {d->optSlope, TerrainOutput::Slope}};
    for (const auto& [option, output] : outputs) {
        option->click();
        EXPECT_EQ(d->options().output, output) << option->objectName().toStdString();
    }
    // The unit options give the multipliers 1, 0.1, 0.01 and 0.305.
    const std::pair<QRadioButton*, double> units[] = {
        {d->optDec, 0.1}, {d->optCent, 0.01}, {d->optFeet, 0.305}, {d->optMeters, 1.0}};
    for (const auto& [option, factor] : units) {
        option->click();
        // The comparison is exact, so the factor has to be the same double as the literal, 0.305
        // for feet for instance.
        EXPECT_EQ(conversionFactorFor(d->options().unit), factor)
            << option->objectName().toStdString();
    }
    d->optPercent->click();
    EXPECT_EQ(d->options().slopeUnits, SlopeUnits::Percent);
    d->optDegrees->click();
    EXPECT_EQ(d->options().slopeUnits, SlopeUnits::Degrees);
    // Blanks around the names, a path and an extension are put in on purpose: options() must pass
    // them on untouched.
    d->txtDEM->setText(" ramp ");
    d->txtOutput->setText("/x/out.dep");
    d->txtSunAngle->setText(" 30 ");
    const TerrainAttributesOptions o = d->options();
    // As typed; the run procedure trims only to test.
    EXPECT_EQ(o.demName, " ramp ");
    EXPECT_EQ(o.outputName, "/x/out.dep");
    EXPECT_EQ(o.sunAngle, " 30 ");
}

TEST_F(TerrainDialog, TheSunAngleIsShownOnlyWhileShadedReliefIsChosen) {
    frmFlat* d = open();
    // Shaded relief is chosen again before each of the other five outputs. The box therefore has
    // to disappear on every possible change away from shaded relief, not just on the first one.
    for (QRadioButton* o : {d->optShadedRelief, d->optAspect, d->optShadedRelief, d->optPlanCurv,
                            d->optShadedRelief, d->optProfileCurv, d->optShadedRelief,
                            d->optTangentialCurv, d->optShadedRelief, d->optSlope}) {
        o->click();
        EXPECT_EQ(sunAngleShown(d), o == d->optShadedRelief) << o->objectName().toStdString();
    }
}

// The menu rows and the toolbar button that open the dialog.
struct Opener {
    // Command name of the menu row or toolbar button, without its index.
    const char* name;
    // Index within a group of menu rows, or -1 for a command that has none.
    int index;
    // Object name of the radio button that must be checked once the dialog is open.
    const char* option;
    // True when repeated openings return the same dialog, false when each makes a new one.
    bool shared;
};

const gui::OpenCommand* openerCommand(const Opener& op) {
    // Builds the key the command table is searched with: {"mnuSlope", 2} gives "mnuSlope(2)",
    // while {"mnuHS", -1} gives plain "mnuHS". The result may be null, which callers check first.
    const std::string name = op.name;
    return menuCommand(op.index < 0 ? name : name + "(" + std::to_string(op.index) + ")");
}

// Only mnuHS uses the shared instance. The toolbar button imgSlope opens with the same choice as
// the first menu row.
const Opener kOpeners[] = {
    {"mnuSlope", 0, "optSlope", false},          {"mnuSlope", 1, "optAspect", false},
    {"mnuSlope", 2, "optPlanCurv", false},       {"mnuSlope", 3, "optProfileCurv", false},
    {"mnuSlope", 4, "optTangentialCurv", false}, {"mnuHS", -1, "optShadedRelief", true},
    {"imgSlope", -1, "optSlope", false},
};

TEST_F(TerrainDialog, EachOpenerChoosesItsOptionAndPlacesTheDialog) {
    for (const Opener& op : kOpeners) {
        // For failure messages only, so the index is always appended and the relief row reads
        // "mnuHS(-1)".
        const std::string what = std::string(op.name) + "(" + std::to_string(op.index) + ")";
        const gui::OpenCommand* command = openerCommand(op);
        ASSERT_NE(command, nullptr) << what;
        EXPECT_EQ(command->dialogClass, "frmFlat") << what;
        EXPECT_EQ(command->instance == gui::Instance::Shared, op.shared) << what;
        // Held in a QPointer so that the end of the loop can tell whether Cancel destroyed the
        // dialog.
        QPointer<frmFlat> d = qobject_cast<frmFlat*>(gui::openTool(*command));
        ASSERT_TRUE(d) << what;
        ASSERT_NE(chosenOutput(d), nullptr) << what;
        EXPECT_EQ(chosenOutput(d)->objectName().toStdString(), op.option) << what;
        EXPECT_EQ(sunAngleShown(d), std::string(op.option) == "optShadedRelief") << what;
        EXPECT_EQ(d->txtSunAngle->text(), "45") << what;
        EXPECT_TRUE(d->optMeters->isChecked() && d->optDegrees->isChecked()) << what;
        QWidget* frame = gui::frameOf(d);
        EXPECT_TRUE(frame->isVisible()) << what;
        EXPECT_EQ(frame->y(), gui::twips(1000)) << what;
        // The frame is centred across the main window. Halving an odd difference loses half a
        // pixel, hence the tolerance of 1.
        EXPECT_LE(std::abs(frame->x() - (main_.window->width() - frame->width()) / 2), 1) << what;
        // For the shared opener the lookup must return this very dialog; for the others it must
        // not, or a later relief opening would take over a dialog that belongs to another opener.
        EXPECT_EQ(gui::existingSharedDialog("frmFlat") == d.data(), op.shared) << what;
        // Each dialog is closed before the next opener runs, so the shared instance cannot carry
        // its state into a later row.
        d->cmdExit->click();
        settle();
        EXPECT_FALSE(d) << what;
    }
}

TEST_F(TerrainDialog, ShadedReliefReusesTheSharedInstanceAsTheUserLeftIt) {
    // openerCommand reads only the name and the index, so the option and the shared flag given
    // here have no effect.
    const gui::OpenCommand* hs = openerCommand({"mnuHS", -1, "", true});
    const gui::OpenCommand* slope = openerCommand({"mnuSlope", 0, "", false});
    ASSERT_TRUE(hs && slope);
    QPointer<frmFlat> d = qobject_cast<frmFlat*>(gui::openTool(*hs));
    ASSERT_TRUE(d);
    d->txtDEM->setText("ramp");
    d->txtOutput->setText("relief");
    d->txtSunAngle->setText("30");
    d->optFeet->click();
    d->optPercent->click();
    // Leaving shaded relief means that the second opening has something to restore. Had the option
    // stayed checked, the test could not tell a preset applied again from one applied only at
    // creation.
    d->optAspect->click();  // another output: the sun angle is hidden
    EXPECT_FALSE(sunAngleShown(d));

    // The other openers make fresh dialogs meanwhile.
    QPointer<frmFlat> other = qobject_cast<frmFlat*>(gui::openTool(*slope));
    ASSERT_TRUE(other);
    EXPECT_NE(other.data(), d.data());
    EXPECT_EQ(other->txtDEM->text(), "");
    EXPECT_TRUE(other->optSlope->isChecked());

    // The second opening returns the same object. It sets the output option again and leaves the
    // names, the angle and the units as the user entered them.
    EXPECT_EQ(qobject_cast<frmFlat*>(gui::openTool(*hs)), d.data());
    EXPECT_EQ(d->txtDEM->text(), "ramp");
    EXPECT_EQ(d->txtOutput->text(), "relief");
    EXPECT_EQ(d->txtSunAngle->text(), "30");
    EXPECT_TRUE(d->optFeet->isChecked());
    EXPECT_TRUE(d->optPercent->isChecked());
    EXPECT_TRUE(d->optShadedRelief->isChecked());
    EXPECT_TRUE(sunAngleShown(d));

    // Once closed, the next opening starts afresh.
    d->cmdExit->click();
    // The dialog is gone only after pending events have run. Without this the next opening might
    // still find the old instance.
    settle();
    EXPECT_FALSE(d);
    QPointer<frmFlat> fresh = qobject_cast<frmFlat*>(gui::openTool(*hs));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->txtDEM->text(), "");
    EXPECT_EQ(fresh->txtSunAngle->text(), "45");
    EXPECT_TRUE(fresh->optMeters->isChecked());
    EXPECT_TRUE(fresh->optShadedRelief->isChecked());
}

TEST_F(TerrainDialog, TheSunAngleMustLieStrictlyBetweenOneAndNinety) {
    // Both ends are themselves refused, and 1.5 and 89.9 show that values just inside them pass.
    // Text that is no number and an empty box are refused with the same message.
    const struct {
        const char* angle;
        bool accepted;
    } cases[] = {{"1", false},   {"90", false}, {"sunny", false}, {"", false},
                 {"0.5", false}, {"1.5", true}, {"89.9", true},   {"45", true}};
    for (const auto& c : cases) {
        // An accepted angle leaves relief.dep and relief.kuv behind, which would spoil the file
        // check of the next case.
        removeOutputs();
        host.clear();
        QPointer<frmFlat> d = open("relief");
        // The angle is checked only for this output; with slope still chosen the bad values would
        // run through.
        d->optShadedRelief->click();
        d->txtSunAngle->setText(c.angle);
        d->cmdOK->click();
        settle();
        if (c.accepted) {
            EXPECT_TRUE(host.messages.empty())
                << c.angle << ": " << ::testing::PrintToString(host.messageTexts());
            EXPECT_EQ(outputs(), (std::set<std::string>{"relief.dep", "relief.kuv"})) << c.angle;
            EXPECT_FALSE(d) << c.angle << ": the dialog closes after the run";
            // The centre cell has all its neighbours, so it holds a computed relief value, which
            // here lies strictly between 0 and 1.
            EXPECT_GT(centre("relief"), 0.0f) << c.angle;
            EXPECT_LT(centre("relief"), 1.0f) << c.angle;
        } else {
            ASSERT_EQ(host.messages.size(), 1u) << c.angle;
            EXPECT_EQ(host.messages[0].text, "Sun angle must be > 1 and < 90.") << c.angle;
            EXPECT_EQ(host.messages[0].title, kTitleError) << c.angle;
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation) << c.angle;
            EXPECT_TRUE(outputs().empty()) << c.angle;
            ASSERT_TRUE(d) << c.angle;
            EXPECT_TRUE(gui::frameOf(d)->isVisible()) << c.angle;
            EXPECT_TRUE(d->cmdOK->isEnabled()) << c.angle;
            EXPECT_EQ(d->txtSunAngle->text(), c.angle);
            // A refused dialog stays open, so it is closed here before the next case opens its
            // own.
            gui::closeChild(d);
            settle();
        }
    }
}

TEST_F(TerrainDialog, TheSunAngleIsIgnoredForTheOtherOutputs) {
    for (const char* option :
         {"optSlope", "optAspect", "optPlanCurv", "optProfileCurv", "optTangentialCurv"}) {
        removeOutputs();
        host.clear();
        QPointer<frmFlat> d = open();
        // Looked up by object name, so the strings in the list must match the names of the radio
        // buttons exactly.
        d->findChild<QRadioButton*>(option)->click();
        // The box is hidden for these outputs, but its text can still be set. The run must neither
        // complain about it nor stop.
        d->txtSunAngle->setText("not a number");
        d->cmdOK->click();
        settle();
        EXPECT_TRUE(host.messages.empty())
            << option << ": " << ::testing::PrintToString(host.messageTexts());
        EXPECT_EQ(outputs(), (std::set<std::string>{"out.dep", "out.kuv"})) << option;
        EXPECT_FALSE(d) << option;
    }
}

TEST_F(TerrainDialog, TheUnitAndSlopeOptionsReachTheComputedValues) {
    // The ramp rises 1 stored unit per cell east: 100 percent in metres.
    const struct {
        const char* unit;
        const char* slopeUnits;
        float expected;
    } cases[] = {
        {"optMeters", "optPercent", 100.0f},    {"optDec", "optPercent", 10.0f},
        {"optCent", "optPercent", 1.0f},        {"optFeet", "optPercent", 30.5f},
        {"optMeters", "optDegrees", 45.00004f},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.unit) + " " + c.slopeUnits;
        // With the old files gone, centre() cannot read the result of the previous case.
        removeOutputs();
        host.clear();
        frmFlat* d = open();
        d->findChild<QRadioButton*>(c.unit)->click();
        d->findChild<QRadioButton*>(c.slopeUnits)->click();
        d->cmdOK->click();
        settle();
        EXPECT_TRUE(host.messages.empty()) << what;
        // The tolerance is relative: 0.0001 for 100 percent, but only 0.000001 for 1 percent.
        EXPECT_NEAR(centre("out"), c.expected, c.expected * 1e-6) << what;
    }
    // The slope units leave the aspect alone: the ramp falls, and faces,
    // west.
    for (const char* slopeUnits : {"optDegrees", "optPercent"}) {
        removeOutputs();
        frmFlat* d = open();
        d->optAspect->click();
        d->findChild<QRadioButton*>(slopeUnits)->click();
        d->cmdOK->click();
        settle();
        // 270 degrees is west when aspect is counted clockwise from north. Degrees and percent
        // must give the same value.
        EXPECT_NEAR(centre("out"), 270.0f, 1e-3f) << slopeUnits;
    }
}

TEST_F(TerrainDialog, RefusalsLeaveTheDialogAndTheFolderAsTheyWere) {
    // An output of blanks counts as missing, like an empty one. A missing DEM name gets the "does
    // not exist" message instead, the same as a name without a file.
    const struct {
        const char* dem;
        const char* output;
        const char* message;
        const char* title;
    } cases[] = {
        {"ramp", "", "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas},
        {"ramp", "   ", "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas},
        {"", "out", "DEM file or path does not exist.", kTitleError},
        {"nothere", "out", "DEM file or path does not exist.", kTitleError},
    };
    for (const auto& c : cases) {
        host.clear();
        QPointer<frmFlat> d = open();
        d->txtDEM->setText(c.dem);
        d->txtOutput->setText(c.output);
        // Moves the dialog away from its initial state, so that the check further down proves the
        // choice was kept and not reset.
        d->optShadedRelief->click();
        d->cmdOK->click();
        settle();
        ASSERT_TRUE(d) << c.dem << "/" << c.output;
        EXPECT_TRUE(gui::frameOf(d)->isVisible());
        EXPECT_TRUE(d->cmdOK->isEnabled());
        EXPECT_FALSE(d->running());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        // No status text was sent, so the refusal came before the run reported anything.
        EXPECT_TRUE(host.statusEvents.empty());
        EXPECT_EQ(d->txtDEM->text(), c.dem);
        EXPECT_EQ(d->txtOutput->text(), c.output);
        EXPECT_TRUE(d->optShadedRelief->isChecked());
        EXPECT_TRUE(outputs().empty());
        gui::closeChild(d);
        settle();
    }
}

TEST_F(TerrainDialog, ARunHidesTheDialogDisablesOkAndClosesItAfterwards) {
    QPointer<frmFlat> d = open();
    std::vector<bool> visible, okEnabled;
    // The host calls this while cmdOK->click() below is still executing, so each call samples the
    // dialog in the middle of a run. A failing ASSERT here leaves only the lambda, not the test.
    host.probe = [&] {
        ASSERT_TRUE(d);
        visible.push_back(gui::frameOf(d)->isVisible());
        okEnabled.push_back(d->cmdOK->isEnabled());
        // click() on a disabled button does nothing, so the run is not entered a second time from
        // within itself.
        d->cmdOK->click();  // refused while the run is in progress
    };
    d->cmdOK->click();
    host.probe = nullptr;
    // Guards the two comparisons after it: with no samples they would compare empty vectors and
    // hold without proving anything.
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible, std::vector<bool>(visible.size(), false));
    EXPECT_EQ(okEnabled, std::vector<bool>(okEnabled.size(), false));
    // Up to here the dialog was hidden but could still exist; it is deleted once the event loop
    // has run.
    settle();
    EXPECT_FALSE(d);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(outputs(), (std::set<std::string>{"out.dep", "out.kuv"}));
}

TEST_F(TerrainDialog, EnterInTheNameBoxesRunsNothing) {
    QPointer<frmFlat> d = open();
    // In a QDialog, Return usually presses the default button. Here it must not start a run from
    // either box.
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    EXPECT_TRUE(host.statusEvents.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(outputs().empty());
}

TEST_F(TerrainDialog, KeptOpenTheDialogStaysAndRunsAgain) {
    // Set before the dialog opens; it turns the hiding and closing of the previous tests into
    // staying on screen.
    settings().keepDialogsOpen = true;
    QPointer<frmFlat> d = open();
    std::vector<bool> visible;
    // Stays set for the second run too. The vector lives until the test ends, and the fixture's
    // destructor then clears the probe.
    host.probe = [&] { visible.push_back(d && gui::frameOf(d)->isVisible()); };
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    EXPECT_EQ(visible, std::vector<bool>(visible.size(), true));
    EXPECT_TRUE(d->cmdOK->isEnabled());
    // The second run uses the same dialog with another output and name. The files of the first run
    // are kept, so four names are expected at the end.
    d->optAspect->click();
    d->txtOutput->setText("aspect");
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(outputs(), (std::set<std::string>{"out.dep", "out.kuv", "aspect.dep", "aspect.kuv"}));
}

TEST_F(TerrainDialog, AFailedCalculationShowsItsMessageAndGivesTheDialogBack) {
    // A DEM that reaches the edge marker is refused by the slope procedure.
    writeImageFile(dir / "marked.dep", 3, 3, {0, 1, 2, 0, 999999, 2, 0, 1, 2});
    QPointer<frmFlat> d = open();
    d->txtDEM->setText("marked");
    d->cmdOK->click();
    settle();
    const std::vector<std::string> texts = host.messageTexts();
    ASSERT_FALSE(texts.empty());
    // Only the last message is fixed here; others may come before it. It has neither icon nor
    // title, unlike the refusals made before a run.
    EXPECT_EQ(texts.back(), "An error has occurred with the slope calculation.");
    EXPECT_EQ(host.messages.back().icon, MessageIcon::None);
    EXPECT_EQ(host.messages.back().title, "");
    // Just the input pair is left: the failed run has not kept an out.dep or out.kuv.
    EXPECT_EQ(outputs(), (std::set<std::string>{"marked.dep", "marked.kuv"}));
    // The check came after the dialog hid: the dialog is back with its entries.
    ASSERT_TRUE(d);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    EXPECT_EQ(d->txtDEM->text(), "marked");
}

TEST_F(TerrainDialog, TheRegistryGetsTheDialog) {
    std::vector<std::string> names;
    // Each factory is called directly, without the opener, to see the widget as it is created:
    // named, framed and not yet shown.
    gui::registerTerrainDialogs([&](const std::string& name, std::function<QWidget*()> factory) {
        names.push_back(name);
        QPointer<QWidget> w = factory();
        ASSERT_TRUE(w) << name;
        if (name == "frmFlat") {
            EXPECT_NE(qobject_cast<frmFlat*>(w), nullptr);
        } else if (name == "frmViewshed") {
            EXPECT_NE(qobject_cast<gui::frmViewshed*>(w), nullptr);
        } else if (name == "frmLandscapePosition") {
            EXPECT_NE(qobject_cast<gui::frmLandscapePosition*>(w), nullptr);
        } else {
            // Any name other than the three above is taken for frmDepit. The list compared at the
            // end fixes both the names and their order.
            EXPECT_NE(qobject_cast<gui::frmDepit*>(w), nullptr);
        }
        EXPECT_EQ(w->objectName().toStdString(), name);
        EXPECT_NE(gui::frameOf(w), w.data()) << "framed as a child window";
        EXPECT_FALSE(gui::frameOf(w)->isVisible());
        // The factory's widget is closed here, as no opener takes care of it.
        gui::closeChild(w);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"frmFlat", "frmDepit", "frmViewshed",
                                               "frmLandscapePosition"}));
}

TEST_F(TerrainDialog, TheLayoutHoldsItsControlsAndIsPictured) {
    frmFlat* d = open("");
    d->txtDEM->clear();
    // Checked again after shaded relief is chosen, because the label and box revealed then are not
    // part of the first layout.
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmFlat"));
    d->optShadedRelief->click();
    EXPECT_TRUE(nothingClipped(d));
    // The sun-angle box sits inside its label's blanks, before "deg.".
    const QRect box = d->txtSunAngle->geometry();
    const QRect label = d->Label2->geometry();
    EXPECT_GT(box.left(), label.left());
    // Measured against the width the text needs, not the label's own width, which may reach beyond
    // "deg.".
    EXPECT_LT(box.right(), label.left() + d->Label2->sizeHint().width());
    EXPECT_TRUE(savePicture(d, "frmFlat_shaded_relief"));
    EXPECT_TRUE(savePicture(main_.window.get(), "frmFlat_main"));
}

// The sample DEM's slope and shaded relief, computed through the dialog and
// opened in image windows whose pictures are kept for looking at.
TEST_F(TerrainDialog, TheSampleDemsSlopeAndShadedReliefAreDisplayed) {
    // The samples come from the folder named by this environment variable. If it is unset the test
    // fails here instead of being skipped.
    const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
    ASSERT_NE(programFolder, nullptr);
    const fs::path samples = fs::path(programFolder) / "Samples";
    // The pair is copied so that the run reads it from the working directory and writes its
    // outputs next to it, leaving the samples untouched. copy_file throws if a sample is absent.
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"}) fs::copy_file(samples / f, dir / f);

    TempDir prog;
    host.setProgramFolder(prog.path());
    writePalettes(prog.path());
    // A copy of the global hooks, put back at the end: the settings hook below refers to prog,
    // which does not outlive this test.
    const gui::DisplayHooks hooksBefore = gui::displayHooks();
    gui::displayHooks() = {};
    gui::displayHooks().settings = [&] {
        gui::DisplaySettings s;
        s.imagePalettePath = prog / "palettes" / "grey.plt";
        return s;
    };

    const struct {
        const char* option;
        const char* output;
        float lowest, highest;  // the range a plausible result lies in
    } cases[] = {{"optSlope", "sample_slope", 0.0f, 90.0f},
                 {"optShadedRelief", "sample_relief", 0.0f, 1.0f}};
    for (const auto& c : cases) {
        host.clear();
        frmFlat* d = open(c.output);
        d->txtDEM->setText("sample_dem");
        d->findChild<QRadioButton*>(c.option)->click();
        d->cmdOK->click();
        settle();
        ASSERT_TRUE(host.messages.empty())
            << c.output << ": " << ::testing::PrintToString(host.messageTexts());
        ImageHeader header;
        ASSERT_TRUE(readHeader(dir / (std::string(c.output) + ".dep"), header)) << c.output;
        EXPECT_EQ(header.cols, 320);
        EXPECT_EQ(header.rows, 260);
        EXPECT_GE(header.min, c.lowest) << c.output;
        EXPECT_LE(header.max, c.highest) << c.output;
        // A relief of one constant value would pass both range checks, so the minimum and maximum
        // must also differ.
        EXPECT_LT(header.min, header.max) << c.output << ": not a uniform picture";

        gui::DisplayRequest r;
        r.txtDEM = c.output;
        r.txtPalette = "grey";
        // to_string writes six decimals, so the range passed to the display is the header's
        // rounded to that.
        r.txtMin = std::to_string(header.min);
        r.txtMax = std::to_string(header.max);
        gui::frmPic* w = nullptr;
        ASSERT_EQ(gui::frmPic::display(r, &w), gui::LoadResult::Shown)
            << ::testing::PrintToString(host.messageTexts());
        settle();
        EXPECT_TRUE(savePicture(gui::frameOf(w), c.output));
        // Each picture window is closed before the next case, so the second picture is taken with
        // only its own window open.
        w->close();
        settle();
    }
    gui::displayHooks() = hooksBefore;
}

}  // namespace
}  // namespace kuv::test
