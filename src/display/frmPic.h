#pragma once
// The image window: shows one raster image (or a display composition)
// through a palette, optionally equalised and hillshaded, and keeps its view
// window, palette and switches in its ImageWindowState. Any number can be
// open; ImageWindows knows them in load order and which one is active.

#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/colour_mapping.h"
#include "display/image_window_state.h"
#include "display/layer_cache.h"
#include "display/post_image.h"
#include "display/profile.h"
#include "display/view_interaction.h"
#include "display/view_render.h"

#include <QMdiSubWindow>

class QLabel;

namespace kuv::gui {

class ScaleBarBox;

// What the Display Image dialog hands a new window (its controls by name).
struct DisplayRequest {
    bool optComposition = false;
    std::string txtDEM;
    std::string txtPalette;
    std::string txtMin;
    std::string txtMax;
    int checkScale = 1;
    int chkEqualization = 0;
    int chkBatch = 0;
    // The dialog's Tag: "1" also saves the picture as a bitmap.
    std::string tag;
};

enum class LoadResult {
    Shown,
    // Nothing was shown; the message has been given.
    Failed,
    // The composition file does not exist (the dialog closes).
    CompositionMissing,
};

class frmPic : public QWidget {
    Q_OBJECT
  public:
    // Opens a new image window from the request (the Load handler). A
    // composition writes its image, palette, range and switches back into
    // `request`. Returns the result; on Shown, `window` (if given) is the
    // new window.
    static LoadResult display(DisplayRequest& request, frmPic** window = nullptr);

    ~frmPic() override;

    ImageWindowState& state() { return st_; }
    const ImageWindowState& state() const { return st_; }
    // The window's caption: the header's file name.
    QString caption() const { return caption_; }
    // The sub-window holding this window (null when shown top-level).
    QMdiSubWindow* subWindow() const { return sub_; }

    // Public operations.
    void chgPalette();
    void refreshImage();
    void refreshVec();
    void navLeft();
    void navRight();
    void navUp();
    void navDown();
    void zoomOut();
    void getRowsCols(int& valRows, int& valCols, double& valEast, double& valWest, double& valNorth,
                     double& valSouth, int& startX3, int& startY3, float& gridRes2) const;
    // The whole image at one pixel per cell into `bytes` (stride × rows, see
    // postImageStride). False after a read failure (already reported).
    bool postImage(std::vector<std::uint8_t>& bytes);
    // What postImage renders (for drawing it by strips with
    // PostImageStrips), and the hillshade cache it builds when one is missing.
    PostImageInput postImageInput() const;
    ShadeBuild buildOutputShades();
    // Loads a palette file into `matPalette` and sets paletteLastIndex;
    // returns the loader's result.
    int createPalette(PaletteColours& matPalette, const std::string& paletteFile);
    void calcHillshade();
    // Drawn by the scale-bar and grid code over the picture.
    void drawScale();
    void drawGrid();

    // The view rendering; false when the data could not be read (reported).
    bool renderImage(int startCol, int endCol, int startRow, int endRow);
    // Clears the picture (Cls).
    void cls();

    // The values of the last render, indexed (column, row) from its first
    // cell, and its sampling step (the mouse read-out uses them).
    const Grid<float>& viewGrid() const { return renderer_.viewGrid(); }
    int subsampleStep() const { return renderer_.step(); }
    // The persistent picture, and the map from cell coordinates (the centre
    // of cell (c, r) is the point (c, r)) to its pixels.
    QImage& picture() { return picture_; }
    QTransform cellToPixel() const { return cellToPixel_; }
    // The window's parsed vector layers, kept while their files are unchanged.
    const LayerCache& layerCache() const { return layerCache_; }
    // True while a hillshade computation runs in this window.
    bool busy() const { return busy_; }

    // The focus handler (also run when the window's sub-window activates).
    void gotFocus();

    // Outlet digitising: the one shared window that serves it (created on
    // first use, never through the Display Image dialog), and the operation
    // that shows the watershed dialog's DEM in it and switches it to
    // recording outlet clicks.
    static frmPic* digitizer();
    void watershedMode();
    // Draws the outlets of the watershed dialog's list (red circles).
    void redrawOutlets();

    // Profiles: a vertex of the drawn line at window point (x, y); the
    // drawn line presented (report and chart) and cleared; a flow path
    // traced from a cell and presented.
    void addProfileVertex(double x, double y);
    void profile();
    void streamProfile(int row, int col);
    const ProfileLine& profileLine() const { return line_; }

    // The hidden scale-bar check box's click: hides the bar unless it is 1.
    void chkScalebarClick();
    // The scale bar taking the focus makes its window the active one.
    void scaleBarGotFocus();
    ScaleBarBox* picScalebar() const { return picScalebar_; }
    // The distance label, and whether the zoom rectangle is shown.
    QLabel* lblDist() const { return lblDist_; }
    bool zoomRectangleShown() const { return zoomShown_; }
    // Window cell coordinates of a pixel of the client area (its centre).
    QPointF pixelToCell(const QPointF& pixel) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

  private:
    explicit frmPic(QWidget* parent = nullptr);
    LoadResult load(DisplayRequest& request);
    void unloadWindow();
    bool loadRasterPalette(bool testExists);
    void renderAfterShift();
    void saveBitmap();
    void onWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    ViewArea viewArea() const;
    void ensureSubWindow();
    MapExtent extent() const;
    void drawCellLine(double c1, double r1, double c2, double r2, const QColor& colour,
                      double width);
    void drawCircle(double c, double r, const QColor& colour);
    void leftPress(const QPointF& cell);
    void leftRelease(const QPointF& cell);
    void rightPress();
    void mouseMoved(const QPointF& cell, Qt::MouseButtons buttons);

    // Draws the visible vector layers over the picture and completes the
    // layers' legend names, colours and kinds (part of refreshVec).
    void drawOverlays();
    // A message of the overlay drawing, shown once per key while the window
    // lives, after the redraw that found it.
    void queueNotice(const std::string& key, std::function<void()> show);
    void showNotices();

    ImageWindowState st_;
    std::vector<std::string> noticesShown_;
    LayerCache layerCache_;
    std::vector<std::function<void()>> noticesPending_;
    QString caption_;
    QPointer<QMdiSubWindow> sub_;
    ViewRenderer renderer_;
    QImage picture_;
    QTransform cellToPixel_;
    bool counted_ = false;
    bool framed_ = false;
    bool busy_ = false;
    bool closePending_ = false;
    // The pressed cell of the left-button gesture in progress.
    int pressCol_ = 0, pressRow_ = 0;
    // The zoom rectangle and the distance line (cell coordinates).
    bool zoomShown_ = false;
    QRectF zoomRect_;
    bool distanceShown_ = false;
    QLineF distanceLine_;
    QLabel* lblDist_ = nullptr;
    ScaleBarBox* picScalebar_ = nullptr;
    ProfileLine line_;
};

// The open image windows, in load order, and the active one.
class ImageWindows {
  public:
    // Windows in the order they were loaded (counted windows only).
    static const std::vector<QPointer<frmPic>>& all();
    static int count();
    // The active image window (activeImageHwnd); null when none.
    static frmPic* active();
    static QString activeCaption();
    static void setActive(frmPic* w);
    // Whether any open window other than `except` has this hillshade base.
    static bool baseShared(const std::string& base, const frmPic* except);

    // True from the first window's loading of the attributes panel until the
    // panel is unloaded; the panel's own unloading sets it false, so that the
    // next image window loads the panel again.
    static bool attributesLoaded();
    static void setAttributesLoaded(bool loaded);

    // The view window of the image window last rendered or focused.
    static ViewWindow lastView();
    static void setLastView(const ViewWindow& v);

  private:
    friend class frmPic;
    // `imageMenus`: the window switches the image menus on as it is counted.
    static void add(frmPic* w, bool imageMenus = true);
    static void remove(frmPic* w);
};

}  // namespace kuv::gui
