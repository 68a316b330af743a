// The Change Pixel Values grid editor offscreen: the view, the keyboard,
// dragging a selection, giving it a value, saving and closing.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <numeric>

#include "analysis/frmDataGrid.h"
#include "analysis/register_analysis_dialogs.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/recording_host.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

using gui::frmDataGrid;

class DataGrid : public ::testing::Test {
  protected:
    DataGrid() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        gui::registerAnalysisDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
        std::vector<float> big(30 * 20);
        std::iota(big.begin(), big.end(), 0.0f);
        writeImageFile(dir / "big.dep", 20, 30, big);
        writeImageFile(dir / "small.dep", 3, 2, {1.23456789f, 2, 3, 4, 5, 6});
    }
    ~DataGrid() override {
        closeTopLevelWindows();
        gui::unregisterDialog("frmDataGrid");
    }
    frmDataGrid* openGrid(const char* name) {
        auto* d = openCommand<frmDataGrid>("mnuUpdate");
        if (!d) return nullptr;
        d->txtOpen->setText(name);
        d->cmdOpen->click();
        settle();
        return d;
    }
    void key(frmDataGrid* d, Qt::Key k) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : d->txtField[0], k);
        settle();
    }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
};

TEST_F(DataGrid, DesignAndASmallImage) {
    ScopedMainWindow main;
    QPointer<frmDataGrid> d = openGrid("small");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Data Grid");
    EXPECT_TRUE(gui::frameOf(d)->isMaximized());
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // 3 × 2 boxes and buttons shown, the others hidden.
    EXPECT_TRUE(d->txtField[2]->isVisible());
    EXPECT_FALSE(d->txtField[3]->isVisible());
    EXPECT_TRUE(d->txtField[14 + 2]->isVisible());
    EXPECT_FALSE(d->txtField[28]->isVisible());
    EXPECT_FALSE(d->cmdRow[2]->isVisible());
    EXPECT_EQ(d->VScroll1->maximum(), 1);
    EXPECT_EQ(d->HScroll1->maximum(), 2);
    EXPECT_EQ(d->txtField[0]->text(), "1.234568");
    EXPECT_EQ(d->txtValue->text(), "1.234568");
    EXPECT_TRUE(d->txtField[0]->font().bold());
    EXPECT_TRUE(savePicture(d, "frmDataGrid"));

    // An edited cell is saved as typed; the one only shown keeps its bits.
    d->txtField[1]->setFocus();
    QTest::keyClicks(d->txtField[1], "9");
    d->txtField[1]->setText("");
    QTest::keyClicks(d->txtField[1], "-8.5");
    EXPECT_TRUE(d->image().changed());
    ASSERT_TRUE(d->save());
    const std::vector<float> saved = readDataFile(dir / "small.kuv");
    EXPECT_EQ(saved[0], 1.23456789f);
    EXPECT_EQ(saved[1], -8.5f);
    // An entry that is no number is refused, naming its cell.
    d->txtField[14]->setFocus();
    d->txtField[14]->clear();
    QTest::keyClicks(d->txtField[14], "abc");
    host.clear();
    EXPECT_FALSE(d->save());
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"The value in row 1, column 0 is not a number: abc"});
    // Closing with edits asks; No discards.
    host.clear();
    host.queueAnswer(MessageAnswer::No);
    d->cmdClose->click();
    settle();
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(d->image().open());
    host.clear();
    EXPECT_FALSE(d->save());
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"There is no file open to be saved."});
    EXPECT_EQ(readDataFile(dir / "small.kuv"), saved);
}

TEST_F(DataGrid, KeyboardMovesAndTheViewFollows) {
    ScopedMainWindow main;
    QPointer<frmDataGrid> d = openGrid("big");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->VScroll1->maximum(), 29);
    EXPECT_EQ(d->HScroll1->maximum(), 19);
    // Down from the last box row scrolls one row, the focus in the same box.
    d->txtField[23 * 14]->setFocus();
    settle();
    key(d, Qt::Key_Down);
    EXPECT_EQ(d->topRow(), 1);
    EXPECT_TRUE(d->txtField[23 * 14]->hasFocus());
    EXPECT_EQ(d->txtField[23 * 14]->text(), "480");  // row 24, column 0
    EXPECT_EQ(d->VScroll1->value(), 24);
    key(d, Qt::Key_Up);
    EXPECT_EQ(d->topRow(), 1);
    // Page Down near the end: the last row in the last box row.
    key(d, Qt::Key_PageDown);
    EXPECT_EQ(d->topRow(), 6);
    EXPECT_EQ(d->anchor().row, 29);
    key(d, Qt::Key_Home);
    EXPECT_EQ(d->topRow(), 0);
    EXPECT_TRUE(d->txtField[0]->hasFocus());
    key(d, Qt::Key_Up);  // in the first row nothing changes
    key(d, Qt::Key_Left);
    EXPECT_EQ(d->anchor().row, 0);
    EXPECT_EQ(d->anchor().column, 0);
    key(d, Qt::Key_End);
    EXPECT_EQ(d->topRow(), 6);
    EXPECT_EQ(d->leftColumn(), 6);
    EXPECT_TRUE(d->txtField[23 * 14 + 13]->hasFocus());
    EXPECT_EQ(d->txtField[23 * 14 + 13]->text(), "599");
}

TEST_F(DataGrid, ADraggedSelectionTakesTheValueInEveryHighlightedCell) {
    ScopedMainWindow main;
    QPointer<frmDataGrid> d = openGrid("big");
    ASSERT_TRUE(d);
    // From bottom right (box row 3, column 4) to top left (row 1, column 2).
    QLineEdit* from = d->txtField[3 * 14 + 4];
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(5 - 2 * from->width(), 5 - 2 * from->height()),
                     from->mapToGlobal(QPointF(5 - 2 * from->width(), 5 - 2 * from->height())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(from, &move);
    QTest::mouseRelease(from, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(d->end().row, 1);
    EXPECT_EQ(d->end().column, 2);
    d->txtValue->setText("-7");
    QTest::keyClick(d->txtValue, Qt::Key_Return);
    int highlighted = 0;
    for (int k = 0; k < 336; ++k) {
        const bool in = d->txtField[k]->palette().color(QPalette::Base) == QColor(200, 220, 255);
        highlighted += in;
        EXPECT_EQ(d->txtField[k]->text() == "-7", in) << k;
    }
    EXPECT_EQ(highlighted, 9);
    // Closing the window with edits asks; Cancel keeps it.
    host.queueAnswer(MessageAnswer::Cancel);
    gui::frameOf(d)->close();
    settle();
    ASSERT_TRUE(d);
    EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
}  // namespace kuv::test
