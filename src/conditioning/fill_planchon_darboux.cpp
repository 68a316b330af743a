#include "conditioning/fill_planchon_darboux.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "conditioning/flat_increment.h"
#include "conditioning/scan_orders.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

void passCaption(const StepHooks& hooks, long pass) {
    if (hooks.caption)
        hooks.caption("Running: Fill Depressions (pass: " + std::to_string(pass) + ")");
}

void report(const StepHooks& hooks, float fraction) {
    if (hooks.progress) hooks.progress(fraction);
}

// --- priority flood -------------------------------------------------------

// Maps a float to an unsigned key of the same order.
inline std::uint32_t orderKey(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// A monotone priority queue over 32-bit keys: every key pushed is at least
// the last key popped, which holds for a flood that only ever rises.
// Amortised constant time per push and at most 32 moves per element.
class RadixHeap {
  public:
    bool empty() const { return size_ == 0; }
    void push(std::uint32_t key, std::uint32_t value) {
        if (key < last_) key = last_;  // only a NaN elevation can come in lower
        buckets_[bucketOf(key)].push_back({key, value});
        ++size_;
    }
    std::uint32_t pop() {
        if (buckets_[0].empty()) {
            int i = 1;
            while (buckets_[i].empty()) ++i;
            std::uint32_t least = buckets_[i][0].key;
            for (const Entry& e : buckets_[i])
                if (e.key < least) least = e.key;
            last_ = least;
            for (const Entry& e : buckets_[i]) buckets_[bucketOf(e.key)].push_back(e);
            buckets_[i].clear();
        }
        const std::uint32_t v = buckets_[0].back().value;
        buckets_[0].pop_back();
        --size_;
        return v;
    }

  private:
    struct Entry {
        std::uint32_t key, value;
    };
    int bucketOf(std::uint32_t key) const {
        return key == last_ ? 0 : 32 - __builtin_clz(key ^ last_);
    }
    std::array<std::vector<Entry>, 33> buckets_;
    std::uint32_t last_ = 0;
    std::size_t size_ = 0;
};

// --- the scanning method --------------------------------------------------

// The water surface before it reaches a cell. Infinity can meet no terrain
// value, so a DEM of any finite range behaves as the method intends.
constexpr float kUnreached = std::numeric_limits<float>::infinity();
// The dry-upward step nests at most this deep; the scans reach the rest.
constexpr std::size_t kMaxDryUpwardDepth = 1500;

class WaterSurface {
  public:
    WaterSurface(BorderedGrid& dem, float epsilon, const StepHooks& hooks)
        : hooks_(hooks),
          dem_(dem),
          cols_(dem.cols()),
          rows_(dem.rows()),
          width_(dem.width()),
          epsilon_(epsilon),
          off_(dem.width()) {
        // W is Z on the edge cells and unreached elsewhere; its ring holds a
        // value that is never "unreached", so the dry-upward step passes over
        // the ring without an edge test. Wet cells are never edge cells, so
        // the scans never look into the ring.
        w_ = BorderedGrid(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
        flats_ = BorderedGrid(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
        for (int r = 1; r <= rows_; ++r) {
            const float* z = dem.rowPtr(r);
            float* w = w_.rowPtr(r);
            const bool edgeRow = r == 1 || r == rows_;
            for (int c = 1; c <= cols_; ++c)
                w[c] = (edgeRow || c == 1 || c == cols_) ? z[c] : kUnreached;
        }
        stack_.reserve(kMaxDryUpwardDepth);
    }

    void run() {
        passCaption(hooks_, 1);
        for (int r = 1; r <= rows_; ++r) {
            if (r == 1 || r == rows_) {
                for (int c = 1; c <= cols_; ++c) dryUpward(dem_.index(c, r));
            } else {
                dryUpward(dem_.index(1, r));
                if (cols_ > 1) dryUpward(dem_.index(cols_, r));
            }
            report(hooks_, static_cast<float>(r) / static_cast<float>(rows_));
        }
        int order = 1;
        long pass = 2;
        do {
            passCaption(hooks_, pass);
            if (order == 9) order = 1;
            scan(kScanOrders[order - 1]);
            ++order;
            ++pass;
        } while (changed_);

        float* W = w_.data();
        const float* F = flats_.data();
        if (epsilon_ != 0.0f) {
            if (hooks_.caption) hooks_.caption("Running: Fill Depressions (fixing flats)");
            for (int r = 1; r <= rows_; ++r) {
                const std::size_t i0 = dem_.index(0, r);
                for (int c = 1; c <= cols_; ++c) W[i0 + c] = W[i0 + c] + F[i0 + c];
                report(hooks_, static_cast<float>(r) / static_cast<float>(rows_));
            }
        }
        flats_.release();
        for (int r = 1; r <= rows_; ++r)
            std::memcpy(dem_.rowPtr(r) + 1, w_.rowPtr(r) + 1, sizeof(float) * cols_);
        w_.release();
    }

  private:
    struct Frame {
        std::size_t cell;
        float level;  // W + flats + ε of the cell
        int next;     // next neighbour to examine
    };

    // The dry-upward step from a cell that has just come to rest on the
    // terrain: every unreached neighbour whose terrain is not below the
    // cell's level comes to rest too, and the step continues from it at once.
    void dryUpward(std::size_t start) {
        const float* Z = dem_.data();
        float* W = w_.data();
        float* F = flats_.data();
        stack_.push_back({start, (W[start] + F[start]) + epsilon_, 0});
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next == 8) {
                stack_.pop_back();
                continue;
            }
            const std::size_t q = f.cell + off_[f.next++];
            if (W[q] == kUnreached && Z[q] >= f.level) {
                W[q] = Z[q];
                F[q] = 0.0f;
                changed_ = true;
                if (stack_.size() < kMaxDryUpwardDepth)
                    stack_.push_back({q, (W[q] + F[q]) + epsilon_, 0});
            }
        }
    }

    void visit(std::size_t p) {
        const float* Z = dem_.data();
        float* W = w_.data();
        float* F = flats_.data();
        const float zp = Z[p];
        if (!(W[p] > zp)) return;
        for (int k = 0; k < 8; ++k) {
            const std::size_t q = p + off_[k];
            const float x = W[q], y = F[q];
            const float s = (x + y) + epsilon_;
            if (zp >= s) {
                W[p] = zp;
                F[p] = 0.0f;
                changed_ = true;
                dryUpward(p);
                return;
            }
            if (W[p] > s) {
                W[p] = x;
                F[p] = y + epsilon_;
                changed_ = true;
            }
        }
    }

    void scan(const ScanOrder& o) {
        changed_ = false;
        const int r0 = o.rowsForward ? 1 : rows_, r1 = o.rowsForward ? rows_ : 1;
        const int c0 = o.colsForward ? 1 : cols_, c1 = o.colsForward ? cols_ : 1;
        const int dr = o.rowsForward ? 1 : -1, dc = o.colsForward ? 1 : -1;
        const int first = o.rowByRow ? r0 : c0, last = o.rowByRow ? r1 : c1;
        const int span = last > first ? last - first : first - last;
        if (o.rowByRow) {
            for (int r = r0;; r += dr) {
                const std::size_t i0 = static_cast<std::size_t>(r) * width_;
                for (int c = c0;; c += dc) {
                    visit(i0 + c);
                    if (c == c1) break;
                }
                if (span > 0)
                    report(hooks_, static_cast<float>(r > first ? r - first : first - r) / span);
                if (r == r1) break;
            }
        } else {
            for (int c = c0;; c += dc) {
                for (int r = r0;; r += dr) {
                    visit(static_cast<std::size_t>(r) * width_ + c);
                    if (r == r1) break;
                }
                if (span > 0)
                    report(hooks_, static_cast<float>(c > first ? c - first : first - c) / span);
                if (c == c1) break;
            }
        }
    }

    const StepHooks& hooks_;
    BorderedGrid& dem_;
    const int cols_, rows_, width_;
    const float epsilon_;
    const d8::Offsets off_;  // neighbours in the order NE, E, SE, S, SW, W, NW, N
    BorderedGrid w_, flats_;
    std::vector<Frame> stack_;
    bool changed_ = false;
};

}  // namespace

void priorityFloodFill(BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    if (cols <= 0 || rows <= 0) return;
    const d8::Offsets off(width);
    float* Z = dem.data();

    // closed: the cell's level is known (or it lies in the ring).
    std::vector<std::uint8_t> closed(dem.size(), 0);
    for (int c = 0; c < width; ++c) {
        closed[dem.index(c, 0)] = 1;
        closed[dem.index(c, rows + 1)] = 1;
    }
    for (int r = 0; r <= rows + 1; ++r) {
        closed[dem.index(0, r)] = 1;
        closed[dem.index(cols + 1, r)] = 1;
    }

    passCaption(hooks, 1);
    RadixHeap open;
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            if (!(edgeRow || c == 1 || c == cols)) continue;
            const std::size_t i = dem.index(c, r);
            closed[i] = 1;
            open.push(orderKey(Z[i]), static_cast<std::uint32_t>(i));
        }
    }

    // Cells below the level being flooded take that level; they wait in
    // `pit` and are spread from before the next higher cell is taken.
    std::vector<std::uint32_t> pit;
    const double total = static_cast<double>(cols) * rows;
    long done = 0, nextReport = cols;
    while (!pit.empty() || !open.empty()) {
        std::uint32_t i;
        if (!pit.empty()) {
            i = pit.back();
            pit.pop_back();
        } else {
            i = open.pop();
        }
        const float level = Z[i];
        for (int k = 0; k < 8; ++k) {
            const std::uint32_t n = static_cast<std::uint32_t>(i + off[k]);
            if (closed[n]) continue;
            closed[n] = 1;
            if (Z[n] <= level) {
                Z[n] = level;
                pit.push_back(n);
            } else {
                open.push(orderKey(Z[n]), n);
            }
        }
        if (++done == nextReport) {
            report(hooks, static_cast<float>(done / total));
            nextReport += cols;
        }
    }
}

void planchonDarbouxScans(BorderedGrid& dem, float epsilon, const StepHooks& hooks) {
    if (dem.cols() <= 0 || dem.rows() <= 0) return;
    WaterSurface(dem, epsilon, hooks).run();
}

void planchonDarbouxFill(BorderedGrid& dem, float epsilon, const StepHooks& hooks) {
    if (epsilon == 0.0f)
        priorityFloodFill(dem, hooks);
    else
        planchonDarbouxScans(dem, epsilon, hooks);
}

}  // namespace kuv
