// The Rectification dialog: a fresh instance, the raster-only boxes, a GCP
// file in the table, the use marks, "Calculate RMSE", "View Equation" and a
// run from the dialog.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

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

const gui::MenuRow& rectifyRow() {
    for (const auto& top : gui::menuTables())
        for (const auto& row : top.rows)
            if (row.name == "mnuRectify") return row;
    throw std::runtime_error("no menu row mnuRectify");
}

class RectifyDialog : public ::testing::Test {
  protected:
    RectifyDialog() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        keepOpenBefore_ = settings().keepDialogsOpen;
        settings().keepDialogsOpen = false;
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
        settings().keepDialogsOpen = keepOpenBefore_;
    }
    frmRectify* open() { return qobject_cast<frmRectify*>(gui::openTool(rectifyRow().open)); }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
    bool keepOpenBefore_ = false;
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

}  // namespace
}  // namespace kuv::test
