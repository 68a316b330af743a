// The statistics dialogs under the offscreen platform: their menu commands,
// controls and captions, the rules their controls follow, Enter in the boxes
// that run, refusals that leave the dialog shown, and each tool run from its
// menu item on the sample DEM with its result in the image window
// (pictured).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "analysis/frmExtract.h"
#include "analysis/frmRandom.h"
#include "analysis/frmStretch.h"
#include "analysis/register_analysis_dialogs.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "display/display_fixture.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "host/recording_host.h"
#include "raster/image_header.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "terrain/frmDepit.h"
#include "terrain/register_terrain_dialogs.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmExtract;
using gui::frmRandom;
using gui::frmStretch;

// Gives each test a temporary working folder, a recording host and a main window, with the
// analysis and terrain dialogs registered, so that a tool can be opened by its menu key and judged
// by its messages and files.
class StatisticsDialogs : public ::testing::Test {
  protected:
    StatisticsDialogs() {
        host.setWorkingDirectory(dir.path());
        // A fixed seed, so that random draws taken from the host repeat from run to run.
        host.seedRandom(77);
        QPixmap icon(16, 16);
        icon.fill(Qt::darkGreen);
        main->window->setWindowIcon(QIcon(icon));
        const auto registrar = [](const std::string& name, std::function<QWidget*()> factory) {
            gui::registerDialog(name, std::move(factory));
        };
        gui::registerAnalysisDialogs(registrar);
        gui::registerTerrainDialogs(registrar);
        // Both images are 4 by 3, so they pass the statistics tool's size check as data and
        // feature image. The zones 1, 2 and 3 have four cells each.
        writeImageFile(dir / "dem.dep", 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        writeImageFile(dir / "zones.dep", 4, 3, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 3, 3});
    }
    // The registrations and the mode query are held outside the fixture, so they are taken back
    // here, or they would carry over into the next test.
    ~StatisticsDialogs() override {
        for (const char* name : {"frmExtract", "frmRandom", "frmStretch", "frmFlat", "frmDepit"})
            gui::unregisterDialog(name);
        gui::setModeQuery("frmDepit", nullptr);
        // The main window is reset by hand so that it goes before the remaining top-level windows
        // are closed, and while the host and the folder still exist.
        main.reset();
        closeTopLevelWindows();
    }

    // False means that the environment names no program folder, and the caller then skips. A
    // folder that lacks the samples is treated differently: copy_file throws and the test fails.
    bool copySample() {
        const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
        if (!programFolder) return false;
        const fs::path samples = fs::path(programFolder) / "Samples";
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(samples / f, dir / f);
        return true;
    }
    bool exists(const std::string& file) const { return fs::exists(dir / file); }

    // Members are destroyed in reverse order, so main goes first and the folder last. scope is
    // built from host and has to stay declared after it.
    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    std::unique_ptr<ScopedMainWindow> main = std::make_unique<ScopedMainWindow>();
};

// Finds a control by its object name. A wrong name is recorded as a non-fatal failure and null
// comes back, so callers that use the result at once need a name that exists.
template <class T>
T* child(QWidget* d, const char* name) {
    T* c = d->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST_F(StatisticsDialogs, EachDialogHasItsControlsCaptionsAndDefaults) {
    // texts pairs an object name with the text it must show, edit boxes included, so defaults such
    // as "50" and "255" are tested along with the captions. checked lists only buttons that must
    // be on; nothing is asserted about the others.
    struct Case {
        const char* key;
        const char* caption;
        std::vector<std::pair<const char*, const char*>> texts;
        std::vector<const char*> checked;
    };
    const Case cases[] = {
        {"mnuExtract",
         "Generate Statistics",
         {{"Frame1", "Data Image:"},
          {"Frame2", "Feature Definition Image (must be categorical):"},
          {"Frame3", "Options:"},
          {"Frame4", "Output Statistics:"},
          {"cmdOpenFile", "..."},
          {"Command1", "..."},
          {"Label2", "Background Value:"},
          {"Label3", "(blank if none)"},
          {"Label4", "Output Type:"},
          {"chkText", "Text"},
          {"chkImage", "Image"},
          {"Label1", "Output Text File Name:"},
          {"optAvg", "Average"},
          {"optMin", "Minimum"},
          {"optMax", "Maximum"},
          {"optRange", "Range"},
          {"optStDev", "Std. Dev."},
          {"optTotal", "Total"},
          {"optAll", "All the Above"},
          {"optPercentile", "Percentile"},
          {"txtPercentile", "50"},
          {"Label5",
           "The following statistics can only measured if the data image contains categorical "
           "data (i.e., ordinal or integer level):"},
          {"optDiversity", "Diversity"},
          {"optDominant", "Dominant Value (mode)"},
          {"txtBackground", ""},
          {"cmdOK", "OK"},
          {"cmdExit", "Cancel"}},
         {"chkText", "optAvg"}},
        {"mnuRandom",
         "Generate a Random Number Field",
         {{"Frame1", "Base Output Image Extent On:"},
          {"Frame2", "Output Name:"},
          {"Frame3", "Options:"},
          {"optUniform", "Uniform Distribution"},
          {"optNormal", "Normal Distribution"},
          {"Label1", "Minimum Value:"},
          {"txtMinValue", "0"},
          {"Label2", "Maximum Value:"},
          {"txtMaxValue", "1"},
          {"Label5", "strongly negative"},
          {"Label6", "random"},
          {"Label4", "strongly positive"},
          {"Label3", "spatial autocorrelation"},
          {"cmdOK", "OK"},
          {"cmdExit", "Cancel"}},
         {"optUniform"}},
        {"mnuSubIP(2)",
         "Contrast Stretch",
         {{"Frame3", "Input Image:"},
          {"Frame2", "Output Image:"},
          {"Frame1", "Options:"},
          {"optLinear", "Apply a linear stretch without saturation"},
          {"optLinearSat", "Apply a linear stretch with saturation"},
          {"optHisto", "Apply a histogram equilization"},
          {"Label1", "Minimum value:"},
          {"txtMin", "0"},
          {"Label2", "Maximum value:"},
          {"txtMax", "255"},
          {"lblSaturation", "Saturation percent from distribution tails:"},
          {"txtSaturation", "1"},
          {"chkZero", "Ignore zero values in stretch"},
          {"cmdOK", "OK"},
          {"cmdExit", "Cancel"}},
         {"optLinearSat"}},
    };
    for (const Case& c : cases) {
        QPointer<gui::ToolDialog> d = openCommand<gui::ToolDialog>(c.key);
        ASSERT_TRUE(d) << c.key;
        EXPECT_EQ(d->windowTitle().toStdString(), c.caption);
        for (const auto& [name, text] : c.texts) EXPECT_EQ(controlText(d, name), text) << name;
        for (const char* name : c.checked)
            EXPECT_TRUE(child<QAbstractButton>(d, name)->isChecked()) << name;
        EXPECT_TRUE(nothingClipped(gui::frameOf(d)));
        EXPECT_TRUE(savePicture(gui::frameOf(d), d->objectName().toStdString()));
        EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000)) << c.key;
    }
    QPointer<frmRandom> random = openCommand<frmRandom>("mnuRandom");
    ASSERT_TRUE(random);
    QSlider* slider = random->Slider1;
    // The range is handed on unscaled as options().slider, as the distribution test below shows at
    // both ends. The middle, 0, stands under the caption "random".
    EXPECT_EQ(slider->minimum(), -100);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 5);
    // Z-scores run in frmDepit, which the last test opens under this key, so the command depends
    // on the terrain registration made in the fixture.
    EXPECT_TRUE(gui::isCommandAvailable(*menuCommand("mnuZScores")));
}

TEST_F(StatisticsDialogs, TheStatisticsDialogIsOneSharedInstanceThatKeepsItsEntries) {
    QPointer<frmExtract> d = openCommand<frmExtract>("mnuExtract");
    ASSERT_TRUE(d);
    d->txtDEM->setText("dem");
    d->optTotal->click();
    // Opened while the first is still there, so the command has to return the existing dialog with
    // its text and chosen option intact.
    QPointer<frmExtract> again = openCommand<frmExtract>("mnuExtract");
    EXPECT_EQ(again.data(), d.data());
    EXPECT_EQ(again->txtDEM->text(), "dem");
    EXPECT_TRUE(again->optTotal->isChecked());
    // The other two: a new instance per opening.
    QPointer<frmRandom> r1 = openCommand<frmRandom>("mnuRandom");
    QPointer<frmRandom> r2 = openCommand<frmRandom>("mnuRandom");
    EXPECT_NE(r1.data(), r2.data());
    QPointer<frmStretch> s1 = openCommand<frmStretch>("mnuSubIP(2)");
    QPointer<frmStretch> s2 = openCommand<frmStretch>("mnuSubIP(2)");
    EXPECT_NE(s1.data(), s2.data());
}

TEST_F(StatisticsDialogs, TheOutputTypeRuleKeepsOneTypeCheckedAndNamesTheBox) {
    QPointer<frmExtract> d = openCommand<frmExtract>("mnuExtract");
    ASSERT_TRUE(d);
    struct Step {
        const char* click;
        bool text, image;
        const char* label;
    };
    // The steps build on each other from the opening state, Text only. Clicking Image gives both,
    // clicking Text then leaves Image alone, and the third click would leave none, so Image stays
    // on. The last three steps do the same for Text.
    const Step steps[] = {
        {"chkImage", true, true, "Output Text and Image File Name:"},
        {"chkText", false, true, "Output Image File Name:"},
        {"chkImage", false, true, "Output Image File Name:"},  // would clear both
        {"chkText", true, true, "Output Text and Image File Name:"},
        {"chkImage", true, false, "Output Text File Name:"},
        {"chkText", true, false, "Output Text File Name:"},  // would clear both
    };
    for (const Step& s : steps) {
        // click() acts as the user's click does and emits clicked(), which setChecked() would not,
        // so a rule tied to either signal is exercised.
        child<QCheckBox>(d, s.click)->click();
        EXPECT_EQ(d->chkText->isChecked(), s.text) << s.click << " " << s.label;
        EXPECT_EQ(d->chkImage->isChecked(), s.image) << s.click << " " << s.label;
        EXPECT_EQ(d->Label1->text().toStdString(), s.label);
    }
    // All the Above after Image only: Image unchecked and disabled, Text
    // checked; the background emptied. Another statistic enables Image again.
    d->chkImage->click();
    // The steps above ended with Text only, so these two clicks pass through both types and arrive
    // at Image only.
    d->chkText->click();
    d->txtBackground->setText("5");
    d->optAll->click();
    EXPECT_TRUE(d->chkText->isChecked());
    EXPECT_FALSE(d->chkImage->isChecked());
    EXPECT_FALSE(d->chkImage->isEnabled());
    EXPECT_EQ(d->Label1->text(), "Output Text File Name:");
    EXPECT_EQ(d->txtBackground->text(), "");
    // The box is filled again because the next choice must empty it too, not only the choice of
    // All the Above.
    d->txtBackground->setText("5");
    d->optDominant->click();
    EXPECT_TRUE(d->chkImage->isEnabled());
    EXPECT_FALSE(d->chkImage->isChecked());
    EXPECT_EQ(d->txtBackground->text(), "");
}

TEST_F(StatisticsDialogs, TheRandomFieldLabelsFollowTheDistribution) {
    QPointer<frmRandom> d = openCommand<frmRandom>("mnuRandom");
    ASSERT_TRUE(d);
    // A typed value has to survive the change of distribution: the captions change, and the same
    // two boxes then hold mean and standard deviation in place of minimum and maximum.
    d->txtMinValue->setText("3");
    d->optNormal->click();
    EXPECT_EQ(d->Label1->text(), "Mean:");
    EXPECT_EQ(d->Label2->text(), "St. Dev.:");
    EXPECT_EQ(d->txtMinValue->text(), "3");
    EXPECT_TRUE(d->options().optNormal);
    d->optUniform->click();
    EXPECT_EQ(d->Label1->text(), "Minimum Value:");
    EXPECT_EQ(d->Label2->text(), "Maximum Value:");
    for (int end : {-100, 100}) {
        d->Slider1->setValue(end);
        EXPECT_EQ(d->options().slider, end);
    }
    // The loop left the slider at 100, so it goes back to 0 before the key press. One page is 5;
    // the absolute value leaves the direction of the move open.
    d->Slider1->setValue(0);
    QTest::keyClick(d->Slider1, Qt::Key_PageDown);
    EXPECT_EQ(std::abs(d->Slider1->value()), 5);
}

TEST_F(StatisticsDialogs, TheSaturationControlsStandUnderSaturationOnly) {
    QPointer<frmStretch> d = openCommand<frmStretch>("mnuSubIP(2)");
    ASSERT_TRUE(d);
    // isVisibleTo(d) tells whether a control would show if the dialog did, so the answer does not
    // depend on the window itself being on screen.
    const auto shown = [&] {
        return d->lblSaturation->isVisibleTo(d) && d->txtSaturation->isVisibleTo(d) &&
               d->chkZero->isVisibleTo(d);
    };
    // This is not the same as !shown(), which would hold with just one control hidden; here all
    // three must be.
    const auto hidden = [&] {
        return !d->lblSaturation->isVisibleTo(d) && !d->txtSaturation->isVisibleTo(d) &&
               !d->chkZero->isVisibleTo(d);
    };
    EXPECT_TRUE(shown());
    // The box is switched on before the method changes, so that its state can be read back from
    // options() while it is hidden.
    d->chkZero->click();
    d->optLinear->click();
    EXPECT_TRUE(hidden());
    EXPECT_TRUE(d->txtMin->isVisibleTo(d));
    EXPECT_EQ(d->options().method, StretchOption::Linear);
    // The hidden check box's state is still passed.
    EXPECT_TRUE(d->options().chkZero);
    d->optHisto->click();
    EXPECT_TRUE(hidden());
    EXPECT_EQ(d->options().method, StretchOption::Histogram);
    d->optLinearSat->click();
    EXPECT_TRUE(shown());
    // A box that takes the focus selects its text.
    d->txtMax->setFocus();
    // Pending events are handled before the selection is read, since the focus may reach the box
    // only when the window becomes active.
    settle();
    EXPECT_EQ(d->txtMax->selectedText(), "255");
}

TEST_F(StatisticsDialogs, EnterInEachRunningBoxRuns) {
    // Enter is pressed in box, and output is the file that proves the run. Each row has its own
    // file name, so a result from an earlier row cannot stand in for it.
    struct Case {
        const char* key;
        const char* box;
        const char* output;
    };
    const Case cases[] = {
        {"mnuExtract", "txtDEM", "s1.txt"},         {"mnuExtract", "txtDEM2", "s2.txt"},
        {"mnuExtract", "txtOutputImage", "s3.txt"}, {"mnuRandom", "txtOutput", "s4.dep"},
        {"mnuSubIP(2)", "txtOutput", "s5.dep"},
    };
    for (const Case& c : cases) {
        QPointer<gui::ToolDialog> d = openCommand<gui::ToolDialog>(c.key);
        ASSERT_TRUE(d) << c.key;
        // Only the stem is typed, "s1" for s1.txt, and the tool adds the extension. The statistics
        // tool writes .txt because Text is its default output type; the other two write .dep.
        const std::string base = fs::path(c.output).stem().string();
        if (auto* e = qobject_cast<frmExtract*>(d.data())) {
            e->txtDEM->setText("dem");
            e->txtDEM2->setText("zones");
            e->txtOutputImage->setText(QString::fromStdString(base));
        } else if (auto* r = qobject_cast<frmRandom*>(d.data())) {
            r->txtDEM->setText("dem");
            r->txtOutput->setText(QString::fromStdString(base));
        } else if (auto* s = qobject_cast<frmStretch*>(d.data())) {
            s->txtRed->setText("dem");
            s->txtOutput->setText(QString::fromStdString(base));
        }
        QTest::keyClick(child<QLineEdit>(d, c.box), Qt::Key_Return);
        settle();
        EXPECT_TRUE(host.messages.empty())
            << c.key << ": " << ::testing::PrintToString(host.messageTexts());
        EXPECT_TRUE(exists(c.output)) << c.key << " " << c.box;
        // A dialog deleted after its run turns the QPointer null. The settle() above gives a
        // deferred deletion time to happen.
        EXPECT_FALSE(d) << c.key << " closes after its run";
        host.clear();
    }
}

TEST_F(StatisticsDialogs, RefusalsLeaveTheDialogShownAndTheStatusClear) {
    struct Case {
        // Fills the dialog so that one input is wrong and one message can be expected. It takes
        // the base type because the table mixes dialogs, so the static_cast in each row must match
        // that row's key.
        const char* key;
        std::function<void(gui::ToolDialog*)> fill;
        const char* message;
    };
    const Case cases[] = {
        {"mnuExtract",
         [](gui::ToolDialog* d) {
             auto* e = static_cast<frmExtract*>(d);
             e->txtDEM->setText("dem");
             e->txtDEM2->setText("small");
             e->txtOutputImage->setText("out");
         },
         "Rows and Columns do not match"},
        {"mnuExtract",
         [](gui::ToolDialog* d) {
             auto* e = static_cast<frmExtract*>(d);
             e->txtDEM->setText("dem");
             e->txtDEM2->setText("zones");
             e->txtOutputImage->setText("out");
             e->optPercentile->click();
             e->txtPercentile->setText("x");
         },
         "Inappropriate percentile value."},
        {"mnuRandom",
         [](gui::ToolDialog* d) {
             auto* r = static_cast<frmRandom*>(d);
             r->txtDEM->setText("dem");
             r->txtOutput->setText("out");
             r->txtMaxValue->setText("");
         },
         "Min or Max Value Not Specified."},
        {"mnuRandom",
         [](gui::ToolDialog* d) {
             auto* r = static_cast<frmRandom*>(d);
             r->txtDEM->setText("dem");
         },
         "Output image name not specified."},
        {"mnuSubIP(2)",
         [](gui::ToolDialog* d) {
             auto* s = static_cast<frmStretch*>(d);
             s->txtRed->setText("none");
             s->txtOutput->setText("out");
         },
         "File does not exist."},
        {"mnuSubIP(2)",
         [](gui::ToolDialog* d) {
             auto* s = static_cast<frmStretch*>(d);
             s->txtRed->setText("dem");
             s->txtOutput->setText("out");
             s->txtSaturation->setText("55");
         },
         "Saturation percent must be 0 or more and less than 50."},
    };
    writeImageFile(dir / "small.dep", 2, 2, {1, 2, 3, 4});
    for (const Case& c : cases) {
        QPointer<gui::ToolDialog> d = openCommand<gui::ToolDialog>(c.key);
        ASSERT_TRUE(d) << c.key;
        c.fill(d);
        child<QPushButton>(d, "cmdOK")->click();
        settle();
        ASSERT_TRUE(d) << c.message;
        EXPECT_TRUE(gui::frameOf(d)->isVisible()) << c.message;
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(host.statusVisible()) << c.message;
        // Both extensions are looked for because the statistics tool writes text by default and
        // the other two write images; a refused run may leave neither.
        EXPECT_FALSE(exists("out.dep")) << c.message;
        EXPECT_FALSE(exists("out.txt")) << c.message;
        // The row whose input file does not exist is recognised by the name typed in it. That
        // refusal must also put the focus back in the input box.
        if (auto* s = qobject_cast<frmStretch*>(d.data()); s && s->txtRed->text() == "none") {
            EXPECT_TRUE(s->txtRed->hasFocus());
        }
        // The statistics dialog is one shared instance that keeps its entries, so without
        // unloading it the second row would start from the first row's dialog and text.
        d->unload();
        settle();
        host.clear();
    }
}

TEST_F(StatisticsDialogs, EachToolRunsFromItsMenuOnTheSampleDemAndItsResultIsDisplayed) {
    if (!copySample()) GTEST_SKIP() << "KUV_PROGRAM_FOLDER is not set";
    TempDir prog;
    host.setProgramFolder(prog.path());
    writePalettes(prog.path());
    // The display hooks are global. They are copied here, emptied, and given only the settings
    // this test needs, a grey palette from the temporary program folder.
    const gui::DisplayHooks hooksBefore = gui::displayHooks();
    gui::displayHooks() = {};
    gui::displayHooks().settings = [&] {
        gui::DisplaySettings s;
        s.imagePalettePath = prog / "palettes" / "grey.plt";
        return s;
    };
    // Called after each tool: checks the size and range in the result's header, shows the image
    // between its own minimum and maximum, and saves a picture. A failed ASSERT in here leaves
    // only the lambda, not the test.
    const auto display = [&](const std::string& name) {
        ImageHeader header;
        ASSERT_TRUE(readHeader(dir / (name + ".dep"), header)) << name;
        EXPECT_EQ(header.cols, 320);
        EXPECT_EQ(header.rows, 260);
        EXPECT_LT(header.min, header.max) << name << ": not a uniform picture";
        gui::DisplayRequest r;
        r.txtDEM = name;
        r.txtPalette = "grey";
        r.txtMin = std::to_string(header.min);
        r.txtMax = std::to_string(header.max);
        gui::frmPic* w = nullptr;
        ASSERT_EQ(gui::frmPic::display(r, &w), gui::LoadResult::Shown)
            << ::testing::PrintToString(host.messageTexts());
        settle();
        EXPECT_TRUE(savePicture(gui::frameOf(w), name));
        w->close();
        settle();
    };

    // Z-scores through the terrain-attribute dialog's mode.
    QPointer<gui::frmDepit> z = openCommand<gui::frmDepit>("mnuZScores");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->windowTitle(), "Convert to Z-Scores");
    z->txtDEM->setText("sample_dem");
    z->txtOutput->setText("sample_zscores");
    z->cmdOK->click();
    settle();
    EXPECT_FALSE(z);
    ASSERT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    display("sample_zscores");

    QPointer<frmStretch> s = openCommand<frmStretch>("mnuSubIP(2)");
    ASSERT_TRUE(s);
    s->txtRed->setText("sample_dem");
    s->txtOutput->setText("sample_stretch");
    // The equalised image is used twice: it is displayed here and read again below as the feature
    // image for the zone means, so this run has to come before that one.
    s->optHisto->click();
    s->cmdOK->click();
    settle();
    ASSERT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    display("sample_stretch");

    QPointer<frmRandom> r = openCommand<frmRandom>("mnuRandom");
    ASSERT_TRUE(r);
    r->txtDEM->setText("sample_dem");
    r->txtOutput->setText("sample_random");
    r->optNormal->click();
    r->Slider1->setValue(20);
    r->cmdOK->click();
    settle();
    // A field this large may stop at the pass limit: then it warns.
    for (const std::string& m : host.messageTexts())
        EXPECT_EQ(m.rfind("The autocorrelation target was not reached", 0), 0u) << m;
    // A warning is allowed for the random field, but the check after the next tool wants an empty
    // list, so the messages are cleared.
    host.clear();
    display("sample_random");

    // Mean elevations over the zones of the equalised stretch's 256 levels.
    QPointer<frmExtract> e = openCommand<frmExtract>("mnuExtract");
    ASSERT_TRUE(e);
    e->txtDEM->setText("sample_dem");
    e->txtDEM2->setText("sample_stretch");
    // Text is already checked by default, so this click asks for both outputs: the .txt file
    // tested below and the image that display opens.
    e->chkImage->click();
    e->txtOutputImage->setText("sample_zone_means");
    e->cmdOK->click();
    settle();
    ASSERT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    EXPECT_TRUE(exists("sample_zone_means.txt"));
    display("sample_zone_means");
    // The settings lambda refers to prog, a local of this test, so the global hooks must not keep
    // it once the test has ended.
    gui::displayHooks() = hooksBefore;
}

}  // namespace
}  // namespace kuv::test
