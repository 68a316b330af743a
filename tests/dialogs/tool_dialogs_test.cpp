// What every tool dialog gets from the tool-dialog base, checked over each of
// them by one table: a second start refused while a run is in progress,
// hiding and closing by "Keep dialog boxes open", Cancel, a file-dialog
// answer going only to the box and the dialog that asked, and refusals that
// come before anything is written.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "analysis/frmAggregation.h"
#include "analysis/frmArea.h"
#include "analysis/frmBuffer.h"
#include "analysis/frmComposite.h"
#include "analysis/frmCorrelation.h"
#include "analysis/frmCostPath.h"
#include "analysis/frmCrosstab.h"
#include "analysis/frmExtract.h"
#include "analysis/frmFilter.h"
#include "analysis/frmFuzzy.h"
#include "analysis/frmFuzzyCombine.h"
#include "analysis/frmHistogram.h"
#include "analysis/frmKS.h"
#include "analysis/frmOverlay.h"
#include "analysis/frmPatternAnalysis.h"
#include "analysis/frmRandom.h"
#include "analysis/frmReclass.h"
#include "analysis/frmResample.h"
#include "analysis/frmSpread.h"
#include "analysis/frmStretch.h"
#include "analysis/frmSubregion.h"
#include "analysis/frmTransform.h"
#include "conditioning/frmBurnStreams.h"
#include "conditioning/frmEnforceFlats.h"
#include "conditioning/frmRemoveDeps.h"
#include "conditioning/frmSelectiveDepRemoval.h"
#include "depressions/frmContourDepressions.h"
#include "depressions/frmDDNM.h"
#include "depressions/frmDRT.h"
#include "depressions/frmDepShape.h"
#include "depressions/velm.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "dialogs/tool_dialog.h"
#include "display/display_fixture.h"
#include "display/display_hooks.h"
#include "display/frmDisplay.h"
#include "display/frmNewImage.h"
#include "display/frmPic.h"
#include "georeferencing/frmDatum.h"
#include "georeferencing/frmProjection.h"
#include "georeferencing/frmRectify.h"
#include "host/recording_host.h"
#include "hydrology/frmADRA.h"
#include "hydrology/frmCatchmentArea.h"
#include "hydrology/frmDrain.h"
#include "hydrology/frmHyposometric.h"
#include "hydrology/frmMainChannel.h"
#include "hydrology/frmMetrics.h"
#include "io/frmBlankImage.h"
#include "io/frmDEMFormat.h"
#include "io/frmIE.h"
#include "io/frmImportSRTM.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "terrain/frmFlat.h"
#include "terrain/frmLandscapePosition.h"
#include "terrain/frmViewshed.h"
#include "vector/frmContour.h"
#include "vector/frmPolygon.h"
#include "vector/frmStreamVec.h"
#include "vector/vector_file.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::ToolDialog;

// A recording host that runs a probe at every sign of a run in progress
// (status text, progress, letting events run).
class ProbeHost : public RecordingHost {
  public:
    // While this is empty the host only records. The tests set it just before a click and clear it
    // right after, because their lambdas refer to local variables of the test.
    std::function<void()> probe;
    // The call is recorded before the probe runs, so a probe that looks at the record finds the
    // current call in it.
    void setStatus(const std::string& text) override {
        RecordingHost::setStatus(text);
        poke();
    }
    void progress(float fraction) override {
        RecordingHost::progress(fraction);
        poke();
    }
    void processEvents() override {
        RecordingHost::processEvents();
        poke();
    }

  private:
    // There is no guard against re-entry here: if the probe causes another host call, it is called
    // again while the first probe is still at work. A probe that can start something has to guard
    // itself, as the one in the second-start test does.
    void poke() {
        if (probe) probe();
    }
};

// One tool dialog as the table sees it.
struct ToolCase {
    // Added to the failure messages, because one test walks through many rows and the line alone
    // would not tell which dialog failed.
    const char* name;
    // A shown dialog whose entries are ready for a run (or, for a dialog
    // without a run, as it opens).
    std::function<ToolDialog*()> make;
    const char* ok;      // the button that runs the tool; empty: no run
    const char* enter;   // a box whose Enter runs it too; empty: none
    const char* cancel;  // the button that closes it
    // Holds for "Keep dialog boxes open" off; hidesWhenKeptOpen below is the value for the setting
    // on.
    bool hidesWhileRunning;
    bool closesAfterRun;  // with "Keep dialog boxes open" off
    // The value for the setting on. The rows frmNewImage, frmDRT and frmDDNM close even then.
    bool closesWhenKeptOpen;
    // Entries that the tool refuses (with a message) before writing anything.
    std::function<void(ToolDialog*)> spoil;
    // The "..." that asks for a file, the box that takes the answer and the
    // boxes that keep their text; empty: no file box.
    const char* ask;
    const char* answerBox;
    // The file-answer test fills these with "kept" before it asks, so the names must belong to
    // QLineEdit boxes other than the answer box.
    std::vector<const char*> untouched;
    // A message every successful run ends with; empty: none.
    const char* note = "";
    // A tool that does not consult "Keep dialog boxes open" hides for its run
    // all the same.
    bool hidesWhenKeptOpen = false;
};

// The messages of a run, its closing note left out.
std::vector<std::string> runMessages(const ToolCase& c, const RecordingHost& h) {
    // Texts are compared by content, and each one equal to the note is left out wherever it
    // stands. With the note left at its default, only a message with an empty text would be
    // dropped.
    std::vector<std::string> texts;
    for (const std::string& t : h.messageTexts())
        if (t != c.note) texts.push_back(t);
    return texts;
}

// Looks for a child by type and object name at any depth. A miss is reported with the name but
// does not end the test; null comes back, and setText and click check for it.
template <class T>
T* control(QWidget* d, const char* name) {
    T* c = d->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// A missing box has already been reported by control(), so it is passed over here and the
// remaining boxes are still filled.
void setText(QWidget* d, const char* box, const char* text) {
    if (auto* b = control<QLineEdit>(d, box)) b->setText(text);
}

// Returns the dialog with its own type, so that a row can create, show and keep it in one
// expression and still reach its members.
template <class D>
D* shown(D* d) {
    gui::showChild(d);
    return d;
}

// Builds a new table on each call. The rows hold functions, so no dialog exists until make is
// called. The values of a row are matched to the ToolCase fields by position, and fields left off
// at the end keep their defaults. The make functions count on the images dem and streams that the
// fixture writes into the working directory.
std::vector<ToolCase> toolCases() {
    return {
        {"frmRemoveDeps",
         [] {
             auto* d = shown(new gui::frmRemoveDeps);
             // Images are entered by bare name: "dem" means dem.dep and dem.kuv in the working
             // directory.
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmEnforceFlats",
         [] {
             auto* d = shown(new gui::frmEnforceFlats);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtOutput", ""); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtIncrement"}},
        {"frmBurnStreams",
         [] {
             // This dialog stays visible during its run even when it closes afterwards:
             // hidesWhileRunning is false while closesAfterRun is true.
             auto* d = shown(new gui::frmBurnStreams);
             setText(d, "txtDEM", "dem");
             setText(d, "txtStreams", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtStreams",
         "cmdExit",
         false,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDecrement", "x"); },
         "cmdOpen2",
         "txtStreams",
         {"txtDEM", "txtOutput"}},
        {"frmCatchmentArea",
         [] {
             // This row lists no untouched boxes, so the file-answer test looks only at the answer
             // box here and at the second dialog.
             auto* d = shown(new gui::frmCatchmentArea);
             setText(d, "txtDEM", "dem");
             return d;
         },
         "cmdOK",
         "txtDEM",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", ""); },
         "cmdOpenFile",
         "txtDEM",
         {}},
        {"frmProjection",
         [] {
             auto* d = shown(new gui::frmProjection);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             setText(d, "txtGridRes", "50000");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtGridRes", "0"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtGridRes"}},
        {"frmDatum",
         [] {
             auto* d = shown(new gui::frmDatum);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmRectify",
         [] {
             auto* d = shown(new gui::frmRectify);
             // Four control points, one to a line, at the corners of a square with side 5. The
             // first pair of numbers in a line equals the second, so the points ask for neither
             // shift nor scaling.
             writeTextFile(host().workingDirectory() / "gcp.txt",
                           "0\t0\t0\t0\r\n5\t0\t5\t0\r\n0\t5\t0\t5\r\n5\t5\t5\t5\r\n");
             d->openGcpFile("gcp.txt");
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             setText(d, "txtGridRes", "1");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtGridRes", "0"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtGridRes"}},
        {"frmContour",
         [] {
             auto* d = shown(new gui::frmContour);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             // With an interval of 1 from 0 to 10 the contours span the heights of dem, which lie
             // between 1 and 5. The spoiled interval is 0, which would never get from the lowest
             // contour to the highest.
             setText(d, "txtContInt", "1");
             setText(d, "txtLowestCont", "0");
             setText(d, "txtHighestCont", "10");
             return d;
         },
         "cmdOK",
         "txtHighestCont",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtContInt", "0"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtContInt"}},
        {"frmPolygon",
         [] {
             auto* d = shown(new gui::frmPolygon);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtBackVal",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtBackVal", "x"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtBackVal"}},
        {"frmStreamVec",
         [] {
             auto* d = shown(new gui::frmStreamVec);
             setText(d, "txtMask", "streams");
             // All cells of streams but the centre one hold 0, so naming 0 as the non-stream value
             // leaves a single stream cell.
             setText(d, "txtNonStreamValue", "0");
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMask", "missing"); },
         "cmdOpen2",
         "txtMask",
         {"txtDEM", "txtOutput"}},
        {"frmFlat",
         [] {
             // The output name is spoiled with one blank and not with an empty text, so a name
             // made only of blanks must be refused too. The row names no Enter box, so a second
             // start is tried with the button alone.
             auto* d = shown(new gui::frmFlat);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtOutput", " "); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtSunAngle"}},
        {"frmViewshed",
         [] {
             auto* d = shown(new gui::frmViewshed);
             setText(d, "txtDEM", "dem");
             setText(d, "txtObservation", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdCancel",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtObsHeight", "tall"); },
         "cmdOpenObservation",
         "txtObservation",
         {"txtDEM", "txtOutput", "txtBackground"}},
        {"frmLandscapePosition",
         [] {
             auto* d = shown(new gui::frmLandscapePosition);
             // The measure to compute is passed in the dialog's tag. This one refers to a
             // watershed, so a watershed image is entered below, and a missing one is what the
             // tool has to refuse.
             gui::setTag(d, "elevation relative to watershed min and max");
             d->Frame3->show();
             setText(d, "txtDEM", "dem");
             setText(d, "txtWatershed", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtWatershed", "missing"); },
         "cmdOpenFile2",
         "txtWatershed",
         {"txtDEM", "txtOutput"}},
        {"frmADRA",
         [] {
             // A shared dialog that comes from load(), so cleaning up goes through unloadShared().
             // With no run, no spoil step and no file box in its row, only the Cancel test uses
             // it.
             gui::frmADRA* d = gui::frmADRA::load();
             d->showOptions();
             return d;
         },
         "",
         "",
         "cmdExit",
         false,
         false,
         false,
         {},
         "",
         "",
         {}},
        {"frmDisplay",
         [] {
             // This dialog is shared as well: it is reached through instance() and not created
             // with new, and reset() has to unload it so that the next test round starts with new
             // entries.
             gui::frmDisplay* d = gui::frmDisplay::instance();
             gui::frmDisplay::openDisplayImage();
             setText(d, "txtDEM", "dem");
             setText(d, "txtMin", "0");
             setText(d, "txtMax", "10");
             return d;
         },
         "cmdOK",
         "txtDEM",
         "cmdCancel",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMax", ""); },
         "cmdOpenDEMFile",
         "txtDEM",
         {"txtPalette"}},
        {"frmNewImage",
         [] {
             // The dialog works on an image window that is already open, so one is displayed
             // before the dialog is opened. A failure to show it is reported here and not as a
             // puzzling result of the run.
             gui::DisplayRequest r;
             r.txtDEM = "dem";
             r.txtPalette = "grey";
             r.txtMin = "0";
             r.txtMax = "10";
             gui::frmPic* w = nullptr;
             EXPECT_EQ(gui::frmPic::display(r, &w), gui::LoadResult::Shown);
             gui::frmNewImage* d = gui::frmNewImage::openNewImage();
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         false,
         true,
         true,
         [](ToolDialog* d) {
             for (gui::frmPic* w : gui::ImageWindows::all())
                 if (w) w->close();
             // The image windows have to be gone before the run is tried. The output name is
             // entered once more, so that the missing image is the one reason left for a refusal.
             settle();
             setText(d, "txtOutput", "out");
         },
         "",
         "",
         {}},
        {"frmSpread",
         [] {
             auto* d = shown(new gui::frmSpread);
             // Whatever the box is called, it takes the stream image here: one cell of 1 among
             // zeros.
             setText(d, "txtDEM", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtFriction"}},
        {"frmCostPath",
         [] {
             auto* d = shown(new gui::frmCostPath);
             setText(d, "txtFriction", "dem");
             setText(d, "txtDEM", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtFriction",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtFriction", "missing"); },
         "cmdOpen2",
         "txtFriction",
         {"txtDEM", "txtOutput"}},
        {"frmBuffer",
         [] {
             auto* d = shown(new gui::frmBuffer);
             setText(d, "txtDEM", "streams");
             setText(d, "txtOutput", "out");
             // The spoiled size is "12abc": a number followed by other characters has to be
             // refused and not read as 12.
             setText(d, "txtBufferSize", "2");
             return d;
         },
         "cmdOK",
         "txtBufferSize",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtBufferSize", "12abc"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtBufferSize"}},
        {"frmArea",
         [] {
             auto* d = shown(new gui::frmArea);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtOutput", " "); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmPatternAnalysis",
         [] {
             auto* d = shown(new gui::frmPatternAnalysis);
             setText(d, "txtInput", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtInput", "missing"); },
         "cmdOpenFile",
         "txtInput",
         {"txtOutput"}},
        {"frmFilter",
         [] {
             auto* d = shown(new gui::frmFilter);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) {
             // The window size sits in an editable combo box. setText looks for a QLineEdit by
             // name and would not find it, so the box is looked up here by its own type.
             if (auto* size = d->findChild<QComboBox*>("cboWindowSize")) size->setEditText("x");
         },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"Velm",
         [] {
             auto* d = shown(new gui::Velm);
             setText(d, "txtDEM", "dem");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing"); },
         "cmdOpenFile",
         "txtDEM",
         {}},
        {"frmDRT",
         [] {
             const fs::path wd = kuv::host().workingDirectory();
             // The heading is one line spread over several literals. The first line end inside the
             // last literal closes it, and the record of a single depression follows. The file is
             // entered below without its extension.
             writeTextFile(wd / "basin.dif",
                           "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z "
                           "Maximum_depth Depression_size Catchment_area Volume Drains_to "
                           "Nested_in\r\n1 1 interior 1 1 5 0 0 10 0 exterior exterior N/A\r\n");
             writeTextFile(wd / "storm.txt", "0\t1\r\n1\t1\r\n");
             // The two extra values at the end of this row are an empty note and
             // hidesWhenKeptOpen. The dialog therefore hides for its run and closes after it under
             // both settings.
             auto* d = shown(new gui::frmDRT);
             setText(d, "txtInfoFile", "basin");
             setText(d, "txtPrecipFile", "storm");
             setText(d, "txtOutlet", "1");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         true,
         [](ToolDialog* d) { setText(d, "txtOutlet", ""); },
         "",
         "",
         {},
         "",
         true},
        {"frmReclass",
         [] {
             auto* d = shown(new gui::frmReclass);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             // Text1 is a multi-line box, out of reach for setText, so it is filled through the
             // member. A rule has three parts divided by slashes, and the spoiled "1/2" lacks one.
             // The cast in the spoil step holds because make in the same row created a frmReclass.
             d->Text1->setPlainText("0/1/4");
             return d;
         },
         "cmdOK",
         "",
         "cmdCancel",
         true,
         true,
         false,
         [](ToolDialog* d) { static_cast<gui::frmReclass*>(d)->Text1->setPlainText("1/2"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmOverlay",
         [] {
             auto* d = shown(new gui::frmOverlay);
             setText(d, "txtDEM", "dem");
             setText(d, "txtDEM2", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM2", "missing"); },
         "Command1",
         "txtDEM2",
         {"txtDEM", "txtOutput"}},
        {"frmFuzzy",
         [] {
             auto* d = shown(new gui::frmFuzzy);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             setText(d, "txtLB0", "2");
             setText(d, "txtLB1", "1");
             // The box is later spoiled with a lone minus sign, which can begin a number but is
             // none, so the check at the run has to catch it.
             setText(d, "txtUB0", "4");
             setText(d, "txtUB1", "1");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtUB0", "-"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtLB0"}},
        {"frmFuzzyCombine",
         [] {
             // A group of two: the DEM and the stream image.
             const fs::path wd = host().workingDirectory();
             // Members of a group are found by the prefix and a running number, so the copies must
             // be called g1 and g2. An image consists of two files, and both have to be copied.
             // Overwriting lets make run again while older copies are still there.
             fs::copy_file(wd / "dem.dep", wd / "g1.dep", fs::copy_options::overwrite_existing);
             fs::copy_file(wd / "dem.kuv", wd / "g1.kuv", fs::copy_options::overwrite_existing);
             fs::copy_file(wd / "streams.dep", wd / "g2.dep", fs::copy_options::overwrite_existing);
             fs::copy_file(wd / "streams.kuv", wd / "g2.kuv", fs::copy_options::overwrite_existing);
             auto* d = shown(new gui::frmFuzzyCombine);
             setText(d, "txtPrefix", "g");
             return d;
         },
         "cmdOK",
         "",
         "cmdCancel",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtPrefix", "nogroup"); },
         "",
         "",
         {}},
        {"frmComposite",
         [] {
             auto* d = shown(new gui::frmComposite);
             setText(d, "txtRed", "dem");
             setText(d, "txtGreen", "streams");
             setText(d, "txtBlue", "dem");
             // A successful run closes with a message that contains this output name. The note at
             // the end of the row repeats that message word for word, so a change of the name
             // needs the same change there.
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtBlue", "missing"); },
         "cmdOpenFile2",
         "txtGreen",
         {"txtRed", "txtBlue", "txtOutput"},
         "out must be displayed using the 'RGB' palette."},
        {"frmTransform",
         [] {
             auto* d = shown(new gui::frmTransform);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmSubregion",
         [] {
             auto* d = shown(new gui::frmSubregion);
             setText(d, "txtDEM", "dem");
             setText(d, "txtMask", "streams");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMask", "missing"); },
         "cmdOpen2",
         "txtMask",
         {"txtDEM", "txtOutput"}},
        {"frmAggregation",
         [] {
             // The aggregation factor is not entered here, so the run uses the value the dialog
             // opens with. The spoiled factor of 9 is larger than the image, which has five rows
             // and five columns.
             auto* d = shown(new gui::frmAggregation);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtAggFactor",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtAggFactor", "9"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput", "txtAggFactor"}},
        {"frmResample",
         [] {
             // The destination is overwritten: a copy of the stream image.
             const fs::path wd = host().workingDirectory();
             // Working on a copy keeps the run from changing streams, which other rows read.
             // reset() deletes the copy because dst is not among the files it keeps.
             fs::copy_file(wd / "streams.dep", wd / "dst.dep",
                           fs::copy_options::overwrite_existing);
             fs::copy_file(wd / "streams.kuv", wd / "dst.kuv",
                           fs::copy_options::overwrite_existing);
             auto* d = shown(new gui::frmResample);
             setText(d, "txtSource", "dem");
             setText(d, "txtDestination", "dst");
             return d;
         },
         "cmdOK",
         "txtDestination",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtSource", " "); },
         "cmdOpenFile2",
         "txtDestination",
         {"txtSource"}},
        {"frmExtract",
         [] {
             auto* d = shown(new gui::frmExtract);
             setText(d, "txtDEM", "dem");
             setText(d, "txtDEM2", "streams");
             setText(d, "txtOutputImage", "out");
             return d;
         },
         "cmdOK",
         "txtOutputImage",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtBackground", "none"); },
         "Command1",
         "txtDEM2",
         {"txtDEM", "txtOutputImage"}},
        {"frmCrosstab",
         [] {
             auto* d = shown(new gui::frmCrosstab);
             setText(d, "txtDEM", "dem");
             setText(d, "txtDEM2", "streams");
             setText(d, "txtOutputText", "out");
             return d;
         },
         "cmdOK",
         "txtOutputText",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM2", "missing"); },
         "cmdOpen2",
         "txtDEM2",
         {"txtDEM", "txtOutputText"}},
        {"frmRandom",
         [] {
             auto* d = shown(new gui::frmRandom);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMinValue", ""); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmStretch",
         [] {
             auto* d = shown(new gui::frmStretch);
             setText(d, "txtRed", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMax", "x"); },
         "cmdOpenFile",
         "txtRed",
         {"txtOutput"}},
        {"frmHistogram",
         [] {
             auto* d = shown(new gui::frmHistogram);
             setText(d, "txtDEM", "dem");
             // The limits 1 and 5 are the lowest and highest cells of dem. The spoil step sets the
             // upper limit to 0, below the lower one, so a reversed range has to be refused.
             setText(d, "txtLowestCont", "1");
             setText(d, "txtHighestCont", "5");
             return d;
         },
         "cmdOK",
         "txtDEM",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtHighestCont", "0"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtContInt"}},
        {"frmCorrelation",
         [] {
             auto* d = shown(new gui::frmCorrelation);
             setText(d, "txtDEM", "dem");
             setText(d, "txtDEM2", "streams");
             return d;
         },
         "cmdOK",
         "txtDEM2",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtBackground2", "abc"); },
         "cmdOpen2",
         "txtDEM2",
         {"txtDEM", "txtBackground1"}},
        {"frmKS",
         [] {
             auto* d = shown(new gui::frmKS);
             // Both sides get the same image and the same mask. That is enough here, since the
             // table checks how the dialog behaves and not what it computes.
             setText(d, "txtDEM", "dem");
             setText(d, "txtMask1", "streams");
             setText(d, "txtDEM2", "dem");
             setText(d, "txtMask2", "streams");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMaskValue2", "x"); },
         "cmdOpenFile",
         "txtDEM",
         {"txtDEM2", "txtMask1", "txtMask2"}},
        {"frmContourDepressions",
         [] {
             VectorFileWriter w(host().workingDirectory() / "contours.vtr", {},
                                VectorFileWriter::Range::Fixed);
             // The first and last points are equal, so the five points close a ring around a
             // square with side 4.
             const VectorVertex ring[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
             w.write(3, ring, 5);
             // The file has to be complete before the dialog reads it, so a failed write is
             // reported at this point.
             EXPECT_TRUE(w.finish());
             auto* d = shown(new gui::frmContourDepressions);
             setText(d, "txtDEM", "contours");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtContourInterval", "-"); },
         "",
         "",
         {}},
        {"frmDepShape",
         [] {
             auto* d = shown(new gui::frmDepShape);
             // The mask box is left empty and the run still has to succeed without a message, so
             // the mask is optional. The file-answer test uses that same box.
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             setText(d, "txtRealizations", "2");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMaxValue", "0"); },
         "cmdOpen2",
         "txtMask",
         {"txtDEM", "txtOutput"}},
        {"frmIE",
         [] {
             auto* d = shown(new gui::frmIE);
             // The option is clicked before the boxes are filled, so whatever the click does to
             // them is replaced by the entries below.
             d->optTtoG->click();
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", ""); },
         "cmdOpenFile",
         "txtDEM",
         {"txtOutput"}},
        {"frmImportSRTM",
         [] {
             // A 3″ tile of zero heights.
             writeTextFile(host().workingDirectory() / "N45W080.hgt",
                           std::string(2 * 1201 * 1201, '\0'));
             auto* d = shown(new gui::frmImportSRTM);
             // The file written above holds 2 * 1201 * 1201 = 2,884,802 bytes, that is two bytes
             // for each of 1201 by 1201 heights, which is the size that goes with this option.
             d->opt3Arcsecond->setChecked(true);
             setText(d, "txtDEM", "N45W080.hgt");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing.hgt"); },
         // Its file box lists .hgt tiles only: tests/io covers it.
         "",
         "",
         {}},
        {"frmBlankImage",
         [] {
             auto* d = shown(new gui::frmBlankImage);
             d->optFromImage->click();
             // Although an image is chosen as the model, the row count still matters: the spoil
             // step sets txtRows to 0 and expects a refusal.
             setText(d, "txtImage", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtRows", "0"); },
         "cmdOpenFile",
         "txtImage",
         {"txtOutput"}},
        {"frmDEMFormat",
         [] {
             writeTextFile(host().workingDirectory() / "grid.asc", "1 2\n3 4\n");
             auto* d = shown(new gui::frmDEMFormat);
             // Entered with its extension, unlike the names of the images dem and streams.
             setText(d, "txtDEM", "grid.asc");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing.asc"); },
         "",
         "",
         {}},
        {"frmSelectiveDepRemoval",
         [] {
             // With either setting this dialog neither hides for its run nor closes after it. Its
             // Cancel button has the object name Command1, which in other rows belongs to a button
             // that asks for a file.
             auto* d = shown(new gui::frmSelectiveDepRemoval);
             setText(d, "txtDEM", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "Command1",
         false,
         false,
         false,
         [](ToolDialog* d) { setText(d, "txtDEM", "missing"); },
         "cmdOpen2",
         "txtDEM",
         {"txtOutput"}},
        {"frmDDNM",
         [] {
             const fs::path wd = kuv::host().workingDirectory();
             // Only the heading line is written, so the file lists no depression at all, and the
             // tool has to finish without a message even so.
             writeTextFile(wd / "basin.dif",
                           "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z "
                           "Maximum_depth Depression_size Catchment_area Volume Drains_to "
                           "Nested_in\r\n");
             auto* d = shown(new gui::frmDDNM);
             setText(d, "txtDEM", "dem");
             setText(d, "txtInfoFile", "basin");
             setText(d, "txtThreshold", "0.5");
             return d;
         },
         "cmdOK",
         "",
         "cmdCancel",
         true,
         true,
         true,
         [](ToolDialog* d) { setText(d, "txtThreshold", "-1"); },
         "cmdOpenDEMFile",
         "txtDEM",
         {"txtInfoFile", "txtThreshold"},
         "",
         true},
        {"frmMetrics",
         [] {
             auto* d = shown(new gui::frmMetrics);
             setText(d, "txtMask", "streams");
             setText(d, "txtDEM", "dem");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMask", "missing"); },
         "cmdOpen2",
         "txtMask",
         {"txtDEM"}},
        {"frmHyposometric",
         [] {
             auto* d = shown(new gui::frmHyposometric);
             setText(d, "txtDEM", "dem");
             setText(d, "txtMask", "streams");
             setText(d, "txtStreamValue", "0");
             return d;
         },
         "cmdOK",
         "",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMask", "missing"); },
         "cmdOpen2",
         "txtMask",
         {"txtDEM", "txtStreamValue"}},
        {"frmDrain",
         [] {
             auto* d = shown(new gui::frmDrain);
             setText(d, "txtDEM", "streams");
             setText(d, "txtSV", "1");
             setText(d, "txtDEM2", "dem");
             setText(d, "txtMask", "streams");
             setText(d, "txtStreamValue", "9");
             return d;
         },
         "cmdOK",
         "txtMask",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtMask", "missing"); },
         "cmdOpen2",
         "txtMask",
         {"txtDEM", "txtDEM2"}},
        {"frmMainChannel",
         [] {
             auto* d = shown(new gui::frmMainChannel);
             setText(d, "txtInput0", "streams");
             // The file answer goes to this box, the middle one of three numbered boxes. An index
             // that is off by one would show in txtInput0 or txtInput2, which the row lists as
             // untouched.
             setText(d, "txtInput1", "dem");
             setText(d, "txtInput2", "dem");
             setText(d, "txtOutput", "out");
             return d;
         },
         "cmdOK",
         "txtOutput",
         "cmdExit",
         true,
         true,
         false,
         [](ToolDialog* d) { setText(d, "txtInput2", "missing"); },
         "cmdOpenFile1",
         "txtInput1",
         {"txtInput0", "txtInput2", "txtOutput"}},
    };
}

// Holds what the rows of the table share: two small images, palettes, georeferencing tables and a
// recording host. A test walks through the rows within a single fixture object, so the constructor
// and destructor enclose the whole walk, and reset() has to clean up between rows.
class ToolDialogTable : public ::testing::Test {
  protected:
    ToolDialogTable() {
        // The make functions ask host() for this folder and put their own input files there, so it
        // must be set before the first row is made.
        host_.setWorkingDirectory(wd_.path());
        host_.setProgramFolder(prog_.path());
        writePalettes(prog_.path());
        // The georeferencing tables of the projection and datum dialogs.
        fs::create_directories(prog_ / "Georef");
        // The tables refer to each other by name. Both datum tables below mention WGS 84, so it
        // has to be defined here.
        writeTextFile(prog_ / "Georef" / "ellipsoids.txt",
                      "name\ta\tb\r\nWGS 84\t6378137\t6356752.314245\r\n");
        // Three heading lines come first in this table and in the next, and the records begin on
        // line four.
        writeTextFile(prog_ / "Georef" / "datums.txt",
                      "h\r\nh\r\nh\r\nWGS 84\tWGS 84\r\nNAD 27\tWGS 84\r\n");
        writeTextFile(prog_ / "Georef" / "datum_regions.txt",
                      "h\r\nh\r\nh\r\nWGS 84\tGlobal\tWGS 84\t0\t0\t0\r\n"
                      "NAD 27\tTest\tWGS 84\t1\t2\t3\r\n");
        // The hooks are global. They are saved and replaced by empty ones, so that none set
        // elsewhere runs during these tests, and the destructor puts them back.
        hooksBefore_ = gui::displayHooks();
        gui::displayHooks() = {};
        // Five by five with a pit in the centre, and one stream cell.
        writeImageFile(wd_ / "dem.dep", 5, 5,
                       {5, 5, 5, 5, 5, 5, 4, 4, 4, 5, 5, 4, 1, 4, 5, 5, 4, 4, 4, 5, 5, 5, 5, 5, 3});
        std::vector<float> streams(25, 0.0f);
        // Index 12 is row 2, column 2 counted from 0 (2 * 5 + 2), the same cell that holds the pit
        // of height 1 in dem.
        streams[12] = 1;
        writeImageFile(wd_ / "streams.dep", 5, 5, streams);
    }
    // A fatal assertion leaves a test before its reset(), so the same cleaning is done here. The
    // probe goes first because it may refer to locals of a test that has ended. The hooks are
    // restored last, so that windows still close under the empty ones.
    ~ToolDialogTable() override {
        host_.probe = nullptr;
        for (gui::frmPic* w : gui::ImageWindows::all())
            if (w) w->close();
        if (gui::frmDisplay* d = gui::frmDisplay::loaded()) d->unload();
        gui::frmADRA::unloadShared();
        if (gui::frmDialog* f = gui::frmDialog::current()) f->cancel();
        closeTopLevelWindows();
        gui::displayHooks() = hooksBefore_;
    }

    // The names of the files in the working directory.
    std::set<std::string> files() const {
        // A set of bare names, so that two snapshots can be compared whatever order the folder is
        // read in.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(wd_.path()))
            names.insert(e.path().filename().string());
        return names;
    }

    // Closes what a case left open and removes its outputs.
    void reset() {
        // Cleared before any window closes, because closing can reach the host and the probe may
        // be in the middle of no run at all.
        host_.probe = nullptr;
        for (gui::frmPic* w : gui::ImageWindows::all())
            if (w) w->close();
        // The shared dialogs are unloaded separately, so that instance() and load() do not hand
        // the next row a dialog with old entries.
        if (gui::frmDisplay* d = gui::frmDisplay::loaded()) d->unload();
        gui::frmADRA::unloadShared();
        // An open file dialog would still be returned by current() in the next row, so it is
        // cancelled here.
        if (gui::frmDialog* f = gui::frmDialog::current()) f->cancel();
        closeTopLevelWindows();
        // files() returns its own set, so removing files does not disturb the loop. Files named in
        // before_ stay, but their contents are not restored: a test that changes them has to write
        // them again.
        for (const std::string& n : files())
            if (!before_.count(n)) fs::remove(wd_ / n);
        // Comes last, so that messages raised while the windows closed are not counted against the
        // next row.
        host_.clear();
    }

    // The tests rely on the whole run taking place within this call, since they clear the probe as
    // soon as it returns. A disabled button ignores click().
    static void click(QWidget* d, const char* button) {
        if (auto* b = control<QPushButton>(d, button)) b->click();
    }

    // The order of these members matters, as they are destroyed from last to first: scope_ refers
    // to host_ and has to go before it, and the folders go after both.
    TempDir wd_, prog_;
    ProbeHost host_;
    ScopedHost scope_{host_};
    ScopedKeepDialogsOpen keepOpenSetting_{settings().keepDialogsOpen};
    gui::DisplayHooks hooksBefore_;
    // The files that reset() keeps. A further image shared by the rows has to be added here, or it
    // would be gone after the first row.
    std::set<std::string> before_ = {"dem.dep", "dem.kuv", "streams.dep", "streams.kuv"};
};

// A dialog with one number box on the shared key filter, judged on key press
// or on key release.
class NumberBoxDialog : public ToolDialog {
  public:
    explicit NumberBoxDialog(KeyPhase phase)
        : ToolDialog("frmNumberBoxProbe", "Number box", 3000, 1500, false) {
        box = new QLineEdit(this);
        // The function passed here is what Enter calls. Counting the calls takes the place of
        // running a tool and shows how often Enter was accepted.
        filterNumberKeys(
            box, [this] { ++runs; }, phase);
    }
    // These constants let the test name the two phases through this class.
    static constexpr KeyPhase kPress = KeyPhase::Press;
    static constexpr KeyPhase kRelease = KeyPhase::Release;
    QLineEdit* box = nullptr;
    int runs = 0;
};

// Sends one event with exactly the modifiers and text given, so that a press and its release can
// differ, which a single QTest::keyClick does not allow. sendEvent delivers before it returns, so
// the event can live on the stack.
void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
             const QString& text) {
    QKeyEvent event(type, key, mods, text);
    QApplication::sendEvent(to, &event);
}

TEST(NumberBoxKeys, ShortcutsAreNoTypedCharactersInEitherPhase) {
    RecordingHost host;
    ScopedHost scope(host);
    // Both phases have to show the same behaviour from outside, so one set of checks serves for
    // both. The trace tells which phase a failure belongs to.
    for (const auto phase : {NumberBoxDialog::kPress, NumberBoxDialog::kRelease}) {
        SCOPED_TRACE(phase == NumberBoxDialog::kPress ? "press" : "release");
        NumberBoxDialog d(phase);
        d.show();
        QLineEdit* box = d.box;
        host.clear();

        // Select all, copy, cut, paste and undo do what they do in any box.
        expectEditingShortcutsWork(box);
        // A pasted text that is no number is taken as it is; the tool checks
        // it when it runs.
        QApplication::clipboard()->setText("abc");
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // The paste is appended, so the shortcut checks before it must leave "12.5" in the box
        // with the cursor at the end and nothing selected.
        EXPECT_EQ(box->text(), "12.5abc");
        box->setText("12.5");

        // As a platform types it: the control character on the press, and
        // Control let go before the letter, whose release carries the bare
        // letter.
        sendKey(box, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, "");
        // Character 1 is what Ctrl+A yields as text. It is no digit, so a filter that judged the
        // text alone would refuse it.
        sendKey(box, QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        sendKey(box, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, "");
        // In the release phase the filter sees a plain "a" with no modifier. It can tell this from
        // a typed letter only by remembering that the press belonged to a shortcut.
        sendKey(box, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        EXPECT_EQ(box->selectedText(), "12.5");
        // The first message is read only when the check fails, and then there is at least one.
        EXPECT_TRUE(host.messages.empty()) << host.messageTexts()[0];
        EXPECT_EQ(box->text(), "12.5");
        EXPECT_EQ(d.runs, 0);

        // A typed letter is still refused, once its shortcut is over, as is
        // a character typed with Control and Alt together (AltGr); Enter
        // still runs.
        box->setText("12.5");
        // keyClick sends a press and a release, so either phase gets its event. The refusal gives
        // one message and empties the box.
        QTest::keyClick(box, Qt::Key_A);
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kInvalidValue});
        EXPECT_EQ(box->text(), "");
        host.clear();
        box->setText("7");
        sendKey(box, QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@");
        sendKey(box, QEvent::KeyRelease, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@");
        // Press and release both carry the character, yet exactly one message is expected, since
        // only one of the two events is judged.
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kInvalidValue});
        host.clear();
        QTest::keyClick(box, Qt::Key_Return);
        // One Enter, though it consists of a press and a release, has to count as one start.
        EXPECT_EQ(d.runs, 1);
    }
}

TEST_F(ToolDialogTable, ASecondStartIsRefusedWhileARunIsInProgress) {
    for (const ToolCase& c : toolCases()) {
        // A row with an empty ok has no run that could be started twice.
        if (!*c.ok) continue;
        settings().keepDialogsOpen = true;  // the dialog stays in reach while it runs
        // A few rows close even with the setting on, so the pointer has to turn null when the
        // dialog is destroyed.
        QPointer<ToolDialog> d = c.make();
        auto* ok = control<QPushButton>(d, c.ok);
        ASSERT_NE(ok, nullptr) << c.name;
        int probes = 0, nested = 0, okEnabled = 0;
        bool inside = false;
        host_.probe = [&] {
            // The probe is entered again only if the click or the Enter key below gets a second
            // run as far as the host. That call is counted and ended here; without the flag the
            // nested run would start a further one, and so on.
            if (inside) {
                ++nested;  // a second run reached the host
                return;
            }
            inside = true;
            ++probes;
            // Counted and not checked on the spot, so that a row with many probes reports one
            // failure.
            if (ok->isEnabled()) ++okEnabled;
            EXPECT_TRUE(d->running()) << c.name;
            // OK and Enter again: refused while this run is in progress.
            ok->click();
            // A disabled button ignores click(), so that attempt alone says little. Enter in a box
            // is a second way to start the tool and has to be refused as well.
            if (*c.enter) {
                if (auto* box = control<QLineEdit>(d, c.enter))
                    QTest::keyClick(box, Qt::Key_Return);
            }
            inside = false;
        };
        ok->click();
        host_.probe = nullptr;
        // Without a single probe the two zero counts below would hold and prove nothing.
        EXPECT_GT(probes, 0) << c.name;
        EXPECT_EQ(nested, 0) << c.name;
        EXPECT_EQ(okEnabled, 0) << c.name;
        // In rows that close even when kept open the button may already be destroyed, so it is not
        // touched for them.
        if (d && !c.closesWhenKeptOpen) {
            EXPECT_FALSE(d->running()) << c.name;
            EXPECT_TRUE(ok->isEnabled()) << c.name;
        }
        EXPECT_TRUE(runMessages(c, host_).empty())
            << c.name << ": " << ::testing::PrintToString(host_.messageTexts());
        reset();
    }
}

TEST_F(ToolDialogTable, KeepDialogsOpenDecidesWhetherTheDialogHidesAndCloses) {
    for (const ToolCase& c : toolCases()) {
        if (!*c.ok) continue;
        // A dialog may be gone after the first round, so make is called anew for each setting.
        for (bool keep : {false, true}) {
            const std::string what = std::string(c.name) + (keep ? ", kept open" : "");
            settings().keepDialogsOpen = keep;
            QPointer<ToolDialog> d = c.make();
            // The samples are only collected during the run and judged after it, when the dialog
            // itself may no longer exist.
            std::vector<bool> visible;
            host_.probe = [&] {
                // The frame is what appears and disappears on the screen. Inside a main window it
                // is a different widget from the dialog.
                if (d) visible.push_back(gui::frameOf(d)->isVisible());
            };
            click(d, c.ok);
            host_.probe = nullptr;
            settle();
            EXPECT_TRUE(runMessages(c, host_).empty())
                << what << ": " << ::testing::PrintToString(host_.messageTexts());
            // With no samples the loop below would pass without having checked anything.
            ASSERT_FALSE(visible.empty()) << what;
            // The flags tell when a dialog hides, so they are negated. For frmRemoveDeps this
            // gives visible with the setting on and hidden with it off; for frmDRT it gives hidden
            // both times.
            const bool visibleWhileRunning = keep ? !c.hidesWhenKeptOpen : !c.hidesWhileRunning;
            for (bool v : visible) EXPECT_EQ(v, visibleWhileRunning) << what;
            const bool closes = keep ? c.closesWhenKeptOpen : c.closesAfterRun;
            // The pointer turns null when the dialog is destroyed, which must have happened by the
            // end of settle().
            EXPECT_EQ(static_cast<bool>(d), !closes) << what;
            if (d) {
                EXPECT_TRUE(gui::frameOf(d)->isVisible()) << what;
            }
            reset();
        }
    }
}

TEST_F(ToolDialogTable, ARunThatFailsAfterHidingGivesTheDialogBackWithItsEntries) {
    // The images' data files cut short: the entries pass the checks that
    // come before the dialog hides, and the run fails once it reads them.
    int failedAfterHiding = 0;
    for (const ToolCase& c : toolCases()) {
        if (!*c.ok || !c.hidesWhileRunning) continue;
        settings().keepDialogsOpen = false;
        QPointer<ToolDialog> d = c.make();
        std::vector<std::pair<QPointer<QLineEdit>, QString>> entries;
        // Taken before the run and for all line edits; hidden and read-only ones are sorted out at
        // the comparison. Each box has its own QPointer, because a run could remove a single box.
        for (QLineEdit* box : d->findChildren<QLineEdit*>()) entries.emplace_back(box, box->text());
        // The files are cut only after make, which in some rows copies them. A row that works on
        // whole copies may then succeed, and the condition below allows for that.
        for (const char* data : {"dem.kuv", "streams.kuv"}) writeTextFile(wd_ / data, "cut");
        bool hid = false;
        host_.probe = [&] {
            if (d && !gui::frameOf(d)->isVisible()) hid = true;
        };
        click(d, c.ok);
        host_.probe = nullptr;
        settle();
        const bool failed = !runMessages(c, host_).empty();
        // A row that fails before it hides, or does not fail at all, is not judged here. The count
        // checked at the end keeps this condition from passing over too many rows.
        if (hid && failed) {
            ++failedAfterHiding;
            ASSERT_TRUE(d) << c.name << ": " << ::testing::PrintToString(host_.messageTexts());
            EXPECT_TRUE(gui::frameOf(d)->isVisible()) << c.name;
            EXPECT_FALSE(d->running()) << c.name;
            EXPECT_TRUE(control<QPushButton>(d, c.ok)->isEnabled()) << c.name;
            // The boxes the user types in; a read-only box shows a result.
            for (const auto& [box, text] : entries) {
                if (box && box->isVisible() && !box->isReadOnly()) {
                    EXPECT_EQ(box->text(), text)
                        << c.name << " " << box->objectName().toStdString();
                }
            }
        }
        if (d) d->unload();
        // reset() goes by name and keeps the two cut files, so both images have to be written
        // again before the next make.
        reset();
        // The images as the other cases want them.
        writeImageFile(wd_ / "dem.dep", 5, 5,
                       {5, 5, 5, 5, 5, 5, 4, 4, 4, 5, 5, 4, 1, 4, 5, 5, 4, 4, 4, 5, 5, 5, 5, 5, 3});
        std::vector<float> streams(25, 0.0f);
        streams[12] = 1;
        writeImageFile(wd_ / "streams.dep", 5, 5, streams);
    }
    // Most tools read their images after hiding.
    EXPECT_GT(failedAfterHiding, 20);
}

TEST_F(ToolDialogTable, CancelClosesTheDialogAndWritesNothing) {
    for (const ToolCase& c : toolCases()) {
        QPointer<ToolDialog> d = c.make();
        // Taken after make, because some rows write input files of their own there.
        const std::set<std::string> present = files();
        auto* cancel = control<QPushButton>(d, c.cancel);
        ASSERT_NE(cancel, nullptr) << c.name;
        // The object name varies between cmdExit, cmdCancel and Command1, but the text on the
        // button has to be the same.
        EXPECT_EQ(cancel->text(), "Cancel") << c.name;
        cancel->click();
        settle();
        EXPECT_FALSE(d) << c.name;
        EXPECT_TRUE(host_.messages.empty()) << c.name;
        EXPECT_EQ(files(), present) << c.name;
        reset();
    }
}

TEST_F(ToolDialogTable, AFileAnswerGoesOnlyToTheBoxAndTheDialogThatAsked) {
    for (const ToolCase& c : toolCases()) {
        if (!*c.ask) continue;
        QPointer<ToolDialog> d = c.make();
        // A known text in the other boxes makes an answer that lands in the wrong one visible.
        for (const char* box : c.untouched) setText(d, box, "kept");
        // make may already have entered "streams" here, the very text expected below, and the
        // check would then pass without any answer.
        setText(d, c.answerBox, "");
        // Another tool dialog with a box of the same name, open meanwhile.
        QPointer<gui::frmRemoveDeps> other = shown(new gui::frmRemoveDeps);
        // This dialog was opened after the first, so an answer sent to the newest dialog, or to
        // whichever box is called txtDEM, would replace this text.
        other->txtDEM->setText("other");
        click(d, c.ask);
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr) << c.name;
        ASSERT_TRUE(f->selectFile("streams.dep")) << c.name;
        f->doYourThing();
        settle();
        ASSERT_TRUE(d) << c.name;
        // The file picked is streams.dep, and the box gets the name without its extension.
        EXPECT_EQ(control<QLineEdit>(d, c.answerBox)->text(), "streams") << c.name;
        for (const char* box : c.untouched)
            EXPECT_EQ(control<QLineEdit>(d, box)->text(), "kept") << c.name << " " << box;
        ASSERT_TRUE(other);
        EXPECT_EQ(other->txtDEM->text(), "other") << c.name;
        reset();
    }
}

TEST_F(ToolDialogTable, AnAnswerForAClosedDialogIsDropped) {
    for (const ToolCase& c : toolCases()) {
        if (!*c.ask) continue;
        QPointer<ToolDialog> d = c.make();
        QPointer<gui::frmRemoveDeps> other = shown(new gui::frmRemoveDeps);
        click(d, c.ask);
        // The dialog that asked goes away before its question has been answered.
        d->unload();
        settle();
        gui::frmDialog* f = gui::frmDialog::current();
        // The file dialog may have gone with its owner or may still be open. Both are accepted, as
        // long as an answer given now reaches nobody.
        if (f) {
            ASSERT_TRUE(f->selectFile("streams.dep")) << c.name;
            f->doYourThing();
            settle();
        }
        ASSERT_TRUE(other);
        // Nothing was entered in this box, so any text in it would be the stray answer.
        EXPECT_EQ(other->txtDEM->text(), "") << c.name;
        reset();
    }
}

TEST_F(ToolDialogTable, RefusedEntriesLeaveTheDialogAndTheFolderAsTheyWere) {
    for (const ToolCase& c : toolCases()) {
        // A row without a spoil step holds an empty std::function, and calling that would throw.
        if (!c.spoil) continue;
        // With the setting off most dialogs close after a successful run, so a dialog that is
        // still there points to a refusal.
        settings().keepDialogsOpen = false;
        QPointer<ToolDialog> d = c.make();
        c.spoil(d);
        // Taken after the spoil step, so that input files written by make do not count as output.
        const std::set<std::string> present = files();
        click(d, c.ok);
        settle();
        EXPECT_FALSE(host_.messages.empty()) << c.name;
        ASSERT_TRUE(d) << c.name;
        EXPECT_TRUE(gui::frameOf(d)->isVisible()) << c.name;
        EXPECT_FALSE(d->running()) << c.name;
        EXPECT_TRUE(control<QPushButton>(d, c.ok)->isEnabled()) << c.name;
        // Names are compared and not contents, so even an output file that was created and left
        // empty would show.
        EXPECT_EQ(files(), present) << c.name;
        reset();
    }
}

}  // namespace
}  // namespace kuv::test
