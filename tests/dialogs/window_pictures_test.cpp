// Pictures of every window, kept in the build tree for looking at their
// layout; each must show its controls whole.
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>

#include "dialogs/child_windows.h"
#include "dialogs/frmChart.h"
#include "dialogs/frmDialog.h"
#include "dialogs/frmDialog2.h"
#include "dialogs/frmHelp.h"
#include "dialogs/frmValue.h"
#include "dialogs_gui_support.h"

namespace kuv::test {
namespace {

class WindowPictures : public DialogTest {
  protected:
    // Runs before each test body, so dem2.dep is already there when the file dialog is told to
    // select it. notes.txt falls outside the *.dep filter and inside the *.* one.
    WindowPictures() {
        for (const char* f : {"dem1.dep", "dem2.dep", "notes.txt", "basin.dep"})
            writeTextFile(wdPath(f), "x");
        std::filesystem::create_directories(wdPath("outputs"));
        writeTextFile(std::filesystem::path(palettes()) / "high_relief.plt", "0\t0\t0\r\n");
        writeTextFile(std::filesystem::path(palettes()) / "grey.plt", "0\t0\t0\r\n");
    }
    // The window is settled before it is checked and drawn, since both look at the finished
    // layout. Both checks are EXPECT, so a clipped window still gets its picture and the windows
    // after it are still visited.
    static void save(QWidget* w, const char* name) {
        settle();
        EXPECT_TRUE(nothingClipped(w)) << name;
        EXPECT_TRUE(savePicture(w, name)) << name;
    }
};

TEST_F(WindowPictures, EachWindowOnItsOwnAndInTheMainWindow) {
    {
        // The request stays in scope until after cancel(), and the dialog is cancelled before the
        // next kind is opened.
        gui::FileRequest r;
        r.filter = "|KUV Image File (*.dep)|All Files (*.*)|";
        gui::frmDialog* d = gui::frmDialog::request(r);
        ASSERT_NE(d, nullptr);
        d->selectFile("dem2.dep");
        save(gui::frameOf(d), "frmDialog");
        d->cancel();
    }
    {
        gui::PaletteFileRequest r;
        gui::frmDialog2* d = gui::frmDialog2::request(r);
        ASSERT_NE(d, nullptr);
        save(gui::frameOf(d), "frmDialog2");
        d->cancel();
    }
    gui::frmValue* v = gui::frmValue::openReport(
        "Network Summary", "Order\tLinks\tLength\r\n1\t124\t35.2\r\n2\t31\t18.7\r\n3\t6\t9.4\r\n");
    save(gui::frameOf(v), "frmValue");
    gui::frmChart* c = gui::frmChart::create();
    c->setChartSize(7350, 5295);
    // The scale is set ahead of the drawing calls, whose coordinates, such as the line from -5 to
    // 105 at 360, fit inside it.
    c->setUserScale(-10, 0, 120, 400);
    c->drawBars(10, 0, 10, 360, {40, 120, 210, 330, 280, 190, 120, 70, 30, 10});
    c->line(-5, 360, 105, 360);
    c->printText(0, 370, "0");
    c->printText(95, 370, "100");
    c->setWindowTitle("Image Histogram: dem1");
    gui::showChild(c);
    // The picture is taken between press and release, so it shows the chart with the left button
    // held down.
    c->pressAt(Qt::LeftButton, QPoint(200, 200));
    save(c, "frmChart");
    c->releaseAt();
    // Set before showHelp(), so the help window opens with the shipped folder already in place.
    rec_.setProgramFolder(shippedProgramFolder());
    gui::frmHelp* h = gui::frmHelp::showHelp();
    save(gui::frameOf(h), "frmHelp");
    h->clickIndex();
    save(gui::frameOf(h), "frmHelp_index");
    settle();

    // Windows opened from here on have a main window around them, and the one picture is of that
    // window with its children.
    MainWindowScope main;
    gui::frmValue* inMain = gui::frmValue::openReport("Report", "a\tb\r\nc\td\r\n");
    gui::FileRequest r;
    r.filter = "|KUV Image File (*.dep)|";
    ASSERT_NE(gui::frmDialog::request(r), nullptr);
    gui::frmHelp::showHelp();
    save(main.window(), "main_window_children");
    inMain->txtEditor->clear();
}

}  // namespace
}  // namespace kuv::test
