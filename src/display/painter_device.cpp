/*
 * Carries out device drawing calls on a QPainter that it holds by reference and that must outlive
 * it. Created pens and brushes live in two maps under handles from one shared counter, and apply()
 * turns the two selected handles into painter state after each selection or deletion. A bitmap's
 * placement is stored by beginBitmap and read by each strip, so that call must come first. Lines
 * continue from pos_, which moveTo sets and lineTo advances.
 */
#include "display/painter_device.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace kuv::gui {

namespace {

QColor colourOf(DeviceColour c) {
    return QColor(c.red, c.green, c.blue);
}

QPen defaultPen() {
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    return pen;
}

}  // namespace

PainterDevice::PainterDevice(QPainter& painter) : p_(painter) {
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    apply();
}

// A handle without an entry in its map falls back to the black hairline or the white brush; this
// is also how the device starts, with both maps empty.
void PainterDevice::apply() {
    auto pen = pens_.find(pen_);
    p_.setPen(pen == pens_.end() ? defaultPen() : pen->second);
    auto brush = brushes_.find(brush_);
    p_.setBrush(brush == brushes_.end() ? QBrush(Qt::white) : brush->second);
}

bool PainterDevice::beginBitmap(const BitmapPlacement& placement) {
    if (placement.cols <= 0 || placement.rows <= 0) return false;
    place_ = placement;
    return p_.isActive();
}

bool PainterDevice::bitmapStrip(const BitmapStrip& s) {
    // lastRow is included: rows 10 to 14 make 5.
    const int n = s.lastRow - s.firstRow + 1;
    if (n <= 0 || !s.bits) return false;
    // The strip's rows are bottom-up; the picture is drawn top-down.
    const QImage rowsBottomUp(s.bits, place_.cols, n, static_cast<qsizetype>(s.stride),
                              QImage::Format_BGR888);
    // rowsBottomUp wraps s.bits without copying, so the bits must stay valid through this call.
    // Only the row order is flipped, not left and right.
    const QImage strip = rowsBottomUp.mirrored(false, true);
    if (strip.isNull()) return false;
    // A strip squeezed to no device height draws nothing but still counts as success.
    if (s.bottom > s.top)
        p_.drawImage(QRect(place_.x, s.top, place_.width, s.bottom - s.top), strip);
    return p_.isActive();
}

bool PainterDevice::endBitmap() {
    return p_.isActive();
}

int PainterDevice::createPen(int width, DeviceColour colour) {
    QPen pen(colourOf(colour), width);
    pen.setStyle(Qt::SolidLine);
    if (width <= 0) {
        pen.setWidth(0);
        pen.setCosmetic(true);
    } else {
        // A non-cosmetic width scales with the painter's transform, unlike the hairline above.
        pen.setCosmetic(false);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    pens_[next_] = pen;
    return next_++;
}

int PainterDevice::createSolidBrush(DeviceColour colour) {
    brushes_[next_] = QBrush(colourOf(colour));
    return next_++;
}

int PainterDevice::selectObject(int handle) {
    // The shared counter puts a handle in one map only, so a handle not known as a brush is taken
    // as a pen.
    const bool brush = handle == kDefaultBrush || brushes_.count(handle) != 0;
    int& current = brush ? brush_ : pen_;
    const int previous = current;
    current = handle;
    apply();
    return previous;
}

void PainterDevice::deleteObject(int handle) {
    pens_.erase(handle);
    brushes_.erase(handle);
    // Without this reset a later selectObject would return the deleted handle as the previous one.
    if (pen_ == handle) pen_ = kDefaultPen;
    if (brush_ == handle) brush_ = kDefaultBrush;
    apply();
}

void PainterDevice::moveTo(DevicePoint p) {
    pos_ = QPoint(p.x, p.y);
}

void PainterDevice::lineTo(DevicePoint p) {
    const QPoint to(p.x, p.y);
    p_.drawLine(pos_, to);
    pos_ = to;
}

void PainterDevice::ellipse(int left, int top, int right, int bottom) {
    // The device gives corners while Qt wants a size: left 10 and right 30 make a width of 20.
    p_.drawEllipse(QRectF(left, top, right - left, bottom - top));
}

void PainterDevice::polygon(const std::vector<DevicePoint>& points) {
    QPolygon poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (const DevicePoint& p : points) poly << QPoint(p.x, p.y);
    // Qt joins the last point to the first, so callers need not repeat it.
    p_.drawPolygon(poly, Qt::OddEvenFill);
}

void PainterDevice::rectangle(int left, int top, int right, int bottom) {
    p_.drawRect(QRectF(left, top, right - left, bottom - top));
}

}  // namespace kuv::gui
