#pragma once
// frmCoord, "Image Attributes": the one panel that shows and edits the
// display of the active image window. It holds no image state: each
// control writes into the active window's ImageWindowState and calls one
// of the window's redraw operations, and every redraw and focus change of
// an image window copies that window's state back (showWindowState).
// The first image window loads it at the main window's top left; the last
// one to close unloads it. It has no close box; the main window's "Image
// Attributes Visible" hides and shows it.

#include <string>
#include <vector>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "dialogs/min_max_keys.h"  // the key rule of the minimum and maximum boxes
#include "dialogs/tool_dialog.h"
#include "display/palette.h"
#include "display/vector_legend.h"
#include "display/view_interaction.h"

namespace kuv::gui {

class frmPic;

// The knob of the contrast slider (the panel's Picture1).
class ContrastKnob : public QWidget {
    Q_OBJECT
  public:
    explicit ContrastKnob(QWidget* parent);
    std::function<void()> pressed, released;
    std::function<void(int dxTwips)> moved;

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
};

class frmCoord : public ToolDialog {
    Q_OBJECT
  public:
    // The panel's design widths with and without the legend column, and its height.
    static constexpr int kWidthWithLegend = 3315;
    static constexpr int kWidthWithoutLegend = 1740;
    static constexpr int kHeight = 8280;
    // The contrast slider's track and knob, in twips.
    static constexpr int kTrackLeft = 120, kTrackWidth = 1335, kKnobWidth = 135;

    // Loads the shared panel (when it is not loaded), places it at 0, 0 and
    // shows it.
    static frmCoord* loadPanel();
    // The loaded panel, or nullptr.
    static frmCoord* loaded();
    // Unloads the loaded panel, if any.
    static void unloadPanel();

    // Public operations.
    void openPalette();
    void displayPalette(const PaletteColours& matPalette, int numColours);
    // The window's state into the panel (minimum, maximum, legend labels,
    // palette name, check boxes, pan switch), then its legend.
    void showWindowState(frmPic& w);

    // What the image windows write.
    void setReadOut(const ReadOutText& text);
    void setViewButtons(bool partOfImage);
    void panOff();
    // The contrast (Picture1's tag), 0..50.
    std::string contrast() const { return contrast_; }
    int knobLeft() const { return knobLeft_; }
    bool legendShown() const { return legendShown_; }
    bool draggingContrast() const { return draggingContrast_; }
    std::string panTag() const { return panTag_; }
    std::string whichFile() const { return whichFile_; }
    // The legend picture in the panel (its pixels, bottom band last).
    const QImage& legendPicture() const { return legend_; }

    // The event handlers, callable by name.
    // Applies minimum, maximum (and with the palette, the palette name) to
    // the active window; false when refused (message shown) or none is active.
    bool applyRange(bool withPalette);
    void cmdRefreshClick();
    void cmdFullExtentClick();
    void cmdPanClick();
    void cmdLegendClick();
    void cmdSaveNewImageClick();
    // "Vector Overlay": the Display Vector File dialog over the panel, in
    // its overlay mode.
    void cmdOverlayVecClick();
    // The overlay list rebuilt (selection cleared, "Remove Vector" off).
    void setOverlayItems(const std::vector<std::string>& items);

    // The vector legend. updateLeg rebuilds the six entries from the active
    // window's lists (the shown range first brought back within its
    // layers); updateActive highlights the entry of layer `activeLeg` (set
    // to 0 when below) and enables "Remove Vector".
    void updateLeg();
    void updateActive(int& activeLeg);
    // After a window's overlays were drawn: the scroll bar (shown from seven
    // layers, 0 to layers - 1), the legend, and layer 0 highlighted.
    void overlaysDrawn(frmPic& w);
    // The scroll bar moved to `value`: the shown range follows as far as
    // needed, and the selected layer is highlighted again.
    void scrollLegChanged(int value);
    // Entry k (1 to 6) clicked or double-clicked: its layer selected (and
    // the attributes dialog opened on it).
    void legendClick(int k);
    void legendDoubleClick(int k);
    // "Remove Vector": the selected layer off the active window.
    void cmdRemoveVecClick();
    // "Vec. Attributes": a new attributes dialog on the selected layer.
    void cmdVecPropsClick();
    int firstShown() const { return first_; }
    // A layer picked elsewhere (an attributes dialog) becomes the selected
    // one of window `w` and is highlighted when `w` is the active one.
    void layerPicked(frmPic& w, int layer);
    void knobDown();
    void knobMove(int dxTwips);
    void knobUp();

    QLabel *Label7, *Label1, *Label3, *Label6, *Label2, *Label4, *Label5;
    QLineEdit *txtMinVal, *txtMaxVal, *txtPalette;
    QLabel *Label10, *Label9;
    QPushButton* cmdPalette;
    QCheckBox *chkAutoscale, *chkEqualize, *chkHillshade;
    QFrame* Shape1;
    ContrastKnob* Picture1;
    QPushButton* cmdRefresh;
    QToolButton *cmdUp, *cmdLeft, *cmdRight, *cmdDown, *cmdPan;
    QPushButton *cmdFullExtent, *cmdOut, *cmdSaveNewImage, *cmdLegend;
    QFrame* Frame1;
    QLabel *lblLegend, *imgLegend, *lblMaxVal, *lblMiddle, *lblMinVal;
    // The vector side: placed, disabled or hidden until the overlays come.
    QPushButton *cmdOverlayVec, *cmdRemoveVec, *cmdVecProps;
    QListWidget* listVec;
    QScrollBar* scrollLeg;
    VecLegendEntry* frameLeg[6];

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override;

  private:
    frmCoord();
    void onScalePalette();
    void onEqualize();
    void onHillshade();
    void openHillshadeBase();
    void takePalette(frmPic& w, const std::string& name);
    void takeHillshadeBase(frmPic& w, const std::string& name);
    void hillshadeCancelled();
    void setLegendWidth();
    void placeKnob();
    void showRangeWarning(frmPic& w);
    void help(QWidget* control, const char* text);

    void openVecProperties(frmPic& w, int layer);

    std::string whichFile_;
    int first_ = 0;
    bool legendShown_ = true;
    bool draggingContrast_ = false;
    bool copying_ = false;
    std::string contrast_ = "30";
    int knobLeft_ = 840;
    std::string panTag_;
    QImage legend_;
    // Windows whose unscaled range has been reported, with that range.
    std::vector<std::pair<QPointer<frmPic>, std::string>> warned_;
    std::vector<std::pair<QWidget*, const char*>> helpTexts_;
};

// Wires the image windows' panel hooks (load, unload, view buttons,
// contrast, read-out, pan off and the copy-back) to the panel.
void connectAttributesPanel();

}  // namespace kuv::gui
