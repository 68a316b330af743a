// The flow-path and channel-link commands from the menus: each opens the
// terrain-attribute dialog with its presets, runs on the filled sample DEM
// and its result opens in the image window (pictured); the link commands
// refuse a bad link entry before the dialog hides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "conditioning/run_fill.h"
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
#include "vector/vector_file.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmDepit;

// Drives the terrain dialog the way a user would: a menu key opens it, its fields are filled in,
// OK is clicked and pending events are processed. The outcome is then read from the files written,
// from the messages and reports the recording host collected, and from whether the dialog still
// exists. The fixture points the host at a temporary working folder, so the dialogs can be given
// bare names such as "filled". It also registers the dialog factories in shared tables, which its
// destructor has to clear again for later tests.
class FlowpathDialog : public ::testing::Test {
  protected:
    FlowpathDialog() {
        host.setWorkingDirectory(dir.path());
        QPixmap icon(16, 16);
        icon.fill(Qt::darkGreen);
        main_.window->setWindowIcon(QIcon(icon));
        gui::registerTerrainDialogs([](const std::string& name, std::function<QWidget*()> factory) {
            gui::registerDialog(name, std::move(factory));
        });
    }
    ~FlowpathDialog() override {
        gui::unregisterDialog("frmFlat");
        gui::unregisterDialog("frmDepit");
        gui::setModeQuery("frmDepit", nullptr);
        // The shell must let go of the main window before the next line destroys it, or it would
        // keep a pointer to a dead widget.
        gui::setMainWindow(nullptr, nullptr);
        main_.window.reset();
        closeTopLevelWindows();
    }

    // The test:: qualifier is needed because this member hides the free function template of the
    // same name.
    frmDepit* openCommand(const std::string& key) { return test::openCommand<frmDepit>(key); }
    // Copies both files of the sample DEM and fills it under the name "filled", the input the
    // commands below use. It returns false when the environment variable is unset. A sample file
    // that cannot be copied throws instead, as this form of copy_file takes no error code.
    bool copySample() {
        const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
        if (!programFolder) return false;
        const fs::path samples = fs::path(programFolder) / "Samples";
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(samples / f, dir / f);
        FillOptions fill;
        fill.demName = "sample_dem";
        fill.outputName = "filled";
        return runFill(fill);
    }

    // Declared first and so destroyed last, after the host and the main window.
    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    ScopedMainWindow main_;
};

TEST_F(FlowpathDialog, EachCommandRunsOnTheFilledSampleDemAndItsResultIsDisplayed) {
    if (!copySample()) GTEST_SKIP() << "KUV_PROGRAM_FOLDER is not set";
    TempDir prog;
    host.setProgramFolder(prog.path());
    writePalettes(prog.path());
    // The hooks are global, so the test's own settings replace them only until they are put back
    // after the loop. The lambda refers to prog, which must outlive its use.
    const gui::DisplayHooks hooksBefore = gui::displayHooks();
    gui::displayHooks() = {};
    gui::displayHooks().settings = [&] {
        gui::DisplaySettings s;
        s.imagePalettePath = prog / "palettes" / "grey.plt";
        return s;
    };
    // The output name serves three times: as the dialog's entry, as the image read back and as the
    // name of the saved picture.
    const struct {
        const char* key;
        const char* caption;
        const char* output;
    } cases[] = {
        {"cmdUFPL", "Maximum Upslope Flowpath Length", "sample_max_upslope_length"},
        {"mnuMinFlowpathLen", "Minimum Upslope Flowpath Length", "sample_min_upslope_length"},
        {"cmdMUFL", "Mean Upslope Flowpath Length", "sample_mean_upslope_length"},
        {"mnuUpslopeElev", "Mean Upslope Elevation", "sample_mean_upslope_elevation"},
        {"mnuMUS", "Mean Upslope Slope", "sample_mean_upslope_slope"},
        {"mnuEdgeContamination", "Edge Contamination", "sample_edge_contamination"},
        {"mnuNumOfInflowingPix", "Number of Inflowing Pixels", "sample_inflowing"},
        {"mnuFindValleys", "Find Valley Pixels", "sample_valleys"},
    };
    for (const auto& c : cases) {
        // Messages of the previous command would otherwise fail the check that this one ran
        // without any.
        host.clear();
        // QPointer turns null when the dialog is deleted, which is how the test can tell below
        // that it closed.
        QPointer<frmDepit> d = openCommand(c.key);
        ASSERT_TRUE(d) << c.key;
        EXPECT_EQ(d->windowTitle().toStdString(), c.caption);
        d->txtDEM->setText("filled");
        d->txtOutput->setText(c.output);
        d->cmdOK->click();
        settle();
        EXPECT_FALSE(d) << c.key << " closes after its run";
        ASSERT_TRUE(host.messages.empty())
            << c.key << ": " << ::testing::PrintToString(host.messageTexts());
        ImageHeader header;
        ASSERT_TRUE(readHeader(dir / (std::string(c.output) + ".dep"), header)) << c.key;
        EXPECT_EQ(header.cols, 320);
        EXPECT_EQ(header.rows, 260);
        // A result with one value everywhere would make an empty picture, and the two limits are
        // also passed on as the display range.
        EXPECT_LT(header.min, header.max) << c.key << ": not a uniform picture";
        gui::DisplayRequest r;
        r.txtDEM = c.output;
        r.txtPalette = "grey";
        r.txtMin = std::to_string(header.min);
        r.txtMax = std::to_string(header.max);
        gui::frmPic* w = nullptr;
        ASSERT_EQ(gui::frmPic::display(r, &w), gui::LoadResult::Shown)
            << ::testing::PrintToString(host.messageTexts());
        settle();
        EXPECT_TRUE(savePicture(gui::frameOf(w), c.output));
        // Closed before the next command, so that the image windows do not pile up in the main
        // window.
        w->close();
        settle();
    }
    gui::displayHooks() = hooksBefore;

    // The drainage network: one line a head of the filled DEM.
    QPointer<frmDepit> d = openCommand("mnuFlownet");
    ASSERT_TRUE(d);
    d->txtDEM->setText("filled");
    d->txtOutput->setText("network");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    // This command writes a vector file instead of an image, so the result is read record by
    // record and not displayed.
    VectorFileReader reader(dir / "network.vtr");
    ASSERT_TRUE(reader.isOpen());
    VectorFeatureRecord record;
    std::size_t lines = 0;
    while (reader.next(record) == VectorFileReader::Next::Record) {
        // Even a head that drains nowhere gives two vertices, its centre twice.
        EXPECT_GE(record.vertices.size(), 2u);
        ++lines;
    }
    EXPECT_GT(lines, 100u);
}

TEST_F(FlowpathDialog, TheLinkCommandsCheckTheirEntriesBeforeHiding) {
    writeImageFile(dir / "dem.dep", 3, 2, {5, 4, 3, 5, 4, 3});
    writeImageFile(dir / "links.dep", 3, 2, {1, 1, 2, 0, 0, 0});
    // Two columns against the DEM's three, so this mask has to be turned down before the run
    // starts.
    writeImageFile(dir / "small.dep", 2, 2, {1, 1, 2, 0});
    for (const char* key : {"mnuIndexNum(1)", "mnuIndexNum(2)"}) {
        host.clear();
        QPointer<frmDepit> d = openCommand(key);
        ASSERT_TRUE(d) << key;
        // The mask field has to be showing for these commands, since the links are entered there.
        EXPECT_TRUE(d->txtMask->isVisibleTo(d)) << key;
        d->txtDEM->setText("dem");
        d->txtOutput->setText("out");
        d->txtMask->setText("small");
        d->txtStreamValue->setText("0");
        d->cmdOK->click();
        settle();
        // After the refused entry the same dialog must still exist and be visible, so the test
        // corrects only the mask and clicks OK again.
        ASSERT_TRUE(d) << key << " stays for another try";
        EXPECT_TRUE(d->isVisible()) << key;
        ASSERT_EQ(host.messages.size(), 1u) << key;
        EXPECT_EQ(host.messages[0].text, "Input images do not have identical dimensions");
        d->txtMask->setText("links");
        d->cmdOK->click();
        settle();
        EXPECT_FALSE(d) << key;
        EXPECT_TRUE(fs::exists(dir / "out.kuv")) << key;
        ASSERT_EQ(host.reports.size(), 1u) << key;
        EXPECT_EQ(host.reports[0].title, "dem.dep");
        // Both keys write to the same name. Without the removal, the second pass could find the
        // first one's file and take it for its own.
        fs::remove(dir / "out.dep");
        fs::remove(dir / "out.kuv");
    }
}

}  // namespace
}  // namespace kuv::test
