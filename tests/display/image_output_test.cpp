// The image window's output commands: printing to a PDF printer, drawing
// through the painter device, the metafile export through the window and
// the clipboard copy.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include "device_window_fixture.h"
#include "dialogs/printers.h"
#include "display/image_output.h"
#include "display/metafile_writer.h"
#include "display/painter_device.h"
#include "display/scale_bar_box.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "shell/frmKUV.h"
#include "shell/main_menus.h"
#include "shell/toolbar.h"
#include "window_fixture.h"
#include "wmf_player.h"
#include "wmf_reader.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;
using test::Feature;

// Printing reads its page setup from the global settings, so the fixture saves them, sets a known
// Letter-sized page with 1-inch margins, and puts the old values back afterwards. A test may
// therefore change the printer settings freely.
struct ImageOutput : WindowFixture {
    Settings savedSettings;

    void SetUp() override {
        WindowFixture::SetUp();
        savedSettings = kuv::settings();
        PrinterSettings& p = kuv::settings().printerSettings;
        applyPrinterDefaults(p);
        p.paperUnits = "Inches";
        p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = 1;
        p.paperWidth = 8.5f;
        p.paperHeight = 11;
        p.printQuality = "Medium";
        p.orientation = "Portrait";
        p.colourMode = "Colour";
        p.copies = 1;
    }
    void TearDown() override {
        kuv::settings() = savedSettings;
        // The clipboard is shared by the whole process, so a picture left there would reach the
        // next test. It may be null, hence the check.
        if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
        WindowFixture::TearDown();
    }

    // The sample DEM hillshaded, with a grid, a scale bar and a layer of
    // each kind.
    frmPic* decoratedSample() {
        const fs::path samples = KUV_TEST_SAMPLES;
        fs::copy_file(samples / "sample_dem.dep", wd / "sample_dem.dep");
        fs::copy_file(samples / "sample_dem.kuv", wd / "sample_dem.kuv");
        // The window can be null when opening fails, and decoratedSample passes that on; callers
        // assert on it before they use the window.
        frmPic* w = open(request("sample_dem", "high_relief", "300", "629.74"));
        if (!w) return nullptr;
        ImageWindowState& st = w->state();
        st.chkHS = 1;
        // The hillshade base has to be named before calcHillshade runs. Here the image serves as
        // its own base.
        st.shpZoomTag = (wd / "sample_dem.dep").string();
        w->calcHillshade();
        // The Tag fields carry settings that have little to do with the fields' names. This one
        // switches the grid on; the next four give its spacing, its x and y origin and its colour,
        // where 16777215 is white.
        st.chkHSTag = "1";
        st.chkScalebarTag = "500";
        st.listFillTag = "500000";
        st.listPointSizeTag = "4400000";
        st.listVisibleTag = "16777215";
        st.chkScalebar = 1;
        // These four describe the scale bar: a length of 1000, 4 divisions, the units text and
        // corner 4, the bottom right.
        st.lblUnitsTag = "1000";
        st.lblZeroTag = "4";
        st.lblMaxTag = "meters";
        st.Line1Tag = "4";
        // Offsets from the south-west corner (500000, 4400000).
        test::writeLayer(wd / "roads.vtr",
                         {Feature{1, {{100, 2500}, {1200, 1800}, {2000, 1900}, {3100, 200}}},
                          Feature{9, {{300, 300}, {1500, 900}, {2900, 1500}}}},
                         0, 10, 4402600, 503200, 4400000, 500000);
        // The numbers after the features are the value range 0 to 10 and then north, east, south
        // and west. The extent is 3200 by 2600 map units, which over 320 × 260 cells gives cells
        // of 10.
        test::writeLayer(
            wd / "wells.vtr",
            {Feature{2, {{800, 1200}}}, Feature{5, {{1600, 2000}}}, Feature{8, {{2600, 700}}}}, 0,
            10, 4402600, 503200, 4400000, 500000);
        test::writeLayer(wd / "lake.vtr",
                         {Feature{3, {{2200, 2200}, {2700, 2400}, {2900, 2000}, {2400, 1800}}}}, 0,
                         10, 4402600, 503200, 4400000, 500000);
        const std::string quant = (prog / "palettes" / "quant.plt").string();
        for (auto [file, fill, width] :
             {std::tuple{"lake.vtr", "true", "1"}, std::tuple{"roads.vtr", "false", "3"},
              std::tuple{"wells.vtr", "false", "1"}}) {
            // The overlay lists run in parallel: entry i of each list belongs to layer i. A layer
            // therefore needs one push to each of these lists, in the same order, or the later
            // layers take on their neighbours' settings.
            st.listVecOverlay.push_back((wd / file).string());
            st.listPalette.push_back(quant);
            st.listLineWidth.push_back(width);
            st.listPointSize.push_back("3");
            st.listFill.push_back(fill);
            st.listVisible.push_back("true");
        }
        w->chgPalette();
        test::settle();
        return w;
    }

    static std::string fileText(const fs::path& p) { return test::readTextFile(p); }
};

TEST_F(ImageOutput, PrintsTheSampleDemOnAPdfPage) {
    frmPic* w = decoratedSample();
    ASSERT_NE(w, nullptr);
    for (const char* orientation : {"Portrait", "Landscape"}) {
        kuv::settings().printerSettings.orientation = orientation;
        const fs::path pdf = wd / (std::string(orientation) + ".pdf");
        // A new printer for each orientation keeps the page setup of the first job from leaking
        // into the second.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        rec.messages.clear();
        const PrintOutcome out = printImage(&printer);
        EXPECT_TRUE(out.printed) << ::testing::PrintToString(rec.messageTexts());
        EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
        // The quality name Medium sets 600 dpi and overrides the resolution the printer was built
        // with.
        EXPECT_EQ(out.dpi, 600);
        const bool portrait = std::string(orientation) == "Portrait";
        // Page sizes are in twips, 1440 to the inch: 8.5 × 1440 = 12240 and 11 × 1440 = 15840.
        // Landscape swaps the two.
        EXPECT_EQ(out.pageWidth, portrait ? 12240 : 15840);
        EXPECT_EQ(out.pageHeight, portrait ? 15840 : 12240);
        // 320 × 260 cells within 1-inch margins, centred on the paper.
        if (portrait) {
            // The layout is in device pixels. The paper is 5100 × 6600 and the margins leave 3900
            // × 5400. Width allows 3900 / 320 = 12.19 pixels a cell and height 5400 / 260 = 20.77;
            // the smaller wins, so the image fills the width and is centred vertically.
            EXPECT_DOUBLE_EQ(out.layout.scale, 3900.0 / 320);
            EXPECT_DOUBLE_EQ(out.layout.offsetX, 600);
            EXPECT_DOUBLE_EQ(out.layout.offsetY, (6600 - 260 * 3900.0 / 320) / 2);
        } else {
            // On its side the paper leaves 5400 × 3900. Now height is the tighter limit, 3900 /
            // 260 = 15 against 5400 / 320 = 16.875, so the image touches the top margin at 600.
            EXPECT_DOUBLE_EQ(out.layout.scale, 3900.0 / 260);
            EXPECT_DOUBLE_EQ(out.layout.offsetY, 600);
        }
        ASSERT_TRUE(fs::exists(pdf));
        // Kept beside the pictures for a look.
        fs::copy_file(pdf, test::pictureFolder() / ("display_printed_" + pdf.filename().string()),
                      fs::copy_options::overwrite_existing);
        const std::string text = fileText(pdf);
        // A PDF media box is in points, 72 to the inch: 8.5 × 72 = 612 and 11 × 72 = 792.
        EXPECT_NE(text.find(portrait ? "/MediaBox [0 0 612.000000 792.000000]"
                                     : "/MediaBox [0 0 792.000000 612.000000]"),
                  std::string::npos);
        // The whole image at one pixel a cell, in one strip at this size.
        EXPECT_NE(text.find("/Width 320"), std::string::npos);
        EXPECT_NE(text.find("/Height 260"), std::string::npos);
    }
}

TEST_F(ImageOutput, ThePageComesFromThePaperSizeInInchesAndTheQualityFromItsName) {
    image("dem", 30, 20);
    ASSERT_NE(open(request("dem")), nullptr);
    struct Case {
        const char* paperSize;
        float width, height;
        const char* quality;
        double pageWidth, pageHeight, dpi;
    };
    // The paper size's name is not used; an unknown quality leaves the
    // printer's own resolution (here 300).
    for (const Case& k : {Case{"A4", 8, 11, "Medium", 11520, 15840, 600},
                          Case{"Letter", 8.5f, 14, "Draft", 12240, 20160, 200},
                          Case{"Legal", 8.5f, 11, "", 12240, 15840, 300},
                          Case{"Letter", 8.5f, 11, "Best", 12240, 15840, 300}}) {
        PrinterSettings& p = kuv::settings().printerSettings;
        p.paperSize = k.paperSize;
        p.paperWidth = k.width;
        p.paperHeight = k.height;
        p.printQuality = k.quality;
        QPrinter printer(QPrinter::ScreenResolution);
        // 300 differs from what Medium and Draft give, so a result of 300 shows that the printer's
        // own resolution was kept.
        printer.setResolution(300);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((wd / "page.pdf").string()));
        const PrintOutcome out = printImage(&printer);
        EXPECT_TRUE(out.printed) << k.paperSize;
        // The first case is called A4 but is 8 inches wide, so 8 × 1440 = 11520 is expected.
        EXPECT_EQ(out.pageWidth, k.pageWidth) << k.paperSize;
        EXPECT_EQ(out.pageHeight, k.pageHeight) << k.paperSize;
        EXPECT_EQ(out.dpi, k.dpi) << k.quality;
    }
}

TEST_F(ImageOutput, TheSameDrawingThroughThePainterLooksRight) {
    frmPic* w = decoratedSample();
    ASSERT_NE(w, nullptr);
    const WindowGeometry g = geometryOf(*w);
    // Three pixels a cell with a border of 20 on each side: 320 × 3 + 40 = 1000 by 260 × 3 + 40 =
    // 820.
    QImage page(g.cols * 3 + 40, g.rows * 3 + 40, QImage::Format_RGB32);
    page.fill(Qt::lightGray);
    {
        // The block ends the painter's life before the page is saved and its pixels are read.
        QPainter p(&page);
        PainterDevice device(p);
        PicDeviceWindow view(*w);
        ASSERT_TRUE(drawWindowOnDevice(view, device, g, 3, 20, 20, 1, false));
    }
    EXPECT_TRUE(page.save(
        QString::fromStdString((test::pictureFolder() / "display_printed_sample.png").string())));
    // The border stays, the image covers 20..20 + 3 × cells.
    EXPECT_EQ(page.pixelColor(10, 10), QColor(Qt::lightGray));
    EXPECT_NE(page.pixelColor(25, 25), QColor(Qt::lightGray));
    // The image ends at 20 + 3 × 320 = 980, so x = 982 is already in the right border.
    EXPECT_EQ(page.pixelColor(20 + 3 * g.cols + 2, 100), QColor(Qt::lightGray));
    // A cell away from every drawing shows the whole-image picture's colour.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(w->postImage(bytes));
    const std::size_t stride = postImageStride(g.cols);
    const int c = 7, r = 3;
    // The rows of the post image run from the bottom up and its pixels are stored blue, green,
    // red. Row 3 of 260 therefore starts 256 strides in, column 7 starts 21 bytes further on, and
    // the colour is put together from px[2], px[1], px[0].
    const std::uint8_t* px =
        bytes.data() + static_cast<std::size_t>(g.rows - 1 - r) * stride + 3 * c;
    // The extra 1 picks the middle of the cell's 3 × 3 block, here pixel (42, 30), away from the
    // borders with its neighbours.
    EXPECT_EQ(page.pixelColor(20 + 3 * c + 1, 20 + 3 * r + 1), QColor(px[2], px[1], px[0]));
}

// A layer's palette is read for printing as the screen's overlays read it:
// as far as its rows read, so a short line ends the table there instead of
// turning every feature to colour 0.
TEST_F(ImageOutput, ALayersPaletteIsReadAsTheScreenReadsIt) {
    frmPic* w = decoratedSample();
    ASSERT_NE(w, nullptr);
    PicDeviceWindow view(*w);
    const fs::path pal = wd / "short.plt";
    // The fourth row holds a single number. Reading stops there, and the complete row after it is
    // not picked up.
    test::writeTextFile(pal, "255\t0\t0\r\n0\t255\t0\r\n0\t0\t255\r\n7\r\n9\t9\t9\r\n");
    PaletteColours printed, shown;
    const int n = view.createPalette(printed, pal.string());
    const std::optional<int> expected = readLayerPalette(pal, shown);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(n, *expected);
    // The count returned is the highest index read, not the number of rows: three good rows give
    // 2.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(printed.rgb, shown.rgb);
}

TEST_F(ImageOutput, ElementsAtCellCentresLandOnThoseCellsInThePrintedBitmap) {
    // 8 device pixels a cell: cell (c, r) covers 8c..8c+8 × 8r..8r+8.
    test::FakeDeviceWindow win(20, 10);
    const auto pal = wd / "index.plt";
    test::writeIndexPalette(pal, 11);
    // The map is 200 wide and 100 high with cells of 10, and y grows to the north while rows grow
    // downwards. Cell (5, 3) has its centre at (55, 65).
    auto centre = [](int c, int r) {
        return std::pair<double, double>{(c + 0.5) * 10, 100 - (r + 0.5) * 10};
    };
    test::writeLayer(wd / "p.vtr", {Feature{10, {centre(5, 3)}}}, 0, 10, 100, 200);
    test::writeLayer(wd / "l.vtr", {Feature{4, {centre(2, 5), centre(7, 5)}}}, 0, 10, 100, 200);
    test::writeLayer(wd / "g.vtr", {Feature{0, {centre(9, 2), centre(13, 2), centre(13, 6)}}}, 0,
                     10, 100, 200);
    win.addLayer(wd / "p.vtr", pal, false, "1", "0.25");
    win.addLayer(wd / "l.vtr", pal, false, "1");
    win.addLayer(wd / "g.vtr", pal, true, "1");
    win.st.chkHSTag = "1";
    win.st.chkScalebarTag = "60";
    win.st.listFillTag = "0";
    // The y origin lies far north of the map's upper edge at 100. Grid lines start at their
    // origin, so horizontal ones stay out of the pixels checked below.
    win.st.listPointSizeTag = "1000";
    win.st.listVisibleTag = "16711935";  // magenta
    QImage img(160, 80, QImage::Format_RGB32);
    {
        QPainter p(&img);
        PainterDevice device(p);
        ASSERT_TRUE(drawWindowOnDevice(win, device, win.geometry(), 8, 0, 0, 1, false));
    }
    img.save(QString::fromStdString((test::pictureFolder() / "display_registration.png").string()));
    // The fake window paints each cell with its own row and column as colour, so a shift by one
    // cell shows up as a wrong colour.
    auto cell = [](int c, int r) { return QColor(7, r, c); };
    // The index palette gives entry i the colour (i, 255 - i, 100), and the layers' range of 0 to
    // 10 makes a feature's value its index. The point has the value 10.
    EXPECT_EQ(img.pixelColor(8 * 5 + 4, 8 * 3 + 4), QColor(10, 245, 100));  // the point
    EXPECT_EQ(img.pixelColor(8 * 7 + 4, 8 * 5 + 4), QColor(4, 251, 100));   // the line's end
    EXPECT_EQ(img.pixelColor(8 * 9 + 4, 8 * 2 + 4), QColor(Qt::black));     // the polygon's corner
    // The grid line at x = 60 lies on the edge between columns 5 and 6.
    EXPECT_EQ(img.pixelColor(48, 76), QColor(255, 0, 255));
    EXPECT_EQ(img.pixelColor(47, 76), cell(5, 9));
    EXPECT_EQ(img.pixelColor(49, 76), cell(6, 9));
}

TEST_F(ImageOutput, TheMetafileOfTheWindowHoldsItsWholeImage) {
    frmPic* w = decoratedSample();
    ASSERT_NE(w, nullptr);
    // Zoomed in: the metafile still holds the whole image.
    w->state().zoomed = true;
    // The view covers columns 100 to 219 and rows 60 to 159, only 120 × 100 cells, so a metafile
    // made from the view would fail the size checks.
    w->state().setView({100, 219, 60, 159});
    w->chgPalette();
    test::settle();
    rec.messages.clear();
    saveMetafile();
    const fs::path out = wd / "sample_dem.wmf";
    ASSERT_TRUE(fs::exists(out)) << ::testing::PrintToString(rec.messageTexts());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Metafile Created");
    const test::Wmf wmf = test::readWmf(out);
    ASSERT_TRUE(wmf.wellFormed);
    // The first record holds the height before the width.
    EXPECT_EQ(wmf.records[0].s16(1), 320);
    EXPECT_EQ(wmf.records[0].s16(0), 260);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(w->postImage(bytes));
    const auto& dib = wmf.records[1];
    // This has to be an assertion: the comparison below walks the record by the length of bytes
    // and would run past its end if the record were shorter. The pixels start after 62 bytes of
    // parameters.
    ASSERT_EQ(dib.params.size(), 62 + bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), dib.params.begin() + 62));
    const QImage played = test::playWmf(wmf, 960, 780);
    EXPECT_TRUE(played.save(
        QString::fromStdString((test::pictureFolder() / "display_metafile_played.png").string())));
    // The layers' palettes stay as they were; nothing else of the window changed.
    EXPECT_EQ(w->state().listPalette[0], (prog / "palettes" / "quant.plt").string());
    EXPECT_TRUE(w->state().zoomed);
}

TEST_F(ImageOutput, TheClipboardTakesTheViewWithoutTheScaleBar) {
    frmPic* w = decoratedSample();
    ASSERT_NE(w, nullptr);
    w->state().zoomed = true;
    w->state().setView({100, 219, 60, 159});
    w->chgPalette();
    test::settle();
    // Without a visible scale bar the comparison at its place further down would prove nothing.
    ASSERT_TRUE(w->picScalebar()->isVisible());
    rec.messages.clear();
    copyToClipboard();
    EXPECT_TRUE(rec.messages.empty());
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), w->picture().size());
    // Both sides are brought to one format first, because QImage compares contents and the
    // clipboard may hand back another format.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              w->picture().convertToFormat(QImage::Format_RGB32));
    // Where the scale bar stands on screen the copy shows the image.
    const QImage screen = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint inBar = w->picScalebar()->geometry().center();
    EXPECT_NE(copied.convertToFormat(QImage::Format_RGB32).pixel(inBar), screen.pixel(inBar));

    w->close();
    test::settle();
    // Old content is put there on purpose: a copy without an open window must leave the clipboard
    // empty and not let the earlier text pass for the result.
    QGuiApplication::clipboard()->setText("old");
    copyToClipboard();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Please select an open image to be pasted to the clipboard");
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(ImageOutput, WithoutAWindowOrRoomOnThePageNothingIsPrinted) {
    const fs::path pdf = wd / "none.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    EXPECT_FALSE(printImage(&printer).printed);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "No image is open to print.");
    EXPECT_EQ(rec.messages[0].title, kTitleError);
    saveMetafile();  // touches nothing
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(pdf));

    image("dem", 30, 20);
    ASSERT_NE(open(request("dem")), nullptr);
    rec.messages.clear();
    // 5 + 4 inches of margin exceed the paper's 8.5, which leaves a negative width for the image.
    kuv::settings().printerSettings.leftMargin = 5;
    kuv::settings().printerSettings.rightMargin = 4;
    EXPECT_FALSE(printImage(&printer).printed);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "The margins leave no room on the page for the image.");
    EXPECT_FALSE(fs::exists(pdf));
    // A printer that cannot start.
    kuv::settings().printerSettings.leftMargin = 1;
    kuv::settings().printerSettings.rightMargin = 1;
    printer.setOutputFileName(QString::fromStdString((wd / "no folder" / "x.pdf").string()));
    rec.messages.clear();
    EXPECT_FALSE(printImage(&printer).printed);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "The printer could not start printing.");
    // No printer installed and none handed in.
    setPrinterNamesSource([] { return std::vector<std::string>{}; });
    rec.messages.clear();
    EXPECT_FALSE(printImage().printed);
    // The source is reset before the assertions, since a failing ASSERT returns at once and would
    // leave the empty printer list in place for later tests.
    setPrinterNamesSource({});
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "No printer is installed.");
}

TEST_F(ImageOutput, APictureThatCannotBeReadCancelsTheJobAndWritesNoMetafile) {
    image("dem", 30, 20);
    frmPic* w = open(request("dem"));
    ASSERT_NE(w, nullptr);
    // The data file goes after the window has opened, so the failure arises when the output reads
    // the cells again and not when the image is opened.
    fs::remove(wd / "dem.kuv");
    const fs::path pdf = wd / "cancelled.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    rec.messages.clear();
    EXPECT_FALSE(printImage(&printer).printed);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "File not read properly.");
    rec.messages.clear();
    saveMetafile();
    // One message means that the read failure is reported once and that the success notice is
    // withheld.
    ASSERT_EQ(rec.messages.size(), 1u);  // no notice after the read failure
    EXPECT_EQ(rec.messages[0].text, "File not read properly.");
    EXPECT_FALSE(fs::exists(wd / "dem.wmf"));
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(wd.path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(ImageOutput, AnImageFromAnotherFolderGetsItsMetafileInTheWorkingDirectory) {
    test::TempDir elsewhere;
    test::writeImageFile(elsewhere / "far.dep", 12, 9, test::terrain(12, 9), 30.0);
    DisplayRequest r = request((elsewhere / "far.dep").string());
    ASSERT_NE(open(r), nullptr);
    saveMetafile();
    EXPECT_TRUE(fs::exists(wd / "far.wmf"));
    EXPECT_FALSE(fs::exists(elsewhere / "far.wmf"));
    EXPECT_EQ(test::readWmf(wd / "far.wmf").records[0].s16(1), 12);
}

TEST(ImageOutputCommands, TheMenuRowsAndThePrintButtonRunTheCommands) {
    // This test does not use the fixture, because it needs the main window itself. It sets up its
    // own folders and recording host, which must outlive the window below.
    test::TempDir prog, wd;
    RecordingHost rec;
    ScopedHost scope{rec};
    rec.setProgramFolder(prog.path());
    rec.setWorkingDirectory(wd.path());
    // The display hooks are shared by the process. They are put back after the inner block, once
    // the main window has been destroyed.
    const DisplayHooks saved = displayHooks();
    setPrinterNamesSource([] { return std::vector<std::string>{}; });
    {
        frmKUV window;
        window.show();
        window.layOutToolbarStrip();
        test::settle();
        EXPECT_TRUE(window.menus()->action("mnuPrintImage")->isEnabled());
        EXPECT_TRUE(window.toolbar()->control("imgPrint")->isEnabled());
        // Enabled by the first image window, as designed.
        EXPECT_FALSE(window.menus()->action("mnuClip")->isEnabled());
        EXPECT_FALSE(window.menus()->action("mnuMetafile")->isEnabled());
        ASSERT_TRUE(window.menus()->hooks().copyToClipboard);
        ASSERT_TRUE(window.menus()->hooks().saveMetafile);
        window.menus()->trigger("mnuPrintImage");
        ASSERT_EQ(rec.messages.size(), 1u);
        // No printer is installed either, yet the message is about the image: an open image is
        // checked for before a printer.
        EXPECT_EQ(rec.messages[0].text, "No image is open to print.");
        window.close();
        test::settle();
    }
    setPrinterNamesSource({});
    displayHooks() = saved;
}

}  // namespace
}  // namespace kuv::gui
