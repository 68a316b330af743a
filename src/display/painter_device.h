#pragma once
// The drawing device on a QPainter (a printer page, a picture, a window's
// surface). The painter draws in device pixels with no transform of its own
// beyond what its owner set; a pen of width 0 is a cosmetic one-pixel pen,
// polygons fill by the odd-even rule, and each bitmap strip is drawn as a
// picture of its rows stretched onto its device rectangle, nearest
// neighbour.

#include <map>

#include <QBrush>
#include <QPen>
#include <QPoint>

#include "display/draw_device.h"

class QPainter;

namespace kuv::gui {

class PainterDevice : public DrawDevice {
  public:
    explicit PainterDevice(QPainter& painter);

    // Each strip is turned top-down into a picture of its own before it is
    // drawn, so strips are half the usual size: the two together stay
    // within the usual strip.
    std::size_t stripBytes() const override { return std::size_t{8} << 20; }

    bool beginBitmap(const BitmapPlacement& placement) override;
    bool bitmapStrip(const BitmapStrip& strip) override;
    bool endBitmap() override;
    int createPen(int width, DeviceColour colour) override;
    int createSolidBrush(DeviceColour colour) override;
    int selectObject(int handle) override;
    void deleteObject(int handle) override;
    void moveTo(DevicePoint p) override;
    void lineTo(DevicePoint p) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void polygon(const std::vector<DevicePoint>& points) override;
    void rectangle(int left, int top, int right, int bottom) override;

  private:
    void apply();

    QPainter& p_;
    std::map<int, QPen> pens_;
    std::map<int, QBrush> brushes_;
    int next_ = 1;
    int pen_ = kDefaultPen;
    int brush_ = kDefaultBrush;
    QPoint pos_;
    BitmapPlacement place_;
};

}  // namespace kuv::gui
