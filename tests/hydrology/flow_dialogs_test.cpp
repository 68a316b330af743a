// The flow routing dialog and the ADRA options dialog: what the widgets
// decide (presets, option and area-box clicks, refusals, OK while running,
// hiding and closing), the file dialog's answer, and runs from the dialog.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "hydrology/frmADRA.h"
#include "hydrology/frmCatchmentArea.h"
#include "hydrology/register_hydrology_dialogs.h"
#include "hydrology/run_flow_routing.h"
#include "raster/tool_input.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmADRA;
using gui::frmCatchmentArea;

// The tests share this fixture: a fresh temporary directory holding one small DEM, a recording
// host installed as the current one, and helpers that open dialogs and list output files. A test
// sets widgets, clicks OK and then compares messages, files and dialog state. Members are
// destroyed in reverse order of declaration, so the host scope ends before the recorder it refers
// to, and the directory goes last.
class FlowDialogs : public ::testing::Test {
  protected:
    FlowDialogs() {
        // The dialogs are given the bare name "dem", so the working directory has to be the
        // temporary one before any run starts. Outputs land there too.
        rec.setWorkingDirectory(dir.path());
        // Four rows falling east by 1 per cell, cell size 10.
        writeImageFile(dir / "dem.dep", 4, 3, {4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1}, 10.0);
    }
    ~FlowDialogs() override {
        // The options dialog is shared between flow dialogs and would outlive a test that left it
        // open. The destructor body runs before the members are destroyed, so windows close while
        // the host and directory still exist.
        frmADRA::unloadShared();
        closeTopLevelWindows();
    }
    // A new dialog, shown, as an opener leaves it.
    frmCatchmentArea* open() {
        // The raw pointer owns nothing. A run may delete the dialog, so tests that look at it
        // after a run hold it in a QPointer.
        auto* d = new frmCatchmentArea;
        gui::placeStandard(d, frmCatchmentArea::kTop);
        gui::showChild(d);
        return d;
    }
    // The outputs in the working directory (the DEM pair left out).
    std::set<std::string> outputs() const {
        // A set makes comparisons independent of the order in which the directory is listed, which
        // is unspecified.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n != "dem.dep" && n != "dem.kuv") names.insert(n);
        }
        return names;
    }
    // An image is a header and a data file, so one name stands for two entries: "dem_D8_SCA" gives
    // dem_D8_SCA.dep and dem_D8_SCA.kuv. A run that wrote just one of them fails the comparison.
    static std::set<std::string> pairs(std::initializer_list<const char*> headers) {
        std::set<std::string> s;
        for (const char* h : headers) {
            s.insert(std::string(h) + ".dep");
            s.insert(std::string(h) + ".kuv");
        }
        return s;
    }
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
    // false when merely an ancestor is not shown.
    static bool shown(const QWidget* w) { return !w->isHidden(); }

    TempDir dir;
    StatusProbeHost rec;
    ScopedHost scope{rec};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(FlowDialogs, DesignDefaults) {
    frmCatchmentArea* d = open();
    EXPECT_EQ(d->windowTitle(), "Flow Routing Algorithms");
    EXPECT_TRUE(d->optD8->isChecked());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_TRUE(d->optMemory->isChecked());
    EXPECT_TRUE(d->checkCA->isChecked());
    EXPECT_FALSE(d->chkDA->isChecked());
    EXPECT_FALSE(d->checkPointer->isChecked());
    EXPECT_FALSE(d->checkLnCA->isChecked());
    EXPECT_TRUE(d->checkSCA->isChecked());
    EXPECT_FALSE(shown(d->optMCS));
    for (QWidget* w : {static_cast<QWidget*>(d->txtMaxMu), static_cast<QWidget*>(d->txtCIT),
                       static_cast<QWidget*>(d->txtRMSError), static_cast<QWidget*>(d->Label3),
                       static_cast<QWidget*>(d->Label4), static_cast<QWidget*>(d->Label5)})
        EXPECT_FALSE(shown(w)) << w->objectName().toStdString();
    EXPECT_EQ(d->txtMaxMu->text(), "6");
    EXPECT_EQ(d->txtCIT->text(), "100000");
    EXPECT_EQ(d->txtRMSError->text(), "0.05");
    EXPECT_TRUE(d->optFD8Quinn->isEnabled());
    EXPECT_TRUE(d->optADRA->isEnabled());

    const FlowRoutingOptions o = d->options();
    EXPECT_EQ(o.algorithm, FlowAlgorithm::D8);
    EXPECT_EQ(o.outputType, AreaOutputType::SpecificArea);
    EXPECT_TRUE(o.catchmentArea && o.optimizeForMemory && !o.dispersalArea && !o.pointerFile);
    EXPECT_EQ(o.lowerBoundText, "0");
    EXPECT_EQ(o.upperBoundText, "200");
    EXPECT_FALSE(o.sigmoidTransition);
    EXPECT_TRUE(o.createStreamsFile);

    // Meters is the default and comes last, so each click really changes the selection; clicking
    // it first would prove nothing.
    const std::pair<QRadioButton*, double> units[] = {{d->optDec, kDecimeters},
                                                      {d->optCent, kCentimeters},
                                                      {d->optFeet, kFeet},
                                                      {d->optMeters, kMeters}};
    for (const auto& [option, factor] : units) {
        option->click();
        EXPECT_EQ(d->options().unitFactor, factor) << option->text().toStdString();
    }
}

// Replays the presets on new dialogs and checks what options() then reports. The order of the
// preset steps matters, because unticking the last area box clears the output type.
TEST_F(FlowDialogs, OpenerPresetsLeaveTheirStates) {
    struct Case {
        const char* opener;
        std::function<void(frmCatchmentArea*)> presets;
        bool catchment, dispersal, pointer;
        AreaOutputType type;
        bool areaOptionsEnabled;
    };
    const Case cases[] = {
        {"Catchment Area", [](frmCatchmentArea*) {}, true, false, false,
         AreaOutputType::SpecificArea, true},
        {"Dispersal Area",
         [](frmCatchmentArea* d) {
             // Dispersal is ticked before catchment is unticked, so one area box is ticked
             // throughout and the default specific-area type survives. The other order would pass
             // through a state with neither ticked and end with type None.
             d->chkDA->setChecked(true);
             d->checkCA->setChecked(false);
         },
         false, true, false, AreaOutputType::SpecificArea, true},
        {"Flow Direction",
         [](frmCatchmentArea* d) {
             // Here no area box remains ticked, so the type becomes None and the area options are
             // disabled. The pointer box does not count as an area.
             d->checkCA->setChecked(false);
             d->checkPointer->setChecked(true);
         },
         false, false, true, AreaOutputType::None, false},
    };
    for (const Case& tc : cases) {
        frmCatchmentArea* d = open();
        tc.presets(d);
        const FlowRoutingOptions o = d->options();
        EXPECT_EQ(o.catchmentArea, tc.catchment) << tc.opener;
        EXPECT_EQ(o.dispersalArea, tc.dispersal) << tc.opener;
        EXPECT_EQ(o.pointerFile, tc.pointer) << tc.opener;
        EXPECT_EQ(o.outputType, tc.type) << tc.opener;
        for (QWidget* w : {static_cast<QWidget*>(d->checkLnCA), static_cast<QWidget*>(d->checkUCA),
                           static_cast<QWidget*>(d->checkSCA), static_cast<QWidget*>(d->checkNUE),
                           static_cast<QWidget*>(d->optSpeed), static_cast<QWidget*>(d->optMemory)})
            EXPECT_EQ(w->isEnabled(), tc.areaOptionsEnabled)
                << tc.opener << ": " << w->objectName().toStdString();
        gui::closeChild(d);
    }
}

// Follows one dialog through a chain of clicks, each step starting from the state the previous one
// left, so steps cannot be reordered or removed on their own.
TEST_F(FlowDialogs, UntickingBothAreasClearsTheOutputTypeUntilOneIsChosen) {
    frmCatchmentArea* d = open();
    d->checkLnCA->setChecked(true);
    // Moves the choice away from the default type, so the clearing is seen on a type the user
    // picked.
    d->checkNUE->click();
    // Dispersal is unticked by default, so this click leaves neither area ticked.
    d->checkCA->click();
    EXPECT_FALSE(d->checkUCA->isChecked() || d->checkSCA->isChecked() || d->checkNUE->isChecked());
    EXPECT_FALSE(d->checkLnCA->isEnabled());
    EXPECT_TRUE(d->checkLnCA->isChecked());  // its tick stays
    EXPECT_FALSE(d->optMemory->isEnabled());
    EXPECT_TRUE(d->optMemory->isChecked());

    // Ticking an area box again enables the types without choosing one.
    d->chkDA->click();
    EXPECT_TRUE(d->checkUCA->isEnabled() && d->checkSCA->isEnabled() && d->checkNUE->isEnabled());
    EXPECT_TRUE(d->checkLnCA->isEnabled());
    EXPECT_EQ(d->options().outputType, AreaOutputType::None);

    // With the other area box ticked, unticking one changes nothing.
    d->checkCA->click();
    d->checkUCA->click();
    d->chkDA->click();
    EXPECT_TRUE(d->checkUCA->isChecked());
    EXPECT_TRUE(d->checkUCA->isEnabled());

    // OK without an output type is refused in the tool's words; the dialog stays.
    d->checkCA->click();
    d->checkCA->click();
    d->txtDEM->setText("dem");
    d->cmdOK->click();
    ASSERT_EQ(rec.messageTexts(), std::vector<std::string>{flowtext::kNoOutputType});
    EXPECT_EQ(rec.messages[0].title, kTitleError);
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(outputs().empty());
    // Where a run does close the dialog, it is gone after settle(), so the check that it stayed is
    // made after the same call.
    settle();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->cmdOK->isEnabled());
    // Once a type is chosen the same OK runs.
    d->checkSCA->click();
    d->cmdOK->click();
    EXPECT_EQ(outputs(), pairs({"dem_D8_SCA"}));
}

// Walks through the methods in a fixed order, checking which number boxes each one shows. The
// expected p text depends on the methods clicked earlier, so the table is a sequence and not a set
// of independent cases.
TEST_F(FlowDialogs, OptionsShowTheBoxesTheirMethodReads) {
    frmCatchmentArea* d = open();
    // Ticked beforehand to show that MCS disables the box without clearing it, and that the tick
    // is still there when the next method enables it.
    d->checkPointer->setChecked(true);
    struct Case {
        QRadioButton* option;
        // Each of the first three flags covers a number box and its label: p is txtMaxMu with
        // Label5, cit is txtCIT with Label3, rms is txtRMSError with Label4.
        bool p, cit, rms, pointerEnabled;
        const char* pText;
    };
    // In order: the p box keeps the "3" FD8-Quinn put there.
    const Case cases[] = {
        {d->optFD8, true, false, false, true, "6"},
        {d->optD8, false, false, false, true, "6"},
        {d->optFD8Quinn, true, true, false, true, "3"},
        {d->optFRho8, true, false, false, true, "3"},
        {d->optMCS, false, false, true, false, "3"},
        {d->optRho8, false, false, false, true, "3"},
        {d->optADRA, false, false, false, true, "3"},
        {d->optDinf, false, false, false, true, "3"},
    };
    for (const Case& tc : cases) {
        const std::string name = tc.option->objectName().toStdString();
        tc.option->click();
        EXPECT_TRUE(tc.option->isChecked()) << name;
        EXPECT_EQ(shown(d->txtMaxMu), tc.p) << name;
        EXPECT_EQ(shown(d->Label5), tc.p) << name;
        EXPECT_EQ(shown(d->txtCIT), tc.cit) << name;
        EXPECT_EQ(shown(d->Label3), tc.cit) << name;
        EXPECT_EQ(shown(d->txtRMSError), tc.rms) << name;
        EXPECT_EQ(shown(d->Label4), tc.rms) << name;
        EXPECT_EQ(d->checkPointer->isEnabled(), tc.pointerEnabled) << name;
        EXPECT_TRUE(d->checkPointer->isChecked()) << name;  // the tick stays
        EXPECT_EQ(d->txtMaxMu->text().toStdString(), tc.pText) << name;
    }
    const std::pair<QRadioButton*, FlowAlgorithm> methods[] = {
        {d->optD8, FlowAlgorithm::D8},
        {d->optRho8, FlowAlgorithm::Rho8},
        {d->optFD8, FlowAlgorithm::FD8},
        {d->optFRho8, FlowAlgorithm::FRho8},
        {d->optDinf, FlowAlgorithm::DInfinity}};
    for (const auto& [option, algorithm] : methods) {
        option->click();
        EXPECT_EQ(d->options().algorithm, algorithm) << option->objectName().toStdString();
    }
}

// Covers the life of the shared options dialog: created by the ADRA option, hidden but alive after
// Continue, and destroyed by another method or by its own Cancel. A null shared() means that it is
// not loaded.
TEST_F(FlowDialogs, TheAdraOptionOpensTheSharedOptionsDialogAndOthersCloseIt) {
    // The main window must exist before the dialogs open, since the expected position is worked
    // out from its width.
    ScopedMainWindow main;
    frmCatchmentArea* d = open();
    d->optADRA->click();
    frmADRA* a = frmADRA::shared();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->windowTitle(), "ADRA Flow Routing Options");
    EXPECT_TRUE(a->isVisible());
    QWidget* frame = gui::frameOf(a);
    EXPECT_EQ(frame->y(), gui::twips(1000));
    // The halves are rounded separately: widths 800 and 301 give 400 - 150 = 250, while (800 -
    // 301) / 2 would give 249.
    EXPECT_EQ(frame->x(), main.window->width() / 2 - frame->width() / 2);

    // Continue hides it and keeps its values; the flow dialog reads them.
    a->txtLB->setText("5");
    a->txtUB->setText("150");
    a->optSigmoid->click();
    a->chkChannels->setChecked(false);
    a->cmdContinue->click();
    EXPECT_FALSE(a->isVisible());
    // The same pointer shows that Continue kept the object; a new one would have lost the values
    // typed above.
    EXPECT_EQ(frmADRA::shared(), a);
    FlowRoutingOptions o = d->options();
    EXPECT_EQ(o.lowerBoundText, "5");
    EXPECT_EQ(o.upperBoundText, "150");
    EXPECT_TRUE(o.sigmoidTransition);
    EXPECT_FALSE(o.createStreamsFile);

    // Another method closes it, and the values are gone.
    d->optD8->click();
    // The shared pointer is cleared during the click itself, before settle(). From here on the old
    // pointer in a must not be used.
    EXPECT_EQ(frmADRA::shared(), nullptr);
    settle();
    // With no options dialog loaded, options() falls back to the defaults: bounds 0 and 200, no
    // sigmoid, streams on.
    o = d->options();
    EXPECT_EQ(o.lowerBoundText, "0");
    EXPECT_EQ(o.upperBoundText, "200");
    EXPECT_FALSE(o.sigmoidTransition);
    EXPECT_TRUE(o.createStreamsFile);

    // Its own Cancel unloads it; a later option finds nothing to close.
    d->optADRA->click();
    // Fetched again because the option created a new dialog after the previous one was unloaded.
    a = frmADRA::shared();
    ASSERT_NE(a, nullptr);
    a->cmdExit->click();
    EXPECT_EQ(frmADRA::shared(), nullptr);
    settle();
    d->optFD8->click();
    EXPECT_EQ(frmADRA::shared(), nullptr);

    // A dialog that did not open it does not close it.
    frmCatchmentArea* other = open();
    d->optADRA->click();
    ASSERT_NE(frmADRA::shared(), nullptr);
    // Changing the method in the second dialog must leave the options open, as the first dialog
    // still has ADRA selected and reads its values from them.
    other->optRho8->click();
    EXPECT_NE(frmADRA::shared(), nullptr);
}

// Two dialogs are open so that an answer sent to the wrong one, such as the newest, would show up.
TEST_F(FlowDialogs, TheFileDialogsAnswerGoesIntoTheAskingDialogsDemBox) {
    frmCatchmentArea* a = open();
    frmCatchmentArea* b = open();
    a->cmdOpenFile->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pattern(), "*.dep");
    ASSERT_TRUE(f->selectFile("dem.dep"));
    f->doYourThing();
    // A file in the working directory comes back as its bare name without the extension.
    EXPECT_EQ(a->txtDEM->text(), "dem");
    EXPECT_EQ(b->txtDEM->text(), "");
    settle();

    // A double click in the DEM box asks too; a file from another folder
    // comes back as its full path.
    fs::create_directories(dir / "other");
    writeImageFile(dir / "other" / "far.dep", 2, 1, {2, 1}, 1.0);
    QTest::mouseDClick(b->txtDEM, Qt::LeftButton);
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->changeFolder((dir / "other").string()));
    ASSERT_TRUE(f->selectFile("far.dep"));
    f->doYourThing();
    EXPECT_EQ(b->txtDEM->text().toStdString(), (dir / "other" / "far.dep").string());
    EXPECT_EQ(a->txtDEM->text(), "dem");
    settle();

    // The DEM is read from there and the outputs go to the working directory.
    b->cmdOK->click();
    // The message after << is evaluated just when the expectation fails, and then the list has an
    // entry, so front() is valid.
    EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts().front();
    EXPECT_TRUE(fs::exists(dir / "far_D8_SCA.dep"));
}

// Checks the dialog from inside a run, through the host's probe, and again after it has ended.
TEST_F(FlowDialogs, ARunHidesTheDialogDisablesOkAndClosesItAfterwards) {
    ScopedMainWindow main;
    // The run deletes the dialog, and a QPointer turns null when that happens, which a raw pointer
    // could not show.
    QPointer<frmCatchmentArea> d = open();
    d->txtDEM->setText("dem");
    d->checkPointer->setChecked(true);
    int probes = 0;
    // The lambda refers to locals but is stored in the fixture, which outlives them, so no run may
    // start after the test body returns.
    rec.probe = [&] {
        ++probes;
        EXPECT_FALSE(gui::frameOf(d)->isVisible());
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_TRUE(d->running());
        // Neither OK nor Enter starts a second run.
        d->doYourThing();
        QTest::keyClick(d->txtDEM, Qt::Key_Return);
    };
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    // One call proves that the checks in the probe were reached, and that OK and Enter inside it
    // did not start a nested run, which would have raised the count.
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(outputs(), pairs({"dem_D8_SCA", "dem_D8_pntr"}));
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_FALSE(rec.statusVisible());
    settle();
    EXPECT_TRUE(d.isNull());
    // The frame in the MDI area has to go with the dialog; otherwise an empty subwindow would
    // remain.
    EXPECT_TRUE(main.area->subWindowList().isEmpty());
}

TEST_F(FlowDialogs, AdraAndQuinnRunsWriteTheirImagesAndAdraClosesItsOptions) {
    ScopedMainWindow main;
    // Without this setting the first run would close the dialog, and the FD8-Quinn run below needs
    // the same one.
    settings().keepDialogsOpen = true;
    QPointer<frmCatchmentArea> d = open();
    d->txtDEM->setText("dem");
    d->optADRA->click();
    ASSERT_NE(frmADRA::shared(), nullptr);
    // Set without pressing Continue, so the options dialog is still open when the run starts.
    frmADRA::shared()->optSigmoid->setChecked(true);
    d->cmdOK->click();
    EXPECT_EQ(outputs(), pairs({"dem_ADRA_SCA", "dem_ADRA_Streams"}));
    EXPECT_TRUE(rec.messages.empty());
    settle();
    // Keeping dialogs open applies to the flow dialog; the ADRA options are closed after the run
    // all the same.
    EXPECT_EQ(frmADRA::shared(), nullptr);

    d->optFD8Quinn->click();
    EXPECT_EQ(d->txtMaxMu->text(), "3");
    d->optSpeed->setChecked(true);
    d->checkNUE->setChecked(true);
    d->checkPointer->setChecked(true);
    d->cmdOK->click();
    // The directory still holds the ADRA files, so they belong to the expected set. The pointer
    // box adds two images for this method, its own and a D8 one.
    EXPECT_EQ(outputs(), pairs({"dem_ADRA_SCA", "dem_ADRA_Streams", "dem_FD8Quinn_NUE",
                                "dem_FD8QuinnPntr", "dem_D8_pntr"}));
    // The western column gives, the eastern column gathers all 12 cells.
    const std::vector<float> nue = readDataFile(dir / "dem_FD8Quinn_NUE.kuv");
    ASSERT_EQ(nue.size(), 12u);
    EXPECT_EQ(nue[0], 1.0f);
    EXPECT_NEAR(nue[3] + nue[7] + nue[11], 12.0f, 0.02f);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(FlowDialogs, AdraWithoutStreamsWritesTheAreaOnlyAndStillClosesItsOptions) {
    ScopedMainWindow main;
    QPointer<frmCatchmentArea> d = open();
    d->txtDEM->setText("dem");
    d->optADRA->click();
    ASSERT_NE(frmADRA::shared(), nullptr);
    frmADRA::shared()->chkChannels->setChecked(false);
    // Continue hides the options but keeps them loaded, so the run still sees the channels box
    // unticked.
    frmADRA::shared()->cmdContinue->click();
    d->cmdOK->click();
    EXPECT_EQ(outputs(), pairs({"dem_ADRA_SCA"}));
    EXPECT_TRUE(rec.messages.empty());
    settle();
    EXPECT_EQ(frmADRA::shared(), nullptr);
    EXPECT_TRUE(d.isNull());
}

// A run with dispersal alone leaves both area boxes ticked, so the second run on the same dialog
// writes more than the first.
TEST_F(FlowDialogs, KeptOpenTheDialogStaysAndShowsTheBoxesTheRunLeft) {
    settings().keepDialogsOpen = true;
    QPointer<frmCatchmentArea> d = open();
    d->txtDEM->setText("dem");
    // The dispersal menu item's presets.
    d->chkDA->setChecked(true);
    d->checkCA->setChecked(false);
    rec.probe = [&] { EXPECT_TRUE(d->isVisible()); };
    d->cmdOK->click();
    // The catchment box was unticked when OK was clicked, so no SCA image is written although the
    // box is ticked afterwards.
    EXPECT_EQ(outputs(), pairs({"dem_D8_SDA"}));
    settle();
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->cmdOK->isEnabled());
    EXPECT_TRUE(d->checkCA->isChecked());
    EXPECT_TRUE(d->chkDA->isChecked());
    // So a second OK computes both areas.
    d->cmdOK->click();
    EXPECT_EQ(outputs(), pairs({"dem_D8_SDA", "dem_D8_SCA"}));
    EXPECT_TRUE(d->checkCA->isChecked() && d->chkDA->isChecked());
    EXPECT_TRUE(rec.messages.empty());
}

// Each case spoils one input of an otherwise valid dialog and expects one message, no files and a
// dialog that can be used again.
TEST_F(FlowDialogs, RefusedRunsLeaveTheDialogAsItWas) {
    struct Case {
        const char* name;
        std::function<void(frmCatchmentArea*)> setUp;
        const char* message;
        const char* title;
    };
    const Case cases[] = {
        {"no such DEM", [](frmCatchmentArea* d) { d->txtDEM->setText("nothing"); },
         "DEM file does not exist.", kTitleError},
        {"empty DEM box", [](frmCatchmentArea* d) { d->txtDEM->clear(); },
         "DEM file does not exist.", kTitleError},
        {"no output", [](frmCatchmentArea* d) { d->checkCA->setChecked(false); },
         flowtext::kNoOutput, kTitleErrorLowerHas},
        {"p not a number",
         [](frmCatchmentArea* d) {
             // The p box is read for FD8; under the default D8 the bad text would have no effect
             // and the run would go ahead.
             d->optFD8->click();
             d->txtMaxMu->setText("six");
         },
         flowtext::kBadExponent, kTitleErrorLowerHas},
    };
    for (const Case& tc : cases) {
        // Messages pile up in the recorder across cases, and the check below wants exactly one.
        rec.clear();
        QPointer<frmCatchmentArea> d = open();
        // A valid name goes in first, so a case that leaves the DEM box alone is refused for its
        // own reason.
        d->txtDEM->setText("dem");
        tc.setUp(d);
        d->cmdOK->click();
        settle();
        ASSERT_FALSE(d.isNull()) << tc.name;
        EXPECT_TRUE(d->isVisible()) << tc.name;
        EXPECT_TRUE(d->cmdOK->isEnabled()) << tc.name;
        ASSERT_EQ(rec.messages.size(), 1u) << tc.name;
        EXPECT_EQ(rec.messages[0].text, tc.message) << tc.name;
        EXPECT_EQ(rec.messages[0].title, tc.title) << tc.name;
        EXPECT_TRUE(outputs().empty()) << tc.name;
        EXPECT_FALSE(rec.statusVisible()) << tc.name;
        gui::closeChild(d);
    }
}

TEST_F(FlowDialogs, FlowDirectionPresetsWriteOnlyThePointerFile) {
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"optD8", pairs({"dem_D8_pntr"})},
        {"optDinf", pairs({"dem_Dinf_pntr"})},
    };
    for (const auto& [option, expected] : cases) {
        // The cases share one directory, so the previous outputs are deleted first. outputs()
        // returns a finished set, so removing files does not disturb a directory walk in progress.
        for (const std::string& f : outputs()) fs::remove(dir / f);
        frmCatchmentArea* d = open();
        d->checkCA->setChecked(false);
        d->checkPointer->setChecked(true);
        // The option is looked up by object name because the table is built before any dialog
        // exists.
        d->findChild<QRadioButton*>(option)->click();
        d->txtDEM->setText("dem");
        // The dialog may be deleted by this run, so d is not touched afterwards.
        d->cmdOK->click();
        EXPECT_EQ(outputs(), expected) << option;
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(FlowDialogs, CancelClosesTheDialog) {
    ScopedMainWindow main;
    QPointer<frmCatchmentArea> d = open();
    EXPECT_EQ(main.area->subWindowList().size(), 1);
    QWidget* frame = gui::frameOf(d);
    EXPECT_EQ(frame->y(), gui::twips(frmCatchmentArea::kTop));
    EXPECT_EQ(frame->x(), main.window->width() / 2 - frame->width() / 2);
    d->cmdExit->click();
    settle();
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(outputs().empty());
}

TEST_F(FlowDialogs, TheRegistryGetsTheFlowRoutingDialog) {
    std::map<std::string, std::function<QWidget*()>> registry;
    gui::registerHydrologyDialogs([&](const std::string& name, std::function<QWidget*()> factory) {
        registry[name] = std::move(factory);
    });
    // This has to stop the test: operator[] on a missing name would insert an empty function, and
    // calling that throws.
    ASSERT_EQ(registry.count("frmCatchmentArea"), 1u);
    QWidget* w = registry["frmCatchmentArea"]();
    ASSERT_NE(qobject_cast<frmCatchmentArea*>(w), nullptr);
    // The factory only builds the dialog; placing and showing it is left to the opener, as open()
    // does here.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->objectName(), "frmCatchmentArea");
    gui::closeChild(w);
}

// Every control lies inside its parent, no two visible controls of one
// parent overlap (a number box sits inside its label's blanks), and the
// pictures are kept for looking at.
TEST_F(FlowDialogs, LayoutsFitTheirForms) {
    ScopedMainWindow main;
    frmCatchmentArea* d = open();
    d->optADRA->click();
    frmADRA* a = frmADRA::shared();
    ASSERT_NE(a, nullptr);
    for (QWidget* form : {static_cast<QWidget*>(d), static_cast<QWidget*>(a)}) {
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // Hidden number boxes are skipped, so what gets checked depends on the method selected
            // at this point, which is ADRA.
            if (!w->parentWidget() || w->isHidden()) continue;
            if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
                qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
                // Both rectangles are in the parent's coordinates, so they can be compared without
                // mapping.
                EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                    << w->objectName().toStdString();
            }
        }
    }
    auto overlapping = [](QWidget* parent, const std::set<std::string>& allowed) {
        std::vector<std::string> bad;
        // Direct children share one coordinate system; deeper ones would need mapping, so the
        // frames are checked in calls of their own.
        const auto kids = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                if (kids[i]->isHidden() || kids[j]->isHidden()) continue;
                // The name follows the order of the child list, so an allowed pair must be spelled
                // that way round: "Label3/txtCIT" does not match "txtCIT/Label3".
                const std::string pair =
                    kids[i]->objectName().toStdString() + "/" + kids[j]->objectName().toStdString();
                // Controls that merely touch pass: x from 0 to 9 beside x from 10 to 19 shares no
                // pixel.
                if (kids[i]->geometry().intersects(kids[j]->geometry()) && !allowed.count(pair))
                    bad.push_back(pair);
            }
        return bad;
    };
    // Leaving ADRA also unloads its options dialog, so a is stale from here until it is fetched
    // again below.
    d->optFD8Quinn->click();  // p and CIT shown
    for (QWidget* p : {static_cast<QWidget*>(d), static_cast<QWidget*>(d->Frame1),
                       static_cast<QWidget*>(d->Frame2), static_cast<QWidget*>(d->Frame3),
                       static_cast<QWidget*>(d->Frame4)})
        EXPECT_EQ(overlapping(p, {"Label3/txtCIT"}), std::vector<std::string>{})
            << p->objectName().toStdString();
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmCatchmentArea"));
    d->optADRA->click();
    a = frmADRA::shared();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(overlapping(a, {"Label3/txtLB", "Label4/txtUB"}), std::vector<std::string>{});
    EXPECT_TRUE(nothingClipped(a));
    EXPECT_TRUE(savePicture(a, "frmADRA"));
    EXPECT_TRUE(savePicture(main.window.get(), "flow_main"));
}

}  // namespace
}  // namespace kuv::test
