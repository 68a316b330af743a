#pragma once
// A drawing surface for the output of an image window: the printer page,
// a metafile, a picture, or a recording in tests. It offers exactly what
// that output draws: one bitmap transfer, solid pens and brushes selected
// by handle, and lines, ellipses, polygons and rectangles on whole device
// coordinates (the caller has already rounded them, half to even).
//
// The bitmap reaches the device in horizontal strips of rows, the southern
// strip first, so neither the caller nor the device holds the whole picture.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuv {

struct DevicePoint {
    int x = 0;
    int y = 0;
    bool operator==(const DevicePoint&) const = default;
};

struct DeviceColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const DeviceColour&) const = default;
};

// The whole bitmap transfer: the picture of cols × rows pixels stretched
// onto the device rectangle (x, y, width, height).
struct BitmapPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    int cols = 0, rows = 0;
};

// A strip of the picture: image rows firstRow..lastRow (row 0 the northern
// one), `bits` in the picture's own layout (bottom-up: the memory row 0 is
// image row lastRow; three bytes a pixel, blue, green, red; rows `stride`
// bytes apart), landing on device rows top..bottom - 1. Adjacent strips
// share their edge: one strip's top is the next (northern) strip's bottom.
struct BitmapStrip {
    int firstRow = 0, lastRow = 0;
    const std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
    int top = 0, bottom = 0;
};

class DrawDevice {
  public:
    // Handles of created objects are positive; these name the device's own
    // pen (black, one pixel) and brush (white), selected at the start.
    static constexpr int kDefaultPen = -1;
    static constexpr int kDefaultBrush = -2;

    virtual ~DrawDevice() = default;

    // The largest strip the device takes, in bytes (at least one row is
    // always sent).
    virtual std::size_t stripBytes() const { return std::size_t{16} << 20; }

    // The bitmap transfer: begin, then every strip from the south to the
    // north, then end. False from any of them ends the transfer: the
    // drawing failed.
    virtual bool beginBitmap(const BitmapPlacement& placement) = 0;
    virtual bool bitmapStrip(const BitmapStrip& strip) = 0;
    virtual bool endBitmap() = 0;

    // A solid pen `width` device units wide (0: one device pixel wherever
    // the output is shown) and a solid brush; each returns its handle.
    virtual int createPen(int width, DeviceColour colour) = 0;
    virtual int createSolidBrush(DeviceColour colour) = 0;
    // Selects a pen or brush and returns the handle it replaces.
    virtual int selectObject(int handle) = 0;
    virtual void deleteObject(int handle) = 0;

    virtual void moveTo(DevicePoint p) = 0;
    // A line from the current position to p, which becomes the current one.
    virtual void lineTo(DevicePoint p) = 0;
    // Shapes bounded by (left, top) and (right, bottom): outlined with the
    // pen and filled with the brush; the polygon is closed by the device and
    // filled by the odd-even rule.
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    virtual void polygon(const std::vector<DevicePoint>& points) = 0;
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
};

}  // namespace kuv
