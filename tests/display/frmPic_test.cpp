/*
 * Exercises image windows from opening to closing: rendering, refusals, focus, zoom, palettes,
 * hillshading, export and life inside an MDI area. A request goes through display, which reads the
 * image and palette, renders, and registers the window in ImageWindows; the tests then change
 * state() directly and call a redraw or a computation. The registry's count, active window and
 * last view are shared by the windows, as are the hillshade cache files on disk. close() updates
 * the registry at once in the usual case, but deletion is deferred, so tests call test::settle()
 * before reusing names or checking that a window is gone.
 */
#include "display/frmPic.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fstream>

#include "dialogs/app_context.h"
#include "display/post_image.h"
#include "raster/image_header.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

std::string composition(const std::string& image, const std::string& palette, bool hillshade,
                        const std::string& base) {
    const char* lines[] = {"0", "1000", "Autoscale", hillshade ? "Hillshading" : "No Hillshading"};
    std::string t = image + "\r\n" + palette + "\r\n";
    for (const char* l : lines) t += std::string(l) + "\r\n";
    t += base +
         "\r\nNo Histo Equalize\r\nNo Scalebar\r\n1000\r\n2\r\nmeters\r\n4\r\nNo Grid\r\n"
         "\r\n\r\n\r\n\r\n0\r\n";
    return t;
}

using ImageWindowTest = WindowFixture;

TEST_F(ImageWindowTest, OpensTheImageShowsItAndBecomesActive) {
    image("dem", 60, 40);
    frmPic* w = open(request("dem"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ImageWindows::count(), 1);
    EXPECT_EQ(ImageWindows::active(), w);
    EXPECT_EQ(w->caption(), "dem.dep");
    EXPECT_EQ(w->state().txtName, (wd / "dem.dep").string());
    EXPECT_EQ(w->state().txtMaxVal, "1000");
    EXPECT_EQ(w->state().view(), fullExtent(60, 40));
    EXPECT_EQ(ImageWindows::lastView(), fullExtent(60, 40));
    EXPECT_EQ(w->subsampleStep(), 1);
    // The grid is indexed by column then row, the terrain as one row after another: cell (5, 7) is
    // element 7 × 60 + 5 = 425. With a subsample step of 1, grid cells and image cells coincide.
    EXPECT_FLOAT_EQ(w->viewGrid()(5, 7), test::terrain(60, 40)[7 * 60 + 5]);
    EXPECT_FALSE(w->picture().isNull());
    EXPECT_EQ(w->size(), w->picture().size());
    // Status shown while loading and cleared at the end.
    ASSERT_FALSE(rec.statusEvents.empty());
    EXPECT_EQ(rec.statusEvents.front().text, "Running: Display Image");
    EXPECT_FALSE(rec.statusVisible());
    EXPECT_EQ(menusOn, 1);
    EXPECT_EQ(panelLoads, 1);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(ImageWindowTest, APairNamedInCapitalsOpensWithItsOwnDataFile) {
    // Pairs made elsewhere: "UP.DEP" with "UP.KUV", "Mixed.Dep" with
    // "Mixed.Kuv". The pair "UP.dep" and "UP.kuv" beside them, of other
    // values, is another image.
    image("UP", 20, 10, std::vector<float>(200, 7.0f));
    for (auto [from, to] : {std::pair{"UP", "DEP"}, {"Mixed", "Dep"}}) {
        image("data", 20, 10);
        // The data file's ending follows the capitals of the header's ending: "DEP" goes with
        // "KUV", "Dep" with "Kuv".
        const std::string dataEnding = to == std::string("DEP") ? "KUV" : "Kuv";
        fs::rename(wd / "data.dep", wd / (std::string(from) + "." + to));
        fs::rename(wd / "data.kuv", wd / (std::string(from) + "." + dataEnding));
        frmPic* w = open(request(std::string(from) + "." + to));
        ASSERT_NE(w, nullptr) << from;
        // Reading the neighbouring pair by mistake would give the flat value 7 here instead of the
        // terrain.
        EXPECT_FLOAT_EQ(w->viewGrid()(5, 7), test::terrain(20, 10)[7 * 20 + 5]) << from;
        EXPECT_TRUE(rec.messages.empty()) << from;
        w->close();
        test::settle();
    }
}

// A range of zero width cannot be scaled, so 500 and 500 become 499 and 500; the maximum is kept.
TEST_F(ImageWindowTest, EqualMinimumAndMaximumLowerTheMinimum) {
    image("dem", 20, 10);
    frmPic* w = open(request("dem", "grey", "500", "500"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->state().txtMinVal, "499");
    EXPECT_EQ(w->state().txtMaxVal, "500");
}

TEST_F(ImageWindowTest, RefusalsLeaveNoWindowCountMenuOrStatusBehind) {
    image("dem", 20, 10);
    auto shortHeader = image("short", 20, 10);
    // The full size is 20 × 10 cells of 4 bytes, 800 bytes; this file is one cell short at 796.
    // The longer ones have 880, 804 and 801 bytes, so an extra whole row, an extra cell and a
    // stray byte are each refused.
    fs::resize_file(dataPathOf(shortHeader), 20 * 10 * 4 - 4);
    // Data files longer than the header says: read as 20 columns they would
    // shear, so they are refused like a short one.
    for (auto [name, extra] : {std::pair{"longrow", 20 * 4}, {"longcell", 4}, {"longbyte", 1}})
        fs::resize_file(dataPathOf(image(name, 20, 10)), 20 * 10 * 4 + extra);
    test::writeTextFile(prog / "palettes" / "one.plt", "10\t20\t30\r\n");
    struct Case {
        DisplayRequest req;
        const char* message;
        LoadResult result;
    } cases[] = {
        {request("  "), "You must specify an image for display.", LoadResult::Failed},
        {request("none"), "File not read properly.", LoadResult::Failed},
        {request("short"), "File not read properly.", LoadResult::Failed},
        {request("longrow"), "File not read properly.", LoadResult::Failed},
        {request("longcell"), "File not read properly.", LoadResult::Failed},
        {request("longbyte"), "File not read properly.", LoadResult::Failed},
        {request("dem", "missing"), "Palette not found.", LoadResult::Failed},
        {request("dem", "one"), "Palette has fewer than two colours.", LoadResult::Failed},
        {request("dem", "grey", "0", "high"), "Invalid minimum or maximum value",
         LoadResult::Failed},
        {compositionRequest("nothing"), "KUV composition file not found",
         LoadResult::CompositionMissing},
    };
    for (Case& c : cases) {
        rec.clear();
        // Starts as a non-null value, so the check below proves that display itself sets the
        // pointer to null on a refusal. It must never be followed.
        frmPic* w = reinterpret_cast<frmPic*>(1);
        EXPECT_EQ(frmPic::display(c.req, &w), c.result) << c.message;
        EXPECT_EQ(w, nullptr);
        ASSERT_EQ(rec.messages.size(), 1u) << c.message;
        EXPECT_EQ(rec.messages[0].text, c.message);
        EXPECT_EQ(ImageWindows::count(), 0);
        EXPECT_EQ(ImageWindows::active(), nullptr);
        EXPECT_FALSE(rec.statusVisible()) << c.message;
        test::settle();
    }
    // The counts are compared with each other and not with 0: a refused display may switch the
    // menus and panel on, provided it switches them off again.
    EXPECT_EQ(menusOn, menusOff);
    EXPECT_EQ(panelLoads, panelUnloads);
}

TEST_F(ImageWindowTest, ClosingPassesTheFocusToTheEarliestWindowAndTheLastClearsEverything) {
    image("a", 20, 10);
    image("b", 20, 10);
    image("c", 20, 10);
    frmPic* a = open(request("a"));
    frmPic* b = open(request("b"));
    frmPic* c = open(request("c"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(ImageWindows::count(), 3);
    EXPECT_EQ(ImageWindows::active(), c);
    EXPECT_EQ(panelLoads, 1);
    // Makes the middle window active so that its closing has to hand the focus on. It goes to a,
    // the earliest still open, and not to c, the latest; once a closes, c is left.
    ImageWindows::setActive(b);
    b->close();
    EXPECT_EQ(ImageWindows::count(), 2);
    EXPECT_EQ(ImageWindows::active(), a);
    a->close();
    EXPECT_EQ(ImageWindows::active(), c);
    EXPECT_EQ(ImageWindows::activeCaption(), "c.dep");
    EXPECT_EQ(menusOff, 0);
    c->close();
    EXPECT_EQ(ImageWindows::count(), 0);
    EXPECT_EQ(ImageWindows::active(), nullptr);
    EXPECT_EQ(menusOff, 1);
    EXPECT_EQ(panelUnloads, 1);
    test::settle();
    // The next window loads the panel again.
    ASSERT_NE(open(request("a")), nullptr);
    EXPECT_EQ(panelLoads, 2);
}

// The last view is shared between windows, so a window gaining focus overwrites it with its own
// view unless it is in pan mode.
TEST_F(ImageWindowTest, FocusMakesAWindowActiveAndCopiesItsView) {
    image("a", 30, 20);
    image("b", 30, 20);
    frmPic* a = open(request("a"));
    frmPic* b = open(request("b"));
    a->state().setView({2, 11, 3, 12});
    a->gotFocus();
    EXPECT_EQ(ImageWindows::active(), a);
    EXPECT_EQ(ImageWindows::lastView(), (ViewWindow{2, 11, 3, 12}));
    // A window in pan mode keeps the last view as it was.
    b->state().chkAutoscaleTag = "pan";
    b->gotFocus();
    EXPECT_EQ(ImageWindows::active(), b);
    EXPECT_EQ(ImageWindows::lastView(), (ViewWindow{2, 11, 3, 12}));
}

TEST_F(ImageWindowTest, ZoomStateBelongsToEachWindow) {
    image("a", 100, 80);
    image("b", 100, 80);
    frmPic* a = open(request("a"));
    frmPic* b = open(request("b"));
    a->state().zoomed = true;
    // A view is first column, last column, first row, last row, with both ends included: 10 to 59
    // is 59 - 10 + 1 = 50 columns, and 10 to 49 is 40 rows.
    a->state().setView({10, 59, 10, 49});
    ASSERT_TRUE(a->renderImage(10, 59, 10, 49));
    EXPECT_EQ(a->state().viewWidthCells, 50);
    // One step moves a tenth of the view: 50 columns shift by 5, 40 rows by 4. Moving left and up
    // afterwards returns to the starting view exactly.
    a->navRight();
    EXPECT_EQ(a->state().view(), (ViewWindow{15, 64, 10, 49}));
    a->navDown();
    EXPECT_EQ(a->state().view(), (ViewWindow{15, 64, 14, 53}));
    a->navLeft();
    a->navUp();
    EXPECT_EQ(a->state().view(), (ViewWindow{10, 59, 10, 49}));
    // The result fits 20 cells added on every side and held at the image edge: 10 - 20 becomes 0,
    // 59 + 20 is 79 and 49 + 20 is 69.
    a->zoomOut();
    EXPECT_EQ(a->state().view(), (ViewWindow{0, 79, 0, 69}));
    // The other window shows its full extent: navigation leaves it alone.
    b->navRight();
    b->zoomOut();
    EXPECT_EQ(b->state().view(), fullExtent(100, 80));
    // A full-extent redraw ends the zoom of that window only.
    b->state().zoomed = true;
    // refreshImage goes back to the full extent and clears the zoomed flag, after which navRight
    // no longer moves the view.
    a->refreshImage();
    EXPECT_FALSE(a->state().zoomed);
    EXPECT_TRUE(b->state().zoomed);
    EXPECT_EQ(a->state().view(), fullExtent(100, 80));
    a->navRight();
    EXPECT_EQ(a->state().view(), fullExtent(100, 80));
}

// The resolution comes from the settings and may be zero or negative. Whatever it is, the step
// must stay at least 1 and the grid at least one cell each way, even for an image 3000 columns
// wide and 20 rows high.
TEST_F(ImageWindowTest, ABadDisplayResolutionCannotCrashTheRender) {
    image("big", 3000, 20);
    for (int res : {0, -3, 1}) {
        settings.displayResolution = res;
        frmPic* w = open(request("big"));
        ASSERT_NE(w, nullptr) << res;
        EXPECT_GE(w->subsampleStep(), 1);
        EXPECT_GE(w->viewGrid().width(), 1);
        EXPECT_GE(w->viewGrid().height(), 1);
        w->close();
        test::settle();
    }
}

TEST_F(ImageWindowTest, ChangingThePaletteRedrawsTheViewInNewColours) {
    image("dem", 50, 40);
    frmPic* w = open(request("dem"));
    const QRgb before = w->picture().pixel(10, 10);
    // Changing the state alone draws nothing; chgPalette reads the new name and renders the
    // current view again.
    w->state().txtPalette = "blue_white_red";
    w->chgPalette();
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_NE(w->picture().pixel(10, 10), before);
    w->state().txtPalette = "gone";
    w->chgPalette();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Palette file does not exist");
}

// The cache lies beside the base image, named like its data file with "_HS" added, and holds one
// byte per cell: 40 × 30 = 1200. Windows with the same base share it, so closing one must leave it
// for the other.
TEST_F(ImageWindowTest, HillshadeCacheIsWrittenBesideTheBaseAndDeletedWithTheLastWindow) {
    auto header = image("dem", 40, 30);
    test::writeTextFile(wd / "c1.kvc", composition("dem.dep", "grey", true, "dem.dep"));
    DisplayRequest r = compositionRequest("c1");
    frmPic* one = open(r);
    ASSERT_NE(one, nullptr);
    const fs::path cache = wd / "dem.kuv_HS";
    ASSERT_TRUE(fs::exists(cache));
    EXPECT_EQ(fs::file_size(cache), 40u * 30u);
    EXPECT_EQ(one->state().chkHS, 1);
    DisplayRequest r2 = r;
    frmPic* two = open(r2);
    ASSERT_NE(two, nullptr);
    one->close();
    EXPECT_TRUE(fs::exists(cache));  // still used by the second window
    two->close();
    EXPECT_FALSE(fs::exists(cache));
}

TEST_F(ImageWindowTest, OnlyCachesThisRunWroteAreDeleted) {
    image("dem", 40, 30);
    image("other", 40, 30);
    // A cache left by someone else beside another image.
    test::writeTextFile(wd / "other.kuv_HS", std::string(40 * 30, char(7)));
    frmPic* w = open(request("other"));
    // Naming a base is not enough to own its cache. Closing deletes a cache if this run computed
    // it, so a file that was already there survives.
    w->state().shpZoomTag = (wd / "other.dep").string();  // a base, but no shading computed
    w->close();
    EXPECT_TRUE(fs::exists(wd / "other.kuv_HS"));
}

TEST_F(ImageWindowTest, AStaleCacheIsRecomputedAndTheCacheRecordsItsContrast) {
    image("dem", 40, 30);
    const fs::path cache = wd / "dem.kuv_HS";
    // The leftover has the right length, 1200 bytes, so its size cannot give it away; it must be
    // recomputed because this run did not write it.
    test::writeTextFile(cache, std::string(40 * 30, char(7)));  // from an earlier run
    contrast = "20";
    test::writeTextFile(wd / "c.kvc", composition("dem.dep", "grey", true, "dem.dep"));
    DisplayRequest r = compositionRequest("c");
    frmPic* w = open(r);
    ASSERT_NE(w, nullptr);
    std::string at20 = test::readTextFile(cache);
    EXPECT_NE(at20, std::string(40 * 30, char(7)));
    EXPECT_EQ(*std::min_element(at20.begin(), at20.end()), char(30));  // 50 - 20
    // The contrast is part of what makes a cache valid. At 30 the darkest byte becomes 50 - 30 =
    // 20, so the file for 20 has to be replaced.
    contrast = "30";
    w->calcHillshade();
    std::string at30 = test::readTextFile(cache);
    EXPECT_EQ(*std::min_element(at30.begin(), at30.end()), char(20));
    // An unchanged write time shows that the second call with the same contrast did not write the
    // file again.
    auto stamp = fs::last_write_time(cache);
    w->calcHillshade();  // same contrast: reused
    EXPECT_EQ(fs::last_write_time(cache), stamp);
    EXPECT_EQ(w->state().chkHS, 1);
}

TEST_F(ImageWindowTest, ACompositionCannotPointTheCacheAtAMissingOrForeignBase) {
    image("dem", 40, 30);
    image("small", 10, 10);
    // This file exists but is not an image; it must be refused like a missing base, get no cache
    // beside it and keep its content.
    test::writeTextFile(wd / "notes.txt", "private\r\n");
    struct Case {
        std::string base;
        const char* message;
    } cases[] = {
        {(wd / "gone.dep").string(), "Hillshading base does not exist."},
        {(wd / "notes.txt").string(), "Hillshading base does not exist."},
        {"small.dep", "Hillshading base does not have the same dimensions as the image."},
    };
    for (const Case& c : cases) {
        rec.clear();
        test::writeTextFile(wd / "c.kvc", composition("dem.dep", "grey", true, c.base));
        DisplayRequest r = compositionRequest("c");
        frmPic* w = open(r);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(rec.messages.empty());
        EXPECT_EQ(rec.messages[0].text, c.message);
        EXPECT_EQ(rec.messages.size(), 1u) << "hillshading is switched off after a refusal";
        EXPECT_EQ(w->state().chkHS, 0);
        EXPECT_FALSE(rec.statusVisible());
        // The refusal has set chkHS to 0, so a redraw does not try the base again and the message
        // count stays at 1.
        w->chgPalette();
        EXPECT_EQ(rec.messages.size(), 1u);
        w->close();
        test::settle();
    }
    // Looks through the whole folder, since a cache written for a refused base could lie beside
    // any of the files.
    for (const auto& e : fs::directory_iterator(wd.path()))
        EXPECT_EQ(e.path().string().find("_HS"), std::string::npos) << e.path();
    EXPECT_EQ(test::readTextFile(wd / "notes.txt"), "private\r\n");
}

TEST_F(ImageWindowTest, PostImageDrawsTheWholeImageAndBuildsAMissingCache) {
    std::vector<float> v(30 * 20);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 1000);
    image("dem", 30, 20, v);
    frmPic* w = open(request("dem", "grey", "0", "1000"));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(w->postImage(bytes));
    ASSERT_EQ(bytes.size(), postImageStride(30) * 20);
    // Cell (5, 0), value 5: scaled index round(5 × 0.255) = 1, on row 19 in memory.
    EXPECT_EQ(bytes[postImageStride(30) * 19 + 3 * 5], 1);
    // Hillshading is switched on in the state without calling calcHillshade, so no cache exists
    // yet and postImage has to build it.
    w->state().chkHS = 1;
    w->state().shpZoomTag = (wd / "dem.dep").string();
    EXPECT_FALSE(fs::exists(wd / "dem.kuv_HS"));
    ASSERT_TRUE(w->postImage(bytes));
    EXPECT_TRUE(fs::exists(wd / "dem.kuv_HS"));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(ImageWindowTest, BitmapExportSavesThePictureInTheWorkingDirectory) {
    image("dem", 30, 20);
    // The old file is not a readable bitmap, so the size check passes only if the export has
    // replaced it.
    test::writeTextFile(wd / "dem.bmp", "old");
    DisplayRequest r = request("dem");
    // This tag on the request is what asks for the bitmap to be saved once the window is drawn.
    r.tag = "1";
    frmPic* w = open(r);
    ASSERT_NE(w, nullptr);
    QImage saved(QString::fromStdString((wd / "dem.bmp").string()));
    EXPECT_EQ(saved.size(), w->picture().size());
    EXPECT_EQ(rec.statusText(), "bitmap saved as: dem.bmp");
}

TEST_F(ImageWindowTest, InTheMdiAreaWindowsAreFixedSizeSubWindows) {
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1200, 900);
    main.show();
    setMainWindow(&main, area);
    image("dem", 60, 40);
    frmPic* w = open(request("dem"));
    ASSERT_NE(w, nullptr);
    QMdiSubWindow* sub = w->subWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
    // Equal minimum and maximum sizes are how a Qt window is kept from being resized.
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Minimise and restore: rendered again where it was, no message.
    const QPoint at = sub->pos();
    sub->showMinimized();
    EXPECT_EQ(w->state().wasMinimised, 1);
    sub->showNormal();
    EXPECT_EQ(w->state().wasMinimised, 0);
    EXPECT_EQ(sub->pos(), at);
    EXPECT_TRUE(rec.messages.empty());
    // Closing the frame around the window must close the image window with it, so the count drops
    // at once.
    sub->close();
    EXPECT_EQ(ImageWindows::count(), 0);
    test::settle();
    // The main window is a local object, so the registered pointers are cleared before it is
    // destroyed at the end of the test.
    setMainWindow(nullptr, nullptr);
}

}  // namespace
}  // namespace kuv::gui

namespace kuv::gui {
namespace {

// A host whose progress display runs other work, as the event loop would
// while a long computation lets the interface repaint.
struct InterruptingHost : RecordingHost {
    std::function<void()> duringProgress;
    void progress(float f) override {
        RecordingHost::progress(f);
        if (duringProgress) {
            // The callback is moved out and the member cleared before it runs. The callback may
            // itself report progress, and would otherwise be entered again without end; this way
            // it runs once.
            auto run = std::move(duringProgress);
            duringProgress = nullptr;
            run();
        }
    }
};

using HillshadeBusyTest = WindowFixture;

TEST_F(HillshadeBusyTest, AWindowClosedDuringItsHillshadeClosesAfterIt) {
    InterruptingHost ih;
    ih.setProgramFolder(prog.path());
    ih.setWorkingDirectory(wd.path());
    // The new host needs its own folders before it is put in place. It is declared before this
    // guard, so it outlives it.
    ScopedHost inner(ih);
    image("dem", 40, 30);
    frmPic* w = open(request("dem"));
    ASSERT_NE(w, nullptr);
    // QPointer turns null when the window is destroyed, so it can be tested after the deletion,
    // when w no longer may be used.
    QPointer<frmPic> alive(w);
    w->state().chkHS = 1;
    w->state().shpZoomTag = (wd / "dem.dep").string();
    int nestedRuns = 0;
    ih.duringProgress = [&] {
        EXPECT_TRUE(w->busy());
        // Closing now would destroy the window under its own running computation, so the request
        // is remembered: the count is still 1 here and after calcHillshade returns.
        w->close();          // refused while the computation runs
        w->calcHillshade();  // a second computation does not start
        ++nestedRuns;
        EXPECT_EQ(ImageWindows::count(), 1);
    };
    w->calcHillshade();
    EXPECT_EQ(nestedRuns, 1);
    EXPECT_TRUE(fs::exists(wd / "dem.kuv_HS"));
    EXPECT_EQ(ImageWindows::count(), 1);
    test::settle();  // the deferred close runs now
    EXPECT_EQ(ImageWindows::count(), 0);
    EXPECT_FALSE(fs::exists(wd / "dem.kuv_HS"));
    // The first round runs the deferred close and removes the cache; another lets the deletion of
    // the window object finish.
    test::settle();
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace kuv::gui
