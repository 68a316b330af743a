#pragma once
// A drawing device that records every call, for tests and for comparing
// outputs: the operations in order with their arguments, the pens and
// brushes as created, and the transferred bitmap put together again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/draw_device.h"

namespace kuv {

class RecordingDevice : public DrawDevice {
  public:
    enum class Op {
        BeginBitmap,
        Strip,
        EndBitmap,
        CreatePen,
        CreateBrush,
        Select,
        Delete,
        MoveTo,
        LineTo,
        Ellipse,
        Polygon,
        Rectangle,
    };
    struct Call {
        Op op = Op::MoveTo;
        // MoveTo/LineTo: the point; Ellipse/Rectangle: (left, top),
        // (right, bottom); Polygon: every vertex; Strip: (first row, last
        // row), (top, bottom).
        std::vector<DevicePoint> points;
        // CreatePen: width; Select/Delete: the handle; Create*: the handle
        // made; Select: `previous` the handle replaced.
        int width = 0;
        int handle = 0;
        int previous = 0;
        DeviceColour colour;
    };

    std::size_t stripBytes() const override { return stripLimit; }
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

    // The calls of one kind, in order.
    std::vector<Call> of(Op op) const;
    // Handles created and not deleted.
    std::vector<int> liveObjects() const;
    // The pen and brush selected now.
    int currentPen() const { return pen_; }
    int currentBrush() const { return brush_; }
    // The call that created a handle (nullptr for the device's own).
    const Call* creation(int handle) const;

    std::size_t stripLimit = std::size_t{16} << 20;
    // False from beginBitmap makes the transfer fail (tests of failures).
    bool acceptBitmap = true;
    // Whether to keep the strips' bytes in `bitmap` (bottom-up, as one
    // picture of placement.rows rows).
    bool keepBitmap = true;

    std::vector<Call> calls;
    BitmapPlacement placement;
    std::vector<std::uint8_t> bitmap;
    std::size_t bitmapStride = 0;
    // The largest strip seen, in bytes.
    std::size_t largestStrip = 0;

  private:
    int nextHandle_ = 1;
    int pen_ = kDefaultPen;
    int brush_ = kDefaultBrush;
    std::vector<int> live_;
};

}  // namespace kuv
