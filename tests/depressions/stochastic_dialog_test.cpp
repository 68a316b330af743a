// The Stochastic Depression Shape Analysis dialog under the offscreen
// platform: its menu command, controls and defaults, the threshold's box
// shown and hidden, Enter in the boxes that run, and a run on the sample
// DEM whose probability image opens in the image window (pictured).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "depressions/frmDepShape.h"
#include "depressions/register_depressions_dialogs.h"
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

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmDepShape;

class DepShapeDialog : public ::testing::Test {
  protected:
    DepShapeDialog() {
        host.setWorkingDirectory(dir.path());
        host.seedRandom(5);
        gui::registerDepressionsDialogs(
            [](const std::string& name, std::function<QWidget*()> factory) {
                gui::registerDialog(name, std::move(factory));
            });
        std::vector<float> v;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 9; ++c)
                v.push_back(static_cast<float>(std::abs(c - 4) + std::abs(r - 4)));
        writeImageFile(dir / "dem.dep", 9, 8, v);
    }
    ~DepShapeDialog() override {
        gui::unregisterDialog("frmContourDepressions");
        gui::unregisterDialog("frmDepShape");
        main.reset();
        closeTopLevelWindows();
    }
    frmDepShape* open() { return openCommand<frmDepShape>("mnuDepShape"); }

    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    std::unique_ptr<ScopedMainWindow> main = std::make_unique<ScopedMainWindow>();
};

TEST_F(DepShapeDialog, ControlsCaptionsAndDefaults) {
    QPointer<frmDepShape> d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Stochastic Depression Shape Analysis");
    EXPECT_EQ(d->Frame1->title(), "Input DEM:");
    EXPECT_EQ(d->Frame2->title(), "Output Name:");
    EXPECT_EQ(d->Frame3->title(), "Stopping Conditions:");
    EXPECT_EQ(d->Frame4->title(), "Mask File (blank if none):");
    EXPECT_EQ(d->frameMask->title(), "Options:");
    EXPECT_EQ(d->Label2->text(), "Root-mean-square-error (in DEM units):");
    EXPECT_EQ(d->txtMaxValue->text(), "1");
    EXPECT_EQ(d->Label5->text(), "Degree of spatial autocorrelation:");
    ASSERT_EQ(d->cmbAutoCor->count(), 4);
    EXPECT_EQ(d->cmbAutoCor->itemText(0), "none");
    EXPECT_EQ(d->cmbAutoCor->itemText(3), "high");
    EXPECT_EQ(d->cmbAutoCor->currentText(), "low");
    EXPECT_FALSE(d->cmbAutoCor->isEditable());
    EXPECT_EQ(d->chkFlats->text(), "Include flat areas as sinks");
    EXPECT_TRUE(d->chkFlats->isChecked());
    EXPECT_EQ(d->chkDepthInSink->text(), "Output stochastic depth in sink");
    EXPECT_FALSE(d->chkDepthInSink->isChecked());
    EXPECT_EQ(d->Label1->text(), "Maximum number of realizations:");
    EXPECT_EQ(d->txtRealizations->text(), "1000");
    EXPECT_EQ(d->chkMaxError->text(), "Use a convergence threshold");
    EXPECT_TRUE(d->chkMaxError->isChecked());
    EXPECT_EQ(d->Label4->text(), "Stop when RMS difference between realizations is less than:");
    EXPECT_EQ(d->txtMaxError->text(), "0.001");
    EXPECT_TRUE(nothingClipped(gui::frameOf(d)));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmDepShape"));
    d->chkMaxError->click();
    EXPECT_FALSE(d->txtMaxError->isVisibleTo(d));
    EXPECT_FALSE(d->Label4->isVisibleTo(d));
    EXPECT_FALSE(d->options().useThreshold);
    d->chkMaxError->click();
    EXPECT_TRUE(d->txtMaxError->isVisibleTo(d));
}

TEST_F(DepShapeDialog, EnterInTheRunningBoxesRuns) {
    for (const char* box : {"txtOutput", "txtMaxValue", "txtRealizations"}) {
        QPointer<frmDepShape> d = open();
        ASSERT_TRUE(d);
        d->txtDEM->setText("dem");
        d->txtOutput->setText("prob");
        d->txtRealizations->setText("2");
        d->cmbAutoCor->setCurrentIndex(0);
        QTest::keyClick(d->findChild<QLineEdit*>(box), Qt::Key_Return);
        settle();
        EXPECT_FALSE(d) << box;
        EXPECT_TRUE(fs::exists(dir / "prob.dep")) << box;
        EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
        fs::remove(dir / "prob.dep");
        host.clear();
    }
}

TEST_F(DepShapeDialog, TheSampleDemsProbabilityImageIsDisplayed) {
    const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
    if (!programFolder) GTEST_SKIP() << "KUV_PROGRAM_FOLDER is not set";
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        fs::copy_file(fs::path(programFolder) / "Samples" / f, dir / f);
    TempDir prog;
    host.setProgramFolder(prog.path());
    writePalettes(prog.path());
    const gui::DisplayHooks hooksBefore = gui::displayHooks();
    gui::displayHooks() = {};
    gui::displayHooks().settings = [&] {
        gui::DisplaySettings s;
        s.imagePalettePath = prog / "palettes" / "grey.plt";
        return s;
    };
    QPointer<frmDepShape> d = open();
    ASSERT_TRUE(d);
    d->txtDEM->setText("sample_dem");
    d->txtOutput->setText("sample_probability");
    d->txtRealizations->setText("4");
    d->txtMaxValue->setText("0.5");
    d->chkDepthInSink->click();
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    ASSERT_EQ(host.growingReports.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "sample_probability_depth_in_dep.dep"));
    ImageHeader header;
    ASSERT_TRUE(readHeader(dir / "sample_probability.dep", header));
    EXPECT_LT(header.min, header.max);
    gui::DisplayRequest r;
    r.txtDEM = "sample_probability";
    r.txtPalette = "grey";
    r.txtMin = "0";
    r.txtMax = "1";
    gui::frmPic* w = nullptr;
    ASSERT_EQ(gui::frmPic::display(r, &w), gui::LoadResult::Shown);
    settle();
    EXPECT_TRUE(savePicture(gui::frameOf(w), "sample_probability"));
    w->close();
    settle();
    gui::displayHooks() = hooksBefore;
}

}  // namespace
}  // namespace kuv::test
