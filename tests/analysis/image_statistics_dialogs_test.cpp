// The Image Histogram and Image Correlation dialogs under the offscreen
// platform: their menu commands, captions and defaults, the mask controls,
// the range preset, the number boxes' key filter and Enter, and each tool run
// from its menu item, the histogram's chart window with its read-out
// (pictured).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "analysis/frmCorrelation.h"
#include "analysis/frmHistogram.h"
#include "analysis/image_correlation.h"
#include "analysis/register_analysis_dialogs.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmChart.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "raster/chart_drawing.h"
#include "raster/chart_scale.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmCorrelation;
using gui::frmHistogram;

// Opens the two statistics dialogs by menu key, drives them with clicks, focus moves and key
// events, and reads the outcome from the widgets, the recording host and the chart windows. The
// fixture registers the dialogs and the chart window, writes three small images and makes its
// temporary folder the working directory, so a test can type a bare name such as dem. Messages and
// reports pile up in the one host, so steps that expect a fresh message clear it first. Dialogs
// are held by QPointer, which turns null on deletion, and that tells a finished run from a refused
// one.
class ImageStatisticsDialogs : public ::testing::Test {
  protected:
    ImageStatisticsDialogs() {
        // The members are built before this body runs, so the host and the main window already
        // exist when the dialogs are registered and the images written.
        host.setWorkingDirectory(dir.path());
        gui::registerAnalysisDialogs([](const std::string& name, std::function<QWidget*()> f) {
            gui::registerDialog(name, std::move(f));
        });
        gui::installChartWindow();
        // dem and mask share the shape 4 by 3, so mask fits dem; dem2 is 2 by 2 and serves as the
        // image of other dimensions. The mask alternates 1 and 2, so each of the two values picks
        // six of dem's twelve cells.
        writeImageFile(dir / "dem.dep", 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        writeImageFile(dir / "dem2.dep", 2, 2, {-2.5f, 0, 7.25f, 1});
        writeImageFile(dir / "mask.dep", 4, 3, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
    }
    ~ImageStatisticsDialogs() override {
        // A test that stopped halfway can leave the file dialog open, so it is cancelled before
        // the dialogs are unregistered and the windows go.
        if (gui::frmDialog* f = gui::frmDialog::current()) f->cancel();
        for (const char* name : {"frmHistogram", "frmCorrelation"}) gui::unregisterDialog(name);
        setChartOpener(nullptr);
        // Reset by hand rather than left to the member's destructor: the main window goes while
        // the host and the folder still exist, and before the remaining top-level windows are
        // closed.
        main.reset();
        closeTopLevelWindows();
    }

    // Charts are found as descendants of the main window, so the count covers those opened by
    // earlier runs in the same test, not just the newest.
    std::vector<gui::frmChart*> charts() const {
        std::vector<gui::frmChart*> out;
        for (gui::frmChart* c : main->window->findChildren<gui::frmChart*>()) out.push_back(c);
        return out;
    }
    // Moves the focus from `from` to `to` as a click or Tab would.
    static void moveFocus(QWidget* from, QWidget* to) {
        // The first box must hold the focus before it can lose it. Without this step the second
        // setFocus would not count as leaving `from`, and whatever hangs on leaving the box would
        // not run.
        from->setFocus();
        settle();
        to->setFocus();
        settle();
    }

    TempDir dir;
    RecordingHost host;
    // Declared after the host it refers to, so it is destroyed first and never outlives it.
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    // Held by pointer so that the destructor can end the main window ahead of the other members.
    std::unique_ptr<ScopedMainWindow> main = std::make_unique<ScopedMainWindow>();
};

// Finds a control by object name and type. EXPECT is used because ASSERT needs a function
// returning void; a missing control is therefore recorded under its name and null is returned.
template <class T>
T* child(QWidget* d, const char* name) {
    T* c = d->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST_F(ImageStatisticsDialogs, EachDialogHasItsControlsCaptionsAndDefaults) {
    // One row per menu command: the key to open it with, the caption, the width in twips, the text
    // expected in each named control and the boxes whose text is right-aligned.
    struct Case {
        const char* key;
        const char* caption;
        int widthTwips;
        std::vector<std::pair<const char*, const char*>> texts;
        std::vector<const char*> rightAligned;
    };
    const Case cases[] = {
        {"mnuHistogram",
         "Image Histogram",
         4290,
         {{"Frame1", "Input Image:"},
          {"txtDEM", ""},
          {"cmdOpenFile", "..."},
          {"Frame2", "Options:"},
          {"Label3", "Bin Size:"},
          {"txtContInt", "1.0"},
          {"Label1", "Lowest value:"},
          {"txtLowestCont", ""},
          {"Label2", "Highest value:"},
          {"txtHighestCont", ""},
          {"chkCummulative", "Cumulative Distribution"},
          {"Label5", "Apply a mask?"},
          {"optYes", "Yes"},
          {"optNo", "No"},
          {"cmdOpen2", "..."},
          {"Label4", "Mask Value: "},
          {"txtMaskValue", ""},
          {"cmdOK", "OK"},
          {"cmdExit", "Cancel"}},
         {"txtContInt", "txtLowestCont", "txtHighestCont", "txtMaskValue"}},
        {"mnuCorrelation",
         "Image Correlation",
         4290,
         {{"Frame3", "First Image:"},
          {"txtDEM", ""},
          {"cmdOpenFile", "..."},
          {"Label2", "Background Value (blank if none):"},
          {"txtBackground1", ""},
          {"Frame1", "Second Image:"},
          {"txtDEM2", ""},
          {"cmdOpen2", "..."},
          {"Label1", "Background Value (blank if none):"},
          {"txtBackground2", ""},
          {"cmdOK", "OK"},
          {"cmdExit", "Cancel"}},
         {"txtBackground1", "txtBackground2"}},
    };
    for (const Case& c : cases) {
        // Opened through the common base type, so one loop serves both dialogs; what differs
        // between them is looked up by control name.
        QPointer<gui::ToolDialog> d = openCommand<gui::ToolDialog>(c.key);
        ASSERT_TRUE(d) << c.key;
        EXPECT_EQ(d->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(d->width(), gui::twips(c.widthTwips)) << c.key;
        for (const auto& [name, text] : c.texts) EXPECT_EQ(controlText(d, name), text) << name;
        for (const char* name : c.rightAligned)
            EXPECT_TRUE(child<QLineEdit>(d, name)->alignment() & Qt::AlignRight) << name;
        // Measured on the frame around the dialog, so the frame's own parts count as well as the
        // controls.
        EXPECT_TRUE(nothingClipped(gui::frameOf(d)));
        EXPECT_TRUE(savePicture(gui::frameOf(d), d->objectName().toStdString()));
        EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000)) << c.key;
    }
    // A new instance per opening.
    QPointer<frmHistogram> h1 = openCommand<frmHistogram>("mnuHistogram");
    // The first dialog is left open on purpose: two live objects cannot share an address, so
    // differing pointers prove two instances.
    QPointer<frmHistogram> h2 = openCommand<frmHistogram>("mnuHistogram");
    EXPECT_NE(h1.data(), h2.data());
    QPointer<frmCorrelation> c1 = openCommand<frmCorrelation>("mnuCorrelation");
    QPointer<frmCorrelation> c2 = openCommand<frmCorrelation>("mnuCorrelation");
    EXPECT_NE(c1.data(), c2.data());
    // Read through h1, so the first dialog has to survive the second opening.
    EXPECT_EQ(h1->height(), gui::twips(4590));
}

TEST_F(ImageStatisticsDialogs, TheMaskControlsStandUnderYesOnly) {
    QPointer<frmHistogram> d = openCommand<frmHistogram>("mnuHistogram");
    ASSERT_TRUE(d);
    // True only if all four mask controls agree with `shown`; maskShown(false) therefore means
    // every one is hidden, not merely one of them. isVisibleTo asks about the state relative to
    // the dialog, so the answer does not depend on the dialog itself being on the screen.
    const auto maskShown = [&](bool shown) {
        for (QWidget* w :
             {static_cast<QWidget*>(d->txtMask), static_cast<QWidget*>(d->cmdOpen2),
              static_cast<QWidget*>(d->txtMaskValue), static_cast<QWidget*>(d->Label4)})
            if (w->isVisibleTo(d) != shown) return false;
        return true;
    };
    EXPECT_TRUE(d->optNo->isChecked());
    EXPECT_TRUE(maskShown(false));
    // The question itself stays visible under No, otherwise there would be nothing to explain the
    // Yes and No buttons.
    EXPECT_TRUE(d->Label5->isVisibleTo(d));
    d->optYes->click();
    EXPECT_TRUE(maskShown(true));
    // The options must follow the radio buttons too, since a switch that only showed the controls
    // would leave the mask out of the run.
    EXPECT_TRUE(d->options().useMask);
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmHistogram_mask"));
    d->optNo->click();
    EXPECT_TRUE(maskShown(false));
    EXPECT_FALSE(d->options().useMask);
}

TEST_F(ImageStatisticsDialogs, TheRangePresetFollowsTheNameAndKeepsATypedRange) {
    QPointer<frmHistogram> d = openCommand<frmHistogram>("mnuHistogram");
    ASSERT_TRUE(d);
    d->txtDEM->setText("dem");
    // Setting the text alone does not move the focus; the range is expected once the name box has
    // been left. 1 and 12 are the smallest and largest cells of dem.
    moveFocus(d->txtDEM, d->txtContInt);
    EXPECT_EQ(d->txtLowestCont->text(), "1");
    EXPECT_EQ(d->txtHighestCont->text(), "12");
    EXPECT_EQ(d->txtContInt->text(), "1.0");  // the bin size is not touched
    // Leaving the box again without changing the name keeps a typed range.
    d->txtLowestCont->setText("3");
    moveFocus(d->txtDEM, d->txtHighestCont);
    EXPECT_EQ(d->txtLowestCont->text(), "3");
    // Another name fills the range again, also left through the "..." button.
    d->txtDEM->setText("dem2");
    moveFocus(d->txtDEM, d->cmdOpenFile);
    // The boxes are read only after the focus has moved on from the button, so either of the two
    // moves may be the one that fills them. dem2 runs from -2.5 to 7.25.
    moveFocus(d->cmdOpenFile, d->txtContInt);
    EXPECT_EQ(d->txtLowestCont->text(), "-2.5");
    EXPECT_EQ(d->txtHighestCont->text(), "7.25");
    EXPECT_TRUE(host.messages.empty());
    // A name without its image: the message, and the boxes as they were.
    d->txtDEM->setText("nothing");
    moveFocus(d->txtDEM, d->txtContInt);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Image file does not exist."});
    EXPECT_EQ(host.messages[0].title, kTitleError);
    EXPECT_EQ(d->txtLowestCont->text(), "-2.5");
    // The file dialog's answer presets the range at once.
    d->cmdOpenFile->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("dem.dep"));
    f->doYourThing();
    settle();
    ASSERT_TRUE(d);
    // The box receives the name without its extension.
    EXPECT_EQ(d->txtDEM->text(), "dem");
    // No focus move happens here by hand: the range changes from dem2's -2.5 and 7.25 to dem's 1
    // and 12 through the answer alone.
    EXPECT_EQ(d->txtLowestCont->text(), "1");
    EXPECT_EQ(d->txtHighestCont->text(), "12");
}

TEST_F(ImageStatisticsDialogs, TheNumberBoxesFilterKeysOnReleaseAndEnterRuns) {
    QPointer<frmHistogram> d = openCommand<frmHistogram>("mnuHistogram");
    ASSERT_TRUE(d);
    d->optYes->click();
    d->txtMaskValue->setText("12");
    // Home and Shift type no character, so their release must neither raise the message nor empty
    // the box.
    QTest::keyClick(d->txtMaskValue, Qt::Key_Home);
    QTest::keyClick(d->txtMaskValue, Qt::Key_Shift);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(d->txtMaskValue->text(), "12");
    // One letter costs the whole entry: the box ends empty rather than back at 12, and the message
    // comes once.
    QTest::keyClick(d->txtMaskValue, Qt::Key_A);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kInvalidValue});
    EXPECT_EQ(d->txtMaskValue->text(), "");
    host.clear();
    // Only the release is judged: a press alone changes nothing.
    QTest::keyPress(d->txtContInt, Qt::Key_B);
    EXPECT_TRUE(host.messages.empty());
    QTest::keyRelease(d->txtContInt, Qt::Key_B);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kInvalidValue});
    host.clear();
    // Select all is no typed character, also when Control is let go before
    // the letter; the box keeps its text, selected.
    d->txtContInt->setText("2.5");
    d->txtContInt->setFocus();
    // Events are built by hand because a single QTest::keyClick with a modifier lets the letter go
    // before Control, and this case needs the reverse order.
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                          const QString& text) {
        QKeyEvent event(type, key, mods, text);
        QApplication::sendEvent(d->txtContInt, &event);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, "");
    // Control with A carries the character of code 1 as its text, not the letter a.
    send(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, "");
    // Taken by itself this release looks like a plain typed a, with no modifier and the text "a".
    // It can be told apart only by what was pressed before it, and a filter looking at the release
    // alone would clear the box.
    send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(d->txtContInt->text(), "2.5");
    EXPECT_EQ(d->txtContInt->selectedText(), "2.5");
    QTest::keyClick(d->txtContInt, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "2.5");
    // Selecting all before pasting makes the pasted 2.5 replace whatever the box holds. Neither
    // shortcut may be judged as a typed letter.
    QTest::keyClick(d->txtLowestCont, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d->txtLowestCont, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d->txtLowestCont->text(), "2.5");
    EXPECT_TRUE(host.messages.empty());
    d->txtContInt->setFocus();
    d->txtContInt->selectAll();
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmHistogram_select_all"));

    // Enter released in a number box runs the tool as OK does; the dialog
    // closes after the run and the chart is open.
    d->optNo->click();
    d->txtDEM->setText("dem");
    d->txtContInt->setText("1");
    d->txtLowestCont->setText("1");
    d->txtHighestCont->setText("12");
    QTest::keyClick(d->txtHighestCont, Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    // The pointer is null only if the dialog was really deleted; a hidden dialog would still be
    // found here.
    EXPECT_FALSE(d);
    ASSERT_EQ(charts().size(), 1u);

    // Enter pressed in the name box runs it too; a refused run leaves the
    // dialog shown.
    QPointer<frmHistogram> e = openCommand<frmHistogram>("mnuHistogram");
    ASSERT_TRUE(e);
    e->txtDEM->setText("dem");
    // Equal limits are refused as well as reversed ones: 5 is not less than 5. Raising the upper
    // limit to 9 below is enough for the same dialog to run.
    e->txtLowestCont->setText("5");
    e->txtHighestCont->setText("5");
    QTest::keyClick(e->txtDEM, Qt::Key_Return);
    settle();
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"Lowest value must be less than the highest."});
    ASSERT_TRUE(e);
    EXPECT_TRUE(gui::frameOf(e)->isVisible());
    e->txtHighestCont->setText("9");
    host.clear();
    QTest::keyClick(e->txtDEM, Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(e);
    // The chart of the first run is still open, so the second run brings the count to two.
    EXPECT_EQ(charts().size(), 2u);

    // A box that takes the focus selects its text.
    QPointer<frmHistogram> f = openCommand<frmHistogram>("mnuHistogram");
    ASSERT_TRUE(f);
    f->txtContInt->setFocus();
    settle();
    EXPECT_EQ(f->txtContInt->selectedText(), "1.0");
}

TEST_F(ImageStatisticsDialogs, TheHistogramOfTheSampleDemWithItsReadOut) {
    // With the variable set, the sample image is copied from that folder, header and data file
    // both; without it the small dem stands in, so the test needs nothing installed.
    const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
    std::string name = "dem";
    if (programFolder) {
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(fs::path(programFolder) / "Samples" / f, dir / f);
        name = "sample_dem";
    }
    QPointer<frmHistogram> d = openCommand<frmHistogram>("mnuHistogram");
    ASSERT_TRUE(d);
    d->txtDEM->setText(QString::fromStdString(name));
    moveFocus(d->txtDEM, d->txtContInt);
    // The run depends on the range the preset has just filled in, so an empty box ends the test
    // here with a clear cause.
    ASSERT_FALSE(d->txtLowestCont->text().isEmpty());
    d->txtContInt->setText("5");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    EXPECT_FALSE(d);
    ASSERT_EQ(charts().size(), 1u);
    gui::frmChart* chart = charts().front();
    EXPECT_EQ(chart->windowTitle().toStdString(), "Image Histogram: " + name);
    ASSERT_TRUE(chart->barState().has_value());
    const BarChartState& bars = *chart->barState();
    // At least three bins are needed so that the position 1.2 bins along lies well inside the
    // chart.
    ASSERT_GT(bars.numBins, 2);
    EXPECT_TRUE(savePicture(gui::frameOf(chart), "frmHistogram_chart"));
    // A press 1.2 bins right of the lowest value reads bin 1 (the offset
    // rounded): the value lowest + 1 bin and the count of bin 1; releasing
    // closes the note.
    const double x = bars.lowLimit + bars.barInt * 1.2;
    const QImage& pic = chart->picture();
    // Half the tallest bar's height keeps the press inside the plot vertically; the chart's own
    // scale turns the point into picture pixels.
    const ChartPoint p =
        userToPixel(chart->userScale(), pic.width(), pic.height(), x, bars.maxBin / 2.0);
    chart->pressAt(Qt::LeftButton, QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    EXPECT_TRUE(chart->noteShown());
    // Bin 1 is the first entry of counts, which is indexed from zero. The value is rounded to
    // single before it is turned into text.
    EXPECT_EQ(chart->lblNote->text().toStdString(),
              formatSingle(static_cast<float>(bars.lowLimit + bars.barInt)) + ": " +
                  std::to_string(bars.counts[0]) + " cells");
    chart->releaseAt();
    EXPECT_FALSE(chart->noteShown());
}

TEST_F(ImageStatisticsDialogs, AHistogramRefusedAfterHidingGivesTheDialogBackWithItsEntries) {
    // A mask of other dimensions, and a mask value no cell holds: both are
    // found once the dialog has hidden for the run.
    struct Case {
        const char* mask;
        const char* value;
        const char* message;
    };
    // dem2 fails on shape, 2 by 2 against 4 by 3. mask fits, but holds only 1 and 2, so 7 picks no
    // cell.
    const Case cases[] = {
        {"dem2", "1", "Image and masking image must have the same dimensions."},
        {"mask", "7", "Image does not contain any cells with Mask value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.clear();
        QPointer<frmHistogram> d = openCommand<frmHistogram>("mnuHistogram");
        ASSERT_TRUE(d);
        d->txtDEM->setText("dem");
        d->txtContInt->setText("2");
        d->txtLowestCont->setText("1");
        d->txtHighestCont->setText("12");
        d->chkCummulative->setChecked(true);
        d->optYes->click();
        d->txtMask->setText(c.mask);
        d->txtMaskValue->setText(c.value);
        d->cmdOK->click();
        settle();
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        ASSERT_TRUE(d);
        EXPECT_TRUE(gui::frameOf(d)->isVisible());
        // A refused run must also end its running state and enable OK again, or the retry below
        // could not start.
        EXPECT_FALSE(d->running());
        EXPECT_TRUE(d->cmdOK->isEnabled());
        EXPECT_EQ(d->txtDEM->text(), "dem");
        EXPECT_EQ(d->txtContInt->text(), "2");
        EXPECT_EQ(d->txtLowestCont->text(), "1");
        EXPECT_EQ(d->txtHighestCont->text(), "12");
        EXPECT_TRUE(d->chkCummulative->isChecked());
        EXPECT_TRUE(d->optYes->isChecked());
        EXPECT_EQ(d->txtMask->text(), c.mask);
        EXPECT_EQ(d->txtMaskValue->text(), c.value);
        EXPECT_TRUE(charts().empty());
        // Put right, the same dialog runs and closes.
        d->txtMask->setText("mask");
        d->txtMaskValue->setText("2");
        host.clear();
        d->cmdOK->click();
        settle();
        EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
        EXPECT_FALSE(d);
        // The next case expects no chart after its refusal, so the chart of this one has to go
        // first.
        for (gui::frmChart* chart : charts()) gui::closeChild(chart);
        settle();
    }
}

TEST_F(ImageStatisticsDialogs, TheCorrelationRunsFromEnterInTheSecondNameBox) {
    QPointer<frmCorrelation> d = openCommand<frmCorrelation>("mnuCorrelation");
    ASSERT_TRUE(d);
    d->txtDEM->setText("dem");
    d->txtDEM2->setText("mask");
    // Enter in the first name box does not run.
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.reports.empty());
    d->txtBackground1->setText("x");
    QTest::keyClick(d->txtDEM2, Qt::Key_Return);
    settle();
    // The host has not been cleared since the dialog opened, so exactly one message also shows
    // that Enter in the first box said nothing.
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kInvalidBackground});
    ASSERT_TRUE(d);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    host.clear();
    // A blank background is valid and means none, so clearing the box is all the repair the
    // refused run needs.
    d->txtBackground1->setText("");
    QTest::keyClick(d->txtDEM2, Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    // Exactly one report, so the refused attempt left none behind.
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_NE(host.reports[0].text.find("First Image:\t\t\tdem\r\n"), std::string::npos);
    EXPECT_FALSE(d);
    // Double clicks in both name boxes ask for an image.
    for (const char* box : {"txtDEM", "txtDEM2"}) {
        QPointer<frmCorrelation> e = openCommand<frmCorrelation>("mnuCorrelation");
        ASSERT_TRUE(e);
        QTest::mouseDClick(child<QLineEdit>(e, box), Qt::LeftButton);
        settle();
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr) << box;
        ASSERT_TRUE(f->selectFile("dem2.dep"));
        f->doYourThing();
        settle();
        EXPECT_EQ(controlText(e, box), "dem2");
        // This dialog is never run and so does not close by itself; it is unloaded before the next
        // box is tried with a new one.
        e->unload();
        settle();
    }
}

}  // namespace
}  // namespace kuv::test
