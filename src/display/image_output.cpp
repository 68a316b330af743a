/*
 * Sends the active image window to a printer, a metafile or the clipboard. Printing and the
 * metafile share one path: PicDeviceWindow presents the window's state, scale bar and picture rows
 * to the drawing code, and geometryOf supplies its extent. printImage sets up the printer first,
 * then lays the image out on the page the printer reports, and only then starts painting. The
 * clipboard takes the window's finished picture instead and needs neither.
 */
#include "display/image_output.h"

#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "dialogs/printers.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "display/metafile_export.h"
#include "display/painter_device.h"
#include "display/scale_bar_box.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"

namespace kuv::gui {

// Refers to the window without owning it, so the window must outlive this object.
PicDeviceWindow::PicDeviceWindow(frmPic& window) : w_(window) {}

const ImageWindowState& PicDeviceWindow::state() const {
    return w_.state();
}

// Maps two opposite corners back from pixels to cells and takes the size from their difference, so
// that any offset in the transform drops out. At 4 pixels per cell and no offset, a box at x = 40
// that is 80 wide gets left 10 and width 20. Without a scale bar the result is a default
// WindowBox.
WindowBox PicDeviceWindow::scaleBarBox() const {
    WindowBox b;
    const ScaleBarBox* box = w_.picScalebar();
    if (!box) return b;
    // The box's pixels on the window's surface in window units.
    const QTransform toCells = w_.cellToPixel().inverted();
    const QPointF topLeft = toCells.map(QPointF(box->x(), box->y()));
    const QPointF bottomRight =
        toCells.map(QPointF(box->x() + box->width(), box->y() + box->height()));
    b.left = topLeft.x();
    b.top = topLeft.y();
    b.width = bottomRight.x() - topLeft.x();
    b.height = bottomRight.y() - topLeft.y();
    return b;
}

double PicDeviceWindow::scaleWidth() const {
    return w_.state().viewWidthCells;
}

// Must succeed before pictureRows is called, which draws on the strips_ opened here. The shades
// are handed over as a callable, not as finished data.
bool PicDeviceWindow::beginPicture() {
    return strips_.open(w_.postImageInput(), [this] { return w_.buildOutputShades(); });
}

bool PicDeviceWindow::pictureRows(int r0, int r1, std::uint8_t* bytes, std::size_t stride) {
    return strips_.rows(r0, r1, bytes, stride);
}

int PicDeviceWindow::createPalette(PaletteColours& matPalette, const std::string& path) {
    // The layer's palette by the rule the screen's overlays use (it counts as
    // far as its rows read), so a layer prints in the colours it shows; the
    // window's own palette state stays as it is.
    if (std::optional<int> n = readLayerPalette(path, matPalette)) return *n;
    // An unreadable palette does not end the drawing here: the user is told and the caller gets 0.
    host().message(MessageIcon::Exclamation, kTitleError, "Palette not found.");
    return 0;
}

// Changes the window's own list, not a copy, so the new path outlasts this output. An index past
// the end is ignored.
void PicDeviceWindow::setLayerPalette(std::size_t j, const std::string& path) {
    auto& list = w_.state().listPalette;
    if (j < list.size()) list[j] = path;
}

void PicDeviceWindow::openSettingsDialog() {
    // The hook is optional; while none is set the call does nothing.
    if (displayHooks().openSettingsDialog) displayHooks().openSettingsDialog();
}

WindowGeometry geometryOf(const frmPic& window) {
    WindowGeometry g;
    // startX and startY only receive values that getRowsCols hands out and that are not needed
    // here.
    int startX = 0, startY = 0;
    float cell = 0;
    window.getRowsCols(g.rows, g.cols, g.east, g.west, g.north, g.south, startX, startY, cell);
    g.cellSize = cell;
    return g;
}

namespace {

void printError(const char* text) {
    host().message(MessageIcon::Exclamation, kTitleError, text);
}

// The printer's properties from the settings, in their fixed order.
void configure(QPrinter& printer, const PrinterSettings& s) {
    // Each setting is compared with exact, case-sensitive texts. A value matching none of them
    // leaves that property of the printer as it was.
    if (s.printQuality == "High") printer.setResolution(1200);
    if (s.printQuality == "Medium") printer.setResolution(600);
    if (s.printQuality == "Low") printer.setResolution(300);
    if (s.printQuality == "Draft") printer.setResolution(200);
    if (s.paperBin == "Default") printer.setPaperSource(QPrinter::Auto);
    if (s.paperBin == "Upper") printer.setPaperSource(QPrinter::Upper);
    if (s.paperBin == "Lower") printer.setPaperSource(QPrinter::Lower);
    if (s.paperBin == "Middle") printer.setPaperSource(QPrinter::Middle);
    if (s.paperBin == "Manual") printer.setPaperSource(QPrinter::Manual);
    if (s.orientation == "Portrait") printer.setPageOrientation(QPageLayout::Portrait);
    if (s.orientation == "Landscape") printer.setPageOrientation(QPageLayout::Landscape);
    if (s.colourMode == "Colour") printer.setColorMode(QPrinter::Color);
    if (s.colourMode == "Grey") printer.setColorMode(QPrinter::GrayScale);
    // A stored count of zero or less still prints one copy.
    printer.setCopyCount(std::max<int>(1, s.copies));
    // There are 1440 twips to the inch, so 12240 × 15840 becomes 8.5 × 11. If either side is not
    // positive, the printer keeps its own page size.
    const double w = paperTwips(s.paperWidth) / 1440.0, h = paperTwips(s.paperHeight) / 1440.0;
    if (w > 0 && h > 0)
        printer.setPageSize(
            QPageSize(QSizeF(w, h), QPageSize::Inch, QString(), QPageSize::ExactMatch));
    // The painter frames the whole paper, so the image is centred on it.
    printer.setFullPage(true);
}

}  // namespace

// A printer passed in is used without looking at the installed ones or the stored printer name,
// but configure() still applies the other settings to it. Each early return leaves before
// `printed` is set.
PrintOutcome printImage(QPrinter* target) {
    PrintOutcome out;
    if (ImageWindows::count() < 1) {
        printError("No image is open to print.");
        return out;
    }
    frmPic* window = ImageWindows::active();
    if (!window) return out;

    // Declared before the painter and so destroyed after it; the painter must not outlive the
    // device it paints on.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = target;
    const PrinterSettings& s = settings().printerSettings;
    if (!printer) {
        const std::vector<std::string> printers = installedPrinterNames();
        if (printers.empty()) {
            printError("No printer is installed.");
            return out;
        }
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
        // The installed printer of that name; none keeps the current one.
        for (const std::string& name : printers)
            if (name == s.printerName) printer->setPrinterName(QString::fromStdString(name));
    }
    configure(*printer, s);

    // The page read back in twips, and the image fitted to it.
    const QRectF paper = printer->pageLayout().fullRectPoints();
    // A point is 20 twips, so a page of 595 × 842 points gives 11900 × 16840. The size is read
    // back after configure() because the printer's page, not the requested one, decides the
    // layout.
    out.pageWidth = std::nearbyint(paper.width() * 20.0);
    out.pageHeight = std::nearbyint(paper.height() * 20.0);
    out.dpi = printer->resolution();
    const WindowGeometry g = geometryOf(*window);
    out.layout = layoutPrintedImage(out.pageWidth, out.pageHeight, out.dpi, s, g.cols, g.rows);
    // Checked before painter.begin(), so margins that are too wide never start a print job.
    if (!out.layout.fits) {
        printError("The margins leave no room on the page for the image.");
        return out;
    }

    QPainter painter;
    if (!painter.begin(printer)) {
        printError("The printer could not start printing.");
        return out;
    }
    PainterDevice device(painter);
    PicDeviceWindow view(*window);
    if (!drawWindowOnDevice(view, device, g, out.layout.scale, out.layout.offsetX,
                            out.layout.offsetY, 1.0, false)) {
        // The drawing has said why; the job is cancelled.
        printer->abort();
        // Comes after abort() on purpose: ending the painter on a job that was not aborted would
        // finish it and send the half-drawn page.
        painter.end();
        return out;
    }
    // Ending the painter completes the document, so the job can still fail here; `printed` is set
    // only after this.
    if (!painter.end()) {
        printError("The printer did not take the document.");
        return out;
    }
    out.printed = true;
    return out;
}

// The file's path is built from the working directory and the window's caption. With no active
// window nothing happens, and no message appears.
void saveMetafile() {
    frmPic* window = ImageWindows::active();
    if (!window) return;
    PicDeviceWindow view(*window);
    exportMetafile(view, geometryOf(*window),
                   metafilePath(host().workingDirectory(), window->caption().toStdString()));
}

void copyToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared before the checks, so when there is nothing to copy the clipboard ends up empty
    // instead of keeping its old content.
    if (clipboard) clipboard->clear();
    frmPic* window = ImageWindows::active();
    // A window whose picture is still null counts as no image and gets the same message as no
    // window.
    if (!window || !clipboard || window->picture().isNull()) {
        host().message(MessageIcon::None, "",
                       "Please select an open image to be pasted to the clipboard");
        return;
    }
    clipboard->setImage(window->picture());
}

}  // namespace kuv::gui
