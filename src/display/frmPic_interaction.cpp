// The image window's mouse, profiles, outlet digitising, scale bar and grid.

#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "dialogs/frmValue.h"
#include "display/annotation_geometry.h"
#include "display/display_hooks.h"
#include "display/display_numbers.h"
#include "display/frmDisplay.h"
#include "display/frmPic.h"
#include "display/scale_bar_box.h"
#include "display/view_interaction.h"
#include "host/host.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

// Without the hook a default MouseModes is returned. Each handler calls this again, so a mode
// switched between press and release already governs the release.
MouseModes modes() {
    return displayHooks().mouseModes ? displayHooks().mouseModes() : MouseModes{};
}

void fileNotRead() {
    showFileNotReadProperly();
}

// A profile report: a new report window captioned "Profile", 3000 twips wide.
void openProfileReport(const std::string& text) {
    frmValue* w = frmValue::openReport("Profile", text);
    // Only the width is set here; the height the report window came with is passed back unchanged.
    if (w) setContentSize(w, twips(3000), w->height());
}

}  // namespace

MapExtent frmPic::extent() const {
    return mapExtent(st_.north, st_.south, st_.east, st_.west);
}

QPointF frmPic::pixelToCell(const QPointF& pixel) const {
    return cellToPixel_.inverted().map(pixel + QPointF(0.5, 0.5));
}

// Paints into the persistent picture, not the widget, so the line survives repaints but is lost
// when the picture is cleared and rendered again. Coordinates are cells, column first.
void frmPic::drawCellLine(double c1, double r1, double c2, double r2, const QColor& colour,
                          double width) {
    if (picture_.isNull()) return;
    QPainter p(&picture_);
    p.setTransform(cellToPixel_);
    QPen pen(colour);
    pen.setWidthF(width);
    // A cosmetic pen keeps its width in pixels. Otherwise cellToPixel_ would scale it, and a width
    // of 1 would become a whole cell.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawLine(QPointF(c1, r1), QPointF(c2, r2));
    update();
}

void frmPic::drawCircle(double c, double r, const QColor& colour) {
    if (picture_.isNull()) return;
    QPainter p(&picture_);
    p.setTransform(cellToPixel_);
    QPen pen(colour);
    pen.setWidth(2);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The radius is 4 cells, so unlike the pen width it follows the zoom: at 5 pixels per cell the
    // circle has a radius of 20 pixels.
    p.drawEllipse(QPointF(c, r), 4.0, 4.0);
    update();
}

// ------------------------------------------------------------------- mouse

void frmPic::mousePressEvent(QMouseEvent* e) {
    if (busy_ || !counted_) return;
    if (e->button() == Qt::LeftButton)
        leftPress(pixelToCell(e->position()));
    else if (e->button() == Qt::RightButton)
        rightPress();
}

void frmPic::mouseMoveEvent(QMouseEvent* e) {
    if (!counted_) return;
    mouseMoved(pixelToCell(e->position()), e->buttons());
}

void frmPic::mouseReleaseEvent(QMouseEvent* e) {
    if (busy_ || !counted_) return;
    // The right button does all its work on the press, so its release needs no handling.
    if (e->button() == Qt::LeftButton) leftRelease(pixelToCell(e->position()));
}

void frmPic::mouseDoubleClickEvent(QMouseEvent*) {
    // The second press of a double click arrives only as the double click.
    if (busy_ || !counted_) return;
    if (!modes().profile) return;
    // The profile mode is ended before the report and chart are opened. The first press of the
    // double click has already added its vertex through leftPress, so none is added here.
    if (displayHooks().profileModeEnded) displayHooks().profileModeEnded();
    profile();
}

void frmPic::leftPress(const QPointF& cell) {
    const MouseModes m = modes();
    const double X = cell.x(), Y = cell.y();
    if (m.distance) {
        distanceShown_ = true;
        // The line starts with both ends on the pressed point; mouseMoved later moves only the
        // second end.
        distanceLine_ = QLineF(cell, cell);
        lblDist_->setText("0.00");
        lblDist_->adjustSize();
        lblDist_->move(cellToPixel_.map(cell).toPoint());
        lblDist_->show();
        update();
    }
    if (st_.chkAutoscaleTag == "pan") setCursor(Qt::ClosedHandCursor);
    st_.zoomed = true;
    if (displayHooks().newImageEnabled) displayHooks().newImageEnabled(true);
    st_.leftButtonDown = true;
    // The pressed cell anchors the gesture; the view window is left alone.
    pressCol_ = cellOf(X);
    pressRow_ = cellOf(Y);
    // The vertex takes the exact position, not the whole cell kept in pressCol_ and pressRow_.
    if (m.profile) addProfileVertex(X, Y);
}

// The outlets come last because their circles are part of the picture, which refreshImage draws
// anew. The window is made active before anything else.
void frmPic::rightPress() {
    ImageWindows::setActive(this);
    refreshImage();
    st_.chkAutoscaleTag.clear();
    if (displayHooks().panModeOff) displayHooks().panModeOff();
    if (st_.digitizeOutlets) redrawOutlets();
}

void frmPic::mouseMoved(const QPointF& cell, Qt::MouseButtons buttons) {
    const MouseModes m = modes();
    const bool pan = st_.chkAutoscaleTag == "pan";
    const double X = cell.x(), Y = cell.y();
    // Both tests are needed: the flag shows that leftPress accepted the press, and the equality
    // fails as soon as a second button is held as well.
    const bool leftDrag = st_.leftButtonDown && buttons == Qt::LeftButton;
    if (!pan && leftDrag && !m.distance && !m.profile) {
        zoomShown_ = true;
        // Taking the smaller coordinate and the absolute difference keeps the rectangle valid in
        // every drag direction: pressed at column 10 and dragged to 4.5, it starts at 4.5 and is
        // 5.5 wide.
        zoomRect_ = QRectF(std::min(X, static_cast<double>(pressCol_)),
                           std::min(Y, static_cast<double>(pressRow_)), std::abs(X - pressCol_),
                           std::abs(Y - pressRow_));
        update();
    }
    if (displayHooks().helpText)
        displayHooks().helpText(pan ? "Click and drag to pan across the image"
                                    : "Click and drag to zoom in. Right-click to refresh image "
                                      "and zoom out to full extent.");
    if (pan)
        setCursor(st_.leftButtonDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        setCursor(m.label ? Qt::IBeamCursor : Qt::CrossCursor);

    // Nothing to read out before the first render.
    if (!display::parseSingle(st_.Picture1Tag)) return;
    if (displayHooks().readOut) {
        ReadOutInput in;
        in.extent = extent();
        in.cols = st_.cols;
        in.rows = st_.rows;
        in.gridRes = st_.gridRes;
        in.viewWidthCells = st_.viewWidthCells;
        // The width covers the window frame as well as the client area, at 15 twips per pixel: 800
        // + 16 pixels give 12240.
        in.windowWidthTwips = (width() + static_cast<double>(st_.nonClientWidthPx)) * 15.0;
        in.viewGrid = &viewGrid();
        in.subsampleStep = subsampleStep();
        in.caption = caption_.toStdString();
        displayHooks().readOut(readOut(in, X, Y));
    }
    if (m.distance && leftDrag && distanceShown_) {
        // The line and the label use the end point that measureDistance returns, not the raw mouse
        // position. The distance is measured from the pressed cell.
        Measure d = measureDistance(pressCol_, pressRow_, X, Y, st_.cols, st_.rows, st_.gridRes);
        distanceLine_.setP2(QPointF(d.x, d.y));
        lblDist_->setText(QString::fromStdString(distanceText(d.distance)));
        lblDist_->adjustSize();
        QPointF at = cellToPixel_.map(QPointF(d.x, d.y));
        double left = at.x(), top = at.y();
        // keepInside changes left and top in place. It needs the label's size for the new text, so
        // adjustSize has to come before it.
        keepInside(left, top, lblDist_->width(), lblDist_->height(), 0, 0, width(), height());
        lblDist_->move(static_cast<int>(left), static_cast<int>(top));
        update();
    }
}

void frmPic::leftRelease(const QPointF& cell) {
    const MouseModes m = modes();
    const double X = cell.x(), Y = cell.y();
    // The path starts from the pressed cell, wherever the button is released.
    if (m.streamProfile) streamProfile(pressRow_, pressCol_);
    const bool pan = st_.chkAutoscaleTag == "pan";
    if (!pan && !m.distance && !m.profile) {
        st_.programSizing = true;
        st_.leftButtonDown = false;
        zoomShown_ = false;
        update();
        // Without a value the gesture was no zoom, and both the view and the picture stay as they
        // are.
        std::optional<ViewWindow> v = zoomView(pressCol_, pressRow_, X, Y, st_.cols, st_.rows);
        if (v) {
            // The view is stored before drawing because the later steps work from the state. The
            // order then builds the picture up: clear, raster, vector layers, and last the
            // outlets, which the raster would otherwise cover.
            st_.setView(*v);
            cls();
            renderImage(v->startCol, v->endCol, v->startRow, v->endRow);
            refreshVec();
            if (st_.chkScalebar == 1) drawScale();
            // refreshVec has drawn the grid.
            if (st_.digitizeOutlets) redrawOutlets();
        }
        // A click records an outlet, and so does a zoom over the whole width.
        if (st_.digitizeOutlets && (!v || (v->startCol == 0 && v->endCol == st_.cols - 1))) {
            if (auto o = outletAt(extent(), st_.cols, st_.rows, X, Y)) {
                // The new outlet is drawn on its own because redrawOutlets, if it ran above, ran
                // before the outlet joined the list.
                drawCircle(X, Y, QColor(255, 0, 0));
                auto& h = displayHooks();
                if (h.outletList && h.setOutletList)
                    h.setOutletList(appendOutlet(h.outletList(), *o));
            }
        }
    } else if (pan) {
        st_.leftButtonDown = false;
        // The shift runs from the pressed cell to the release point and starts from the current
        // view, so st_.view() must be read before setView replaces it.
        ViewWindow v = panView(st_.view(), pressCol_, pressRow_, X, Y, st_.cols, st_.rows);
        st_.setView(v);
        cls();
        renderImage(v.startCol, v.endCol, v.startRow, v.endRow);
        refreshVec();
        if (st_.digitizeOutlets) redrawOutlets();
        setCursor(Qt::OpenHandCursor);
    }
    // Every release ends the gesture.
    st_.leftButtonDown = false;
    st_.programSizing = false;
    if (m.distance) {
        distanceShown_ = false;
        lblDist_->hide();
        update();
    }
}

// ----------------------------------------------------------------- outlets

void frmPic::redrawOutlets() {
    // The dialog's list is the only store of outlets and is parsed on each call, so a change to it
    // shows at the next redraw. Every outlet is converted to a cell of the current image.
    if (!displayHooks().outletList) return;
    const MapExtent e = extent();
    for (const Outlet& o : parseOutlets(displayHooks().outletList())) {
        int col = 0, row = 0;
        outletCell(e, st_.cols, st_.rows, st_.gridRes, o, col, row);
        drawCircle(col, row, QColor(255, 0, 0));
    }
}

frmPic* frmPic::digitizer() {
    // The constructor is private, so the factory has to be written inside a member function, as
    // this lambda is.
    return sharedDialog<frmPic>("frmPicDigitizer", [] { return new frmPic; });
}

void startOutletDigitizing() {
    frmPic::digitizer()->watershedMode();
}

void frmPic::watershedMode() {
    Host& h = host();
    st_.digitizeOutlets = true;
    const std::string name = displayHooks().watershedDEM ? displayHooks().watershedDEM() : "";
    if (name.find_first_not_of(" \t") == std::string::npos) return;
    const fs::path header = resolveName(name, ".dep");
    // Header and palette are read into locals first. If either fails, the image, range and palette
    // already held in st_ are still untouched.
    ImageHeader hd;
    if (!readHeader(header, hd)) {
        fileNotRead();
        return;
    }
    DisplaySettings settings = currentDisplaySettings();
    PaletteColours colours;
    // The qualifier is needed because the member createPalette would otherwise hide the free
    // function.
    PaletteLoad pal = kuv::createPalette(colours, settings.imagePalettePath.value_or(fs::path()));
    if (!pal.ok) return;

    st_.programSizing = true;
    ImageWindows::setActive(this);
    line_.clear();
    h.setStatus("Running: Display Image");
    // The window is counted once, however often digitising starts.
    if (!counted_) {
        counted_ = true;
        ImageWindows::add(this, false);
    }
    if (displayHooks().digitizingMenus) displayHooks().digitizingMenus();
    st_.txtName = header.string();
    // The header has to be taken before extents and rendering, which work from st_.cols and
    // st_.rows.
    st_.takeHeader(hd);
    float mn = hd.min;
    const float mx = hd.max;
    if (mn == mx) mn -= 0.0001f;
    st_.txtMinVal = display::singleText(mn);
    st_.txtMaxVal = display::singleText(mx);
    caption_ = QString::fromStdString(header.filename().string());
    ensureSubWindow();
    st_.paletteColours = colours;
    st_.paletteLastIndex = pal.lastIndex;
    st_.paletteMaxIndex = pal.lastIndex;
    st_.txtPalette = frmDisplay::instance()->txtPalette->text().toStdString();
    st_.autoscaleOn = true;
    st_.chkAutoscale = 1;
    if (!ImageWindows::attributesLoaded()) {
        // The flag is set before the hook runs, so an image window opened while the panel loads
        // would not load it again.
        ImageWindows::setAttributesLoaded(true);
        if (displayHooks().loadAttributesPanel) displayHooks().loadAttributesPanel();
    }
    st_.firstRender = true;
    st_.setView(fullExtent(st_.cols, st_.rows));
    const bool rendered = renderImage(0, st_.cols - 1, 0, st_.rows - 1);
    st_.firstRender = false;
    if (!rendered) {
        // st_ is still used after this call, so unloadWindow must not destroy the object at once.
        unloadWindow();
        st_.programSizing = false;
        h.clearStatus();
        return;
    }
    st_.setView(fullExtent(st_.cols, st_.rows));
    ImageWindows::setLastView(st_.view());
    st_.zoomed = false;
    st_.programSizing = false;
    h.clearStatus();
}

// ---------------------------------------------------------------- profiles

void frmPic::addProfileVertex(double x, double y) {
    RowCache cells;
    const bool opened = cells.open(dataPathOf(st_.txtName), st_.cols, st_.rows);
    // Read before the call below, which changes line_. A first vertex goes ahead even if the data
    // file did not open; later ones need the file.
    const bool first = line_.noVertex;
    if (!first && !opened) {
        fileNotRead();
        return;
    }
    // The previous vertex is copied before line_ is extended, so that the new segment can be drawn
    // from it.
    const int fromRow = line_.fromRow, fromCol = line_.fromCol;
    if (kuv::addProfileVertex(line_, x, y, st_.gridRes, cells) == VertexResult::ReadFailed) {
        fileNotRead();
        return;
    }
    if (!first) drawCellLine(fromCol, fromRow, x, y, Qt::black, 1);
}

void frmPic::profile() {
    openProfileReport(lineProfileReport(line_.points));
    ChartDrawing d =
        profileChart(ProfileChartKind::DrawnLine, line_.points, line_.length, line_.minZ,
                     line_.maxZ, st_.nonClientWidthPx, st_.nonClientHeightPx);
    std::string name = caption_.toStdString();
    // Drops the last four characters, a dot and a three-letter extension: "basin.dep" becomes
    // "basin". A caption shorter than four characters gives an empty name, as substr would
    // otherwise get a wrapped-around length.
    d.caption = "Profile: " + (name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string());
    showChart(d);
    // Cleared last, since the report and the chart both read line_. The next press then starts a
    // new line.
    line_.clear();
}

void frmPic::streamProfile(int row, int col) {
    // A start outside the image is ignored.
    if (row < 0 || row >= st_.rows || col < 0 || col >= st_.cols) return;
    RowCache cells;
    FlowPath path;
    if (!cells.open(dataPathOf(st_.txtName), st_.cols, st_.rows) ||
        traceFlowPath(row, col, st_.gridRes, cells, path) != TraceResult::Traced) {
        fileNotRead();
        return;
    }
    // Cells are stored as (row, column), so second is passed as x. Starting at 1 means a path of a
    // single cell draws no segment. Drawing begins only after the whole trace has succeeded.
    for (std::size_t i = 1; i < path.cells.size(); ++i)
        drawCellLine(path.cells[i - 1].second, path.cells[i - 1].first, path.cells[i].second,
                     path.cells[i].first, QColor(0, 0, 255), 1);
    showChart(profileChart(ProfileChartKind::FlowPath, path.points, path.length, path.minZ,
                           path.maxZ, st_.nonClientWidthPx, st_.nonClientHeightPx));
    openProfileReport(flowPathReport(path.points));
}

// ------------------------------------------------------- scale bar and grid

void frmPic::drawScale() {
    // The view sizes are divisors below, so a window without a view must leave here.
    if (!picScalebar_ || st_.viewWidthCells <= 0 || st_.viewHeightCells <= 0) return;
    // Pixels per cell: 800 pixels over 200 cells give 4. Dividing a pixel size by this turns it
    // into cells, so a label 40 pixels wide counts as 10 cells in the layout.
    const double ppcX = static_cast<double>(width()) / st_.viewWidthCells;
    const double ppcY = static_cast<double>(height()) / st_.viewHeightCells;
    const QPointF topLeft = cellToPixel_.inverted().map(QPointF(0, 0));
    ScaleBarInput in;
    in.length = st_.lblUnitsTag;
    in.divisions = st_.lblZeroTag;
    in.units = st_.lblMaxTag;
    in.corner = st_.Line1Tag;
    in.gridRes = st_.gridRes;
    in.viewWidthCells = st_.viewWidthCells;
    in.viewHeightCells = st_.viewHeightCells;
    in.scaleLeft = topLeft.x();
    in.scaleTop = topLeft.y();
    in.windowWidthTwips = (width() + static_cast<double>(st_.nonClientWidthPx)) * 15.0;
    in.nonClientWidthPx = st_.nonClientWidthPx;
    in.boxHeight = ScaleBarBox::kHeightPx / ppcY;
    in.boxHeightPx = ScaleBarBox::kHeightPx;
    in.zeroLabelWidth = ScaleBarBox::kZeroWidth / ppcX;
    in.maxLabelWidth = ScaleBarBox::kMaxWidth / ppcX;
    in.unitsLabelWidth = ScaleBarBox::kUnitsWidth / ppcX;
    std::optional<ScaleBarLayout> layout = layoutScaleBar(in);
    if (!layout) return;
    picScalebar_->draw(*layout, ppcX);
    // Without both coordinates the bar is redrawn but stays where it is. Otherwise the position is
    // turned from cells into whole pixels and clamped, using the box's size after draw.
    if (layout->boxLeft && layout->boxTop) {
        QPointF at = cellToPixel_.map(QPointF(*layout->boxLeft, *layout->boxTop));
        double left = std::round(at.x()), top = std::round(at.y());
        clampBoxToView(left, top, picScalebar_->width(), picScalebar_->height(), 0, 0, width(),
                       height());
        picScalebar_->move(static_cast<int>(left), static_cast<int>(top));
    }
    picScalebar_->raise();
    picScalebar_->show();
}

void frmPic::drawGrid() {
    if (picture_.isNull()) return;
    std::optional<GridSettings> g =
        gridSettings(st_.chkScalebarTag, st_.listFillTag, st_.listPointSizeTag, st_.listVisibleTag);
    // Settings that yield no grid leave the picture unchanged.
    if (!g) return;
    const GridLines lines =
        gridLines(g->spacing, g->originX, g->originY, extent(), st_.cols, st_.rows);
    const Rgb8 c = colourFromNumber(g->colour);
    QPainter p(&picture_);
    p.setTransform(cellToPixel_);
    QPen pen(QColor(c.red, c.green, c.blue));
    pen.setCosmetic(true);
    p.setPen(pen);
    // Cell centres lie on whole numbers, so the image's edges are half a cell further out: with
    // 100 rows a line runs from -0.5 to 99.5.
    for (double x : lines.x) p.drawLine(QPointF(x, -0.5), QPointF(x, st_.rows - 0.5));
    for (double y : lines.y) p.drawLine(QPointF(-0.5, y), QPointF(st_.cols - 0.5, y));
    update();
}

void frmPic::chkScalebarClick() {
    // Only hiding is done here; drawScale is what shows the bar.
    if (st_.chkScalebar != 1 && picScalebar_) picScalebar_->hide();
}

void frmPic::scaleBarGotFocus() {
    if (!counted_) return;
    // In pan mode the shared last view is left as it was, though the window still becomes the
    // active one.
    if (st_.chkAutoscaleTag != "pan") ImageWindows::setLastView(st_.view());
    ImageWindows::setActive(this);
    refreshVec();
    if (displayHooks().imageMenuChecks)
        displayHooks().imageMenuChecks(st_.chkScalebar == 1, st_.chkHSTag == "1");
}

}  // namespace kuv::gui
