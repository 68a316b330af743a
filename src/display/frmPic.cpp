/*
 * Shows one raster image per window and keeps the list of open image windows with the active one
 * among them. display() creates a window and load() fills its state st_ from a request or a
 * composition file; renderImage then turns the current view into picture_, which paintEvent copies
 * to the screen. Commands that move or widen the view change st_ first and render afterwards, and
 * overlays, grid and scale bar follow because a render paints over the picture. Menus and the
 * attributes panel are reached through optional hooks. The flag counted_ ties a window to the
 * list, and unloadWindow undoes that once.
 */
#include "display/frmPic.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "dialogs/app_context.h"
#include "dialogs/dialog_registry.h"
#include "display/composition.h"
#include "display/display_hooks.h"
#include "display/display_numbers.h"
#include "display/hillshade.h"
#include "display/overlay_layers.h"
#include "display/post_image.h"
#include "display/scale_bar_box.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

// Entries stand in load order, which unloadWindow relies on when it picks the next window. A
// QPointer turns null when its window is destroyed, so an entry can be empty until compact removes
// it.
std::vector<QPointer<frmPic>>& windowList() {
    static std::vector<QPointer<frmPic>> list;
    return list;
}
QPointer<frmPic>& activeWindow() {
    static QPointer<frmPic> w;
    return w;
}
// The text is stored apart from the pointer, so it changes only through setActive, not when the
// window's own caption changes.
QString& activeCaptionText() {
    static QString c;
    return c;
}
ViewWindow& lastViewWindow() {
    static ViewWindow v;
    return v;
}
bool& panelLoadedFlag() {
    static bool loaded = false;
    return loaded;
}
// Counts status texts, so that a delayed clear leaves a newer text alone.
int& statusGeneration() {
    static int g = 0;
    return g;
}

void compact(std::vector<QPointer<frmPic>>& list) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const QPointer<frmPic>& p) { return !p; }),
        list.end());
}

std::string pathText(const fs::path& p) {
    return p.string();
}

float singleOr(const std::string& text, float fallback) {
    auto v = display::parseSingle(text);
    return v ? *v : fallback;
}

}  // namespace

// Hands out the one mutable set of hooks. A hook may be unset, so test it before the call, as the
// code below does.
DisplayHooks& displayHooks() {
    static DisplayHooks hooks;
    return hooks;
}

DisplaySettings currentDisplaySettings() {
    if (displayHooks().settings) return displayHooks().settings();
    DisplaySettings s;
    s.imagePalettePath = settingsImagePalette(host().programFolder());
    return s;
}

// ---------------------------------------------------------------- registry

const std::vector<QPointer<frmPic>>& ImageWindows::all() {
    // Empty entries go first, so count() and front() deal with live windows. The result refers to
    // the list itself: adding or removing a window while walking it invalidates the iterators.
    compact(windowList());
    return windowList();
}

int ImageWindows::count() {
    return static_cast<int>(all().size());
}

frmPic* ImageWindows::active() {
    return activeWindow().data();
}

QString ImageWindows::activeCaption() {
    return activeCaptionText();
}

void ImageWindows::setActive(frmPic* w) {
    activeWindow() = w;
    activeCaptionText() = w ? w->caption() : QString();
}

// Tells whether another open window names the same hillshade base. Paths are compared as
// normalised text without touching the disk: "a/./b" equals "a/b", but a relative and an absolute
// path to one file do not match. Windows with an empty base are passed over.
bool ImageWindows::baseShared(const std::string& base, const frmPic* except) {
    fs::path mine = fs::path(base).lexically_normal();
    for (const auto& w : all()) {
        if (w == except) continue;
        const std::string& other = w->state().shpZoomTag;
        if (!other.empty() && fs::path(other).lexically_normal() == mine) return true;
    }
    return false;
}

bool ImageWindows::attributesLoaded() {
    return panelLoadedFlag();
}

void ImageWindows::setAttributesLoaded(bool loaded) {
    panelLoadedFlag() = loaded;
}

ViewWindow ImageWindows::lastView() {
    return lastViewWindow();
}

void ImageWindows::setLastView(const ViewWindow& v) {
    lastViewWindow() = v;
}

void ImageWindows::add(frmPic* w, bool imageMenus) {
    windowList().emplace_back(w);
    if (imageMenus && displayHooks().imageMenus) displayHooks().imageMenus(true);
}

void ImageWindows::remove(frmPic* w) {
    auto& list = windowList();
    list.erase(std::remove(list.begin(), list.end(), QPointer<frmPic>(w)), list.end());
    compact(list);
}

// ------------------------------------------------------------------ window

frmPic::frmPic(QWidget* parent) : QWidget(parent) {
    // An accepted close also deletes the window, so code that may close it must not use it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Design size until the first render.
    resize(twips(4470), twips(4440));
    // Moves without a button update the read-out.
    setMouseTracking(true);
    lblDist_ = new QLabel(this);
    lblDist_->setObjectName("lblDist");
    lblDist_->setAlignment(Qt::AlignCenter);
    lblDist_->setAutoFillBackground(true);
    QPalette pal = lblDist_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    lblDist_->setPalette(pal);
    // The label lies over the picture; mouse events pass through it, so the window keeps receiving
    // them while the distance is shown.
    lblDist_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblDist_->hide();
    picScalebar_ = new ScaleBarBox(this);
}

frmPic::~frmPic() {
    // A normal close has already unloaded the window. This covers one that is deleted without a
    // close event.
    if (counted_) unloadWindow();
}

// Returns the window through the out parameter, or nullptr there on any result but Shown. The
// request is not constant: a composition overwrites its image, palette and range fields.
LoadResult frmPic::display(DisplayRequest& request, frmPic** window) {
    auto* w = new frmPic;
    LoadResult r = w->load(request);
    if (r != LoadResult::Shown) {
        if (w->sub_) {
            QMdiSubWindow* sub = w->sub_;
            // Detached first, so the subwindow no longer holds w when w is deleted below.
            sub->setWidget(nullptr);
            sub->deleteLater();
        }
        delete w;
        w = nullptr;
    }
    if (window) *window = w;
    return r;
}

LoadResult frmPic::load(DisplayRequest& req) {
    Host& h = host();
    // Everything is checked before anything outside the window changes.
    if (req.optComposition) {
        fs::path file = resolveName(req.txtDEM, ".kvc");
        Composition c;
        CompositionRead read =
            readComposition(file, h.workingDirectory(), palettesFolder(h.programFolder()), c);
        if (read == CompositionRead::NotFound) {
            h.message(MessageIcon::None, kTitleError, "KUV composition file not found");
            return LoadResult::CompositionMissing;
        }
        if (read == CompositionRead::Malformed) {
            h.message(MessageIcon::None, kTitleError, "KUV composition file could not be read.");
            return LoadResult::Failed;
        }
        // The composition is copied into the request and the state, and the steps that follow then
        // serve both kinds of request.
        req.txtDEM = pathText(c.imagePath);
        req.txtPalette = c.palette;
        req.txtMin = c.min;
        req.txtMax = c.max;
        req.checkScale = c.autoscale ? 1 : 0;
        // Equalisation is taken over only together with autoscaling; a composition that has it
        // without autoscaling loads with it off.
        req.chkEqualization = c.equalise && req.checkScale == 1 ? 1 : 0;
        st_.chkHS = c.hillshade ? 1 : 0;
        st_.shpZoomTag = pathText(c.hillshadeBase);
        st_.chkScalebar = c.scalebar ? 1 : 0;
        st_.lblUnitsTag = c.scaleLength;
        st_.lblZeroTag = c.scaleDivisions;
        st_.lblMaxTag = c.scaleUnits;
        st_.Line1Tag = c.scaleCorner;
        // The tag fields carry the grid: chkHSTag is "1" when it is shown, and the next four hold
        // its spacing, origin and colour.
        st_.chkHSTag = c.grid ? "1" : "0";
        st_.chkScalebarTag = c.gridSpacing;
        st_.listFillTag = c.gridOriginX;
        st_.listPointSizeTag = c.gridOriginY;
        st_.listVisibleTag = c.gridColour;
        st_.listVecOverlay = c.vecOverlay;
        st_.listPalette = c.palettes;
        st_.listVisible = c.visible;
        st_.listLineWidth = c.lineWidth;
        st_.listPointSize = c.pointSize;
        st_.listFill = c.fill;
        st_.listLegName = c.legName;
    }
    auto maxV = display::parseSingle(req.txtMax);
    auto minV = display::parseSingle(req.txtMin);
    if (!maxV || !minV) {
        h.message(MessageIcon::Exclamation, kTitleError, "Invalid minimum or maximum value");
        return LoadResult::Failed;
    }
    float mx = *maxV, mn = *minV;
    // Keeps the range from being zero wide: 5 and 5 become 4 to 5.
    if (mn == mx) mn -= 1.0f;
    st_.txtMinVal = display::singleText(mn);
    st_.txtMaxVal = display::singleText(mx);
    st_.chkEqualize = req.chkEqualization == 1 ? 1 : 0;

    std::string name = req.txtDEM;
    auto notBlank = name.find_first_not_of(" \t");
    if (notBlank == std::string::npos) {
        h.message(MessageIcon::Exclamation, kTitleErrorLowerHas,
                  "You must specify an image for display.");
        return LoadResult::Failed;
    }
    // A composition's path was settled by readComposition and is used as it stands; a typed name
    // is resolved with the default extension.
    fs::path header = req.optComposition ? fs::path(name) : resolveName(name, ".dep");
    st_.txtName = pathText(header);

    st_.txtPalette = req.txtPalette;
    PaletteLoad pal = kuv::createPalette(st_.paletteColours, palettePathFor(req.txtPalette));
    if (!pal.ok) return LoadResult::Failed;
    st_.paletteLastIndex = pal.lastIndex;
    st_.paletteMaxIndex = pal.lastIndex;
    st_.autoscaleOn = req.checkScale == 1;
    st_.chkAutoscale = st_.autoscaleOn ? 1 : 0;

    ImageHeader hd;
    if (!readHeader(header, hd)) {
        showFileNotReadProperly();
        return LoadResult::Failed;
    }
    st_.takeHeader(hd);
    caption_ = QString::fromStdString(header.filename().string());

    // From here on the window is one of the open image windows.
    st_.programSizing = true;
    ImageWindows::setActive(this);
    h.setStatus("Running: Display Image");
    // Counts the new status text, so a clear still pending from an earlier bitmap export does not
    // wipe it.
    ++statusGeneration();
    // From this point unloadWindow has work to do. The earlier returns leave the flag false, so a
    // refused request touches neither the list nor the menus.
    counted_ = true;
    ImageWindows::add(this);

    // Must come before the render, which needs the frame's border sizes to choose the sampling and
    // the outer size.
    ensureSubWindow();

    // A refusal sets chkHS to 0 here, so the render below goes on without shading.
    if (req.optComposition && st_.chkHS == 1) calcHillshade();

    if (!panelLoadedFlag()) {
        // Raised before the hook runs, so code called from the hook already sees the panel as
        // loaded.
        panelLoadedFlag() = true;
        if (displayHooks().loadAttributesPanel) displayHooks().loadAttributesPanel();
    }

    // Makes renderImage centre the window even when the settings do not ask for recentring.
    st_.firstRender = true;
    st_.setView(fullExtent(st_.cols, st_.rows));
    bool rendered = renderImage(0, st_.cols - 1, 0, st_.rows - 1);
    st_.firstRender = false;
    if (!rendered) {
        // Nothing shown: the window goes and the count, menus and status
        // are as they were.
        unloadWindow();
        h.clearStatus();
        return LoadResult::Failed;
    }
    ImageWindows::setActive(this);
    st_.setView(fullExtent(st_.cols, st_.rows));
    ImageWindows::setLastView(st_.view());
    if (req.optComposition) {
        if (st_.chkScalebar == 1) drawScale();
        if (st_.chkHSTag == "1") drawGrid();
    }
    bool exportBitmap = req.tag == "1";
    if (exportBitmap) saveBitmap();
    st_.programSizing = false;
    // After an export the status line holds the name of the saved file or has been cleared
    // already, so it is left alone.
    if (!exportBitmap) h.clearStatus();
    h.processEvents();
    // Events handled just above may have given another window the focus, and gotFocus makes that
    // one active; the new window takes the place back.
    ImageWindows::setActive(this);
    if (displayHooks().newImageEnabled) displayHooks().newImageEnabled(st_.zoomed);
    return LoadResult::Shown;
}

void frmPic::ensureSubWindow() {
    // The frame is created once, even if addChildWindow gives none; the window then stands on its
    // own. Later calls renew just the title and the border sizes.
    if (!framed_) {
        framed_ = true;
        sub_ = addChildWindow(this);
        if (sub_) {
            sub_->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                 Qt::WindowCloseButtonHint);
            connect(sub_, &QMdiSubWindow::windowStateChanged, this, &frmPic::onWindowStateChanged);
        }
    }
    if (sub_) {
        sub_->setWindowTitle(caption_);
        sub_->ensurePolished();
        QSize outer = sub_->sizeHint();
        QSize inner = sizeHint().isValid() ? sizeHint() : size();
        // The border is the frame's size hint less the content's. An outer hint of 416 by 439
        // around 400 by 400 gives 16 and 39 pixels.
        st_.nonClientWidthPx = static_cast<float>(std::max(0, outer.width() - inner.width()));
        st_.nonClientHeightPx = static_cast<float>(std::max(0, outer.height() - inner.height()));
    } else {
        setWindowTitle(caption_);
        st_.nonClientWidthPx = 0;
        st_.nonClientHeightPx = 0;
    }
}

void frmPic::saveBitmap() {
    Host& h = host();
    std::string base = caption_.toStdString();
    // Cuts the extension but keeps the dot: "dem1.dep" becomes "dem1." and then "dem1.bmp". The
    // bitmap has the size of the window's picture, not one pixel per cell.
    if (base.size() >= 3) base.resize(base.size() - 3);
    fs::path target = h.workingDirectory() / (base + "bmp");
    // QSaveFile replaces an existing bitmap only at commit, so a failed export leaves the earlier
    // file as it was.
    QSaveFile file(QString::fromStdString(target.string()));
    bool ok = file.open(QIODevice::WriteOnly) &&
              picture_.convertToFormat(QImage::Format_RGB888).save(&file, "BMP") && file.commit();
    if (!ok) {
        file.cancelWriting();
        h.clearStatus();
        h.message(MessageIcon::None, kTitleError, "Bitmap could not be saved.");
        return;
    }
    h.setStatus("bitmap saved as: " + target.filename().string());
    // If the counter goes from 4 to 5 here and a load within five seconds makes it 6, the timer
    // finds 5 unequal to 6 and leaves the newer text. The timer belongs to the application, so it
    // still fires when this window has closed.
    int generation = ++statusGeneration();
    QTimer::singleShot(5000, qApp, [generation] {
        if (statusGeneration() == generation) host().clearStatus();
    });
}

// Takes the window out of the shared state; counted_ makes a second call, from the destructor or
// after a failed load, do nothing. It does not delete the window.
void frmPic::unloadWindow() {
    if (!counted_) return;
    counted_ = false;
    // The hillshade cache goes with the last window that uses its base, and
    // only when this run wrote it.
    std::string base = st_.shpZoomTag;
    if (base.find_first_not_of(" \t") != std::string::npos && !ImageWindows::baseShared(base, this))
        HillshadeCacheRegistry::instance().release(hillshadeCachePath(base));
    // Removed before the count is tested, so the test sees the other windows only.
    ImageWindows::remove(this);
    renderer_.clear();
    if (ImageWindows::count() == 0) {
        if (displayHooks().imageMenus) displayHooks().imageMenus(false);
        if (displayHooks().newImageEnabled) displayHooks().newImageEnabled(false);
        if (panelLoadedFlag()) {
            // The flag falls before the hook runs, and the next load will open the panel again.
            panelLoadedFlag() = false;
            if (displayHooks().unloadAttributesPanel) displayHooks().unloadAttributesPanel();
        }
        ImageWindows::setActive(nullptr);
        return;
    }
    // The earliest-loaded other image window takes the focus, and becomes
    // the active one at once.
    frmPic* next = nullptr;
    for (const auto& w : ImageWindows::all())
        if (w && w != this && w->caption().contains(".dep")) {
            next = w;
            break;
        }
    // No other caption contains ".dep", so the first window in the list is taken. The list cannot
    // be empty here because the count was tested above.
    if (!next) next = ImageWindows::all().front();
    ImageWindows::setActive(next);
    if (next->sub_ && next->sub_->mdiArea())
        next->sub_->mdiArea()->setActiveSubWindow(next->sub_);
    else
        next->activateWindow();
    // Called directly so that menus and overlays follow without waiting for a focus event. For a
    // minimised or maximised window it returns early, and the setActive above is then what counts.
    next->gotFocus();
}

void frmPic::closeEvent(QCloseEvent* e) {
    if (busy_) {
        // A hillshade computation uses this window: close when it is done.
        closePending_ = true;
        e->ignore();
        return;
    }
    unloadWindow();
    e->accept();
}

void frmPic::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Serves windows without a frame. Framed ones learn of their activation in
    // onWindowStateChanged.
    if (e->type() == QEvent::ActivationChange && !sub_ && isActiveWindow()) gotFocus();
}

void frmPic::onWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState) {
    if (newState & Qt::WindowMinimized) {
        st_.wasMinimised = 1;
    } else if ((oldState & Qt::WindowMinimized) && st_.wasMinimised == 1) {
        // Restored: render the view again where the window was.
        st_.wasMinimised = 0;
        // Noted before chgPalette, whose render may centre the window; the move below puts it
        // back.
        QPoint pos = sub_ ? sub_->pos() : this->pos();
        ImageWindows::setActive(this);
        chgPalette();
        st_.programSizing = false;
        if (sub_)
            sub_->move(pos);
        else
            move(pos);
    }
    if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive)) gotFocus();
}

void frmPic::gotFocus() {
    if (!counted_) return;
    if (sub_ && (sub_->isMinimized() || sub_->isMaximized())) return;
    // While the tag reads "pan", the view remembered last is not replaced.
    if (st_.chkAutoscaleTag != "pan") ImageWindows::setLastView(st_.view());
    ImageWindows::setActive(this);
    if (displayHooks().imageMenuChecks)
        displayHooks().imageMenuChecks(st_.chkScalebar == 1, st_.chkHSTag == "1");
    if (displayHooks().newImageEnabled) displayHooks().newImageEnabled(st_.zoomed);
    refreshVec();
    if (st_.digitizeOutlets) redrawOutlets();
}

void frmPic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
    // The zoom rectangle and the distance line go over the picture.
    if (zoomShown_) {
        QPen pen(Qt::white);
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The rectangle is held in cell coordinates and mapped when painted, so it stays on the
        // same cells after a render changes the scale. The distance line works likewise.
        p.drawRect(cellToPixel_.mapRect(zoomRect_));
    }
    if (distanceShown_) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(cellToPixel_.map(distanceLine_));
    }
}

void frmPic::cls() {
    if (!picture_.isNull()) picture_.fill(Qt::white);
    update();
}

// Measures the room for views in twips. The hook decides if set; otherwise the main window is
// measured, then the screen, and at last 1024 by 768 pixels is assumed.
ViewArea frmPic::viewArea() const {
    if (displayHooks().viewArea) return displayHooks().viewArea();
    ViewArea a;
    const double t = kTwipsPerPixel;
    if (QMainWindow* main = mainWindow()) {
        a.mainWidth = main->frameGeometry().width() * t;
        a.mainHeight = main->frameGeometry().height() * t;
        // The y offset of the MDI area inside the main window takes in whatever lies above it, not
        // just one toolbar.
        if (QMdiArea* area = mdiArea()) a.toolbarHeight = area->mapTo(main, QPoint(0, 0)).y() * t;
        if (auto* bar = main->findChild<QStatusBar*>()) a.statusBarHeight = bar->height() * t;
        // Views are sized and centred in the part right of the attributes panel.
        if (QWidget* panel = existingSharedDialog("frmCoord"))
            a.panelWidth = frameOf(panel)->width() * t;
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        a.mainWidth = r.width() * t;
        a.mainHeight = r.height() * t;
    } else {
        a.mainWidth = 1024 * t;
        a.mainHeight = 768 * t;
    }
    return a;
}

// Renders an inclusive range of cells and sizes the window to it. In an image of 100 columns a
// request for 90 to 120 becomes 90 to 99, and an end before the start becomes one column. The
// image needs at least one row and column for the clamping. The arguments are not written to the
// view in st_; callers do that with setView.
bool frmPic::renderImage(int startCol, int endCol, int startRow, int endRow) {
    // The view stays inside the image.
    startCol = std::clamp(startCol, 0, st_.cols - 1);
    endCol = std::clamp(endCol, startCol, st_.cols - 1);
    startRow = std::clamp(startRow, 0, st_.rows - 1);
    endRow = std::clamp(endRow, startRow, st_.rows - 1);
    ViewWindow v{startCol, endCol, startRow, endRow};
    bool full = isFullExtent(v, st_.cols, st_.rows);
    if (displayHooks().panelViewButtons) displayHooks().panelViewButtons(!full);

    const bool packed = isPackedColourPalette(st_.txtPalette);
    const float mn = singleOr(st_.txtMinVal, 0.0f);
    const float mx = singleOr(st_.txtMaxVal, 1.0f);
    st_.viewWidthCells = v.widthCells();
    st_.viewHeightCells = v.heightCells();

    DisplaySettings settings = currentDisplaySettings();
    ViewArea area = viewArea();
    SamplingPlan plan = planSampling(st_.viewWidthCells, st_.viewHeightCells, st_.nonClientWidthPx,
                                     area, settings.autoScalePercent, settings.displayResolution);

    RenderInput in;
    in.dataPath = dataPathOf(st_.txtName);
    in.cols = st_.cols;
    in.rows = st_.rows;
    in.startCol = startCol;
    in.startRow = startRow;
    in.step = plan.step;
    in.sampledCols = plan.sampledCols;
    in.sampledRows = plan.sampledRows;
    in.mapping = screenMapping(st_.chkHS == 1, st_.chkEqualize == 1, st_.autoscaleOn, packed);
    in.min = mn;
    in.max = mx;
    in.palette = &st_.paletteColours;
    in.n = st_.paletteMaxIndex;
    if (st_.chkHS == 1 && !st_.shpZoomTag.empty())
        in.shadeCachePath = hillshadeCachePath(st_.shpZoomTag);
    Dib dib;
    // The renderer calls back when it needs shades built. calcHillshade returns nothing, so its
    // verdict is read from chkHS, which a refusal sets to 0.
    RenderStatus status = renderer_.render(in, dib, [this] {
        calcHillshade();
        return st_.chkHS == 1 ? ShadeBuild::Built : ShadeBuild::Refused;
    });
    // A failure returns before the window's size, position and picture are touched.
    if (status != RenderStatus::Ok) {
        showFileNotReadProperly();
        return false;
    }

    // Size: the auto-scale share of the free area.
    const float ppc = static_cast<float>(
        viewScale(st_.viewWidthCells, st_.viewHeightCells, area, settings.autoScalePercent, true));
    // At 2.5 pixels per cell a view of 200 by 120 cells gets a client area of 500 by 300, and
    // borders of 16 and 39 make the frame 516 by 339. A very narrow view still gets one pixel.
    const int clientW = std::max(
        1, static_cast<int>(display::roundEven(static_cast<double>(ppc) * st_.viewWidthCells)));
    const int clientH = std::max(
        1, static_cast<int>(display::roundEven(static_cast<double>(ppc) * st_.viewHeightCells)));
    const int outerW = clientW + static_cast<int>(st_.nonClientWidthPx);
    const int outerH = clientH + static_cast<int>(st_.nonClientHeightPx);
    setFixedSize(clientW, clientH);
    if (sub_) sub_->setFixedSize(outerW, outerH);

    if (settings.recentreImages || st_.firstRender) {
        double left = 0, top = 0;
        centredPosition(area, outerW * kTwipsPerPixel, outerH * kTwipsPerPixel, left, top);
        // A frame larger than the free area would get a negative position; holding it at 0 keeps
        // its top left corner reachable.
        QPoint at(std::max(0, static_cast<int>(left / kTwipsPerPixel)),
                  std::max(0, static_cast<int>(top / kTwipsPerPixel)));
        if (sub_)
            sub_->move(at);
        else
            move(at);
    }

    // Draw the bitmap stretched over the client area, nearest neighbour.
    QImage bits(dib.bits.data(), dib.width, dib.height, dib.rowBytes, QImage::Format_BGR888);
    // bits merely wraps dib's memory, so dib must live until this flipped copy exists. The flip is
    // vertical: the rows come bottom first, and the picture needs the top row first.
    QImage top = bits.mirrored(false, true);
    if (picture_.size() != QSize(clientW, clientH)) {
        picture_ = QImage(clientW, clientH, QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    {
        QPainter p(&picture_);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(0, 0, clientW, clientH), top);
    }
    // The shift applies to a point before the scale. Whole numbers are cell centres, so the left
    // edge of column 10 is 9.5: with startCol 10 and 4 pixels per cell, 9.5 maps to 0 and 10 maps
    // to 2, the middle of the first cell.
    cellToPixel_ = QTransform()
                       .scale(static_cast<double>(clientW) / st_.viewWidthCells,
                              static_cast<double>(clientH) / st_.viewHeightCells)
                       .translate(-(startCol - 0.5), -(startRow - 0.5));
    if (sub_) {
        sub_->show();
    } else {
        show();
    }
    update();
    ImageWindows::setLastView(st_.view());
    st_.Picture1Tag = display::singleText(ppc);
    return true;
}

// Returns false only when the file was to be tested and is missing. A palette that cannot be used
// still gives true, so the caller goes on to render with the former colours.
bool frmPic::loadRasterPalette(bool testExists) {
    fs::path file = palettePathFor(st_.txtPalette);
    if (testExists && !fileExists(file)) {
        host().message(MessageIcon::None, "", "Palette file does not exist");
        return false;
    }
    PaletteLoad pal = kuv::createPalette(st_.paletteColours, file);
    // A refused palette keeps the previous one.
    if (pal.ok) {
        st_.paletteLastIndex = pal.lastIndex;
        st_.paletteMaxIndex = pal.lastIndex;
    }
    return true;
}

// Goes back to the whole image and drops the zoom. The overlays, scale bar and grid come last,
// since the render paints over them.
void frmPic::refreshImage() {
    st_.programSizing = true;
    cls();
    st_.autoscaleOn = st_.chkAutoscale == 1;
    loadRasterPalette(false);
    renderImage(0, st_.cols - 1, 0, st_.rows - 1);
    st_.setView(fullExtent(st_.cols, st_.rows));
    st_.programSizing = false;
    st_.zoomed = false;
    // The command belongs to the active window, so refreshing another window must not switch it
    // off.
    if (ImageWindows::active() == this && displayHooks().newImageEnabled)
        displayHooks().newImageEnabled(false);
    refreshVec();
    if (st_.chkScalebar == 1) drawScale();
    if (st_.chkHSTag == "1") drawGrid();
}

// Renders the current view again, also after a restore and a zoom out, and not just for a new
// palette. If the palette file is missing it returns before anything is drawn.
void frmPic::chgPalette() {
    if (st_.chkAutoscale == 1 || st_.chkAutoscale == 0) {
        st_.autoscaleOn = st_.chkAutoscale == 1;
        if (!loadRasterPalette(true)) return;
    }
    st_.programSizing = true;
    renderImage(st_.viewStartCol, st_.viewEndCol, st_.viewStartRow, st_.viewEndRow);
    refreshVec();
    if (st_.chkScalebar == 1) drawScale();
    if (st_.chkHSTag == "1") drawGrid();
}

// Brings the panel's copy up to date before the overlay list and the layers are drawn, and the
// grid goes over the layers. Without overlays the selected layer is left as it is.
void frmPic::refreshVec() {
    // Nothing while a mouse button is held down over the window.
    if (st_.leftButtonDown) return;
    // The panel's copy of the window, then its overlay list and the layers.
    if (displayHooks().refreshVec) displayHooks().refreshVec(*this);
    if (displayHooks().overlayList)
        displayHooks().overlayList(overlayListItems(st_, host().workingDirectory()));
    if (!st_.listVecOverlay.empty()) {
        drawOverlays();
        st_.selectedLayer = 0;
        if (displayHooks().overlaysDrawn) displayHooks().overlaysDrawn(*this);
    }
    if (st_.chkHSTag == "1") drawGrid();
    update();
    // The drawing's messages wait until the redraw is done.
    if (!noticesPending_.empty())
        QTimer::singleShot(0, this, [self = QPointer<frmPic>(this)] {
            if (self) self->showNotices();
        });
}

// refreshVec draws the grid itself, so the grid is drawn separately only when there are no
// overlays to refresh.
void frmPic::renderAfterShift() {
    cls();
    renderImage(st_.viewStartCol, st_.viewEndCol, st_.viewStartRow, st_.viewEndRow);
    // Overlays, grid and scale bar are drawn again after every shift.
    if (!st_.listVecOverlay.empty())
        refreshVec();
    else if (st_.chkHSTag == "1")
        drawGrid();
    if (st_.chkScalebar == 1) drawScale();
}

// The four shift commands do nothing unless the view is zoomed, since the full image has nowhere
// to go. Left and up stop at cell 0 and need no size; right and down are also given the number of
// columns or rows.
void frmPic::navLeft() {
    if (!st_.zoomed) return;
    ViewWindow v = st_.view();
    shiftLeft(v, st_.viewWidthCells);
    st_.setView(v);
    renderAfterShift();
}

void frmPic::navRight() {
    if (!st_.zoomed) return;
    ViewWindow v = st_.view();
    shiftRight(v, st_.viewWidthCells, st_.cols);
    st_.setView(v);
    renderAfterShift();
}

void frmPic::navUp() {
    if (!st_.zoomed) return;
    ViewWindow v = st_.view();
    shiftUp(v, st_.viewHeightCells);
    st_.setView(v);
    renderAfterShift();
}

void frmPic::navDown() {
    if (!st_.zoomed) return;
    ViewWindow v = st_.view();
    shiftDown(v, st_.viewHeightCells, st_.rows);
    st_.setView(v);
    renderAfterShift();
}

void frmPic::zoomOut() {
    if (!st_.zoomed) return;
    ViewWindow v = st_.view();
    widenView(v, st_.cols, st_.rows);
    st_.setView(v);
    cls();
    chgPalette();
    if (!st_.listVecOverlay.empty()) refreshVec();
}

// The counts and bounds describe the whole image, but startX3 and startY3 are the first column and
// row of the current view.
void frmPic::getRowsCols(int& valRows, int& valCols, double& valEast, double& valWest,
                         double& valNorth, double& valSouth, int& startX3, int& startY3,
                         float& gridRes2) const {
    valRows = st_.rows;
    valCols = st_.cols;
    valEast = st_.east;
    valWest = st_.west;
    valNorth = st_.north;
    valSouth = st_.south;
    startX3 = st_.viewStartCol;
    startY3 = st_.viewStartRow;
    gridRes2 = st_.gridRes;
}

// Describes the whole image at its own size, whatever the view shows. The palette pointer leads
// into st_, so the result must not outlive the window or be kept across a palette change.
PostImageInput frmPic::postImageInput() const {
    PostImageInput in;
    in.dataPath = dataPathOf(st_.txtName);
    in.cols = st_.cols;
    in.rows = st_.rows;
    in.mapping = outputMapping(st_.chkHS == 1, st_.chkEqualize == 1, st_.autoscaleOn,
                               isPackedColourPalette(st_.txtPalette));
    in.min = singleOr(st_.txtMinVal, 0.0f);
    in.max = singleOr(st_.txtMaxVal, 1.0f);
    in.palette = &st_.paletteColours;
    in.n = st_.paletteMaxIndex;
    if (st_.chkHS == 1 && !st_.shpZoomTag.empty())
        in.shadeCachePath = hillshadeCachePath(st_.shpZoomTag);
    return in;
}

ShadeBuild frmPic::buildOutputShades() {
    calcHillshade();
    return st_.chkHS == 1 ? ShadeBuild::Built : ShadeBuild::Refused;
}

bool frmPic::postImage(std::vector<std::uint8_t>& bytes) {
    const PostImageInput in = postImageInput();
    std::size_t stride = postImageStride(st_.cols);
    std::size_t need = stride * static_cast<std::size_t>(std::max(0, st_.rows));
    // The buffer only grows: one that is already large enough keeps its size, and new bytes start
    // at zero. With 100 rows and a stride of 300 at least 30000 bytes are needed.
    if (bytes.size() < need) bytes.resize(need, 0);
    return kuv::postImage(in, bytes.data(), stride, [this] { return buildOutputShades(); });
}

int frmPic::createPalette(PaletteColours& matPalette, const std::string& paletteFile) {
    PaletteLoad pal = kuv::createPalette(matPalette, fs::path(paletteFile));
    // The colours go to the caller's table, yet the last index is noted in this window.
    // paletteMaxIndex, which the renders use, stays unchanged.
    st_.paletteLastIndex = pal.lastIndex;
    return pal.result;
}

void frmPic::calcHillshade() {
    // A call that arrives while shades are being computed returns at once. busy_ also makes
    // closeEvent put off a close.
    if (busy_) return;
    busy_ = true;
    std::string contrastText =
        displayHooks().hillshadeContrast ? displayHooks().hillshadeContrast() : std::string("30");
    HillshadeOutcome outcome = kuv::calcHillshade(st_.shpZoomTag, st_.cols, st_.rows, st_.gridRes,
                                                  contrastFromText(contrastText));
    // Every refusal switches hillshading off.
    if (outcome == HillshadeOutcome::Refused) st_.chkHS = 0;
    // Cleared before the pending close is started, or closeEvent would refuse that one too.
    busy_ = false;
    if (closePending_) {
        closePending_ = false;
        // Closing deletes the window, and renderImage or load may still be using it further up the
        // call stack. The zero timer lets them return first.
        QTimer::singleShot(0, this, [this] {
            if (sub_)
                sub_->close();
            else
                close();
        });
    }
}

}  // namespace kuv::gui
