// The Coordinate System Transformations dialog: its design state, what its
// lists change, the file answer, Enter and OK, a missing ellipsoid table,
// and runs from the dialog end to end.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "georeferencing/frmProjection.h"
#include "georeferencing/register_georeferencing_dialogs.h"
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
using gui::frmProjection;

// Gives the entries in list order, so that one comparison checks their texts, their number and
// their order.
QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    return list;
}

// Each test gets its own working and program folders and a host that records messages instead of
// showing them. host is declared before scope_, which is built from it, so the scope ends before
// the host is destroyed.
class ProjectionDialog : public ::testing::Test {
  protected:
    ProjectionDialog() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        host.setProgramFolder(prog.path());
        fs::create_directories(prog / "Georef");
        // Without KUV_PROGRAM_FOLDER no table is copied, and the tests that read the axes of WGS
        // 84 or Clarke 1866 then fail.
        const char* shipped = std::getenv("KUV_PROGRAM_FOLDER");
        if (shipped)
            fs::copy_file(fs::path(shipped) / "Georef" / "ellipsoids.txt",
                          prog / "Georef" / "ellipsoids.txt");
        gui::registerGeoreferencingDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
    }
    ~ProjectionDialog() override {
        // The destructor body runs before the members are destroyed, so the windows close while
        // the host and both folders still exist.
        closeTopLevelWindows();
        gui::unregisterDialog("frmProjection");
        gui::unregisterDialog("frmDatum");
    }
    frmProjection* open() { return openCommand<frmProjection>("mnuProjection"); }

    TempDir dir, prog;
    RecordingHost host;

  private:
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(ProjectionDialog, AFreshInstance) {
    ScopedMainWindow main;
    frmProjection* first = open();
    // A QPointer turns null when its dialog is deleted; the tests below use that to tell a closed
    // dialog from an open one.
    QPointer<frmProjection> d = open();
    ASSERT_TRUE(first && d);
    EXPECT_NE(first, d.data()) << "a new instance per command";
    EXPECT_EQ(d->windowTitle(), "Coordinate System Transformations");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_EQ(d->Frame1->title(), "Input:");
    EXPECT_EQ(d->Frame2->title(), "Output:");
    EXPECT_EQ(d->Frame3->title(), "Projection Information:");
    const std::pair<QLabel*, const char*> labels[] = {
        {d->Label1, "File Type:"},
        {d->Label2, "File Name:"},
        {d->Label3, "Ellipsoid:"},
        {d->Label4, "a:"},
        {d->Label5, "b:"},
        {d->Label8, "Desired Grid Resolution (approx.) :"},
        {d->Label9, "m"},
        {d->Label10, "Background Value:"},
        {d->Label11, "Resampling Method:"},
        {d->Label6, "Current Projection:"},
        {d->Label12, "Zone:"},
        {d->Label7, "Desired Projection:"}};
    for (const auto& [label, text] : labels) EXPECT_EQ(label->text(), text);
    EXPECT_TRUE(d->Label4->font().italic());
    EXPECT_EQ(d->cmdOpenFile->text(), "...");
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_EQ(d->cmdExit->text(), "Cancel");
    EXPECT_EQ(items(d->cboFileType), (QStringList{"Raster Image", "Vector File", "Text File"}));
    EXPECT_EQ(d->cboFileType->currentIndex(), 0);
    EXPECT_EQ(items(d->cboInterpolation), (QStringList{"Nearest Neighbor", "Bilinear"}));
    EXPECT_EQ(d->cboInterpolation->currentText(), "Bilinear");
    EXPECT_EQ(items(d->cboFrom), (QStringList{"UTM", "Latitude/Longitude"}));
    EXPECT_EQ(d->cboFrom->currentText(), "Latitude/Longitude");
    EXPECT_EQ(d->cboTo->currentText(), "UTM");
    // 60 UTM zones with a north and a south item each make 120. Zone z north is item 2(z - 1) and
    // south the one after, so 60S is 2 * 59 + 1 = 119.
    ASSERT_EQ(d->cboZone->count(), 120);
    EXPECT_EQ(d->cboZone->itemText(0), "1N");
    EXPECT_EQ(d->cboZone->itemText(1), "1S");
    EXPECT_EQ(d->cboZone->itemText(119), "60S");
    EXPECT_EQ(d->cboZone->currentText(), "1N");
    for (QComboBox* c :
         {d->cboFileType, d->cboEllipsoid, d->cboInterpolation, d->cboFrom, d->cboZone, d->cboTo})
        EXPECT_FALSE(c->isEditable()) << c->objectName().toStdString();
    EXPECT_EQ(d->cboEllipsoid->currentText(), "WGS 84");
    EXPECT_EQ(d->txtMajor->text(), "6378137");
    EXPECT_EQ(d->txtMinor->text(), "6356752.314245");
    // The axes of a named ellipsoid are shown but locked; the next test unlocks them with "User
    // Defined".
    EXPECT_FALSE(d->txtMajor->isEnabled());
    EXPECT_FALSE(d->txtMinor->isEnabled());
    EXPECT_TRUE(d->txtMajor->alignment() & Qt::AlignRight);
    EXPECT_TRUE(d->txtGridRes->alignment() & Qt::AlignRight);
    EXPECT_EQ(d->txtBackValue->text(), "0");
    EXPECT_TRUE(d->txtGridRes->isVisible());
    EXPECT_TRUE(d->txtBackValue->isVisible());
    EXPECT_TRUE(d->cboInterpolation->isVisible());
    // The zone is picked by hand just for UTM input, and the dialog starts with degrees. The list
    // is hidden but its label Label12 stays.
    EXPECT_FALSE(d->cboZone->isVisible());
    EXPECT_TRUE(d->Label12->isVisible());
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmProjection"));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectionDialog, ListsChangeTheDependentControls) {
    ScopedMainWindow main;
    QPointer<frmProjection> d = open();
    ASSERT_TRUE(d);
    // "User Defined" empties and unlocks both axis boxes, so that no values of the ellipsoid
    // before are left behind.
    d->cboEllipsoid->setCurrentText("User Defined");
    EXPECT_TRUE(d->txtMajor->text().isEmpty());
    EXPECT_TRUE(d->txtMajor->isEnabled());
    EXPECT_TRUE(d->txtMinor->isEnabled());
    // A typed axis must not survive the choice of a named ellipsoid: 6000000 gives way to
    // 6378206.4.
    d->txtMajor->setText("6000000");
    d->cboEllipsoid->setCurrentText("Clarke 1866");
    EXPECT_EQ(d->txtMajor->text(), "6378206.4");
    EXPECT_EQ(d->txtMinor->text(), "6356583.8");
    EXPECT_FALSE(d->txtMajor->isEnabled());

    // Typed while the box is visible, to show below that hiding it for another file type keeps its
    // text.
    d->txtGridRes->setText("30");
    // Item 1 is "Vector File", which has no grid: the resolution, background and resampling
    // controls hide, while their labels stay in place.
    d->cboFileType->setCurrentIndex(1);
    EXPECT_FALSE(d->txtGridRes->isVisible());
    EXPECT_FALSE(d->txtBackValue->isVisible());
    EXPECT_FALSE(d->cboInterpolation->isVisible());
    EXPECT_TRUE(d->Label8->isVisible());
    EXPECT_TRUE(d->Label11->isVisible());
    d->cboFileType->setCurrentIndex(0);
    EXPECT_TRUE(d->txtGridRes->isVisible());
    EXPECT_EQ(d->txtGridRes->text(), "30");

    d->cboFrom->setCurrentText("UTM");
    EXPECT_TRUE(d->cboZone->isVisible());
    d->cboFrom->setCurrentText("Latitude/Longitude");
    EXPECT_FALSE(d->cboZone->isVisible());
    // Both lists now stand at degrees. The unit beside the resolution follows the output system,
    // so it reads "deg." here and "m" again for UTM.
    d->cboTo->setCurrentText("Latitude/Longitude");
    EXPECT_EQ(d->Label9->text(), "deg.");
    d->cboTo->setCurrentText("UTM");
    EXPECT_EQ(d->Label9->text(), "m");
}

TEST_F(ProjectionDialog, FileAnswersAndEnterRunAsOK) {
    ScopedMainWindow main;
    // This file is just picked in the file dialog and never projected, so its zero bytes need not
    // make sense.
    writeTextFile(dir / "roads.vtr", std::string(40, '\0'));
    writeTextFile(dir / "pts.txt", "45.5 -75.25\r\n");
    QPointer<frmProjection> d = open();
    ASSERT_TRUE(d);
    // The filter follows the file type list, so it is read after each change of that list.
    EXPECT_EQ(d->fileFilter(), "|KUV Image File (*.dep)|");
    d->cboFileType->setCurrentIndex(2);
    EXPECT_EQ(d->fileFilter(), "|Text File (*.txt)|");
    d->cboFileType->setCurrentIndex(1);
    EXPECT_EQ(d->fileFilter(), "|KUV Vector File (*.vtr)|");
    d->cmdOpenFile->click();
    // The click returns with the file dialog still open, so the test can choose a file and confirm
    // it itself; settle() then lets the answer reach the projection dialog.
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("roads.vtr"));
    f->doYourThing();
    settle();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->txtDEM->text(), "roads");

    // Enter in the output box runs as OK does: a text file here.
    d->cboFileType->setCurrentIndex(2);
    // Names go in without folder or extension: "pts" finds pts.txt in the working folder and "utm"
    // becomes utm.txt.
    d->txtDEM->setText("pts");
    d->txtOutput->setText("utm");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    settle();
    // The text after << is evaluated when the check fails, and then there is at least one message,
    // so front() is valid.
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    EXPECT_TRUE(fs::exists(dir / "utm.txt"));
    EXPECT_FALSE(d) << "closed after the run";
}

TEST_F(ProjectionDialog, ARasterRunFromTheDialog) {
    ScopedMainWindow main;
    std::vector<float> v(100, 5.0f);
    writeImageFile(dir / "geo.dep", 10, 10, v, 0.1);  // 0..1 degrees
    QPointer<frmProjection> d = open();
    d->txtDEM->setText("geo");
    d->txtOutput->setText("utm");
    // The output is UTM by default, so this is in metres. One degree at the equator is about 111
    // km, which gives some 22 columns; the check below asks for 5 so as not to depend on the exact
    // count.
    d->txtGridRes->setText("5000");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "utm.dep", h));
    EXPECT_GE(h.cols, 5);
    EXPECT_FALSE(d);
}

TEST_F(ProjectionDialog, AMissingEllipsoidTableLeavesTheDialogOpen) {
    ScopedMainWindow main;
    // Removed before the dialog opens, since the table is read while it opens.
    fs::remove(prog / "Georef" / "ellipsoids.txt");
    QPointer<frmProjection> d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Ellipsoid file not found."});
    EXPECT_TRUE(d->isVisible());
    // The file type and resampling lists do not depend on the table. The ellipsoid, projection and
    // zone lists stay empty without it.
    EXPECT_EQ(d->cboFileType->count(), 3);
    EXPECT_EQ(d->cboInterpolation->count(), 2);
    EXPECT_EQ(d->cboEllipsoid->count(), 0);
    EXPECT_EQ(d->cboFrom->count(), 0);
    EXPECT_EQ(d->cboTo->count(), 0);
    EXPECT_EQ(d->cboZone->count(), 0);
    // OK refuses: no axes.
    d->txtDEM->setText("dem");
    d->txtOutput->setText("out");
    d->txtGridRes->setText("10");
    // Drops the message from opening, so that the list below holds what OK alone reports. No image
    // named "dem" exists, yet the axes are what is refused: they are checked before the input file
    // is looked for.
    host.clear();
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"Ellipsoid axes not specified. The semi-major axis a must "
                                       "be above 0 and the semi-minor axis b above 0 and not "
                                       "above a."});
}

}  // namespace
}  // namespace kuv::test
