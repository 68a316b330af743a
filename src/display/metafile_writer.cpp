/*
 * Writes a Windows metafile record by record through a memory buffer into an AtomicFile. Each
 * record opens with beginRecord(), which tallies the sizes that finish() later puts in the header,
 * and its body follows through put16(), put32(), words() or putBytes(). A failed write sets
 * failed_, after which drawing calls may go on but their output is discarded. A bitmap must go
 * through beginBitmap(), bitmapStrip() and endBitmap() with no other record between them. Only a
 * successful finish() commits the file; abandon() or the destructor drops it.
 */
#include "display/metafile_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "display/colour_mapping.h"
#include "raster/atomic_file.h"

namespace kuv {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// throw the point to the opposite side.
std::int16_t clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

bool inRange16(const DevicePoint& p) {
    return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
}

// Clips the segment a → b to the 16-bit square, keeping its direction
// (Liang–Barsky). False when no part of it lies inside.
bool clipSegment(const DevicePoint& a, const DevicePoint& b, DevicePoint& ca, DevicePoint& cb) {
    const double x0 = a.x, y0 = a.y, dx = static_cast<double>(b.x) - a.x,
                 dy = static_cast<double>(b.y) - a.y;
    double t0 = 0, t1 = 1;
    const double lo = -32768, hi = 32767;
    // Each side of the square is a condition p * t <= q on the position t along the segment.
    // Negative p means the line enters there and raises t0, positive p means it leaves and lowers
    // t1, and zero means it runs parallel. From (0,0) to (65534,0) the right side gives r = 32767
    // / 65534 = 0.5, so the line ends at x = 32767.
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, x0 - lo) || !edge(dx, hi - x0) || !edge(-dy, y0 - lo) || !edge(dy, hi - y0))
        return false;
    auto at = [&](double t) {
        return DevicePoint{static_cast<int>(std::clamp(std::nearbyint(x0 + t * dx), lo, hi)),
                           static_cast<int>(std::clamp(std::nearbyint(y0 + t * dy), lo, hi))};
    };
    // An end that was not clipped is returned exactly as given, because lineTo() compares it with
    // the caller's points.
    ca = t0 == 0 ? a : at(t0);
    cb = t1 == 1 ? b : at(t1);
    return true;
}

}  // namespace

MetafileWriter::MetafileWriter(const std::filesystem::path& target)
    : file_(std::make_unique<AtomicFile>(target)) {
    buffer_.reserve(kBufferBytes);
    if (!file_->good()) {
        failed_ = true;
        return;
    }
    // The header is written again with its final values by finish().
    std::uint8_t zero[wmf::kHeaderBytes] = {};
    putBytes(zero, sizeof zero);
    // The header does not pass through beginRecord(), so its words are counted by hand.
    fileWords_ = wmf::kHeaderBytes / 2;
}

MetafileWriter::~MetafileWriter() {
    if (!finished_) abandon();
}

bool MetafileWriter::isOpen() const {
    return file_ && file_->good() && !finished_;
}

void MetafileWriter::put16(std::uint16_t v) {
    buffer_.push_back(static_cast<char>(v & 0xFF));
    buffer_.push_back(static_cast<char>(v >> 8));
    if (buffer_.size() >= kBufferBytes) flush();
}

void MetafileWriter::put32(std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v & 0xFFFF));
    put16(static_cast<std::uint16_t>(v >> 16));
}

void MetafileWriter::putBytes(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        // Large rows are split at the buffer's limit, and taking at least one byte keeps the loop
        // moving.
        const std::size_t room = kBufferBytes - std::min(kBufferBytes, buffer_.size());
        const std::size_t take = std::min(n, std::max<std::size_t>(room, 1));
        buffer_.insert(buffer_.end(), reinterpret_cast<const char*>(p),
                       reinterpret_cast<const char*>(p) + take);
        p += take;
        n -= take;
        if (buffer_.size() >= kBufferBytes) flush();
    }
}

void MetafileWriter::flush() {
    if (!buffer_.empty() && file_ && !failed_) {
        file_->stream().write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        if (!file_->good()) failed_ = true;
    }
    // Emptied even after a failure, so that further drawing does not pile up in memory.
    buffer_.clear();
}

// sizeWords counts 16-bit words, including the three written here, and must match the body that
// follows: a move is 3 + 2 coordinates = 5. A wrong count would make a reader lose its place in
// all later records.
void MetafileWriter::beginRecord(std::uint32_t sizeWords, std::uint16_t function) {
    fileWords_ += sizeWords;
    maxRecordWords_ = std::max(maxRecordWords_, sizeWords);
    put32(sizeWords);
    put16(function);
}

void MetafileWriter::words(std::initializer_list<std::int32_t> w) {
    for (std::int32_t v : w) put16(static_cast<std::uint16_t>(clamp16(v)));
}

void MetafileWriter::setWindowExt(int width, int height) {
    beginRecord(5, wmf::kSetWindowExt);
    // Metafile records hold their parameters in the reverse order of the drawing call, hence
    // height before width here and y before x elsewhere.
    words({height, width});
}

bool MetafileWriter::beginBitmap(const BitmapPlacement& p) {
    // Checked before anything is written, so a refusal leaves no partial record. Above 32767,
    // words() would clamp the dimensions and they would no longer match the pixels.
    if (failed_ || inBitmap_ || p.cols <= 0 || p.rows <= 0 || p.cols > 32767 || p.rows > 32767)
        return false;
    rowBytes_ = static_cast<std::size_t>(dibRowBytes(p.cols));
    const std::uint64_t bitsBytes = rowBytes_ * static_cast<std::uint64_t>(p.rows);
    // In words: record head 3, raster operation 2, colour usage 1, placement 8, information header
    // 20, then the pixels. Two rows of 8 bytes make 34 + 8 = 42. Both this size and the file's
    // total must fit 32 bits.
    const std::uint64_t size = 3 + 2 + 1 + 8 + 20 + bitsBytes / 2;
    if (size > 0xFFFFFFFFull || fileWords_ + size > 0xFFFFFFFFull) return false;
    beginRecord(static_cast<std::uint32_t>(size), wmf::kStretchDib);
    put32(wmf::kSrcCopy);
    put16(0);  // colours as literal RGB values
    words({p.rows, p.cols, 0, 0, p.height, p.width, p.y, p.x});
    // The bitmap information header: 40 bytes, bottom-up, 24 bits, no
    // compression, the other fields 0.
    put32(40);
    put32(static_cast<std::uint32_t>(p.cols));
    put32(static_cast<std::uint32_t>(p.rows));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    inBitmap_ = true;
    nextRow_ = p.rows - 1;
    return !failed_;
}

bool MetafileWriter::bitmapStrip(const BitmapStrip& s) {
    // The record holds the rows bottom-up: strips must come south first.
    if (!inBitmap_ || failed_ || s.lastRow != nextRow_ || s.firstRow > s.lastRow ||
        s.stride < rowBytes_)
        return false;
    // Only rowBytes_ of each row are copied; extra stride bytes would break the size already
    // announced.
    for (int k = 0; k <= s.lastRow - s.firstRow; ++k)
        putBytes(s.bits + static_cast<std::size_t>(k) * s.stride, rowBytes_);
    // For 100 rows, strips 60..99 and 0..59 move this from 99 to 59 to -1, the value endBitmap()
    // takes as complete.
    nextRow_ = s.firstRow - 1;
    return !failed_;
}

bool MetafileWriter::endBitmap() {
    const bool complete = inBitmap_ && nextRow_ == -1;
    inBitmap_ = false;
    // The record's full size is already written, so missing rows cannot be made good and finish()
    // must refuse the file.
    if (!complete) failed_ = true;
    return complete && !failed_;
}

int MetafileWriter::createObject(bool brush) {
    // Create records carry no slot number: a player puts each new object in the lowest free slot.
    // The same choice here keeps the indices in later select and delete records pointing at the
    // right object.
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot] != 0) ++slot;
    if (slot == slots_.size()) slots_.push_back(0);
    slots_[slot] = brush ? 2 : 1;
    maxObjects_ = std::max(maxObjects_, slots_.size());
    // Handles are slot + 1, so a positive handle always means an object created in this file.
    return static_cast<int>(slot) + 1;
}

int MetafileWriter::createPen(int width, DeviceColour c) {
    beginRecord(8, wmf::kCreatePenIndirect);
    put16(0);  // solid
    words({std::max(0, width), 0});
    // Red goes in the low byte and green in the high one: red 255 with green 128 gives 0x80FF.
    // Blue follows in its own word.
    put16(static_cast<std::uint16_t>(c.red | (c.green << 8)));
    put16(c.blue);
    return createObject(false);
}

int MetafileWriter::createSolidBrush(DeviceColour c) {
    beginRecord(7, wmf::kCreateBrushIndirect);
    put16(0);  // solid
    put16(static_cast<std::uint16_t>(c.red | (c.green << 8)));
    put16(c.blue);
    put16(0);  // no hatch
    return createObject(true);
}

int MetafileWriter::selectObject(int handle) {
    bool brush = handle == kDefaultBrush;
    if (handle > 0) {
        const std::size_t slot = static_cast<std::size_t>(handle - 1);
        // A handle the file does not hold selects nothing.
        if (slot >= slots_.size() || slots_[slot] == 0) return kDefaultPen;
        brush = slots_[slot] == 2;
        beginRecord(4, wmf::kSelectObject);
        put16(static_cast<std::uint16_t>(slot));
    }
    // Pen and brush are tracked apart, and the caller gets back the previous handle of the same
    // kind so that it can restore it.
    int& current = brush ? brush_ : pen_;
    const int previous = current;
    current = handle;
    return previous;
}

void MetafileWriter::deleteObject(int handle) {
    if (handle <= 0) return;
    const std::size_t slot = static_cast<std::size_t>(handle - 1);
    if (slot >= slots_.size() || slots_[slot] == 0) return;
    beginRecord(4, wmf::kDeleteObject);
    put16(static_cast<std::uint16_t>(slot));
    // The slot is free for the next object, so pen_ and brush_ must not go on naming it.
    slots_[slot] = 0;
    if (pen_ == handle) pen_ = kDefaultPen;
    if (brush_ == handle) brush_ = kDefaultBrush;
}

void MetafileWriter::recordPoint(std::uint16_t function, int x, int y) {
    beginRecord(5, function);
    words({y, x});
}

void MetafileWriter::moveTo(DevicePoint p) {
    // logical_ is where the caller has put the pen; recorded_ is where the file's records leave
    // it. They part when a point lies outside the 16-bit range.
    logical_ = p;
    // A position beyond the 16-bit range is written when a line leaves it.
    if (inRange16(p)) {
        recordPoint(wmf::kMoveTo, p.x, p.y);
        recorded_ = p;
        recordedValid_ = true;
    } else {
        recordedValid_ = false;
    }
}

void MetafileWriter::lineTo(DevicePoint p) {
    const DevicePoint from = logical_;
    logical_ = p;
    DevicePoint a, b;
    if (!clipSegment(from, p, a, b)) {
        recordedValid_ = false;
        return;
    }
    // Joined lines need no move between them; one is written only when the file's position is
    // unknown or differs from the clipped start.
    if (!recordedValid_ || !(recorded_ == a)) recordPoint(wmf::kMoveTo, a.x, a.y);
    recordPoint(wmf::kLineTo, b.x, b.y);
    recorded_ = b;
    // False when the end was clipped. A line from (0,0) to (40000,0) is recorded as far as 32767;
    // if the next runs to (0,100), it starts with a fresh move to its own entry point.
    recordedValid_ = b == p;
}

void MetafileWriter::ellipse(int left, int top, int right, int bottom) {
    beginRecord(7, wmf::kEllipse);
    words({bottom, right, top, left});
}

void MetafileWriter::rectangle(int left, int top, int right, int bottom) {
    beginRecord(7, wmf::kRectangle);
    words({bottom, right, top, left});
}

void MetafileWriter::polygon(const std::vector<DevicePoint>& points) {
    // A polygon record counts its points in 16 bits: a longer outline keeps
    // 32,767 of its vertices, evenly spread along it, first and last kept.
    constexpr std::size_t kMost = 32767;
    const std::size_t total = points.size();
    const std::size_t n = std::min(total, kMost);
    beginRecord(static_cast<std::uint32_t>(4 + 2 * n), wmf::kPolygon);
    put16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // With 65,534 points, i = 1 picks 65533 / 32766 = 2 and the last i picks 65533, the final
        // vertex.
        const std::size_t k = n == total || n < 2 ? i : i * (total - 1) / (n - 1);
        // Points in a polygon are stored x first, unlike the reversed parameters of the other
        // records.
        words({points[k].x, points[k].y});
    }
}

bool MetafileWriter::finish() {
    if (finished_) return false;
    beginRecord(3, wmf::kEof);
    // Must come before failed_ is read, since this last write can itself fail.
    flush();
    bool ok = !failed_ && !inBitmap_ && file_ && file_->good();
    if (ok) {
        // The header with the file's size, its largest record and the
        // number of object slots used.
        std::uint8_t h[wmf::kHeaderBytes];
        auto w16 = [&](int at, std::uint16_t v) {
            h[at] = static_cast<std::uint8_t>(v & 0xFF);
            h[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        auto w32 = [&](int at, std::uint32_t v) {
            w16(at, static_cast<std::uint16_t>(v & 0xFFFF));
            w16(at + 2, static_cast<std::uint16_t>(v >> 16));
        };
        w16(0, 1);       // type: a metafile of records
        w16(2, 9);       // header size in words
        w16(4, 0x0300);  // version
        w32(6, static_cast<std::uint32_t>(fileWords_));
        w16(10, static_cast<std::uint16_t>(std::min<std::size_t>(maxObjects_, 65535)));
        w32(12, maxRecordWords_);
        w16(16, 0);
        std::ofstream& out = file_->stream();
        // Returns to the start to overwrite the zero header, possible only now that the totals are
        // final.
        out.seekp(0);
        out.write(reinterpret_cast<const char*>(h), sizeof h);
        ok = file_->good() && file_->commit();
    }
    finished_ = true;
    // Releases the file at once on failure, instead of waiting for the destructor, which skips a
    // finished writer.
    if (!ok) file_.reset();
    return ok;
}

void MetafileWriter::abandon() {
    // Makes a later finish() return false and isOpen() report closed.
    finished_ = true;
    buffer_.clear();
    // The temporary file is removed with its writer.
    file_.reset();
}

}  // namespace kuv
