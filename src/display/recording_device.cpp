/*
 * Stands in for a drawing device by appending each drawing request to calls, in the order made,
 * instead of drawing. Pens and brushes are plain integer handles, tracked in live_ until deleted,
 * with one selected handle of each kind. A bitmap is begun, sent in strips and ended; if asked to,
 * the device also puts the strips together in bitmap.
 */
#include "display/recording_device.h"

#include <algorithm>
#include <cstring>

#include "display/colour_mapping.h"

namespace kuv {

namespace {

RecordingDevice::Call make(RecordingDevice::Op op, std::vector<DevicePoint> points = {}) {
    RecordingDevice::Call c;
    c.op = op;
    c.points = std::move(points);
    return c;
}

}  // namespace

// The call and the placement are recorded even when the bitmap is then refused. bitmapStrip relies
// on this placement and on the buffer sized here.
bool RecordingDevice::beginBitmap(const BitmapPlacement& p) {
    Call c = make(Op::BeginBitmap, {{p.x, p.y}, {p.width, p.height}, {p.cols, p.rows}});
    calls.push_back(c);
    placement = p;
    if (!acceptBitmap) return false;
    if (keepBitmap && p.cols > 0 && p.rows > 0) {
        bitmapStride = static_cast<std::size_t>(dibRowBytes(p.cols));
        bitmap.assign(bitmapStride * static_cast<std::size_t>(p.rows), 0);
    }
    return true;
}

bool RecordingDevice::bitmapStrip(const BitmapStrip& s) {
    calls.push_back(make(Op::Strip, {{s.firstRow, s.lastRow}, {s.top, s.bottom}}));
    const std::size_t n = static_cast<std::size_t>(s.lastRow - s.firstRow + 1);
    // Measured in bytes for every strip, whether or not the picture is kept.
    largestStrip = std::max(largestStrip, n * s.stride);
    // Whole rows are copied, padding included, so the strides have to match.
    if (keepBitmap && !bitmap.empty() && s.stride == bitmapStride) {
        // Memory row k of the strip is image row lastRow - k, which is
        // picture memory row rows - 1 - (lastRow - k).
        for (std::size_t k = 0; k < n; ++k) {
            // In a picture of 100 rows, the strip 10..14 starts with image row 14, which goes to
            // memory row 85, and ends with image row 10 in memory row 89.
            const std::size_t imageRow = static_cast<std::size_t>(s.lastRow) - k;
            const std::size_t memRow = static_cast<std::size_t>(placement.rows) - 1 - imageRow;
            std::memcpy(bitmap.data() + memRow * bitmapStride, s.bits + k * s.stride, bitmapStride);
        }
    }
    return true;
}

bool RecordingDevice::endBitmap() {
    calls.push_back(make(Op::EndBitmap));
    return true;
}

int RecordingDevice::createPen(int width, DeviceColour colour) {
    Call c = make(Op::CreatePen);
    c.width = width;
    c.colour = colour;
    // Pens and brushes draw on the same counter, so a handle never means both.
    c.handle = nextHandle_++;
    calls.push_back(c);
    live_.push_back(c.handle);
    return c.handle;
}

int RecordingDevice::createSolidBrush(DeviceColour colour) {
    Call c = make(Op::CreateBrush);
    c.colour = colour;
    c.handle = nextHandle_++;
    calls.push_back(c);
    live_.push_back(c.handle);
    return c.handle;
}

int RecordingDevice::selectObject(int handle) {
    Call c = make(Op::Select);
    c.handle = handle;
    // A brush is known by its creation record, so that record must still be in calls when the
    // handle is selected. The pointer refers into calls and is used before the push_back below.
    const Call* made = creation(handle);
    const bool isBrush = handle == kDefaultBrush || (made && made->op == Op::CreateBrush);
    // A handle that is not known as a brush goes to the pen slot. The caller gets back the earlier
    // handle of the same slot and can select it again later.
    int& slot = isBrush ? brush_ : pen_;
    c.previous = slot;
    slot = handle;
    calls.push_back(c);
    return c.previous;
}

void RecordingDevice::deleteObject(int handle) {
    Call c = make(Op::Delete);
    c.handle = handle;
    calls.push_back(c);
    // Deleting an unknown handle is recorded but changes nothing here. The selected slots are left
    // alone, and the creation record stays in calls.
    live_.erase(std::remove(live_.begin(), live_.end(), handle), live_.end());
}

void RecordingDevice::moveTo(DevicePoint p) {
    calls.push_back(make(Op::MoveTo, {p}));
}

void RecordingDevice::lineTo(DevicePoint p) {
    calls.push_back(make(Op::LineTo, {p}));
}

void RecordingDevice::ellipse(int left, int top, int right, int bottom) {
    calls.push_back(make(Op::Ellipse, {{left, top}, {right, bottom}}));
}

void RecordingDevice::polygon(const std::vector<DevicePoint>& points) {
    calls.push_back(make(Op::Polygon, points));
}

void RecordingDevice::rectangle(int left, int top, int right, int bottom) {
    calls.push_back(make(Op::Rectangle, {{left, top}, {right, bottom}}));
}

std::vector<RecordingDevice::Call> RecordingDevice::of(Op op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

// Handles created but not yet deleted, in order of creation; an empty result means that each
// created object was deleted.
std::vector<int> RecordingDevice::liveObjects() const {
    return live_;
}

const RecordingDevice::Call* RecordingDevice::creation(int handle) const {
    for (const Call& c : calls)
        if ((c.op == Op::CreatePen || c.op == Op::CreateBrush) && c.handle == handle) return &c;
    return nullptr;
}

}  // namespace kuv
