#pragma once
// frmChart: the chart window. The caller sizes it, sets a user coordinate
// system and draws lines, boxes and text on its persistent picture;
// drawBars draws a bar chart and, on charts captioned "Image Histogram",
// pressing the left button over a bar shows its value and count in a small
// note that disappears when the button is released.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "raster/chart_drawing.h"
#include "raster/chart_scale.h"

class QLabel;
class QPainter;

namespace kuv::gui {

class frmChart : public QWidget {
    Q_OBJECT
  public:
    frmChart();

    // A new chart window, not yet shown.
    static frmChart* create();
    // A new chart window drawn from `drawing`, placed and shown.
    static frmChart* open(const ChartDrawing& drawing);

    // Size of the drawing area in twips; the picture keeps what is drawn.
    void setChartSize(int widthTwips, int heightTwips);
    void setUserScale(double left, double top, double width, double height);
    const UserScale& userScale() const { return scale_; }
    // Centres the window in the main window's client area.
    void placeCentred();

    // Drawing in user coordinates.
    void cls();
    void line(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black);
    void box(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black,
             bool filled = false);
    // fontSize in points (0 keeps the window's font size); bold as given.
    void printText(double x, double y, const std::string& text, const QColor& colour = Qt::black,
                   double fontSize = 0, bool bold = false);
    // A polyline `width` pixels wide and a filled circle of a radius in
    // pixels, on an open painter of the picture (drawn in bulk).
    void polyline(QPainter& p, const std::vector<ChartPoint>& points, const QColor& colour,
                  int width);
    void circle(QPainter& p, double x, double y, double radiusPx, const QColor& colour);
    // Bars 1..numBins: counts[i − 1] is the count of bar i.
    void drawBars(int numBins, double lowLimit, double barInt, double maxBin,
                  const std::vector<std::int32_t>& counts);

    const QImage& picture() const { return picture_; }
    const std::optional<BarChartState>& barState() const { return bars_; }
    // The note window (frmQuickNote) and its label.
    QWidget* frmQuickNote = nullptr;
    QLabel* lblNote = nullptr;
    bool noteShown() const { return noteShown_; }

    // The read-out for a press at a pixel of the drawing area.
    void pressAt(Qt::MouseButton button, const QPoint& pixel);
    void releaseAt();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointF toPixel(double x, double y) const;

    QImage picture_;
    UserScale scale_;
    QSize scaleArea_;  // the pixel size the user scale was set over
    std::optional<BarChartState> bars_;
    bool noteShown_ = false;
};

// Registers chart windows as the opener of kuv::showChart.
void installChartWindow();

}  // namespace kuv::gui
