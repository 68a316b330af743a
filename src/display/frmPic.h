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
#include <string>
#include <vector>

#include "display/colour_mapping.h"
#include "display/image_window_state.h"
#include "display/view_render.h"

#include <QMdiSubWindow>

namespace kuv::gui {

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
    // True while a hillshade computation runs in this window.
    bool busy() const { return busy_; }

    // The focus handler (also run when the window's sub-window activates).
    void gotFocus();

  protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    explicit frmPic(QWidget* parent = nullptr);
    LoadResult load(DisplayRequest& request);
    void unloadWindow();
    bool loadRasterPalette(bool testExists);
    void renderAfterShift();
    void saveBitmap();
    void onWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    ViewArea viewArea() const;

    ImageWindowState st_;
    QString caption_;
    QPointer<QMdiSubWindow> sub_;
    ViewRenderer renderer_;
    QImage picture_;
    QTransform cellToPixel_;
    bool counted_ = false;
    bool busy_ = false;
    bool closePending_ = false;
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
    static void add(frmPic* w);
    static void remove(frmPic* w);
};

}  // namespace kuv::gui
