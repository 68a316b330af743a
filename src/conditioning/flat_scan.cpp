/*
 * Gives flat cells codes that grow with distance from an outlet, then adds the codes to the
 * elevations. markFlatCells sets the starting codes, FlatScanner spreads them and raiseByCodes
 * applies them, in that order. The scanner holds references to the code and elevation grids and
 * changes both while it runs, because absorption lowers cells into a flat. Its two bitmaps must
 * follow each code change of a data cell, since the scans find their next cell from them alone.
 */
#include "conditioning/flat_scan.h"

#include <bit>
#include <cassert>
#include <utility>

#include "raster/d8_pointer.h"

namespace kuv {

namespace {

// Neighbour directions (indices into d8::dc/dr, north-east first) in the
// order the propagation takes them: east, south, west, north, north-east,
// south-east, south-west, north-west.
constexpr int kPropagationOrder[8] = {1, 3, 5, 7, 0, 2, 4, 6};
// Starting value of the search for the lowest neighbour code; a code at or above it would never be
// taken.
constexpr float kNoCodeYet = 9999999.0f;

}  // namespace

// Only data cells are written, so the ring keeps the 0 the grid is created with. A cell at 5 with
// neighbours 5 and 4 gets `outlet`; with neighbours 5 and 6 it gets `unreached`, unless it lies on
// the edge.
BorderedGrid markFlatCells(const BorderedGrid& elevation, float outlet, float unreached) {
    const int cols = elevation.cols(), rows = elevation.rows();
    BorderedGrid codes(elevation.colLo(), elevation.colHi(), elevation.rowLo(), elevation.rowHi(),
                       0.0f);
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        const float* up = elevation.rowPtr(r - 1);
        const float* row = elevation.rowPtr(r);
        const float* down = elevation.rowPtr(r + 1);
        float* m = codes.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float z = row[c];
            const float e[8] = {up[c + 1],   row[c + 1], down[c + 1], down[c],
                                down[c - 1], row[c - 1], up[c - 1],   up[c]};
            bool equal = false, lower = false;
            for (int k = 0; k < 8; ++k) {
                equal |= e[k] == z;
                lower |= e[k] < z;
            }
            const float inner = lower || edgeRow || c == 1 || c == cols ? outlet : unreached;
            // The equality test comes first: an edge cell or a cell with a lower neighbour still
            // gets -999 when no neighbour has its elevation.
            m[c] = equal ? inner : -999.0f;
        }
    }
    return codes;
}

// Must wait until the scans have ended, because they recognise a flat by exactly equal elevations.
// The negative codes -999 and -99 fail the test and leave their cells alone.
void raiseByCodes(BorderedGrid& elevation, const BorderedGrid& codes) {
    const int cols = elevation.cols(), rows = elevation.rows();
    const float* M = codes.data();
    float* B = elevation.data();
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = elevation.index(0, r);
        for (int c = 1; c <= cols; ++c)
            if (M[i0 + c] > 0.0f) B[i0 + c] = B[i0 + c] + M[i0 + c];
    }
}

// Marks the cells that already hold the unreached code, so `codes` must be filled in before
// construction. The bitmaps have room for ring positions too, but none is ever set there.
FlatScanner::FlatScanner(BorderedGrid& codes, BorderedGrid& elevation, BorderedGrid* second,
                         float increment, const FlatScanRules& rules, ProgressFn progress)
    : codes_(codes),
      elevation_(elevation),
      second_(second),
      increment_(increment),
      rules_(rules),
      progress_(std::move(progress)),
      cols_(elevation.cols()),
      rows_(elevation.rows()),
      width_(elevation.width()),
      off_(width_),
      byRow_(rows_ + 2, cols_ + 2),
      byCol_(cols_ + 2, rows_ + 2) {
    // One index serves both grids and is computed as row times width plus column, which holds only
    // when both start at 0 and have the same width.
    assert(elevation.colLo() == 0 && elevation.rowLo() == 0);
    assert(codes.colLo() == 0 && codes.rowLo() == 0 && codes.width() == width_);
    assert(!second || second->size() == elevation.size());
    for (int r = 1; r <= rows_; ++r) {
        const float* m = codes_.rowPtr(r);
        for (int c = 1; c <= cols_; ++c)
            if (m[c] == rules_.unreached) markUnreached(c, r);
    }
}

FlatScanner::LineBits::LineBits(int lines, int length)
    : words_((static_cast<std::size_t>(length) + 63) / 64),
      bits_(static_cast<std::size_t>(lines) * words_, 0) {}

int FlatScanner::LineBits::next(int l, int from) const {
    if (from < 0) from = 0;
    std::size_t k = static_cast<std::size_t>(from) >> 6;
    if (k >= words_) return -1;
    const std::uint64_t* w = line(l);
    // Drops the bits below `from` in the first word: from 65 starts in word 1 and ignores its bit
    // 0, which is position 64.
    std::uint64_t v = w[k] & (~std::uint64_t{0} << (from & 63));
    while (v == 0) {
        if (++k == words_) return -1;
        v = w[k];
    }
    return static_cast<int>(k * 64) + std::countr_zero(v);
}

int FlatScanner::LineBits::previous(int l, int from) const {
    if (from < 0) return -1;
    std::size_t k = static_cast<std::size_t>(from) >> 6;
    // A start beyond the last word is pulled back to that word's top bit.
    if (k >= words_) {
        k = words_ - 1;
        from = static_cast<int>(k * 64 + 63);
    }
    const std::uint64_t* w = line(l);
    std::uint64_t v = w[k] & (~std::uint64_t{0} >> (63 - (from & 63)));
    while (v == 0) {
        if (k == 0) return -1;
        v = w[--k];
    }
    return static_cast<int>(k * 64) + 63 - std::countl_zero(v);
}

// Gives one cell its code from the lowest accepted equal neighbour, then absorbs higher
// neighbours. Elevations and codes around the cell are copied first, so both steps work from the
// state before the visit.
void FlatScanner::visit(std::size_t i, int c, int r) {
    float* B = elevation_.data();
    float* M = codes_.data();
    const float z = B[i];
    float e[8], m[8];
    for (int k = 0; k < 8; ++k) {
        e[k] = B[i + off_[k]];
        m[k] = M[i + off_[k]];
    }

    float code = M[i];
    float lowest = kNoCodeYet;
    for (int j = 0; j < 8; ++j) {
        const int k = kPropagationOrder[j];
        if (e[k] == z && m[k] > rules_.acceptAbove && m[k] < lowest) {
            code = m[k] + increment_;
            // Counts each improvement, so neighbour codes 0.3 and then 0.1 add two;
            // scanUntilStable only asks whether the total is above zero.
            ++changes_;
            lowest = m[k];
        }
    }
    M[i] = code;
    // A cell that found no source stays in the bitmaps and is tried again in the next scan.
    if (code != rules_.unreached) markReached(c, r);

    if (!(code > rules_.absorbAbove)) return;
    // With z 10 and code 0.5, a neighbour at 10.25 would end up below the raised cell, so it is
    // lowered to 10 and joins the flat as unreached. One at exactly 10.5 is left alone.
    const float top = z + code;
    for (int k = 0; k < 8; ++k) {
        if (!(e[k] > z && e[k] < top)) continue;
        const std::size_t n = i + off_[k];
        const int nc = c + d8::dc[k], nr = r + d8::dr[k];
        // An absorbed ring cell is lowered and recoded but never marked, as scans must visit data
        // cells only.
        if (interior(nc, nr)) markUnreached(nc, nr);
        M[n] = rules_.unreached;
        B[n] = z;
        if (second_) second_->data()[n] = z;
        ++changes_;
    }
}

void FlatScanner::report(int line, int first, int last, int lines) {
    if (!progress_) return;
    // For five rows scanned upward, row 4 gives 1/4 when counted from the start and 4/5 otherwise.
    if (rules_.progressFromStart) {
        const int span = last > first ? last - first : first - last;
        if (span == 0) return;  // a single line: no fraction to show
        const int done = line > first ? line - first : first - line;
        progress_(static_cast<float>(done) / static_cast<float>(span));
    } else {
        progress_(static_cast<float>(line) / static_cast<float>(lines));
    }
}

long FlatScanner::scan(const ScanOrder& o) {
    changes_ = 0;
    if (cols_ <= 0 || rows_ <= 0) return 0;
    const int r0 = o.rowsForward ? 1 : rows_, r1 = o.rowsForward ? rows_ : 1;
    const int c0 = o.colsForward ? 1 : cols_, c1 = o.colsForward ? cols_ : 1;
    const int dr = o.rowsForward ? 1 : -1, dc = o.colsForward ? 1 : -1;
    // The next unreached cell of a line after position `at` in the scan's
    // direction along it (only data cells are ever marked), or -1.
    const auto following = [](const LineBits& bits, int line, int at, bool forward) {
        return forward ? bits.next(line, at + 1) : bits.previous(line, at - 1);
    };
    if (o.rowByRow) {
        for (int r = r0;; r += dr) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width_;
            // Starts one step before the first cell, as `following` looks strictly past its
            // position. The bitmap is asked again after every visit, so a cell absorbed further
            // along the line is visited in this same scan, while one already passed waits for a
            // later scan.
            for (int c = following(byRow_, r, c0 - dc, o.colsForward); c != -1;
                 c = following(byRow_, r, c, o.colsForward))
                visit(i0 + c, c, r);
            report(r, r0, r1, rows_);
            // Tested after the line is done because the last line is 1 or the line count,
            // depending on direction.
            if (r == r1) break;
        }
    } else {
        for (int c = c0;; c += dc) {
            for (int r = following(byCol_, c, r0 - dr, o.rowsForward); r != -1;
                 r = following(byCol_, c, r, o.rowsForward))
                visit(static_cast<std::size_t>(r) * width_ + c, c, r);
            report(c, c0, c1, cols_);
            if (c == c1) break;
        }
    }
    return changes_;
}

}  // namespace kuv
