// The Datum Transformation dialog: a fresh instance, the datum and region
// lists, the double-click message, the zone box, the unit that follows the
// file type, missing tables, the file answer and a run end to end.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "georeferencing/frmDatum.h"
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
using gui::frmDatum;

// Copies the texts in row order, so that a list can be compared as a whole with its state before
// another control was changed.
QStringList items(const QListWidget* list) {
    QStringList l;
    for (int i = 0; i < list->count(); ++i) l << list->item(i)->text();
    return l;
}

// Gives each test its own program folder with copies of the tables, so a test may delete them
// without touching the originals. When KUV_PROGRAM_FOLDER is not set, the Georef folder stays
// empty and the dialog has no tables to read.
class DatumDialog : public ::testing::Test {
  protected:
    DatumDialog() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        host.setProgramFolder(prog.path());
        fs::create_directories(prog / "Georef");
        const char* shipped = std::getenv("KUV_PROGRAM_FOLDER");
        if (shipped)
            for (const char* f : {"ellipsoids.txt", "datums.txt", "datum_regions.txt"})
                fs::copy_file(fs::path(shipped) / "Georef" / f, prog / "Georef" / f);
        gui::registerGeoreferencingDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
    }
    // The body runs before the members are destroyed, so the windows close while the recording
    // host is still installed. The dialogs are unregistered after that, which lets the next
    // fixture register them again.
    ~DatumDialog() override {
        closeTopLevelWindows();
        gui::unregisterDialog("frmProjection");
        gui::unregisterDialog("frmDatum");
    }
    frmDatum* open() { return openCommand<frmDatum>("mnuDatum"); }

    TempDir dir, prog;
    RecordingHost host;

  private:
    // Declared after host and therefore destroyed before it, so the scope never refers to a host
    // that is gone.
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(DatumDialog, AFreshInstanceAndItsLists) {
    ScopedMainWindow main;
    frmDatum* first = open();
    // The QPointer turns null if the dialog is deleted. The first pointer is plain, so after this
    // second opening it is only compared and never followed.
    QPointer<frmDatum> d = open();
    ASSERT_TRUE(first && d);
    EXPECT_NE(first, d.data());
    EXPECT_EQ(d->windowTitle(), "Datum Transformation");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_EQ(d->Frame1->title(), "Input:");
    EXPECT_EQ(d->Frame2->title(), "Output File Name:");
    EXPECT_EQ(d->Frame3->title(), "Datum Information:");
    EXPECT_EQ(d->Label17->text(), "Elevation Units:");
    EXPECT_EQ(d->Label8->text(), "Zone:");
    EXPECT_EQ(d->cboFileType->currentText(), "Raster Image");
    EXPECT_EQ(d->cboFileType->count(), 2);
    EXPECT_EQ(d->cboFrom2->currentText(), "UTM");
    EXPECT_EQ(d->cboZone->currentText(), "1N");
    // Sixty UTM zones, each with a northern and a southern item.
    EXPECT_EQ(d->cboZone->count(), 120);
    EXPECT_TRUE(d->cboZone->isVisible());
    EXPECT_TRUE(d->units.optMeters->isChecked());
    EXPECT_EQ(d->units.optNone->text(), "None");
    EXPECT_EQ(d->cboFrom->currentText(), "WGS 84");
    EXPECT_EQ(d->txtEllipsoidFrom->text(), "WGS 84");
    EXPECT_FALSE(d->txtEllipsoidFrom->isEnabled());
    EXPECT_EQ(d->listRegionFrom->currentRow(), 0);
    EXPECT_EQ(d->cboTo->currentText(), "NAD 27");
    EXPECT_EQ(d->txtEllipsoidTo->text(), "Clarke 1866");
    EXPECT_EQ(d->listRegionTo->currentItem()->text(), "Mean for CONUS");
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmDatum"));
    EXPECT_TRUE(host.messages.empty());

    // Choosing a datum refills its own side only.
    const QStringList desired = items(d->listRegionTo);
    d->cboFrom->setCurrentText("Tokyo");
    EXPECT_EQ(d->txtEllipsoidFrom->text(), "Bessel 1841");
    EXPECT_EQ(d->listRegionFrom->currentRow(), 0);
    EXPECT_EQ(items(d->listRegionTo), desired);
    // The double click names the region under the datum's name.
    QListWidgetItem* item = d->listRegionFrom->item(0);
    // Emitting the signal directly runs the handler without depending on where the row is drawn.
    emit d->listRegionFrom->itemDoubleClicked(item);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Tokyo");
    EXPECT_EQ(host.messages[0].text, "For region: " + item->text().toStdString());
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);

    d->cboFrom2->setCurrentText("Latitude/Longitude");
    EXPECT_FALSE(d->cboZone->isVisible());
    EXPECT_TRUE(d->Label8->isVisible());
    d->cboFileType->setCurrentIndex(1);
    // Changing the file type resets the unit: a vector file starts with None and a raster image
    // with Meters. None reaches the run as an empty optional, not as a unit of its own.
    EXPECT_TRUE(d->units.optNone->isChecked());
    EXPECT_FALSE(d->options().unit.has_value());
    d->cboFileType->setCurrentIndex(0);
    EXPECT_TRUE(d->units.optMeters->isChecked());
}

TEST_F(DatumDialog, MissingTablesLeaveWhatWasRead) {
    ScopedMainWindow main;
    struct Case {
        const char* removed;
        const char* message;
        // For datums, -1 expects a filled list and 0 an empty one; for regions, 1 expects a filled
        // list and 0 an empty one. Only projections is an exact count.
        int datums, regions, projections;
    };
    // The removed files are not put back, so the second case lacks two tables and the third lacks
    // all three. One message is expected each time, which fixes the order: datums first, then
    // regions, then ellipsoids, stopping at the first that fails.
    const Case cases[] = {{"ellipsoids.txt", "Ellipsoid file not found.", -1, 1, 0},
                          {"datum_regions.txt", "Datum regions file not found.", -1, 0, 0},
                          {"datums.txt", "Datum definitions file not found.", 0, 0, 0}};
    for (const Case& c : cases) {
        fs::remove(prog / "Georef" / c.removed);
        host.clear();
        QPointer<frmDatum> d = open();
        ASSERT_TRUE(d) << c.removed;
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->cboFileType->count(), 2);
        EXPECT_EQ(d->cboFrom->count() > 0, c.datums < 0) << c.removed;
        EXPECT_EQ(d->listRegionFrom->count() > 0, c.regions > 0) << c.removed;
        // The file types are there even after a failure, while projections and zones stay empty
        // because they are filled only once the tables have been read.
        EXPECT_EQ(d->cboFrom2->count(), c.projections);
        EXPECT_EQ(d->cboZone->count(), 0);
        const bool regionsMissing = std::string(c.removed) == "datum_regions.txt";
        // With the regions missing, the datum names are already listed but none is selected. With
        // only the ellipsoids missing, a datum is selected and its regions are shown.
        EXPECT_EQ(d->cboFrom->currentIndex() == -1, c.datums == 0 || regionsMissing);
        delete gui::frameOf(d);
    }
}

TEST_F(DatumDialog, FileAnswerAndARunFromTheDialog) {
    ScopedMainWindow main;
    // The content does not matter, because the file is only chosen and never run; the type goes
    // back to raster before the run.
    writeTextFile(dir / "roads.vtr", std::string(40, '\0'));
    QPointer<frmDatum> d = open();
    d->cboFileType->setCurrentIndex(1);
    EXPECT_EQ(d->fileFilter(), "|KUV Vector File (*.vtr)|");
    d->cmdOpenFile->click();
    // The click returns while the file dialog is still open, so the test can take hold of it here
    // and answer it.
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("roads.vtr"));
    f->doYourThing();
    settle();
    ASSERT_TRUE(d);
    // The answer arrives without its extension: roads.vtr becomes roads.
    EXPECT_EQ(d->txtDEM->text(), "roads");

    d->cboFileType->setCurrentIndex(0);
    writeImageFile(dir / "dem.dep", 3, 3, std::vector<float>(9, 100.0f), 100.0);
    d->txtDEM->setText("dem");
    d->txtOutput->setText("nad");
    d->cboZone->setCurrentText("17N");
    // Return in the output box starts the run; no button is clicked.
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    settle();
    // The streamed text is evaluated only when the check fails, and then there is a message for
    // front() to return.
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "nad.dep", h));
    EXPECT_EQ(h.cols, 3);
    // A successful run closes and deletes the dialog, which empties the QPointer.
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace kuv::test
