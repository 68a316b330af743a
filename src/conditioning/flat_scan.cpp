#include "conditioning/flat_scan.h"

#include <cassert>
#include <utility>

#include "host/host.h"
#include "raster/d8_pointer.h"

namespace kuv {

ProgressFn hostProgress() {
    return [](float fraction) { host().progress(fraction); };
}

namespace {

// Neighbour directions (indices into d8::dc/dr, north-east first) in the
// order the propagation takes them: east, south, west, north, north-east,
// south-east, south-west, north-west.
constexpr int kPropagationOrder[8] = {1, 3, 5, 7, 0, 2, 4, 6};
constexpr float kNoCodeYet = 9999999.0f;

}  // namespace

BorderedGrid markFlatCells(const BorderedGrid& elevation, float outlet, float unreached) {
    const int cols = elevation.cols(), rows = elevation.rows(), width = elevation.width();
    BorderedGrid codes(elevation.colLo(), elevation.colHi(), elevation.rowLo(), elevation.rowHi(),
                       0.0f);
    const d8::Offsets off(width);
    const float* B = elevation.data();
    float* M = codes.data();
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = elevation.index(c, r);
            const float z = B[i];
            bool equal = false, lower = false;
            for (int k = 0; k < 8; ++k) {
                const float e = B[i + off[k]];
                equal |= e == z;
                lower |= e < z;
            }
            if (!equal)
                M[i] = -999.0f;
            else if (lower || edgeRow || c == 1 || c == cols)
                M[i] = outlet;
            else
                M[i] = unreached;
        }
    }
    return codes;
}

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
      rowCount_(static_cast<std::size_t>(rows_) + 2, 0),
      colCount_(static_cast<std::size_t>(cols_) + 2, 0) {
    assert(elevation.colLo() == 0 && elevation.rowLo() == 0);
    assert(codes.colLo() == 0 && codes.rowLo() == 0 && codes.width() == width_);
    assert(!second || second->size() == elevation.size());
    for (int r = 1; r <= rows_; ++r) {
        const float* m = codes_.rowPtr(r);
        for (int c = 1; c <= cols_; ++c) {
            if (m[c] == rules_.unreached) {
                ++rowCount_[r];
                ++colCount_[c];
            }
        }
    }
}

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
            ++changes_;
            lowest = m[k];
        }
    }
    M[i] = code;
    if (code != rules_.unreached) {
        --rowCount_[r];
        --colCount_[c];
    }

    if (!(code > rules_.absorbAbove)) return;
    const float top = z + code;
    for (int k = 0; k < 8; ++k) {
        if (!(e[k] > z && e[k] < top)) continue;
        const std::size_t n = i + off_[k];
        const int nc = c + d8::dc[k], nr = r + d8::dr[k];
        if (M[n] != rules_.unreached && interior(nc, nr)) {
            ++rowCount_[nr];
            ++colCount_[nc];
        }
        M[n] = rules_.unreached;
        B[n] = z;
        if (second_) second_->data()[n] = z;
        ++changes_;
    }
}

void FlatScanner::report(int line, int first, int last, int lines) {
    if (!progress_) return;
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
    const float* M = codes_.data();
    const float unreached = rules_.unreached;
    const int r0 = o.rowsForward ? 1 : rows_, r1 = o.rowsForward ? rows_ : 1;
    const int c0 = o.colsForward ? 1 : cols_, c1 = o.colsForward ? cols_ : 1;
    const int dr = o.rowsForward ? 1 : -1, dc = o.colsForward ? 1 : -1;
    if (o.rowByRow) {
        for (int r = r0;; r += dr) {
            if (rowCount_[r] > 0) {
                const std::size_t i0 = static_cast<std::size_t>(r) * width_;
                for (int c = c0;; c += dc) {
                    if (M[i0 + c] == unreached) {
                        visit(i0 + c, c, r);
                        if (rowCount_[r] == 0) break;  // nothing left to visit in this row
                    }
                    if (c == c1) break;
                }
            }
            report(r, r0, r1, rows_);
            if (r == r1) break;
        }
    } else {
        for (int c = c0;; c += dc) {
            if (colCount_[c] > 0) {
                for (int r = r0;; r += dr) {
                    const std::size_t i = static_cast<std::size_t>(r) * width_ + c;
                    if (M[i] == unreached) {
                        visit(i, c, r);
                        if (colCount_[c] == 0) break;
                    }
                    if (r == r1) break;
                }
            }
            report(c, c0, c1, cols_);
            if (c == c1) break;
        }
    }
    return changes_;
}

}  // namespace kuv
