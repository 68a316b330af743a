#include "raster/spread.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "raster/neighbours.h"

namespace kuv {

namespace {

constexpr float kUnreached = 9999999.0f;
// The diagonal step factor: the square root of 2 in double precision.
const double kSqrt2 = std::pow(2.0, 0.5);

}  // namespace

SpreadSweepOrder spreadSweepOrder(long long n) {
    // The four direction pairs, each used twice.
    static constexpr SpreadSweepOrder orders[8] = {
        {1, false, false}, {2, true, true},  {3, true, false}, {4, false, true},
        {5, false, false}, {6, false, true}, {7, true, false}, {8, true, true}};
    return orders[(n - 1) % 8];
}

namespace {

// The eight neighbour offsets of a grid and the two step lengths.
struct Steps {
    std::ptrdiff_t E, S, W, N, NE, SE, SW, NW;
    float side;
    double diagonal;
    Steps(const BorderedGrid& grid, float cellSize) {
        const d8::Offsets o(grid.width());
        NE = o[0], E = o[1], SE = o[2], S = o[3], SW = o[4], W = o[5], NW = o[6], N = o[7];
        side = cellSize;
        diagonal = static_cast<double>(cellSize) * kSqrt2;
    }
};

// The rule for one cell, the one body of every scan: the least of the
// cell's value and its neighbours' values plus a step (the side steps in
// single precision, the diagonal ones formed and compared in double and
// stored single), then, with friction, plus the cell's friction. The cell
// takes the result when it is lower and not above `limit`. Sources (0) are
// left alone.
template <bool Friction>
inline float candidateOf(const float* d, const float* f, const Steps& s) {
    float m = *d;
    for (const std::ptrdiff_t k : {s.E, s.S, s.W, s.N}) {
        const float candidate = d[k] + s.side;
        if (candidate < m) m = candidate;
    }
    for (const std::ptrdiff_t k : {s.NE, s.SE, s.SW, s.NW}) {
        const double candidate = static_cast<double>(d[k]) + s.diagonal;
        if (candidate < static_cast<double>(m)) m = static_cast<float>(candidate);
    }
    if constexpr (Friction) m = m + *f;
    return m;
}

template <bool Friction>
inline bool relaxCell(float* d, const float* f, const Steps& s, float limit) {
    const float stored = *d;
    if (stored == 0.0f) return false;
    const float m = candidateOf<Friction>(d, f, s);
    if (m < stored && m <= limit) {
        *d = m;
        return true;
    }
    return false;
}

// The queues of the engine's queue phase: each gives back what was pushed,
// lowest value first (the bucket queue by buckets of one side step, each
// bucket in the order of its pushes). Any order settles the grid alike;
// this one takes most cells once.
class HeapQueue {
  public:
    void push(float v, std::uint32_t i) {
        // Values are 0 or more, so their bits order them as the numbers do.
        heap_.push((static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v)) << 32) | i);
    }
    bool pop(float& v, std::uint32_t& i) {
        if (heap_.empty()) return false;
        const std::uint64_t top = heap_.top();
        heap_.pop();
        v = std::bit_cast<float>(static_cast<std::uint32_t>(top >> 32));
        i = static_cast<std::uint32_t>(top & 0xFFFFFFFFu);
        return true;
    }

  private:
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> heap_;
};

// Buckets of width `delta` in a ring of `count` (a power of two) buckets;
// every push lies less than `count` buckets above the bucket being taken.
class BucketQueue {
  public:
    BucketQueue(double delta, std::size_t count, std::uint64_t first)
        : delta_(delta), mask_(count - 1), buckets_(count), current_(first) {}
    static std::uint64_t bucketOf(float v, double delta) {
        return static_cast<std::uint64_t>(static_cast<double>(v) / delta);
    }
    void push(float v, std::uint32_t i) {
        const std::uint64_t b = std::max(bucketOf(v, delta_), current_);
        buckets_[b & mask_].emplace_back(v, i);
        ++pending_;
    }
    bool pop(float& v, std::uint32_t& i) {
        while (pending_ > 0) {
            std::vector<std::pair<float, std::uint32_t>>& b = buckets_[current_ & mask_];
            if (taken_ < b.size()) {
                std::tie(v, i) = b[taken_++];
                --pending_;
                return true;
            }
            b.clear();
            taken_ = 0;
            ++current_;
        }
        return false;
    }

  private:
    double delta_;
    std::size_t mask_;
    std::vector<std::vector<std::pair<float, std::uint32_t>>> buckets_;
    std::uint64_t current_;
    std::size_t taken_ = 0;
    std::size_t pending_ = 0;
};

// The queue phase of the engine: the cells that a scan would lower are
// lowered and queued; then each queued cell, lowest value first, offers
// each neighbour the value through it (the same single-precision steps and
// friction as a scan), and a neighbour that takes a lower value is queued
// in its turn. Every pair of neighbours whose values a scan would still
// change has a queued cell, so the grid ends where the scans end.
template <bool Friction, class Queue>
void drainQueue(BorderedGrid& grid, const BorderedGrid* friction, const Steps& s, float limit,
                const std::vector<std::uint32_t>& start, Queue& queue,
                const std::function<void(float)>& progress) {
    const int cols = grid.cols(), rows = grid.rows();
    const std::size_t width = static_cast<std::size_t>(grid.width());
    float* d = grid.data();
    const float* f = Friction ? friction->data() : nullptr;
    for (const std::uint32_t i : start) queue.push(d[i], i);
    const double cells = static_cast<double>(cols) * rows;
    const std::size_t step = static_cast<std::size_t>(cells / 1000.0) + 1;
    std::size_t done = 0;
    const std::ptrdiff_t side[4] = {s.E, s.S, s.W, s.N};
    const std::ptrdiff_t corner[4] = {s.NE, s.SE, s.SW, s.NW};
    const int sideDc[4] = {1, 0, -1, 0}, sideDr[4] = {0, 1, 0, -1};
    const int cornerDc[4] = {1, 1, -1, -1}, cornerDr[4] = {-1, 1, 1, -1};
    const auto offer = [&](std::size_t j, float through) {
        float v = through;
        if constexpr (Friction) v = v + f[j];
        if (v < d[j] && v <= limit && d[j] != 0.0f) {
            d[j] = v;
            queue.push(v, static_cast<std::uint32_t>(j));
        }
    };
    float value = 0.0f;
    std::uint32_t index = 0;
    while (queue.pop(value, index)) {
        const std::size_t i = index;
        if (value != d[i]) continue;  // lowered again since it was queued
        const int c = static_cast<int>(i % width), r = static_cast<int>(i / width);
        const auto inner = [cols, rows](int cc, int rr) {
            return cc >= 1 && cc <= cols && rr >= 1 && rr <= rows;
        };
        for (int k = 0; k < 4; ++k)
            if (inner(c + sideDc[k], r + sideDr[k]))
                offer(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + side[k]),
                      value + s.side);
        for (int k = 0; k < 4; ++k)
            if (inner(c + cornerDc[k], r + cornerDr[k]))
                offer(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + corner[k]),
                      static_cast<float>(static_cast<double>(value) + s.diagonal));
        if (progress && ++done % step == 0)
            progress(static_cast<float>(std::min(1.0, static_cast<double>(done) / cells)));
    }
    if (progress) progress(1.0f);
}

template <bool Friction>
void settleByQueue(BorderedGrid& grid, const BorderedGrid* friction, const Steps& s, float limit,
                   const std::function<void(float)>& progress) {
    const int cols = grid.cols(), rows = grid.rows();
    float* d = grid.data();
    const float* f = Friction ? friction->data() : nullptr;
    std::vector<std::uint32_t> start;
    float lowest = std::numeric_limits<float>::infinity(), highest = 0.0f;
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = grid.index(1, r);
        for (int c = 1; c <= cols; ++c, ++i)
            if (relaxCell<Friction>(d + i, Friction ? f + i : nullptr, s, limit)) {
                start.push_back(static_cast<std::uint32_t>(i));
                lowest = std::min(lowest, d[i]);
                highest = std::max(highest, d[i]);
            }
    }
    // The largest step: a diagonal plus the largest friction a path can
    // take (an infinite friction is never taken).
    double largest = std::max(static_cast<double>(s.side), s.diagonal);
    if constexpr (Friction) {
        float most = 0.0f;
        for (int r = 1; r <= rows; ++r) {
            const float* row = friction->rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                if (std::isfinite(row[c])) most = std::max(most, row[c]);
        }
        largest += most;
    }
    // Buckets of one side step while the values in flight span few enough
    // of them; a heap otherwise.
    const double delta = s.side;
    constexpr double kMostBuckets = 1 << 20;
    const double span =
        (static_cast<double>(highest) - static_cast<double>(lowest) + largest) / delta + 2.0;
    if (start.empty() || !(delta > 0.0) || !std::isfinite(span) || span > kMostBuckets) {
        HeapQueue queue;
        drainQueue<Friction>(grid, friction, s, limit, start, queue, progress);
        return;
    }
    std::size_t count = 1;
    while (static_cast<double>(count) < span) count <<= 1;
    BucketQueue queue(delta, count, BucketQueue::bucketOf(lowest, delta));
    drainQueue<Friction>(grid, friction, s, limit, start, queue, progress);
}

// Cells firstCol..lastCol by colStep of row r.
template <bool Friction>
long long relaxRow(BorderedGrid& grid, const BorderedGrid* friction, int r, int firstCol,
                   int lastCol, int colStep, const Steps& s, float limit) {
    float* d = grid.data() + grid.index(firstCol, r);
    const float* f = Friction ? friction->data() + friction->index(firstCol, r) : nullptr;
    const int cells = std::abs(lastCol - firstCol) + 1;
    long long changes = 0;
    for (int n = 0; n < cells; ++n, d += colStep) {
        changes += relaxCell<Friction>(d, f, s, limit);
        if constexpr (Friction) f += colStep;
    }
    return changes;
}

float lineFraction(int line, int first, int last) {
    const int span = std::abs(last - first);
    // A single line has no span to divide by: it is done at once.
    return span == 0 ? 1.0f
                     : static_cast<float>(static_cast<double>(std::abs(line - first)) /
                                          static_cast<double>(span));
}

template <bool Friction>
void scan(BorderedGrid& grid, long long& changes, int firstRow, int lastRow, int firstCol,
          int lastCol, int rowStep, int colStep, bool rowsOuter, const BorderedGrid* friction,
          float cellSize, const ProgressFn& progress) {
    const Steps s(grid, cellSize);
    constexpr float kNoLimit = std::numeric_limits<float>::infinity();
    if (rowsOuter) {
        for (int r = firstRow;; r += rowStep) {
            changes +=
                relaxRow<Friction>(grid, friction, r, firstCol, lastCol, colStep, s, kNoLimit);
            if (progress) progress(lineFraction(r, firstRow, lastRow));
            if (r == lastRow) break;
        }
        return;
    }
    for (int c = firstCol;; c += colStep) {
        for (int r = firstRow;; r += rowStep) {
            const std::size_t i = grid.index(c, r);
            changes += relaxCell<Friction>(grid.data() + i,
                                           Friction ? friction->data() + i : nullptr, s, kNoLimit);
            if (r == lastRow) break;
        }
        if (progress) progress(lineFraction(c, firstCol, lastCol));
        if (c == lastCol) break;
    }
}

template <bool Friction>
long long settle(BorderedGrid& grid, const BorderedGrid* friction, float cellSize, float limit,
                 long long sweepPasses, const SpreadHooks& hooks) {
    const int rows = grid.rows(), cols = grid.cols();
    const Steps s(grid, cellSize);
    // When each row last changed and was last swept, in sweep counts.
    std::vector<long long> changedAt(static_cast<std::size_t>(rows) + 2, 0), sweptAt(changedAt);
    changedAt.front() = changedAt.back() = -1;  // the ring rows never change
    for (std::size_t r = 1; r + 1 < sweptAt.size(); ++r) sweptAt[r] = -1;
    long long clock = 0;
    // Each pass relaxes every pair of neighbours, and a least path visits
    // no cell twice, so a pass per cell settles any grid: the bound only
    // keeps the loop finite.
    const long long maxPasses = static_cast<long long>(rows) * cols + 2;
    if (sweepPasses == 0) {
        if (hooks.pass) hooks.pass(1);
        settleByQueue<Friction>(grid, friction, s, limit, hooks.progress);
        return 1;
    }
    long long n = 1;
    for (;; ++n) {
        if (hooks.pass) hooks.pass(n);
        const SpreadSweepOrder o = spreadSweepOrder(n);
        const int firstRow = o.southToNorth ? rows : 1, lastRow = o.southToNorth ? 1 : rows;
        const int rowStep = o.southToNorth ? -1 : 1;
        const int firstCol = o.eastToWest ? cols : 1, lastCol = o.eastToWest ? 1 : cols;
        const int colStep = o.eastToWest ? -1 : 1;
        long long changes = 0;
        for (int r = firstRow;; r += rowStep) {
            const std::size_t u = static_cast<std::size_t>(r);
            if (std::max({changedAt[u - 1], changedAt[u], changedAt[u + 1]}) >= sweptAt[u]) {
                const long long lowered =
                    relaxRow<Friction>(grid, friction, r, firstCol, lastCol, colStep, s, limit);
                sweptAt[u] = ++clock;
                if (lowered > 0) changedAt[u] = clock;
                changes += lowered;
            }
            if (hooks.progress) hooks.progress(lineFraction(r, firstRow, lastRow));
            if (r == lastRow) break;
        }
        if (changes == 0 || n >= maxPasses) break;
        if (sweepPasses == kSweepsOrQueue && n == 3 &&
            static_cast<double>(changes) * 3.0 > static_cast<double>(rows) * cols) {
            // Winding paths: a third of the cells still change after three
            // sweeps, and each change of direction would take more. The
            // queue starts again from the sources, which is quicker than
            // from the values the sweeps left.
            for (int r = 1; r <= rows; ++r) {
                float* row = grid.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (row[c] != 0.0f) row[c] = kUnreached;
            }
            if (hooks.pass) hooks.pass(n + 1);
            settleByQueue<Friction>(grid, friction, s, limit, hooks.progress);
            return n + 1;
        }
        if (n == sweepPasses) {
            if (hooks.pass) hooks.pass(n + 1);
            settleByQueue<Friction>(grid, friction, s, limit, hooks.progress);
            return n + 1;
        }
    }
    return n;
}

}  // namespace

void spreadScan(BorderedGrid& grid, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, bool rowsOuter, float cellSize,
                const ProgressFn& progress) {
    scan<false>(grid, changes, firstRow, lastRow, firstCol, lastCol, rowStep, colStep, rowsOuter,
                nullptr, cellSize, progress);
}

void spreadScanFriction(BorderedGrid& grid, long long& changes, int firstRow, int lastRow,
                        int firstCol, int lastCol, int rowStep, int colStep, bool rowsOuter,
                        const BorderedGrid& friction, float cellSize, const ProgressFn& progress) {
    scan<true>(grid, changes, firstRow, lastRow, firstCol, lastCol, rowStep, colStep, rowsOuter,
               &friction, cellSize, progress);
}

void spreadPass(BorderedGrid& distance, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, float cellSize, const ProgressFn& progress) {
    spreadScan(distance, changes, firstRow, lastRow, firstCol, lastCol, rowStep, colStep, true,
               cellSize, progress);
}

long long settleSpread(BorderedGrid& grid, const BorderedGrid* friction, float cellSize,
                       float limit, const SpreadHooks& hooks, long long sweepPasses) {
    if (grid.cols() <= 0 || grid.rows() <= 0) {
        if (hooks.pass) hooks.pass(1);
        if (hooks.progress) hooks.progress(1.0f);
        return 1;
    }
    return friction ? settle<true>(grid, friction, cellSize, limit, sweepPasses, hooks)
                    : settle<false>(grid, nullptr, cellSize, limit, sweepPasses, hooks);
}

}  // namespace kuv
