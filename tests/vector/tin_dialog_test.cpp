// Rasterize TIN's dialog (design, key filter, file dialog answer, Enter
// keys, keep-open) and the user's road through both TIN commands: the
// sample DEM's points made into a TIN from the Interpolation menu,
// rasterised at 10 and shown in an image window (tin_grid.png).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstring>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "display/window_fixture.h"
#include "raster/image_header.h"
#include "raster/tool_input.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "terrain/frmDepit.h"
#include "terrain/register_terrain_dialogs.h"
#include "vector/frmTIN2Grid.h"
#include "vector/register_vector_dialogs.h"
#include "vector/run_create_tin.h"
#include "vector/run_points.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

// The dialogs are registered before each test and taken out again after it, so a test can open a
// tool by its menu key as a user would. The working directory wd and the recorded messages in rec
// come with the base fixture.
struct TinDialogs : WindowFixture {
    std::unique_ptr<test::ScopedMainWindow> main;
    test::ScopedKeepDialogsOpen keepOpenSetting_;

    void SetUp() override {
        WindowFixture::SetUp();
        main = std::make_unique<test::ScopedMainWindow>();
        // Passes each name and factory on to registerDialog, so that both register functions go
        // through the same call.
        auto reg = [](const std::string& c, std::function<QWidget*()> f) { registerDialog(c, f); };
        registerVectorDialogs(reg);
        registerTerrainDialogs(reg);
    }
    void TearDown() override {
        // The names are listed by hand: a dialog added to either register function needs its name
        // here too, or it stays registered after the test.
        for (const char* d : {"frmPoints", "frmIEVec", "frmContour", "frmPolygon", "frmStreamVec",
                              "frmTIN2Grid", "frmFlat", "frmDepit"})
            unregisterDialog(d);
        // unregisterDialog is given the name alone; the mode query has its own setter and is
        // cleared separately.
        setModeQuery("frmDepit", nullptr);
        WindowFixture::TearDown();
        // The main window goes before the sweep of the windows still open, not later with the
        // fixture's members.
        main.reset();
        test::closeTopLevelWindows();
    }
    QWidget* open(const std::string& key) { return test::openMenuCommand(key); }
    // A three-point TIN in the working directory.
    void smallTin(const std::string& name) {
        VectorFileHeader h{0, 1, 10, 0, 10, 0};
        {
            // The inner block ends the writer's life before createTIN opens the same file.
            VectorFileWriter w(wd / "pts.vtr", h);
            w.writePoint(1, 0, 0);
            w.writePoint(2, 10, 0);
            w.writePoint(3, 0, 10);
            // An ASSERT in a helper returns from the helper only; the calling test goes on after
            // it.
            ASSERT_TRUE(w.finish());
        }
        fs::path out = wd / (name + ".vtr");
        // createTIN changes out to the path of the TIN file it wrote beside the outline, so it is
        // given a variable and not a temporary.
        ASSERT_TRUE(createTIN(wd / "pts.vtr", out));
    }
};

TEST_F(TinDialogs, RasterizeTinDesignKeysAndFileAnswer) {
    // Key (1) opens Rasterize TIN and key (0) Create TIN. The QPointer turns null once the dialog
    // is deleted, which later checks rely on.
    QPointer<frmTIN2Grid> d = qobject_cast<frmTIN2Grid*>(open("mnuInterpMnu(1)"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Rasterize TIN (convert to grid)");
    EXPECT_EQ(d->Frame1->title(), "Input TIN File:");
    EXPECT_EQ(d->Frame2->title(), "Output File Name:");
    EXPECT_EQ(d->Label1->text(), "Desired grid resolution:");
    EXPECT_TRUE(d->txtGridRes->text().isEmpty());
    EXPECT_TRUE(test::nothingClipped(frameOf(d)));
    EXPECT_TRUE(test::savePicture(frameOf(d), "frmTIN2Grid"));

    // Every opening is a new instance.
    QPointer<frmTIN2Grid> second = qobject_cast<frmTIN2Grid*>(open("mnuInterpMnu(1)"));
    EXPECT_NE(second.data(), d.data());
    second->unload();

    // Digits, the point and the minus type; keys that type nothing pass; a
    // comma or letter says "Invalid value" and empties the box.
    d->txtGridRes->setFocus();
    QTest::keyClicks(d->txtGridRes, "12.5");
    QTest::keyClick(d->txtGridRes, Qt::Key_Shift);
    QTest::keyClick(d->txtGridRes, Qt::Key_Home);
    EXPECT_EQ(d->txtGridRes->text(), "12.5");
    EXPECT_TRUE(rec.messages.empty());
    // Home left the cursor at the start; End takes it back behind 12.5, so the comma comes as the
    // next character typed.
    QTest::keyClick(d->txtGridRes, Qt::Key_End);
    QTest::keyClick(d->txtGridRes, Qt::Key_Comma);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Invalid value");
    EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(d->txtGridRes->text().isEmpty());

    // Enter in the resolution or output box runs the tool like OK.
    rec.clear();
    // All three boxes are empty here and the one message is about the names: they are checked
    // before the resolution.
    QTest::keyClick(d->txtGridRes, Qt::Key_Return);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "It is necessary to enter an Input or Output image name.");
    rec.clear();
    // This test has made no TIN named t, and still the missing resolution is what gets reported.
    d->txtInput->setText("t");
    d->txtOutput->setText("g");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "It is necessary to enter a grid resolution.");

    // A TIN picked in the working directory comes back as its bare name.
    smallTin("valley");
    // The click returns while the file dialog is open, so the test can fetch it as the current
    // one, pick a file and confirm.
    d->cmdOpenFile->click();
    test::settle();
    frmDialog* f = frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("valley.tin"));
    f->doYourThing();
    test::settle();
    EXPECT_EQ(d->txtInput->text(), "valley");
    d->unload();
}

TEST_F(TinDialogs, KeepOpenLeavesTheDialogWithItsTexts) {
    smallTin("t");
    kuv::settings().keepDialogsOpen = true;
    QPointer<frmTIN2Grid> d = qobject_cast<frmTIN2Grid*>(open("mnuInterpMnu(1)"));
    ASSERT_TRUE(d);
    d->txtInput->setText("t");
    d->txtOutput->setText("g");
    // The TIN spans 10 units, so a cell size of 1 gives 10 + 1 = 11 columns and rows.
    d->txtGridRes->setText("1");
    d->cmdOK->click();
    test::settle();
    EXPECT_TRUE(fs::exists(wd / "g.dep"));
    EXPECT_TRUE(fs::exists(wd / "g.kuv"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(frameOf(d)->isVisible());
    EXPECT_EQ(d->txtGridRes->text(), "1");
    // The setting is switched while the dialog is open and counts for the very next run, so it
    // cannot be read just once on opening. The input and resolution texts still stand from the
    // first run.
    kuv::settings().keepDialogsOpen = false;
    d->txtOutput->setText("g2");
    d->cmdOK->click();
    test::settle();
    EXPECT_TRUE(fs::exists(wd / "g2.dep"));
    EXPECT_FALSE(d) << "closed after the run";
}

TEST_F(TinDialogs, SampleDemThroughCreateTinAndRasterizeTinDisplaysLikeTheDem) {
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        fs::copy_file(fs::path(KUV_SAMPLES_DIR) / f, wd / f);
    PointsOptions p{"sample_dem", "pts", "0"};
    ASSERT_TRUE(runPoints(p));

    QPointer<frmDepit> create = qobject_cast<frmDepit*>(open("mnuInterpMnu(0)"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->windowTitle(), "Create TIN");
    create->txtDEM->setText("pts");
    create->txtOutput->setText("tin");
    create->cmdOK->click();
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    ASSERT_TRUE(fs::exists(wd / "tin.vtr"));
    ASSERT_TRUE(fs::exists(wd / "tin.tin"));
    // Both files open with 40 header bytes. A triangle takes three one-vertex records of 16 bytes
    // in the TIN file, 48 together, and one four-vertex record in the outline, 8 + 4 * 8 = 40, so
    // the quotients are the two triangle counts.
    EXPECT_EQ((fs::file_size(wd / "tin.tin") - 40) / 48, (fs::file_size(wd / "tin.vtr") - 40) / 40);

    QPointer<frmTIN2Grid> raster = qobject_cast<frmTIN2Grid*>(open("mnuInterpMnu(1)"));
    ASSERT_TRUE(raster);
    raster->txtInput->setText("tin");
    raster->txtOutput->setText("tin_grid");
    raster->txtGridRes->setText("10");
    raster->cmdOK->click();
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());

    ImageHeader dh, gh;
    BorderedGrid dem, grid;
    ASSERT_TRUE(readInputImage(wd / "sample_dem.dep", dh, dem, 0.0f, 1.0));
    ASSERT_TRUE(readInputImage(wd / "tin_grid.dep", gh, grid, 0.0f, 1.0));
    // One column and one row are added to the rounded extent. The grid starts at the DEM's
    // north-west corner and runs one cell past it to the east and south.
    EXPECT_EQ(gh.cols, dh.cols + 1);
    EXPECT_EQ(gh.rows, dh.rows + 1);
    EXPECT_EQ(gh.west, dh.west);
    EXPECT_EQ(gh.north, dh.north);
    EXPECT_EQ(gh.gridRes, 10.0f);
    // Each cell centre is a vertex; a cell inside a kept triangle holds the
    // DEM's value there to single-precision rounding.
    int inside = 0;
    // Cells count from 1 here, so a DEM cell has the same numbers in both grids, and the extra
    // last column and row are passed over.
    for (int r = 1; r <= dh.rows; ++r)
        for (int c = 1; c <= dh.cols; ++c) {
            const float v = grid(c, r);
            // 0 marks a cell in no triangle; a DEM value of exactly 0 would be passed over as
            // well.
            if (v == 0.0f) continue;
            ++inside;
            // The allowance grows with the value: for a height of 500 it is 0.0002.
            EXPECT_NEAR(v, dem(c, r), std::fabs(dem(c, r)) * 4e-7f) << c << " " << r;
        }
    // Some rim cells may lie in no triangle, but larger holes must not pass: of 100 by 100 cells,
    // more than 9000 have to hold a value.
    EXPECT_GT(inside, dh.cols * dh.rows * 9 / 10);

    DisplayRequest show = request("tin_grid", "high_relief", "300", "630");
    frmPic* window = nullptr;
    ASSERT_EQ(frmPic::display(show, &window), LoadResult::Shown);
    ASSERT_NE(window, nullptr);
    test::settle();
    EXPECT_TRUE(test::savePicture(window, "tin_grid"));
}

}  // namespace
}  // namespace kuv::gui
