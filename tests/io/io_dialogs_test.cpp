// The Import/Export Raster and Import SRTM Data dialogs: their design, the
// options' patterns and filters, batch mode, Enter, the buttons that open
// other dialogs, the menu openers, and runs from each dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "display/display_fixture.h"
#include "display/display_hooks.h"
#include "display/frmDisplay.h"
#include "display/frmPic.h"
#include "display/register_display_dialogs.h"
#include "host/recording_host.h"
#include "io/frmBlankImage.h"
#include "io/frmDEMFormat.h"
#include "io/frmFileAtts.h"
#include "io/frmIE.h"
#include "io/frmImportSRTM.h"
#include "io/io_fixture.h"
#include "io/register_io_dialogs.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "vector/frmIEVec.h"
#include "vector/register_vector_dialogs.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmIE;
using gui::frmImportSRTM;

// Reads the entries in the order the list shows them, so a comparison with an expected vector also
// checks the sorting.
std::vector<std::string> listed(const frmIE* d) {
    std::vector<std::string> names;
    for (int i = 0; i < d->fileImport->count(); ++i)
        names.push_back(d->fileImport->item(i)->text().toStdString());
    return names;
}

// Each test gets a folder with one small file per kind of listing and the dialogs registered by
// class name, so that the menu commands can create them. The destructor takes the registrations
// back, as they would otherwise outlive the test.
class IODialogs : public IOFiles {
  protected:
    IODialogs() {
        const auto registrar = [](const std::string& c, std::function<QWidget*()> f) {
            gui::registerDialog(c, f);
        };
        gui::registerIODialogs(registrar);
        gui::registerVectorDialogs(registrar);
        // A real image of 3 columns and 2 rows with values 1 to 6; its X range of 90 and Y range
        // of 60 both give cells of 30. Later tests rely on these numbers.
        writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
        // These files serve the listing, which goes by name, so one letter of content is enough. A
        // test that converts something writes its own input.
        for (const char* name : {"a.rst", "b.hdr", "c.grd", "d.bmp", "grid"}) write(name, "x");
    }
    ~IODialogs() override {
        // Windows are closed first, while their dialogs are still registered, and only then are
        // the registrations removed.
        closeTopLevelWindows();
        for (const char* c :
             {"frmIE", "frmImportSRTM", "frmBlankImage", "frmDEMFormat", "frmPoints", "frmIEVec",
              "frmContour", "frmPolygon", "frmStreamVec", "frmTIN2Grid"})
            gui::unregisterDialog(c);
    }
    // The window of the menu row or toolbar button `name`, or of its
    // `index`-th item.
    QWidget* open(const std::string& name, int index = -1) {
        // Menu arrays are addressed as name(index), so open("mnuImIdrisi", 1) asks for
        // mnuImIdrisi(1). The default of -1 stands for a command without an index, because 0 is a
        // valid one.
        return openMenuCommand(index < 0 ? name : name + "(" + std::to_string(index) + ")");
    }

  private:
    // As a member it is set up before the constructor's body and undone after the destructor's
    // body, so it covers the closing of the windows as well.
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(IODialogs, DesignOptionsPatternsAndFilters) {
    ScopedMainWindow main;
    // A QPointer turns null when its widget is deleted. The tests use this to tell a dialog that
    // closed from one that stayed, where a raw pointer would dangle.
    QPointer<frmIE> d = qobject_cast<frmIE*>(open("imgIE"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Import/Export Raster");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(750));
    EXPECT_TRUE(d->optIbinToT->isChecked());
    EXPECT_EQ(d->Frame1->title(), "Input File:");
    EXPECT_EQ(d->Frame2->title(), "Output DEM Name:");
    EXPECT_EQ(d->Label1->text(), "Import Options:");
    EXPECT_EQ(d->Label2->text(), "Export Options:");
    EXPECT_EQ(d->chkBatch->text(), "Operate in batch mode");
    EXPECT_EQ(d->cmdRasterIE->text(), "I/E Vector");
    EXPECT_FALSE(d->fileImport->isEnabled());
    EXPECT_FALSE(d->Label3->isVisible());
    EXPECT_FALSE(d->Label4->isVisible());
    EXPECT_EQ(d->fileImport->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The two positions are converted separately and then subtracted. twips(10) could differ by a
    // pixel, because each position is rounded on its own.
    EXPECT_EQ(d->Line2->x() - d->Line1->x(), gui::twips(2950) - gui::twips(2940));
    EXPECT_EQ(listed(d), std::vector<std::string>{"a.rst"});
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmIE"));

    // The order of the rows matters: the last one leaves the pattern at *.*, which the SRTM check
    // after the loop expects to find unchanged. Under *.* the file grid is listed too, though it
    // has no extension.
    struct Row {
        QRadioButton* option;
        const char* caption;
        std::string pattern;
        const char* filter;
        std::vector<std::string> files;
    } rows[] = {
        {d->optItoT, "Idrisi ASCII", "*.rst", "|Idrisi Image Files (*.rst)|", {"a.rst"}},
        {d->optGtoT,
         "GRASS ASCII",
         "*.*",
         "|ASCII Files (*.asc)|Text Files (*.txt)|All Files (*.*)|",
         {"a.rst", "b.hdr", "c.grd", "d.bmp", "dem.dep", "dem.kuv", "grid"}},
        {d->optArcBintoT,
         "ArcView raster binary format",
         "*.hdr",
         "|Header File (*.hdr)|",
         {"b.hdr"}},
        {d->optSurfToKUV,
         "Surfer ASCII Grid",
         "*.grd",
         "|Surfer ASCII Grid Files (*.grd)|",
         {"c.grd"}},
        {d->optBMPtoKUV,
         "Device Independent Bitmap",
         "*.bmp",
         "|Bitmap Images (*.bmp)|Device Independent Bitmaps (*.dib)|",
         {"d.bmp"}},
        {d->optTtoIbin, "Idrisi binary format", "*.dep", "|KUV Image File (*.dep)|", {"dem.dep"}},
        {d->optXYZ, "ASCII XYZ", "*.dep", "|KUV Image File (*.dep)|", {"dem.dep"}},
        {d->optArcAsciiToT,
         "ArcView raster ASCII format",
         "*.*",
         "|ArcView Files (*.*)|Text Files (*.txt)|All Files (*.*)|",
         {"a.rst", "b.hdr", "c.grd", "d.bmp", "dem.dep", "dem.kuv", "grid"}},
    };
    for (const auto& r : rows) {
        r.option->click();
        EXPECT_EQ(r.option->text(), r.caption);
        EXPECT_EQ(d->pattern(), r.pattern) << r.caption;
        EXPECT_EQ(d->fileFilter(), r.filter) << r.caption;
        EXPECT_EQ(listed(d), r.files) << r.caption;
    }
    // SRTM opens its own dialog and leaves the pattern.
    d->optSRTM->click();
    // SRTM has an empty pattern in the option table, but the dialog does not apply it: the list
    // keeps *.* from the row before while the filter does change.
    EXPECT_EQ(d->pattern(), "*.*");
    EXPECT_EQ(d->fileFilter(), "|All Files (*.*)|");
    auto srtm = main.window->findChildren<frmImportSRTM*>();
    ASSERT_EQ(srtm.size(), 1);
    EXPECT_EQ(gui::frameOf(srtm[0])->y(), gui::twips(1000));
    // The option is already checked at this point, so the dialog has to react to the click and not
    // to a change of state, which would not happen a second time.
    d->optSRTM->click();
    EXPECT_EQ(main.window->findChildren<frmImportSRTM*>().size(), 2) << "a new one each time";
}

TEST_F(IODialogs, BatchModeSwitchesTheFramesAndTheList) {
    ScopedMainWindow main;
    // This menu row presets the GRASS import, whose *.* pattern lists every file of the folder, so
    // item(0) below is sure to exist.
    QPointer<frmIE> d = qobject_cast<frmIE*>(open("mnuImGrass"));
    d->txtDEM->setText("g.asc");
    d->txtOutput->setText("out");
    // Turning batch mode on empties both name boxes, so names typed for a single run cannot slip
    // into a batch.
    d->chkBatch->click();
    EXPECT_FALSE(d->Frame1->isEnabled());
    EXPECT_FALSE(d->Frame2->isEnabled());
    EXPECT_EQ(d->txtDEM->text(), "");
    EXPECT_EQ(d->txtOutput->text(), "");
    EXPECT_TRUE(d->fileImport->isEnabled());
    EXPECT_TRUE(d->Label3->isVisible());
    EXPECT_TRUE(d->Label4->isVisible());
    EXPECT_EQ(d->Label3->text(),
              "Output files will have same names as input files with KUV extensions.");
    EXPECT_EQ(d->Label4->text(), "Select files from the list below for import/export.");
    d->fileImport->item(0)->setSelected(true);
    EXPECT_TRUE(savePicture(d, "frmIE_batch"));
    d->chkBatch->click();
    EXPECT_TRUE(d->Frame1->isEnabled());
    EXPECT_FALSE(d->fileImport->isEnabled());
    EXPECT_FALSE(d->Label3->isVisible());
    EXPECT_TRUE(d->fileImport->selectedItems().isEmpty());
    // Code can select an item even while the list is disabled. Switching batch mode on must drop
    // that selection as well, so a batch starts with nothing chosen, whatever was marked before.
    d->fileImport->item(0)->setSelected(true);
    d->chkBatch->click();
    EXPECT_TRUE(d->fileImport->selectedItems().isEmpty());
}

TEST_F(IODialogs, BatchRunStaysVisibleAndConvertsEachSelectedFile) {
    ScopedMainWindow main;
    write("a.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n");
    write("b.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n8\n");
    QPointer<frmIE> d = qobject_cast<frmIE*>(open("mnuArcAsciitoT"));
    ASSERT_TRUE(d->optArcAsciiToT->isChecked());
    d->chkBatch->click();
    // The *.* pattern lists the other files of the fixture too, and they are no ArcView grids.
    // Setting the state of every item leaves exactly the two grids selected.
    for (int i = 0; i < d->fileImport->count(); ++i) {
        const QString t = d->fileImport->item(i)->text();
        d->fileImport->item(i)->setSelected(t == "a.asc" || t == "b.asc");
    }
    // The dialog stays on screen while it runs; the boxes show each entry.
    StatusProbeHost probing;
    probing.setWorkingDirectory(dir.path());
    // The probing host takes the place of the fixture's host for the rest of the test. It needs
    // the working folder set by hand, and messages must be read from it and not through texts().
    ScopedHost scope(probing);
    std::vector<std::string> seen;
    // Records the two boxes only while the window is visible, so a dialog that hid itself during
    // the run would leave `seen` empty. The result must hold each selected entry once, in list
    // order.
    probing.probe = [&] {
        if (d && gui::frameOf(d)->isVisible())
            seen.push_back(d->txtDEM->text().toStdString() + ">" +
                           d->txtOutput->text().toStdString());
    };
    d->cmdOK->click();
    EXPECT_EQ(seen, (std::vector<std::string>{"a.asc>a", "b.asc>b"}));
    EXPECT_TRUE(probing.messages.empty());
    EXPECT_EQ(cells("a.dep"), std::vector<float>{7});
    EXPECT_EQ(cells("b.dep"), std::vector<float>{8});
    // The deletion of the dialog is looked for only after settle(), since a window closed from its
    // own button's click is not expected to be gone at once.
    settle();
    EXPECT_FALSE(d) << "closed after the run";
}

TEST_F(IODialogs, EnterRunsOnlyWithAnOutputNameAndTheVectorButtonOpensItsDialog) {
    ScopedMainWindow main;
    QPointer<frmIE> d = qobject_cast<frmIE*>(open("mnuExGrass"));
    ASSERT_TRUE(d->optTtoG->isChecked());
    d->txtDEM->setText("dem");
    d->txtOutput->setText("  ");
    // Enter with a blank output name does nothing and shows nothing, whereas runIE answers a blank
    // name with an error message. The dialog must therefore stop before it calls runIE.
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(d->isVisible());

    d->cmdRasterIE->click();
    auto vec = main.window->findChildren<gui::frmIEVec*>();
    ASSERT_EQ(vec.size(), 1);
    EXPECT_EQ(gui::frameOf(vec[0])->y(), gui::twips(750));
    // Its "I/E Raster" button is enabled now and opens a new raster dialog.
    ASSERT_TRUE(vec[0]->cmdRasterIE->isEnabled());
    // The first raster dialog is still open, so the vector dialog's button adds a second one
    // instead of bringing the first to the front.
    vec[0]->cmdRasterIE->click();
    EXPECT_EQ(main.window->findChildren<frmIE*>().size(), 2);

    d->txtOutput->setText("dem");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    // The streamed texts().front() is evaluated only when the expectation fails, that is, when
    // there is a message to show. On success the empty list is not touched.
    EXPECT_TRUE(texts().empty()) << texts().front();
    EXPECT_TRUE(exists("dem.asc"));
    settle();
    EXPECT_FALSE(d);
}

// Opens each menu row in turn and follows two things: which option it checks, and whether it
// reuses the one shared window or makes its own. Nothing is closed in between, so the pointers
// stay comparable.
TEST_F(IODialogs, MenuRowsPresetTheirOptionAndShareOrNot) {
    ScopedMainWindow main;
    struct Case {
        const char* menu;
        int index;
        const char* option;
        bool shared;
    } cases[] = {
        {"mnuImGrass", -1, "optGtoT", true},
        {"mnuImIdrisi", 0, "optIbinToT", true},
        {"mnuImIdrisi", 1, "optItoT", true},
        {"mnuArcBintoT", -1, "optArcBintoT", false},
        {"mnuArcAsciitoT", -1, "optArcAsciiToT", false},
        {"mnuSurferToKUV", -1, "optSurfToKUV", false},
        {"mnuBmpToKUV", 2, "optBMPtoKUV", true},
        {"mnuExGrass", -1, "optTtoG", true},
        {"mnuExIdrisi", 0, "optTtoIbin", true},
        {"mnuExIdrisi", 1, "optTtoI", true},
        {"mnuTtoArcBin", -1, "optTtoArcBin", false},
        {"mnuTtoArcAscii", -1, "optTtoArcAscii", false},
        {"mnuXYZ", -1, "optXYZ", true},
    };
    // Set by the first shared row, which is also the first in the table. An unshared row placed
    // ahead of it would be compared with null and prove nothing.
    frmIE* sharedOne = nullptr;
    for (const auto& c : cases) {
        auto* d = qobject_cast<frmIE*>(open(c.menu, c.index));
        ASSERT_NE(d, nullptr) << c.menu;
        // For a shared row this window may already be open with another option, so the preset has
        // to be applied on every opening and not just when the window is created.
        EXPECT_TRUE(d->findChild<QRadioButton*>(c.option)->isChecked()) << c.menu;
        EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(750)) << c.menu;
        if (c.shared) {
            if (!sharedOne) sharedOne = d;
            EXPECT_EQ(d, sharedOne) << c.menu;
        } else {
            EXPECT_NE(d, sharedOne) << c.menu;
        }
    }
    // The toolbar button brings the shared one with the last option.
    EXPECT_EQ(open("imgIE"), sharedOne);
    EXPECT_TRUE(sharedOne->optXYZ->isChecked());
    EXPECT_NE(qobject_cast<frmImportSRTM*>(open("mnuSRTM")), nullptr);
}

TEST_F(IODialogs, ExportFromTheFileManager) {
    ScopedMainWindow main;
    // The entry is passed with its extension and shown without it, and the Idrisi binary export is
    // preset. This window sits at 1000 twips, not at the 750 of the menu rows.
    QPointer<frmIE> e = frmIE::openForExport("dem.dep");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->txtDEM->text(), "dem");
    EXPECT_TRUE(e->optTtoIbin->isChecked());
    EXPECT_EQ(gui::frameOf(e)->y(), gui::twips(1000));
    // The same name for input and output is accepted, as this export writes dem.rst and dem.rdc
    // beside the image.
    e->txtOutput->setText("dem");
    e->cmdOK->click();
    EXPECT_TRUE(texts().empty()) << texts().front();
    EXPECT_EQ(bytes("dem.rst"), bytes("dem.kuv"));
}

TEST_F(IODialogs, OpenFileUsesTheOptionsFilter) {
    ScopedMainWindow main;
    QPointer<frmIE> d = qobject_cast<frmIE*>(open("mnuSurferToKUV"));
    // A double click in the name box opens the file dialog, just as a button would.
    // frmDialog::current() then finds that dialog, and null means that none opened.
    QTest::mouseDClick(d->txtDEM, Qt::LeftButton);
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    // The file must be on offer under the Surfer filter for this to succeed, so the selection also
    // tests that the option's filter reached the file dialog.
    ASSERT_TRUE(f->selectFile("c.grd"));
    f->doYourThing();
    settle();
    ASSERT_TRUE(d);
    // An import keeps the extension in the box, unlike the export above, where dem.dep is shown as
    // dem.
    EXPECT_EQ(d->txtDEM->text(), "c.grd");
}

TEST_F(IODialogs, SrtmDialogDesignAndRun) {
    ScopedMainWindow main;
    // A tile of 1201 by 1201 samples of two bytes, 2,884,802 bytes in all, which is the size of a
    // 3-arcsecond tile. The dialog opens with 1 arcsecond checked, so the first run must notice
    // the mismatch.
    std::string tile(2 * 1201 * 1201, '\0');
    write("N45W080.hgt", tile);
    QPointer<frmImportSRTM> d = qobject_cast<frmImportSRTM*>(open("mnuSRTM"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Import SRTM Data");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_EQ(d->Frame3->title(), "Input File:");
    EXPECT_EQ(d->Frame2->title(), "Output Image Name:");
    EXPECT_EQ(d->Frame1->title(), "Options:");
    EXPECT_EQ(d->opt1Arcsecond->text(), "SRTM-1 arcsecond");
    EXPECT_EQ(d->opt3Arcsecond->text(), "SRTM-3 arcsecond");
    EXPECT_TRUE(d->opt1Arcsecond->isChecked());
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmImportSRTM"));

    // The output name is typed before the file is chosen, so the later check can show that
    // choosing a file leaves the name alone.
    d->txtOutput->setText("srtm");
    d->cmdOpenFile->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("N45W080.hgt"));
    f->doYourThing();
    settle();
    EXPECT_EQ(d->txtDEM->text(), "N45W080.hgt");
    EXPECT_EQ(d->txtOutput->text(), "srtm");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "This is a 3-arcsecond tile: please choose SRTM-3 arcsecond."});
    // Pending events are processed before the pointer is checked; a dialog that had wrongly
    // scheduled its own deletion would be gone by then.
    settle();
    ASSERT_TRUE(d) << "a refusal keeps the dialog";
    EXPECT_TRUE(d->isVisible());
    host.clear();
    d->opt3Arcsecond->click();
    d->cmdOK->click();
    EXPECT_TRUE(texts().empty()) << texts().front();
    EXPECT_TRUE(exists("srtm.dep"));
    settle();
    EXPECT_FALSE(d);
}

TEST_F(IODialogs, BlankImageDialogModesAndRun) {
    ScopedMainWindow main;
    QPointer<gui::frmBlankImage> d = qobject_cast<gui::frmBlankImage*>(open("mnuBlankImage"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Create Blank Image");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_TRUE(d->optManual->isChecked());
    EXPECT_FALSE(d->txtImage->isVisible());
    EXPECT_FALSE(d->cmdOpenFile->isVisible());
    EXPECT_EQ(d->Label5->text(), "Number of columns:");
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmBlankImage"));
    // Typed in manual mode to see what a switch to image mode keeps: the edge 0 survives in its
    // hidden box, while the two counts of 7 are emptied.
    d->txtMinX->setText("0");
    d->txtCols->setText("7");
    d->txtRows->setText("7");
    // From an image: the boxes empty, the image fills them again.
    d->optFromImage->click();
    EXPECT_TRUE(d->txtImage->isVisible());
    EXPECT_FALSE(d->txtMinX->isVisible());
    EXPECT_EQ(d->txtMinX->text(), "0") << "kept";
    EXPECT_EQ(d->txtCols->text(), "");
    // Setting the text is enough to read the image: its header gives 3 columns and 2 rows at once,
    // with no button pressed.
    d->txtImage->setText("dem");
    EXPECT_EQ(d->txtCols->text(), "3");
    EXPECT_EQ(d->txtRows->text(), "2");
    EXPECT_TRUE(savePicture(d, "frmBlankImage_fromImage"));
    // Overwrites only the row count taken from the image. The refusal empties that one box, so the
    // remaining values do not have to be entered again.
    d->txtRows->setText("40000");
    d->txtOutput->setText("blank");
    d->cmdOK->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Inappropriate rows value."});
    EXPECT_EQ(d->txtRows->text(), "");
    // A widget has the keyboard focus only while its window is active, which a test run without a
    // real desktop may not grant. The focus is therefore required only when the window is active.
    EXPECT_TRUE(d->txtRows->hasFocus() || !d->isActiveWindow());
    host.clear();
    d->txtRows->setText("4");
    d->cmdOK->click();
    EXPECT_TRUE(texts().empty()) << texts().front();
    // 4 rows typed by hand, times 3 columns still there from dem, times 4 bytes per float: 48
    // bytes.
    EXPECT_EQ(fs::file_size(p("blank.kuv")), 4u * 3 * 4);
    settle();
    EXPECT_FALSE(d);
}

// Typed edges that make no grid are refused naming the box, which is
// emptied; the dialog stays open and nothing is written.
TEST_F(IODialogs, BlankImageDialogEmptiesTheEdgeThatMakesNoGrid) {
    ScopedMainWindow main;
    QPointer<gui::frmBlankImage> d = qobject_cast<gui::frmBlankImage*>(open("mnuBlankImage"));
    ASSERT_TRUE(d);
    d->txtOutput->setText("blank");
    // Only the X edges are out of order. The Y edges and the counts are valid, so the one message
    // expected can come from nothing else.
    d->txtMinX->setText("1000");
    d->txtMaxX->setText("0");
    d->txtMinY->setText("0");
    d->txtMaxY->setText("500");
    d->txtCols->setText("5");
    d->txtRows->setText("5");
    d->cmdOK->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Maximum X (0) is not above Minimum X (1000)."});
    // Of the two edges that disagree, only the maximum, named first in the message, is emptied;
    // the minimum of 1000 stays for the next try.
    EXPECT_EQ(d->txtMaxX->text(), "");
    EXPECT_EQ(d->txtMinX->text(), "1000");
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(fs::exists(p("blank.dep")));
    d->close();
    settle();
}

TEST_F(IODialogs, LineEndDialogIsSharedAndRepairs) {
    ScopedMainWindow main;
    // The text has bare line feeds and no end on its last line, so both kinds of repair are needed
    // in one file.
    write("grid.asc", "1 2\n3 4");
    QPointer<gui::frmDEMFormat> d = qobject_cast<gui::frmDEMFormat*>(open("mnuEOL"));
    ASSERT_TRUE(d);
    // A second opening returns the same window, so this dialog is shared, unlike the file manager,
    // which opens anew each time.
    EXPECT_EQ(open("mnuEOL"), d.data());
    EXPECT_EQ(d->windowTitle(), "Format DEM 'End of Line' Characters");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(750));
    EXPECT_EQ(d->Frame1->title(), "Input ASCII DEM:");
    EXPECT_FALSE(d->Frame2->isVisible());
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmDEMFormat"));
    d->cmdOpenFile->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("grid.asc"));
    f->doYourThing();
    settle();
    EXPECT_EQ(d->txtDEM->text(), "grid.asc");
    d->cmdOK->click();
    EXPECT_TRUE(texts().empty()) << texts().front();
    // The file is rewritten in place, as the dialog shows no output box. Each line feed becomes a
    // carriage return and line feed, and the last line gains an ending: 7 bytes grow to 10.
    EXPECT_EQ(bytes("grid.asc"), "1 2\r\n3 4\r\n");
    settle();
    EXPECT_FALSE(d);
}

// Adds an image that sorts ahead of dem, so that the first entry is known, and a vector file for
// the other file type of the manager.
class FileAttsDialog : public IODialogs {
  protected:
    FileAttsDialog() {
        // The name b puts this image first in the list, and the tests expect b.dep wherever the
        // manager has to fall back to the first entry.
        writeImage("b", 2, 1, {1, 2}, 1, 0, 2, 0);
        // A vector file of one point.
        Bytes v;
        // The file is built value by value, so no struct padding can get in. The first two floats
        // are the minimum and maximum value, both 3, which the manager shows and later rewrites.
        for (float x : {3.0f, 3.0f}) v.s.append(reinterpret_cast<const char*>(&x), 4);
        for (double x : {10.0, 0.0, 10.0, 0.0}) v.s.append(reinterpret_cast<const char*>(&x), 8);
        for (float x : {1.0f, 3.0f, 5.0f, 5.0f}) v.s.append(reinterpret_cast<const char*>(&x), 4);
        write("pts.vtr", v.s);
    }
    gui::frmFileAtts* openManager() { return qobject_cast<gui::frmFileAtts*>(open("mnuFileAtts")); }
    // Making the entry current in code stands for a user's choice and sets off the same loading
    // and warnings. ASSERT_FALSE leaves only this helper when the entry is missing, not the
    // calling test.
    void select(gui::frmFileAtts* d, const char* entry) {
        const auto items = d->File1->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << entry;
        d->File1->setCurrentItem(items.front());
    }
};

TEST_F(FileAttsDialog, OpensOnTheDisplayDialogsImageAndShowsItsHeader) {
    ScopedMainWindow main;
    // The fixture registers no display dialogs, so the test does it itself and takes the names
    // back at its end.
    gui::registerDisplayDialogs(
        [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
    auto* display = gui::frmDisplay::instance();
    ASSERT_NE(display, nullptr);
    // The manager takes its first entry from this box when it is opened through the display hook:
    // the typed dem selects dem.dep and not b.dep, which comes first in the list.
    display->txtDEM->setText("dem");
    ASSERT_TRUE(gui::displayHooks().openFileAttributes);
    gui::displayHooks().openFileAttributes();
    auto all = main.window->findChildren<gui::frmFileAtts*>();
    ASSERT_EQ(all.size(), 1);
    gui::frmFileAtts* d = all[0];
    EXPECT_EQ(d->windowTitle(), "File Attributes");
    // A window of fixed size has equal minimum and maximum sizes, so a difference between them
    // means that it can be resized.
    EXPECT_NE(gui::frameOf(d)->minimumSize(), gui::frameOf(d)->maximumSize()) << "sizable";
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_EQ(d->selectedEntry(), "dem.dep");
    EXPECT_EQ(d->lblName->text(), "dem");
    EXPECT_EQ(d->txtMaxY->text(), "260");
    EXPECT_EQ(d->txtCols->text(), "3");
    // The resolution is derived from the extent: 60 in Y over 2 rows and 90 in X over 3 columns
    // both give 30.
    EXPECT_EQ(d->lblGridRes->text(), "30");
    // The alignment is a set of flags and may hold a vertical part too, so it is masked before it
    // is compared.
    EXPECT_EQ(d->txtMinVal->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmFileAtts"));
    // Without the Display Image dialog's name: the first entry.
    display->txtDEM->setText(" ");
    gui::frmFileAtts* second = openManager();
    EXPECT_NE(second, d);
    EXPECT_EQ(second->selectedEntry(), "b.dep");
    for (const char* c : {"frmDisplay", "frmDisplayVec", "frmPalette", "frmColour", "frmCoord"})
        gui::unregisterDialog(c);
}

TEST_F(FileAttsDialog, VectorFilesWarningsAndSaving) {
    ScopedMainWindow main;
    gui::frmFileAtts* d = openManager();
    ASSERT_NE(d, nullptr);
    d->cboFileType->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, and setCurrentIndex does not count as
    // one. The signal is invoked by hand, or the manager would not switch its list.
    QMetaObject::invokeMethod(d->cboFileType, "activated", Q_ARG(int, 1));
    EXPECT_EQ(d->selectedEntry(), "pts.vtr");
    EXPECT_FALSE(d->txtMinX->isEnabled());
    EXPECT_FALSE(d->txtRows->isEnabled());
    EXPECT_TRUE(d->txtMinVal->isEnabled());
    EXPECT_EQ(d->txtRows->text(), "n/a");
    EXPECT_EQ(d->lblGridRes->text(), "n/a");
    EXPECT_EQ(d->txtMaxVal->text(), "3");
    EXPECT_TRUE(savePicture(d, "frmFileAtts_vector"));
    // The key is typed behind the 3 already in the box, which makes 30, the value that the file
    // must hold after saving.
    QTest::keyClicks(d->txtMaxVal, "0");
    EXPECT_TRUE(d->unsavedChanges());
    d->cmdSave->click();
    EXPECT_TRUE(texts().empty()) << texts().front();
    EXPECT_FALSE(d->unsavedChanges());
    float range[2];
    // Copies the first 8 bytes, the minimum and maximum, out of the file's content. The temporary
    // string lives to the end of this statement, long enough for memcpy.
    std::memcpy(range, bytes("pts.vtr").data(), 8);
    EXPECT_EQ(range[1], 30.0f);

    // Back to images: typing then choosing another file warns once.
    d->cboFileType->setCurrentIndex(0);
    QMetaObject::invokeMethod(d->cboFileType, "activated", Q_ARG(int, 0));
    EXPECT_TRUE(d->txtMinX->isEnabled());
    EXPECT_EQ(d->selectedEntry(), "b.dep");
    // This edit of b.dep is left unsaved on purpose: the minimum becomes 1 followed by 9, and
    // choosing another file must warn about it.
    QTest::keyClicks(d->txtMinVal, "9");
    select(d, "dem.dep");
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "The changes that you have made to this file have not been saved."});
    // The 1 is dem's own minimum, so the new file's header has replaced the typed text and the
    // edit was not carried along.
    EXPECT_EQ(d->txtMinVal->text(), "1");
    select(d, "b.dep");
    // The count is still 1 on the way back to b.dep: the warning drops the edit, and moving on
    // again is not reported a second time.
    EXPECT_EQ(texts().size(), 1u);
    // OK with an edit asks; No drops it and closes.
    host.clear();
    QTest::keyClicks(d->txtMaxVal, "9");
    // The answer has to wait in the host before the click, because the question is asked and
    // answered inside it.
    host.queueAnswer(MessageAnswer::No);
    // The dialog is deleted once it closes, after which `d` would dangle; only the guard may be
    // looked at from then on.
    QPointer<gui::frmFileAtts> guard(d);
    d->cmdOK->click();
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Would you like to save the changes that you have made."});
    settle();
    EXPECT_FALSE(guard);
}

TEST_F(FileAttsDialog, DeleteRenameCopyExportAndDisplay) {
    ScopedMainWindow main;
    gui::frmFileAtts* d = openManager();
    select(d, "b.dep");
    // The Delete key asks as the button does; No keeps the files.
    host.queueAnswer(MessageAnswer::No);
    QTest::keyClick(d->File1, Qt::Key_Delete);
    // The question names the image without its extension, since deleting takes both the .dep and
    // the .kuv file.
    EXPECT_EQ(texts(), std::vector<std::string>{"Are you sure you want to delete: b"});
    EXPECT_TRUE(exists("b.kuv"));
    // Rename, cancelled; then Copy with a name.
    d->cmdRename->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    f->close();
    settle();
    // Command1 is the copy button. The new name is typed without an extension and yields a full
    // pair, while the source pair stays in place.
    d->Command1->click();
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    f->txtFileName->setText("c");
    f->doYourThing();
    settle();
    EXPECT_TRUE(exists("c.dep"));
    EXPECT_TRUE(exists("c.kuv"));
    EXPECT_TRUE(exists("b.dep")) << "a copy";
    // Delete with Yes takes both files.
    select(d, "c.dep");
    // Clears the earlier question and queues a new answer. The click below would otherwise find no
    // Yes waiting for it.
    host.clear();
    host.queueAnswer(MessageAnswer::Yes);
    d->cmdDelete->click();
    EXPECT_FALSE(exists("c.dep"));
    EXPECT_FALSE(exists("c.kuv"));
    // Export opens the raster dialog preset.
    select(d, "dem.dep");
    d->cmdExport->click();
    auto ie = main.window->findChildren<gui::frmIE*>();
    ASSERT_EQ(ie.size(), 1);
    EXPECT_EQ(ie[0]->txtDEM->text(), "dem");
    EXPECT_TRUE(ie[0]->optTtoIbin->isChecked());
    // Display opens an image window.
    gui::registerDisplayDialogs(
        [](const std::string& c, std::function<QWidget*()> fn) { gui::registerDialog(c, fn); });
    // The palettes are written to the test folder, and the program folder is pointed there, before
    // the display is started, so the image window finds its palettes without an installed program.
    writePalettes(dir.path());
    host.setProgramFolder(dir.path());
    d->cmdDisplay->click();
    settle();
    EXPECT_FALSE(gui::ImageWindows::all().empty());
    for (const char* c : {"frmDisplay", "frmDisplayVec", "frmPalette", "frmColour", "frmCoord"})
        gui::unregisterDialog(c);
}

// A pair made elsewhere, x.DEP over x.kuv, is in the way of a copy named
// "x": the manager asks before replacing it, and No leaves it.
TEST_F(FileAttsDialog, ACopyOntoAHeaderInAnotherLetterCaseAsksFirst) {
    // The header and data stand for 2 by 2 cells of 4 bytes, hence 16 bytes. The test tells x.DEP
    // from x.dep, so it needs a file system that keeps letter cases apart.
    write("x.DEP", "2 x 2 header");
    write("x.kuv", std::string(16, '\0'));
    ScopedMainWindow main;
    gui::frmFileAtts* d = openManager();
    select(d, "b.dep");
    // No has to come first: it leaves the old pair in place for the second round, where Yes
    // replaces it. The other way round, there would be no x.DEP left to keep.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        host.clear();
        host.queueAnswer(answer);
        d->Command1->click();
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr);
        f->txtFileName->setText("x");
        f->doYourThing();
        settle();
        ASSERT_FALSE(texts().empty());
        // The question names x.dep, the file about to be written, although the one in the way is
        // called x.DEP. An exact look-up of x.dep alone would have found nothing to ask about.
        EXPECT_EQ(texts()[0], "Are you sure you want to overwrite: " + p("x.dep").string());
        if (answer == MessageAnswer::No) {
            // Asked again for another name: closed unanswered.
            if (gui::frmDialog* again = gui::frmDialog::current()) again->close();
            settle();
            EXPECT_EQ(bytes("x.DEP"), "2 x 2 header");
            EXPECT_FALSE(exists("x.dep"));
        }
    }
    // After Yes the old header must be gone; left behind, it would be a second header, describing
    // 2 by 2 cells, over the new x.kuv of 2 by 1.
    EXPECT_FALSE(exists("x.DEP"));
    EXPECT_EQ(bytes("x.dep"), bytes("b.dep"));
    EXPECT_EQ(bytes("x.kuv"), bytes("b.kuv"));
}

}  // namespace
}  // namespace kuv::test
