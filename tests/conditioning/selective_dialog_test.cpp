// The selective depression removal dialog offscreen: its captions and
// initial boxes, the join rules of the filters, the two stages behind one
// button on a small DEM, and the depression table's grid: keys, drags,
// header presses, the value box, the bars, the display rule, sorting and
// copying.

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/frmSelectiveDepRemoval.h"
#include "dialogs/child_windows.h"
#include "host/host.h"
#include "settings/settings_file.h"
#include "support/grid_builders.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::DepressionGrid;
using gui::frmSelectiveDepRemoval;

// Walls of 10 around two basins: the upper one (floor 2) holds a knoll of
// 12 above its pool; the lower one is a single cell of 4.
const std::vector<float> kBasins = {10, 10, 10, 10, 10, 10, 2,  2,  2,  10, 10, 2,
                                    12, 2,  10, 10, 2,  2,  2,  10, 10, 10, 10, 10,
                                    10, 10, 10, 4,  10, 10, 10, 10, 10, 10, 10};

class SelectiveDialog : public ::testing::Test {
  protected:
    SelectiveDialog() : scope_(host_) {
        host_.setWorkingDirectory(dir_.path());
        writeImageFile(dir_.path() / "dem.dep", 5, 7, kBasins);
    }
    ~SelectiveDialog() override {
        host_.probe = nullptr;
        closeTopLevelWindows();
    }

    frmSelectiveDepRemoval* open() {
        auto* d = new frmSelectiveDepRemoval;
        gui::showChild(d);
        return d;
    }

    // A dialog whose table holds `rows` rows: Dep ID i + 1, i cells, "No".
    frmSelectiveDepRemoval* withRows(int rows) {
        frmSelectiveDepRemoval* d = open();
        SelectiveRemovalState& s = d->state();
        s.table = DepressionTable::empty(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            s.table.rows[static_cast<std::size_t>(i)][0] = static_cast<long long>(i + 1);
            s.table.rows[static_cast<std::size_t>(i)][1] = static_cast<long long>(i);
            s.table.rows[static_cast<std::size_t>(i)][7] = std::string("No");
        }
        s.minDepId = 1.0f;
        s.maxDepId = static_cast<float>(rows);
        d->grid->resetView();
        return d;
    }

    static QLineEdit* cell(frmSelectiveDepRemoval* d, int k) {
        return d->grid->txtField[static_cast<std::size_t>(k)];
    }
    static void key(frmSelectiveDepRemoval* d, Qt::Key k, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::keyClick(cell(d, d->grid->currentCell()), k);
    }
    static void mouse(QWidget* w, QEvent::Type type, QPoint at) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static std::string status(const frmSelectiveDepRemoval* d, int row) {
        const auto* s =
            std::get_if<std::string>(&d->state().table.rows[static_cast<std::size_t>(row)][7]);
        return s ? *s : "";
    }
    std::vector<float> output(const std::string& name) const {
        return readDataFile(dir_.path() / (name + ".kuv"));
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    StatusProbeHost host_;
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(SelectiveDialog, OpensInSetupWithTheDefaultFilter) {
    QPointer<frmSelectiveDepRemoval> d = open();
    EXPECT_EQ(d->windowTitle(), "Selective Depression Removal");
    EXPECT_EQ(d->cmdOK->text(), "Continue");
    EXPECT_EQ(d->Command1->text(), "Cancel");
    EXPECT_EQ(d->Frame1->title(), "Input Image:");
    EXPECT_EQ(d->Frame2->title(), "Output Image Name:");
    EXPECT_EQ(d->Frame3->title(), "Filters:");
    EXPECT_EQ(d->Label2->text(), "Fill a depression if:");
    EXPECT_TRUE(d->Label2->font().bold());
    EXPECT_EQ(d->cmdUpdateFilter->text(), "Update Fill Status");
    EXPECT_EQ(d->Combo1[0]->currentText(), "# of Cells");
    EXPECT_EQ(d->Combo3[0]->currentText(), "<=");
    EXPECT_TRUE(d->Combo3[0]->font().bold());
    EXPECT_EQ(d->txtFilterVal[0]->text(), "1");
    for (int k = 1; k < 5; ++k) {
        EXPECT_FALSE(d->Combo1[k]->isEnabled()) << k;
        EXPECT_FALSE(d->txtFilterVal[k]->isEnabled()) << k;
        EXPECT_EQ(d->Combo1[k]->currentText(), "") << k;
    }
    EXPECT_TRUE(d->Combo2[0]->isEnabled());
    for (int j = 1; j < 4; ++j) EXPECT_FALSE(d->Combo2[j]->isEnabled()) << j;
    for (QComboBox* box : d->findChildren<QComboBox*>()) EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(d->Combo1[5]->count(), 7);
    EXPECT_EQ(d->Combo1[5]->currentText(), "Dep ID");
    EXPECT_EQ(d->Combo1[5]->itemText(6), "Elevation");
    EXPECT_EQ(d->cmdSortAscending->toolTip(), "Sort Ascending");
    EXPECT_EQ(d->cmdSortDescending->toolTip(), "Sort Descending");
    EXPECT_EQ(d->cmdCopy->toolTip(), "Copy data to clipboard");
    // The up triangle: blue inside, transparent in the corners.
    const QImage up = d->cmdSortAscending->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(up.pixelColor(8, 10), QColor(0, 0, 255));
    EXPECT_EQ(up.pixelColor(0, 0).alpha(), 0);
    const QImage down = d->cmdSortDescending->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(down.pixelColor(8, 5), QColor(0, 0, 255));
    EXPECT_EQ(down.pixelColor(8, 13).alpha(), 0);
    // The grid over the empty table of 17 rows.
    EXPECT_EQ(d->grid->cmdCol[7]->text(), "Fill Status");
    EXPECT_EQ(d->grid->cmdRow[16]->text(), "16");
    EXPECT_EQ(cell(d, 0)->text(), "0");
    EXPECT_EQ(d->grid->VScroll1->maximum(), 16);
    EXPECT_FALSE(d->grid->cmdCorner->isEnabled());
    // The grid's places: the first cell, the pitch with its overlap, the bars.
    EXPECT_EQ(cell(d, 0)->mapTo(d, QPoint(0, 0)), QPoint(4800 / 15, 780 / 15));
    EXPECT_EQ(cell(d, 9)->mapTo(d, QPoint(0, 0)), QPoint((4800 + 960) / 15, (780 + 345) / 15));
    EXPECT_EQ(d->grid->VScroll1->mapTo(d, QPoint(0, 0)).x(), 12480 / 15);
    EXPECT_EQ(d->grid->HScroll1->mapTo(d, QPoint(0, 0)).y(), 6660 / 15);
    EXPECT_EQ(d->width(), (12480 + 255 + 120) / 15);
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmSelectiveDepRemoval_setup"));
}

TEST_F(SelectiveDialog, JoinBoxesEnableAndClearTheRowsAfterThem) {
    frmSelectiveDepRemoval* d = open();
    d->Combo2[0]->setCurrentIndex(1);  // AND
    EXPECT_TRUE(d->Combo1[1]->isEnabled());
    EXPECT_TRUE(d->txtFilterVal[1]->isEnabled());
    EXPECT_TRUE(d->Combo2[1]->isEnabled());
    d->Combo1[1]->setCurrentIndex(3);
    d->Combo3[1]->setCurrentIndex(4);
    d->txtFilterVal[1]->setText("2");
    d->Combo2[1]->setCurrentIndex(2);  // OR
    d->Combo1[2]->setCurrentIndex(2);
    d->txtFilterVal[2]->setText("5");
    d->Combo2[2]->setCurrentIndex(3);  // NOT
    EXPECT_TRUE(d->Combo2[3]->isEnabled());
    // The blank join in box 0 clears rows 1 to 4.
    d->Combo2[0]->setCurrentIndex(0);
    for (int k = 1; k < 5; ++k) {
        EXPECT_EQ(d->Combo1[k]->currentText(), "") << k;
        EXPECT_FALSE(d->Combo1[k]->isEnabled()) << k;
        EXPECT_FALSE(d->Combo3[k]->isEnabled()) << k;
        EXPECT_EQ(d->txtFilterVal[k]->text(), "") << k;
    }
    // Value boxes keep their enabled state; join box 0 stays enabled.
    EXPECT_TRUE(d->txtFilterVal[1]->isEnabled());
    EXPECT_TRUE(d->Combo2[0]->isEnabled());
    for (int j = 1; j < 4; ++j) {
        EXPECT_FALSE(d->Combo2[j]->isEnabled()) << j;
        EXPECT_EQ(d->Combo2[j]->currentText(), "") << j;
    }
    const FilterRows f = d->filterRows();
    EXPECT_EQ(f.rows[0].attribute, "# of Cells");
    EXPECT_EQ(f.rows[1].value, "");
}

TEST_F(SelectiveDialog, TheTwoStagesBehindOneButton) {
    QPointer<frmSelectiveDepRemoval> d = open();
    d->txtDEM->setText("dem");
    d->txtOutput->setText("out");
    writeImageFile(dir_.path() / "tmpFill.dep", 1, 1, {1});
    const std::vector<std::string> before = files();
    // While the first stage runs: OK reads "OK", the boxes and Cancel are
    // disabled, and the dialog cannot be closed.
    int probes = 0;
    host_.probe = [&] {
        if (!d || !d->running()) return;
        if (++probes == 1) {
            EXPECT_TRUE(savePicture(gui::frameOf(d), "frmSelectiveDepRemoval_building"));
        }
        EXPECT_EQ(d->cmdOK->text(), "OK");
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_FALSE(d->Command1->isEnabled());
        EXPECT_FALSE(d->txtDEM->isEnabled());
        EXPECT_FALSE(d->grid->isEnabled());
        EXPECT_FALSE(d->cmdCopy->isEnabled());
        gui::frameOf(d)->close();
        d->cmdOK->click();
    };
    d->cmdOK->click();
    host_.probe = nullptr;
    settle();
    ASSERT_TRUE(d);
    EXPECT_GT(probes, 0);
    EXPECT_TRUE(host_.messages.empty()) << ::testing::PrintToString(host_.messageTexts());
    EXPECT_EQ(files(), before) << "the first stage writes and deletes nothing";
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_TRUE(d->Command1->isEnabled());
    EXPECT_TRUE(d->state().tableReady);
    ASSERT_EQ(d->state().table.rowCount(), 3u);
    // The grid shows the table: IDs, the knoll's empty row, the statuses.
    EXPECT_EQ(cell(d, 0)->text(), "1");
    EXPECT_EQ(cell(d, 1)->text(), "8");
    EXPECT_EQ(cell(d, 9)->text(), "0");
    EXPECT_EQ(cell(d, 23)->text(), "Yes");
    EXPECT_EQ(cell(d, 24)->text(), "");
    EXPECT_TRUE(cell(d, 24)->isReadOnly());
    EXPECT_EQ(d->grid->VScroll1->maximum(), 2);
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmSelectiveDepRemoval_ready"));
    // Sorting before OK changes nothing that is filled; a new input name
    // does not matter until Cancel and Continue.
    d->Combo1[5]->setCurrentIndex(3);
    d->cmdSortDescending->click();
    EXPECT_EQ(status(d, 0), "No");
    d->txtDEM->setText("missing");
    // Keep-open: OK writes and stays in Ready; a second OK writes another.
    settings().keepDialogsOpen = true;
    d->cmdOK->click();
    ASSERT_TRUE(d);
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(d->cmdOK->text(), "OK");
    std::vector<float> expected = kBasins;
    expected[27] = 10;  // the single cell filled
    EXPECT_EQ(output("out"), expected);
    d->txtOutput->setText("out2");
    d->cmdOK->click();
    EXPECT_EQ(output("out2"), expected);
    // Cancel in Ready: Setup again, the table kept.
    d->Command1->click();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cmdOK->text(), "Continue");
    EXPECT_FALSE(d->state().tableReady);
    EXPECT_EQ(d->state().table.rowCount(), 3u);
    // Continue rebuilds from the DEM now named: one without depressions.
    writeImageFile(dir_.path() / "plain.dep", 3, 3, {1, 2, 3, 2, 3, 4, 3, 4, 5});
    d->txtDEM->setText("plain");
    d->cmdOK->click();
    EXPECT_EQ(host_.messageTexts(),
              (std::vector<std::string>{"No depressions were detected in this DEM."}));
    EXPECT_EQ(d->cmdOK->text(), "Continue");
    EXPECT_EQ(d->state().table.rowCount(), 0u);
    EXPECT_EQ(cell(d, 0)->text(), "");
    EXPECT_FALSE(host_.statusVisible());
    // The filters then change nothing, the copy gives the header alone.
    d->cmdUpdateFilter->click();
    d->cmdCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Dep ID\t# of Cells\tArea\tMax Depth\tAvg Depth\tVolume\tElevation\tFill Status\r\n");
    // Back on the basins, every row "Yes" by the value box: OK without
    // keep-open writes the complete fill and closes.
    host_.clear();
    d->txtDEM->setText("dem");
    d->cmdOK->click();
    ASSERT_EQ(d->state().table.rowCount(), 3u);
    QTest::mouseClick(d->grid->cmdCol[7], Qt::LeftButton);
    d->grid->txtValue->setText("Yes");
    QTest::keyClick(d->grid->txtValue, Qt::Key_Return);
    settings().keepDialogsOpen = false;
    d->txtOutput->setText("all");
    d->cmdOK->click();
    settle();
    EXPECT_FALSE(d);
    BorderedGrid filled = gridFromRows({{10, 10, 10, 10, 10},
                                        {10, 2, 2, 2, 10},
                                        {10, 2, 12, 2, 10},
                                        {10, 2, 2, 2, 10},
                                        {10, 10, 10, 10, 10},
                                        {10, 10, 4, 10, 10},
                                        {10, 10, 10, 10, 10}});
    planchonDarbouxFill(filled, 0.0f);
    std::vector<float> all;
    for (const auto& row : rowsOf(filled)) all.insert(all.end(), row.begin(), row.end());
    EXPECT_EQ(output("all"), all);
    EXPECT_TRUE(host_.messages.empty()) << ::testing::PrintToString(host_.messageTexts());
}

TEST_F(SelectiveDialog, RefusalsAndAFailedReadLeaveSetup) {
    QPointer<frmSelectiveDepRemoval> d = open();
    d->txtDEM->setText("dem");
    d->cmdOK->click();
    EXPECT_EQ(host_.messageTexts(),
              (std::vector<std::string>{"You must specify the input or output image names."}));
    EXPECT_EQ(d->cmdOK->text(), "Continue");
    host_.clear();
    d->txtOutput->setText("out");
    fs::remove(dir_.path() / "dem.kuv");
    d->cmdOK->click();
    ASSERT_TRUE(d);
    EXPECT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(d->cmdOK->text(), "Continue");
    EXPECT_FALSE(d->state().tableReady);
    EXPECT_TRUE(d->txtDEM->isEnabled());
    EXPECT_TRUE(d->Command1->isEnabled());
    // Cancel in Setup closes.
    d->Command1->click();
    settle();
    EXPECT_FALSE(d);
}

// A write that fails keeps the dialog, its table and the edits in it.
TEST_F(SelectiveDialog, AFailedWriteKeepsTheTable) {
    QPointer<frmSelectiveDepRemoval> d = open();
    d->txtDEM->setText("dem");
    d->txtOutput->setText((dir_.path() / "no folder" / "out").string().c_str());
    d->cmdOK->click();
    ASSERT_TRUE(d->state().tableReady);
    d->state().table.rows[0][7] = std::string("Yes");
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_FALSE(host_.messages.empty());
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_TRUE(d->state().tableReady);
    EXPECT_EQ(status(d, 0), "Yes");
    EXPECT_FALSE(fs::exists(dir_.path() / "no folder"));
}

TEST_F(SelectiveDialog, KeysMoveTheWindowAsTheTableSays) {
    frmSelectiveDepRemoval* d = withRows(1000);
    DepressionGrid* g = d->grid;
    EXPECT_EQ(g->VScroll1->maximum(), 999);
    cell(d, 3)->setFocus();
    g->selectCell(3);
    key(d, Qt::Key_PageDown);
    EXPECT_EQ(g->topRow(), 17);
    EXPECT_EQ(g->currentCell(), 3);
    EXPECT_EQ(cell(d, 0)->text(), "18");
    EXPECT_EQ(g->cmdRow[0]->text(), "17");
    key(d, Qt::Key_PageDown, 70);
    EXPECT_EQ(g->topRow(), 983);
    EXPECT_EQ(g->currentCell(), 16 * 8 + 3);
    // Down in the last window's bottom row: nothing moves.
    key(d, Qt::Key_Down);
    EXPECT_EQ(g->topRow(), 983);
    EXPECT_EQ(g->currentCell(), 16 * 8 + 3);
    EXPECT_EQ(g->VScroll1->value(), 999);
    key(d, Qt::Key_Home);
    EXPECT_EQ(g->topRow(), 0);
    EXPECT_EQ(g->currentCell(), 0);
    // Up at the top: the current cell stays.
    key(d, Qt::Key_Up);
    EXPECT_EQ(g->currentCell(), 0);
    EXPECT_EQ(g->topRow(), 0);
    // Shift is not consulted.
    QTest::keyClick(cell(d, 0), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g->currentCell(), 8);
    EXPECT_EQ(g->anchorRow(), 1);
    EXPECT_EQ(g->selEndRow(), 1);
    key(d, Qt::Key_End);
    EXPECT_EQ(g->topRow(), 983);
    EXPECT_EQ(g->currentCell(), 135);
    EXPECT_EQ(g->anchorRow(), 999);
    EXPECT_EQ(g->anchorCol(), 7);
    EXPECT_EQ(cell(d, 135)->font().bold(), true);
    EXPECT_EQ(cell(d, 134)->font().bold(), false);
    key(d, Qt::Key_PageUp, 70);
    EXPECT_EQ(g->topRow(), 0);
    EXPECT_EQ(g->currentCell(), 7);
}

TEST_F(SelectiveDialog, BarsAreMarkersOverEveryRow) {
    frmSelectiveDepRemoval* d = withRows(40000);
    DepressionGrid* g = d->grid;
    EXPECT_EQ(g->VScroll1->maximum(), 39999);
    // The arrow moves the marker until it passes the window's last row.
    for (int i = 0; i < 16; ++i) g->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g->topRow(), 0);
    g->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g->topRow(), 1);
    g->VScroll1->setValue(39999);
    EXPECT_EQ(g->topRow(), 39983);
    EXPECT_EQ(cell(d, 128)->text(), "40000");
    key(d, Qt::Key_Home);
    key(d, Qt::Key_End);
    EXPECT_EQ(g->topRow(), 39983);
    EXPECT_EQ(g->anchorRow(), 39999);
    key(d, Qt::Key_Home);
    key(d, Qt::Key_PageDown, 40000 / 17 + 2);
    EXPECT_EQ(g->topRow(), 39983);
    EXPECT_EQ(g->anchorRow(), 39999);
}

TEST_F(SelectiveDialog, HeadersDragsAndTheValueBox) {
    frmSelectiveDepRemoval* d = withRows(1000);
    DepressionGrid* g = d->grid;
    // The "Fill Status" header selects the column in every row; the value
    // box writes them all, out of view too.
    QTest::mouseClick(g->cmdCol[7], Qt::LeftButton);
    EXPECT_EQ(g->anchorRow(), 0);
    EXPECT_EQ(g->selEndRow(), 999);
    EXPECT_EQ(g->currentCell(), 7);
    g->txtValue->setText("Yes");
    QTest::keyClick(g->txtValue, Qt::Key_Return);
    for (int r : {0, 500, 999}) EXPECT_EQ(status(d, r), "Yes") << r;
    EXPECT_EQ(cell(d, 15)->text(), "Yes");
    // A drag from (row 5, column 4) up and to the left by three cells.
    QLineEdit* pressed = cell(d, 5 * 8 + 4);
    mouse(pressed, QEvent::MouseButtonPress, QPoint(10, 10));
    mouse(pressed, QEvent::MouseMove, QPoint(10 - 3 * 65, 10 - 3 * 24));
    mouse(pressed, QEvent::MouseButtonRelease, QPoint(10 - 3 * 65, 10 - 3 * 24));
    EXPECT_EQ(g->anchorRow(), 5);
    EXPECT_EQ(g->selEndRow(), 2);
    EXPECT_EQ(g->selEndCol(), 1);
    EXPECT_EQ(cell(d, 2 * 8 + 1)->palette().color(QPalette::Base), QColor(200, 220, 255));
    EXPECT_EQ(cell(d, 1 * 8 + 1)->palette().color(QPalette::Base), QColor(Qt::white));
    g->txtValue->setText("X");
    QTest::keyClick(g->txtValue, Qt::Key_Return);
    int written = 0;
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 8; ++c) {
            const auto* t = std::get_if<std::string>(&d->state().table.rows[r][c]);
            const bool inside = r >= 2 && r <= 5 && c >= 1 && c <= 4;
            if (t && *t == "X") ++written;
            if (inside) {
                EXPECT_TRUE(t && *t == "X") << r << "," << c;
            }
        }
    EXPECT_EQ(written, 16);
    // A drag held below the grid scrolls a row per move, to the table's end.
    frmSelectiveDepRemoval* s = withRows(20);
    QLineEdit* bottom = cell(s, 16 * 8);
    mouse(bottom, QEvent::MouseButtonPress, QPoint(10, 10));
    std::vector<int> tops;
    for (int i = 0; i < 5; ++i) {
        mouse(bottom, QEvent::MouseMove, QPoint(10, 10 + 2 * 24));
        tops.push_back(s->grid->topRow());
    }
    mouse(bottom, QEvent::MouseButtonRelease, QPoint(10, 10 + 2 * 24));
    EXPECT_EQ(tops, (std::vector<int>{2, 3, 3, 3, 3}));
}

TEST_F(SelectiveDialog, TheDisplayRuleAndEditsOnly) {
    frmSelectiveDepRemoval* d = withRows(3);
    auto& rows = d->state().table.rows;
    rows[0][2] = 7.0f;
    rows[0][3] = 2.5f;
    rows[0][4] = 3.14159265f;
    rows[0][5] = TableEntry{};
    rows[1][2] = 0.123456789f;
    rows[2][2] = static_cast<float>(0.5 * 0.5 / 10000.0);
    d->grid->resetView();
    EXPECT_EQ(cell(d, 2)->text(), "7");
    EXPECT_EQ(cell(d, 3)->text(), "2.5");
    EXPECT_EQ(cell(d, 4)->text(), "3.14159");
    EXPECT_EQ(cell(d, 5)->text(), "0");
    EXPECT_EQ(cell(d, 7)->text(), "No");
    EXPECT_EQ(cell(d, 10)->text(), "0.12346");
    EXPECT_EQ(cell(d, 18)->text(), "0.00002");
    // Shown rows keep their values; Copy writes them at their precision.
    EXPECT_EQ(std::get<float>(rows[1][2]), 0.123456789f);
    d->cmdCopy->click();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2].split('\t')[2], "0.1234568");
    EXPECT_EQ(lines[3].split('\t')[2], "2.5E-05");
    EXPECT_EQ(d->grid->selEndRow(), 2);
    EXPECT_EQ(d->grid->selEndCol(), 7);
    // A filter "Area" > 0 still marks the one-cell area.
    d->Combo1[0]->setCurrentIndex(2);
    d->Combo3[0]->setCurrentIndex(3);
    d->txtFilterVal[0]->setText("0");
    rows[2][1] = 1LL;
    d->cmdUpdateFilter->click();
    EXPECT_EQ(status(d, 2), "Yes");
    // A value that is no number: the message, and the grid not redrawn.
    rows[0][7] = std::string("Z");
    d->txtFilterVal[0]->setText("abc");
    d->cmdUpdateFilter->click();
    EXPECT_EQ(host_.messageTexts(), (std::vector<std::string>{"Invalid filter value"}));
    EXPECT_EQ(host_.messages.back().title, "An Error Has Occurred");
    EXPECT_EQ(cell(d, 7)->text(), "No");
    EXPECT_EQ(status(d, 0), "Z");
    // Enter in a value box applies the filters too.
    d->txtFilterVal[0]->setText("0");
    QTest::keyClick(d->txtFilterVal[0], Qt::Key_Return);
    EXPECT_EQ(cell(d, 7)->text(), "No");
    EXPECT_EQ(cell(d, 23)->text(), "Yes");
    // Typing "Yes" keystroke by keystroke stores every keystroke; the value
    // box shows the text from before the last key.
    QLineEdit* fill = cell(d, 7);
    fill->setFocus();
    d->grid->selectCell(7);
    QTest::keyClicks(fill, "Y");
    EXPECT_EQ(status(d, 0), "Y");
    QTest::keyClicks(fill, "es");
    EXPECT_EQ(status(d, 0), "Yes");
    EXPECT_EQ(d->grid->txtValue->text(), "Ye");
    // Rows past a short table's end are read-only and empty.
    EXPECT_TRUE(cell(d, 3 * 8)->isReadOnly());
    QTest::keyClicks(cell(d, 3 * 8), "5");
    EXPECT_EQ(d->state().table.rowCount(), 3u);
    EXPECT_EQ(cell(d, 3 * 8)->text(), "");
}

TEST_F(SelectiveDialog, SortAndCopyBeforeAnyRun) {
    frmSelectiveDepRemoval* d = open();
    d->cmdCopy->click();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 18);
    for (int i = 1; i < 18; ++i) EXPECT_EQ(lines[i], QString(7, '\t')) << i;
    EXPECT_EQ(d->grid->selEndRow(), 16);
    // Keys 2, 1, 2, 1 by "Elevation": rows D, B, C, A, "Fill Status" moving
    // with its row; descending A, C, B, D.
    frmSelectiveDepRemoval* s = withRows(4);
    const float keys[] = {2, 1, 2, 1};
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        s->state().table.rows[i][6] = keys[i];
        s->state().table.rows[i][7] = std::string(names[i]);
    }
    s->Combo1[5]->setCurrentIndex(6);
    s->cmdSortAscending->click();
    std::string order;
    for (int i = 0; i < 4; ++i) order += status(s, i);
    EXPECT_EQ(order, "DBCA");
    EXPECT_EQ(cell(s, 7)->text(), "D");
    s->cmdSortDescending->click();
    order.clear();
    for (int i = 0; i < 4; ++i) order += status(s, i);
    EXPECT_EQ(order, "ACBD");
    EXPECT_EQ(s->grid->topRow(), 0);
    EXPECT_EQ(s->grid->anchorRow(), 0);
    EXPECT_TRUE(savePicture(gui::frameOf(s), "frmSelectiveDepRemoval_sorted"));
}

}  // namespace
}  // namespace kuv::test
