// The Rectification dialog: a fresh instance, the raster-only boxes, a GCP
// file in the table, the use marks, "Calculate RMSE", "View Equation" and a
// run from the dialog.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "georeferencing/frmRectify.h"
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
using gui::frmRectify;

class RectifyDialog : public ::testing::Test {
  protected:
    RectifyDialog() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        gui::registerGeoreferencingDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
        writeTextFile(
            dir / "gcp.txt",
            "0\t0\t1000\t2000\r\n100\t0\t1100\t2000\r\n0\t80\t1000\t2080\r\n100\t80\t1100.5\t"
            "2080\r\n50\t40\t1050\t2040\r\n");
    }
    ~RectifyDialog() override {
        closeTopLevelWindows();
        for (const char* c : {"frmProjection", "frmDatum", "frmRectify"}) gui::unregisterDialog(c);
    }
    frmRectify* open() { return openCommand<frmRectify>("mnuRectify"); }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(RectifyDialog, AFreshInstanceAndItsTable) {
    ScopedMainWindow main;
    QPointer<frmRectify> d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Rectification");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_EQ(d->Label3->text(), "Transormation Type:");
    EXPECT_EQ(d->cboPoly->currentText(), "Affine Transformation");
    EXPECT_EQ(d->cboInterpolation->currentText(), "Bilinear");
    EXPECT_EQ(d->txtBackValue->text(), "0");
    EXPECT_EQ(d->Check13->text(),
              "Use iterative method to solve equations (slower but more accurate)");
    EXPECT_FALSE(d->Check13->isChecked());
    d->cboFileType->setCurrentIndex(1);
    EXPECT_FALSE(d->txtGridRes->isVisible());
    EXPECT_TRUE(d->Label8->isVisible());
    d->cboFileType->setCurrentIndex(0);
    EXPECT_TRUE(d->txtGridRes->isVisible());

    d->openGcpFile("gcp.txt");
    ASSERT_EQ(d->tblGCP->model()->rowCount(), 5);
    EXPECT_EQ(d->table().usedCount(), 5);
    EXPECT_EQ(d->tblGCP->model()->headerData(1, Qt::Horizontal).toString(), "Image X");
    EXPECT_EQ(d->tblGCP->model()->data(d->tblGCP->model()->index(3, 3)).toString(), "1100.5");
    EXPECT_TRUE(d->txtRMS->text().isEmpty());
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmRectify"));

    // A use mark through the view's check box.
    QAbstractItemModel* m = d->tblGCP->model();
    m->setData(m->index(4, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(d->table().usedCount(), 4);
    // "Calculate RMSE" and "View Equation".
    d->cmdRMS->click();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    EXPECT_EQ(m->data(m->index(4, 5)).toString(), "not used");
    EXPECT_FALSE(d->txtRMS->text().isEmpty());
    d->cmdViewEq->click();
    d->cmdViewEq->click();
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[0].text.substr(0, 21), "Image Rectification\r\n");
    EXPECT_NE(host.reports[0].text.find("# of GCPs used:\t\t4\r\n"), std::string::npos);
    // Too few GCPs: the warning and no report.
    d->cboPoly->setCurrentIndex(2);
    d->cmdViewEq->click();
    EXPECT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.messages.back().title, "Warning!");
    d->cboPoly->setCurrentIndex(0);

    // A run from the dialog.
    writeImageFile(dir / "img.dep", 10, 8, std::vector<float>(80, 3.0f), 10.0);
    d->txtDEM->setText("img");
    d->txtOutput->setText("rect");
    d->txtGridRes->setText("10");
    host.clear();
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "rect.dep", h));
    EXPECT_NEAR(h.west, 1000, 1);
    EXPECT_FALSE(d);

    // Clear empties the table.
    QPointer<frmRectify> e = open();
    e->openGcpFile("gcp.txt");
    e->cmdClearGCP->click();
    EXPECT_EQ(e->tblGCP->model()->rowCount(), 0);
}

// Where the table view draws the check box of `index`.
QRect checkBoxRect(QTableView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
}

TEST_F(RectifyDialog, TwelveRowsInViewArrowsAndClicks) {
    ScopedMainWindow main;
    QPointer<frmRectify> d = open();
    ASSERT_TRUE(d);
    // Three lines: three rows, all checked.
    writeTextFile(dir / "three.txt", "1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n");
    d->openGcpFile("three.txt");
    QAbstractItemModel* m = d->tblGCP->model();
    ASSERT_EQ(m->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m->data(m->index(r, 0), Qt::CheckStateRole).toInt(), Qt::Checked) << r;
    EXPECT_EQ(d->table().usedCount(), 3);

    std::string text;
    for (int i = 1; i <= 20; ++i)
        text += std::to_string(i) + "\t" + std::to_string(i * 2) + "\t" + std::to_string(i * 3) +
                "\t" + std::to_string(i * 5) + "\r\n";
    writeTextFile(dir / "twenty.txt", text);
    d->openGcpFile("twenty.txt");
    QTableView* v = d->tblGCP;
    ASSERT_EQ(m->rowCount(), 20);
    settle();
    // Exactly twelve rows in view, the first current.
    const int bottom = v->viewport()->height() - 1;
    EXPECT_EQ(v->rowHeight(0), gui::twips(247));
    EXPECT_EQ(v->viewport()->height(), 12 * v->rowHeight(0));
    EXPECT_LT(v->geometry().bottom(), d->Check13->geometry().top());
    EXPECT_EQ(v->rowAt(0), 0);
    EXPECT_EQ(v->rowAt(bottom), 11);
    EXPECT_EQ(v->currentIndex().row(), 0);
    // Down twelve times reaches row 13 with rows 2 to 13 in view.
    for (int i = 0; i < 12; ++i) QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(v->currentIndex().row(), 12);
    EXPECT_EQ(v->rowAt(0), 1);
    EXPECT_EQ(v->rowAt(bottom), 12);
    // Up within the twelve rows does not scroll; above them, the least.
    for (int i = 0; i < 11; ++i) QTest::keyClick(v, Qt::Key_Up);
    EXPECT_EQ(v->currentIndex().row(), 1);
    EXPECT_EQ(v->rowAt(0), 1);
    QTest::keyClick(v, Qt::Key_Up);
    QTest::keyClick(v, Qt::Key_Up);  // at row 1 it stays
    EXPECT_EQ(v->currentIndex().row(), 0);
    EXPECT_EQ(v->rowAt(0), 0);
    // A click on a row makes it current.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(m->index(6, 3)).center());
    EXPECT_EQ(v->currentIndex().row(), 6);
    // A click on a row's check box toggles its use mark, and back.
    const QRect box = checkBoxRect(v, m->index(3, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(d->table().row(3).used);
    EXPECT_EQ(d->table().usedCount(), 19);
    EXPECT_EQ(m->data(m->index(3, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(d->table().row(3).used);
    EXPECT_EQ(d->table().usedCount(), 20);
    // A typed value that is not a number is refused; the cell keeps its own.
    host.clear();
    EXPECT_FALSE(m->setData(m->index(2, 2), QString("12a"), Qt::EditRole));
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"The value must be a number."});
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "6");
    EXPECT_TRUE(m->setData(m->index(2, 2), QString("6.50"), Qt::EditRole));
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "6.5");
    // The Residual column is read-only.
    EXPECT_FALSE(m->flags(m->index(2, 5)) & Qt::ItemIsEditable);
    EXPECT_TRUE(savePicture(d, "frmRectify_twenty"));
}

TEST_F(RectifyDialog, ReportWindowsOfTheirOwnSizeAndNoneAfterAFailedFit) {
    ScopedMainWindow main;
    QPointer<frmRectify> d = open();
    d->openGcpFile("gcp.txt");
    d->cmdViewEq->click();
    d->cmdViewEq->click();
    ASSERT_EQ(host.reports.size(), 2u);
    for (const auto& r : host.reports) {
        EXPECT_EQ(r.size.widthTwips, 4995);
        EXPECT_EQ(r.size.heightTwips, 4430);
    }
    EXPECT_EQ(d->txtRMS->text().toStdString(), d->table().rmseText());
    // GCPs on the line x = y: "Matrix is not invertable.", no report, the
    // Residual column and the RMSE box empty.
    writeTextFile(dir / "line.txt", "0\t0\t5\t1\r\n1\t1\t7\t3\r\n2\t2\t6\t2\r\n3\t3\t9\t8\r\n");
    d->openGcpFile("line.txt");
    host.clear();
    d->cmdViewEq->click();
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Matrix is not invertable."});
    EXPECT_TRUE(d->txtRMS->text().isEmpty());
    QAbstractItemModel* m = d->tblGCP->model();
    EXPECT_TRUE(m->data(m->index(0, 5)).toString().isEmpty());
    // "Calculate RMSE" after Clear: too few GCPs.
    d->cmdClearGCP->click();
    host.clear();
    d->cmdRMS->click();
    EXPECT_EQ(
        host.messageTexts(),
        std::vector<std::string>{"There are too few GCPs to solve the transformation equations."});
}

}  // namespace
}  // namespace kuv::test
