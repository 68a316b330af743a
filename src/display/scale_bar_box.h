#pragma once
// picScalebar: the white scale-bar box an image window shows over its view.
// It holds the bar line (Line1), its ticks and the labels lblZero, lblMax
// and lblUnits; the user drags it with the left button, and a double click
// or a right press opens the scale-bar properties.

#include <QWidget>

#include "display/annotation_geometry.h"

class QLabel;

namespace kuv::gui {

class frmPic;

class ScaleBarBox : public QWidget {
    Q_OBJECT
  public:
    explicit ScaleBarBox(frmPic* window);

    // Design sizes in pixels.
    static constexpr int kHeightPx = 41;    // 615 twips
    static constexpr int kLineY = 24;       // Line1 at 360 twips
    static constexpr int kZeroWidth = 17;   // lblZero 255 twips
    static constexpr int kMaxWidth = 41;    // lblMax 615 twips
    static constexpr int kUnitsWidth = 81;  // lblUnits 1215 twips

    // Draws the layout; `pixelsPerUnit` converts window units to pixels
    // horizontally.
    void draw(const ScaleBarLayout& layout, double pixelsPerUnit);
    const ScaleBarLayout& layout() const { return layout_; }
    bool dragging() const { return dragging_; }

    QLabel* lblZero = nullptr;
    QLabel* lblMax = nullptr;
    QLabel* lblUnits = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;

  private:
    frmPic* window_;
    ScaleBarLayout layout_;
    double pixelsPerUnit_ = 1;
    bool dragging_ = false;
    QPoint dragStart_;
};

}  // namespace kuv::gui
