#pragma once
// The vector legend of the attributes panel: six entry boxes, each a symbol
// for the layer's kind (a circle for points, a three-stroke zig-zag for
// lines, a rounded box for polygons) in its legend colour, the legend name
// below it. The entries show layers first .. first + 5 of the active image
// window; the panel's scroll bar moves that range only as far as needed to
// take a layer in.

#include <functional>
#include <string>

#include <QColor>
#include <QFrame>
#include <QLabel>

#include "display/image_window_state.h"

namespace kuv::gui {

// What one legend entry shows, read from a window's layer lists.
struct LegendSymbol {
    enum class Kind { None, Point, Line, Poly };
    Kind kind = Kind::None;
    QColor colour;
    // Border or stroke width in pixels: the layer's width when it is a whole
    // number from 1 up, else 1 ("use values", empty or no number).
    int penWidth = 1;
    // A circle's diameter in pixels: four times the point size.
    double diameter = 0;
    std::string name;
};

// Layer j's entry. False when there is no layer j (its legend colour cannot
// be read), which ends the rebuild. A hidden layer shows its name without a
// symbol; an unknown kind gives Kind::None with no name, and the entry stays
// hidden.
bool legendSymbolOf(const ImageWindowState& st, int j, LegendSymbol& out);
// True when the entry is shown: a symbol, or a hidden layer's name.
bool legendEntryShown(const ImageWindowState& st, int j, const LegendSymbol& s);

// The first shown layer after a scroll to `value` (moving only as far as
// needed to take it in), and the first shown layer brought back into a
// window of `layers` layers.
int legendFirstAfterScroll(int first, int value);
int legendFirstInRange(int first, int layers);

// One entry box (frameLeg1 .. frameLeg6) with its label (lblLeg1 ..
// lblLeg6). A click or double click on the box, its symbol or its label
// runs `clicked` / `doubleClicked`.
class VecLegendEntry : public QFrame {
    Q_OBJECT
  public:
    VecLegendEntry(int k, QWidget* parent);
    void show(const LegendSymbol& s);
    void highlight(bool on);
    const LegendSymbol& symbol() const { return symbol_; }
    bool highlighted() const { return highlighted_; }

    QLabel* label;
    std::function<void()> clicked, doubleClicked;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int k_;
    LegendSymbol symbol_;
    bool highlighted_ = false;
};

}  // namespace kuv::gui
