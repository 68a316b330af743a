#include "terrain/landscape_position.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "raster/d8_pointer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "terrain/flowpath_toolkit.h"

namespace kuv {

namespace {

using flowpath::Moves;

constexpr float kUnresolved = -99.0f;

BorderedGrid ringless(int cols, int rows, float fill = 0.0f) {
    return BorderedGrid(1, cols, 1, rows, fill);
}

void report(const ProgressFn& progress, int done, int total) {
    if (progress) progress(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 1.0f);
}

void announce(const PassFn& pass, int n, int of) {
    if (pass) pass(n, of);
}

PointerGrid pointerOf(const BorderedGrid& z, float cellSize, const ProgressFn& progress) {
    const int cols = z.cols(), rows = z.rows();
    PointerGrid pointer = PointerGrid::withRing(cols, rows, d8::Ring);
    calcD8Pointer(z, std::filesystem::path(), pointer, 0, rows + 1, 0, cols + 1, cellSize,
                  progress);
    return pointer;
}

}  // namespace

void traceToPit(const BorderedGrid& elevation, const PointerGrid& pointer, BorderedGrid& result,
                const ProgressFn& progress) {
    const int cols = elevation.cols(), rows = elevation.rows();
    const float* z = elevation.data();
    const Moves moves(pointer);
    // The walks work in the pointer's ringed layout, so that a step is one
    // offset; the result is copied out once at the end.
    std::vector<float> res(pointer.size(), 0.0f);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = pointer.index(0, r);
        const std::uint8_t* p = pointer.rowPtr(r);
        for (int c = 1; c <= cols; ++c) res[i0 + c] = p[c] == 0 ? 0.0f : kUnresolved;
    }
    const std::size_t cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    std::vector<std::size_t> path;
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = pointer.index(0, r);
        for (int c = 1; c <= cols; ++c) {
            const std::size_t start = i0 + static_cast<std::size_t>(c);
            if (res[start] != kUnresolved) continue;
            path.clear();
            path.push_back(start);
            std::size_t i = start;
            float end;
            for (;;) {
                const std::size_t t = moves.target(i);
                // A code without a move inside the grid ends the path at the
                // current cell (after the callers' refusals it cannot occur).
                if (t == Moves::npos || path.size() > cells) {
                    end = z[i];
                    break;
                }
                const float rt = res[t];
                if (rt == kUnresolved) {
                    path.push_back(t);
                    i = t;
                    continue;
                }
                end = z[t] - rt;
                break;
            }
            for (auto k = path.size(); k-- > 0;) res[path[k]] = z[path[k]] - end;
        }
        report(progress, r, rows);
    }
    result = ringless(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        const float* from = res.data() + pointer.index(1, r);
        std::copy(from, from + cols, result.rowPtr(r));
    }
}

BorderedGrid elevationAbovePitGrid(const BorderedGrid& dem, float cellSize,
                                   const ProgressFn& progress, const PassFn& pass) {
    announce(pass, 1, 1);
    const PointerGrid pointer = pointerOf(dem, cellSize, progress);
    BorderedGrid out;
    traceToPit(dem, pointer, out, progress);
    return out;
}

BorderedGrid pitsAndPeaksGrid(const BorderedGrid& dem, float cellSize, const ProgressFn& progress,
                              const PassFn& pass) {
    const int cols = dem.cols(), rows = dem.rows();
    announce(pass, 1, 6);
    PointerGrid pointer = pointerOf(dem, cellSize, progress);
    announce(pass, 2, 6);
    BorderedGrid above;
    traceToPit(dem, pointer, above, progress);
    pointer.release();

    announce(pass, 3, 6);
    // The inverted DEM keeps a ring above every inverted elevation, so that
    // no steepest-ascent path leaves the grid.
    BorderedGrid inverted = BorderedGrid::withRing(cols, rows, kRingValue);
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        float* v = inverted.rowPtr(r);
        for (int c = 1; c <= cols; ++c) v[c] = z[c] * -1.0f;
    }
    announce(pass, 4, 6);
    pointer = pointerOf(inverted, cellSize, progress);
    announce(pass, 5, 6);
    BorderedGrid below;
    traceToPit(inverted, pointer, below, progress);
    pointer.release();
    inverted.release();

    announce(pass, 6, 6);
    float* a = above.data();
    const float* b = below.data();
    const std::size_t n = above.size();
    for (std::size_t j = 0; j < n; ++j) {
        const float A = a[j], B = b[j];
        a[j] = (A == 0.0f && B == 0.0f) ? 0.0f : A / (B + A) * 100.0f;
    }
    report(progress, 1, 1);
    return above;
}

BorderedGrid demRangeGrid(const BorderedGrid& dem, const ProgressFn& progress, const PassFn& pass) {
    const int cols = dem.cols(), rows = dem.rows();
    announce(pass, 1, 2);
    // The first minimum and maximum in column order (west to east, each
    // column north to south), with strict comparisons: scanned by rows, a
    // later value equal to the one held (+0 and −0) replaces it only when
    // it comes first in column order.
    float mn = 99999999.0f, mx = -100000000.0f;
    int mnC = 0, mnR = 0, mxC = 0, mxR = 0;
    const auto before = [](int c, int r, int hc, int hr) { return c < hc || (c == hc && r < hr); };
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float v = z[c];
            if (v < mn ||
                (v == mn && std::signbit(v) != std::signbit(mn) && before(c, r, mnC, mnR))) {
                mn = v;
                mnC = c;
                mnR = r;
            }
            if (v > mx ||
                (v == mx && std::signbit(v) != std::signbit(mx) && before(c, r, mxC, mxR))) {
                mx = v;
                mxC = c;
                mxR = r;
            }
        }
    }
    report(progress, 1, 2);
    announce(pass, 2, 2);
    BorderedGrid out = ringless(cols, rows);
    const float range = mx - mn;
    if (range != 0.0f) {
        for (int r = 1; r <= rows; ++r) {
            const float* z = dem.rowPtr(r);
            float* o = out.rowPtr(r);
            for (int c = 1; c <= cols; ++c) o[c - 1] = (z[c] - mn) / range * 100.0f;
        }
    }
    report(progress, 2, 2);
    return out;
}

namespace {

// The minimum and maximum elevation of one watershed, from starts of their
// own (the maximum from -100000000, not -kRangeSearchStart).
struct Range {
    float min = 9999999.0f;
    float max = -100000000.0f;
};

// The key of a watershed value: its rounded value's bits (every NaN one key,
// −0 the same key as +0).
std::uint64_t keyOf(double rounded) {
    if (std::isnan(rounded)) rounded = std::numeric_limits<double>::quiet_NaN();
    if (rounded == 0.0) rounded = 0.0;
    std::uint64_t k;
    std::memcpy(&k, &rounded, sizeof k);
    return k;
}

}  // namespace

BorderedGrid watershedRangeGrid(const BorderedGrid& dem, const BorderedGrid& watersheds,
                                const ProgressFn& progress, const PassFn& pass, RangeTable table) {
    const int cols = dem.cols(), rows = dem.rows();
    announce(pass, 1, 3);
    // The smallest and largest watershed value bound the span table.
    float lo = kRangeSearchStart, hi = -kRangeSearchStart;
    bool finite = true;
    for (int r = 1; r <= rows; ++r) {
        const float* w = watersheds.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (w[c] < lo) lo = w[c];
            if (w[c] > hi) hi = w[c];
            if (!std::isfinite(w[c])) finite = false;
        }
    }
    const double first = roundHalfEven(lo), last = roundHalfEven(hi);
    const double span = last - first + 1.0;
    const double cells = static_cast<double>(cols) * static_cast<double>(rows);
    const bool useSpan = finite && (table == RangeTable::Span ||
                                    (table == RangeTable::Auto && span <= 4.0 * cells + 1024.0));
    report(progress, 1, 3);

    announce(pass, 2, 3);
    std::vector<Range> spanTable;
    std::unordered_map<std::uint64_t, Range> hashTable;
    if (useSpan) spanTable.resize(static_cast<std::size_t>(span));
    const auto rangeOf = [&](float w) -> Range& {
        const double n = roundHalfEven(w);
        if (useSpan) return spanTable[static_cast<std::size_t>(n - first)];
        return hashTable[keyOf(n)];
    };
    // The rule takes the cells column by column, each north to south; the
    // minimum and maximum of a watershed depend on that order only when it
    // holds +0 and −0 both at its extreme. The cells are taken by rows, and
    // in that case once more in the rule's order.
    bool zeroTie = false;
    for (int r = 1; r <= rows; ++r) {
        const float* zr = dem.rowPtr(r);
        const float* wr = watersheds.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float z = zr[c];
            Range& range = rangeOf(wr[c]);
            if (z < range.min) {
                range.min = z;
            } else if (z == range.min && std::signbit(z) != std::signbit(range.min)) {
                zeroTie = true;
            }
            if (z > range.max) {
                range.max = z;
            } else if (z == range.max && std::signbit(z) != std::signbit(range.max)) {
                zeroTie = true;
            }
        }
        report(progress, r, rows);
    }
    if (zeroTie) {
        for (Range& range : spanTable) range = Range{};
        for (auto& entry : hashTable) entry.second = Range{};
        for (int c = 1; c <= cols; ++c) {
            for (int r = 1; r <= rows; ++r) {
                const float z = dem(c, r);
                Range& range = rangeOf(watersheds(c, r));
                if (z < range.min) range.min = z;
                if (z > range.max) range.max = z;
            }
        }
    }

    announce(pass, 3, 3);
    BorderedGrid out = ringless(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        const float* w = watersheds.rowPtr(r);
        float* o = out.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const Range& range = rangeOf(w[c]);
            o[c - 1] = range.max == range.min
                           ? -9999.0f
                           : (z[c] - range.min) / (range.max - range.min) * 100.0f;
        }
        report(progress, r, rows);
    }
    return out;
}

namespace {

// The distance and the height below the divide of a cell side by side, so
// that a step of a divide walk reads one place.
struct Reach {
    float D = 100000000.0f;
    float B = 0.0f;
};

// The steps of a divide walk from cell i, whose divide has elevation zDiv,
// reached over distance d. A walk stops at the first cell already reached
// over a distance at or below its own: every cell beyond already holds a
// distance at or below the one it would bring. With `leaves`, the walk also
// stops before a step onto a cell for which leaves(t) holds, and returns
// true with i and d its last cell and distance there.
template <class Leaves>
inline bool walkDown(std::size_t& i, float& d, float zDiv, const Moves& moves, const float* z,
                     double cardinal, double diagonal, Reach* reach, Leaves&& leaves) {
    for (;;) {
        const int k = moves.direction(i);
        const std::size_t t = moves.target(i);
        if (k < 0 || t == Moves::npos) return false;
        if (leaves(t)) return true;
        d = static_cast<float>(static_cast<double>(d) + (d8::isDiagonal(k) ? diagonal : cardinal));
        i = t;
        Reach& at = reach[i];
        if (!(d < at.D)) return false;
        at.D = d;
        at.B = zDiv - z[i];
    }
}

inline void walkFromDivide(std::size_t i, const Moves& moves, const float* z, double cardinal,
                           double diagonal, Reach* reach) {
    float d = 0.0f;
    reach[i] = Reach{0.0f, 0.0f};
    walkDown(i, d, z[i], moves, z, cardinal, diagonal, reach, [](std::size_t) { return false; });
}

// The last cell of the walk down the pointer from each data cell for which
// walked(i) holds, as index + 1 in the pointer's layout (0 for cells not
// walked), the walks on threads over strips of rows. `next(i, end)` gives
// the cell after i, or Moves::npos with `end` set where the walk ends. The
// end of every cell is a function of the pointer and the inputs alone, so
// walks on two threads that meet write the same values (a walk takes the
// end of a cell already walked); the ends are read and written as relaxed
// atomics.
template <class Walked, class Next>
std::vector<std::uint32_t> pathEnds(const PointerGrid& pointer, Walked&& walked, Next&& next) {
    const int cols = pointer.cols(), rows = pointer.rows();
    std::vector<std::uint32_t> ends(pointer.size(), 0);
    std::uint32_t* e = ends.data();
    const auto load = [e](std::size_t i) {
        return std::atomic_ref<std::uint32_t>(e[i]).load(std::memory_order_relaxed);
    };
    speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
        std::vector<std::size_t> path;
        for (int r = firstRow + 1; r <= endRow; ++r) {
            const std::size_t i0 = pointer.index(0, r);
            for (int c = 1; c <= cols; ++c) {
                const std::size_t start = i0 + static_cast<std::size_t>(c);
                if (!walked(start) || load(start) != 0) continue;
                path.clear();
                std::size_t i = start;
                std::size_t endCell = 0;
                std::uint32_t end;
                for (;;) {
                    path.push_back(i);
                    const std::size_t t = next(i, endCell);
                    if (t == Moves::npos) {
                        end = static_cast<std::uint32_t>(endCell + 1);
                        break;
                    }
                    end = load(t);
                    if (end != 0) break;
                    i = t;
                }
                for (const std::size_t p : path)
                    std::atomic_ref<std::uint32_t>(e[p]).store(end, std::memory_order_relaxed);
            }
        }
    });
    return ends;
}

// The number of cells whose path passes each cell (the cell included), on
// threads: a walk from each head adds its count to the cell below and goes
// on only from the cell whose last inflow it brings, with that cell's
// total. The sums are whole numbers, the same in any order. While the walks
// run, a cell holds 16 × its count so far + its inflows still to come, so
// that one atomic addition both adds and counts down; the cells number
// fewer than 2^28.
std::vector<std::uint32_t> upstreamCells(const PointerGrid& pointer, const Moves& moves,
                                         const std::vector<std::uint8_t>& inflow) {
    const int cols = pointer.cols(), rows = pointer.rows();
    std::vector<std::uint32_t> up(pointer.size(), 0);
    speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
        for (int r = firstRow + 1; r <= endRow; ++r) {
            const std::size_t i0 = pointer.index(0, r);
            const std::uint8_t* in = inflow.data() + i0;
            std::uint32_t* u = up.data() + i0;
            for (int c = 1; c <= cols; ++c) u[c] += in[c];
        }
    });
    speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
        for (int r = firstRow + 1; r <= endRow; ++r) {
            const std::size_t i0 = pointer.index(0, r);
            for (int c = 1; c <= cols; ++c) {
                std::size_t i = i0 + static_cast<std::size_t>(c);
                if (inflow[i] != 0) continue;
                std::uint32_t count = 1;
                up[i] = 16;
                for (;;) {
                    const std::size_t t = moves.target(i);
                    if (t == Moves::npos) break;
                    const std::uint32_t before = std::atomic_ref<std::uint32_t>(up[t]).fetch_add(
                        16 * count - 1, std::memory_order_acq_rel);
                    if ((before & 15u) != 1) break;
                    count = (before >> 4) + count + 1;
                    std::atomic_ref<std::uint32_t>(up[t]).store(16 * count,
                                                                std::memory_order_relaxed);
                    i = t;
                }
            }
        }
    });
    return up;
}

// A walk that leaves its group at `from` over distance d, from the divide
// of column-order position `order` and elevation zDiv.
struct Exit {
    std::uint64_t order;
    std::size_t from;
    float d;
    float zDiv;
};

// Pass 4 on threads. A group is a largest set of cells draining to one cell
// (its root) of at most `most` cells: no walk enters a group from outside,
// so the walks of a group's divides in column order give its cells what
// the one column scan gives them. The groups go over the threads, each
// found from its root upward; a walk that leaves its group's root is kept,
// and the kept walks go on below the groups (where no divide lies) in
// column order of their divides, as the column scan would take them on.
void divideWalksOnThreads(const PointerGrid& pointer, const Moves& moves, const float* z,
                          double cardinal, double diagonal, Reach* reach,
                          const std::vector<std::uint8_t>& inflow) {
    const int cols = pointer.cols(), rows = pointer.rows();
    const int threads = speed::threadCount();
    const std::uint32_t most = static_cast<std::uint32_t>(
        std::max<long long>(64, static_cast<long long>(cols) * rows / (4LL * threads)));
    const std::vector<std::uint32_t> up = upstreamCells(pointer, moves, inflow);
    const auto below = [&up, most](std::size_t t) { return up[t] > 16 * most; };

    std::vector<std::vector<std::uint32_t>> rootsByRow(static_cast<std::size_t>(rows));
    speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
        for (int r = firstRow + 1; r <= endRow; ++r) {
            std::vector<std::uint32_t>& mine = rootsByRow[static_cast<std::size_t>(r - 1)];
            const std::size_t i0 = pointer.index(0, r);
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = i0 + static_cast<std::size_t>(c);
                if (below(i)) continue;
                const std::size_t t = moves.target(i);
                if (t == Moves::npos || below(t)) mine.push_back(static_cast<std::uint32_t>(i));
            }
        }
    });
    std::vector<std::uint32_t> roots;
    for (const auto& row : rootsByRow) roots.insert(roots.end(), row.begin(), row.end());
    rootsByRow = {};

    const std::size_t width = static_cast<std::size_t>(pointer.width());
    // Column-order position: column, then row.
    const auto positionOf = [width](std::size_t i) {
        return (static_cast<std::uint64_t>(i % width) << 32) | (i / width);
    };
    std::vector<Exit> exits;
    std::mutex exitsLock;
    speed::forEachStrip(
        static_cast<long long>(roots.size()), 1, [&](long long first, long long end) {
            std::vector<std::size_t> stack;
            std::vector<std::uint64_t> divides;
            std::vector<Exit> mine;
            for (long long k = first; k < end; ++k) {
                // The group's divides, found upward from its root.
                divides.clear();
                stack.assign(1, roots[static_cast<std::size_t>(k)]);
                while (!stack.empty()) {
                    const std::size_t i = stack.back();
                    stack.pop_back();
                    if (inflow[i] == 0) {
                        divides.push_back(positionOf(i));
                        continue;
                    }
                    for (int n = 0; n < 8; ++n) {
                        const std::size_t j = i + static_cast<std::size_t>(moves.off[n]);
                        if (moves.target(j) == i) stack.push_back(j);
                    }
                }
                std::sort(divides.begin(), divides.end());
                for (const std::uint64_t at : divides) {
                    std::size_t i = static_cast<std::size_t>(at & 0xFFFFFFFFu) * width +
                                    static_cast<std::size_t>(at >> 32);
                    float d = 0.0f;
                    reach[i] = Reach{0.0f, 0.0f};
                    const float zDiv = z[i];
                    if (walkDown(i, d, zDiv, moves, z, cardinal, diagonal, reach, below))
                        mine.push_back({at, i, d, zDiv});
                }
            }
            const std::lock_guard<std::mutex> hold(exitsLock);
            exits.insert(exits.end(), mine.begin(), mine.end());
        });
    std::sort(exits.begin(), exits.end(),
              [](const Exit& a, const Exit& b) { return a.order < b.order; });
    for (const Exit& e : exits) {
        std::size_t i = e.from;
        float d = e.d;
        walkDown(i, d, e.zDiv, moves, z, cardinal, diagonal, reach,
                 [](std::size_t) { return false; });
    }
}

}  // namespace

BorderedGrid channelDivideGrid(const BorderedGrid& dem, const BorderedGrid& channels,
                               float cellSize, const ProgressFn& progress, const PassFn& pass) {
    const int cols = dem.cols(), rows = dem.rows();
    const float* z = dem.data();
    const float* ch = channels.data();

    announce(pass, 1, 5);
    const PointerGrid pointer = pointerOf(dem, cellSize, progress);
    const Moves moves(pointer);
    // The work grids share the pointer's ringed layout, so that a step is
    // one offset; the ring cells are never used.
    const std::size_t n = pointer.size();
    // With more than one thread the walks of passes 3 and 4 go over the
    // threads, with the same results; their cell indices take 32 bits.
    const bool threaded = speed::threadCount() > 1 && n < (std::size_t{1} << 28);

    announce(pass, 2, 5);
    const std::vector<std::uint8_t> inflow = flowpath::inflowCounts(pointer);
    report(progress, 1, 1);

    announce(pass, 3, 5);
    // A: each walk's end elevation is kept, so that a path joining a walked
    // cell takes that cell's end (a cell's end is its successor's unless the
    // successor is a channel cell, or the cell has no move).
    std::vector<float> A(n, 0.0f);
    if (threaded) {
        // The same walks on threads, each cell's end kept as a cell.
        const std::vector<std::uint32_t> ends = pathEnds(
            pointer, [ch](std::size_t i) { return ch[i] == 0.0f; },
            [&](std::size_t i, std::size_t& end) {
                const std::size_t t = moves.target(i);
                if (t == Moves::npos || ch[t] != 0.0f) {
                    end = t == Moves::npos ? i : t;
                    return Moves::npos;
                }
                return t;
            });
        speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
            for (int r = firstRow + 1; r <= endRow; ++r) {
                const std::size_t i0 = pointer.index(0, r);
                for (int c = 1; c <= cols; ++c) {
                    const std::size_t i = i0 + static_cast<std::size_t>(c);
                    A[i] = ch[i] != 0.0f ? 0.0f : z[i] - z[ends[i] - 1];
                }
            }
        });
    } else {
        std::vector<float> endOf(n, 0.0f);
        std::vector<std::uint8_t> known(n, 0);
        std::vector<std::size_t> path;
        for (int r = 1; r <= rows; ++r) {
            const std::size_t i0 = pointer.index(0, r);
            for (int c = 1; c <= cols; ++c) {
                const std::size_t start = i0 + static_cast<std::size_t>(c);
                if (ch[start] != 0.0f || known[start]) continue;
                path.clear();
                std::size_t i = start;
                float end;
                for (;;) {
                    path.push_back(i);
                    const std::size_t t = moves.target(i);
                    if (t == Moves::npos) {
                        end = z[i];
                        break;
                    }
                    if (ch[t] != 0.0f) {
                        end = z[t];
                        break;
                    }
                    if (known[t]) {
                        end = endOf[t];
                        break;
                    }
                    i = t;
                }
                for (const std::size_t p : path) {
                    endOf[p] = end;
                    known[p] = 1;
                }
            }
        }
        for (int r = 1; r <= rows; ++r) {
            const std::size_t i0 = pointer.index(0, r);
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = i0 + static_cast<std::size_t>(c);
                A[i] = ch[i] != 0.0f ? 0.0f : z[i] - endOf[i];
            }
        }
    }
    report(progress, 1, 1);

    announce(pass, 4, 5);
    // B and D: walks from the divides in column order.
    std::vector<Reach> reach(n);
    {
        const double cardinal = cellSize;
        const double diagonal = d8::kDiagonal * static_cast<double>(cellSize);
        if (threaded) {
            divideWalksOnThreads(pointer, moves, z, cardinal, diagonal, reach.data(), inflow);
            report(progress, 1, 1);
        } else {
            for (int c = 1; c <= cols; ++c) {
                for (int r = 1; r <= rows; ++r) {
                    const std::size_t i = pointer.index(c, r);
                    if (inflow[i] == 0)
                        walkFromDivide(i, moves, z, cardinal, diagonal, reach.data());
                }
                report(progress, c, cols);
            }
        }
    }

    announce(pass, 5, 5);
    BorderedGrid out = ringless(cols, rows);
    speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
        for (int r = firstRow + 1; r <= endRow; ++r) {
            const std::size_t i0 = pointer.index(1, r);
            const float* a = A.data() + i0;
            const Reach* b = reach.data() + i0;
            float* o = out.rowPtr(r);
            for (int c = 0; c < cols; ++c) {
                const float sum = a[c] + b[c].B;
                o[c] = sum == 0.0f ? 0.0f : a[c] / sum * 100.0f;
            }
        }
    });
    report(progress, 1, 1);
    return out;
}

BorderedGrid elevationAboveTargetGrid(const BorderedGrid& dem, const BorderedGrid& target,
                                      float targetValue, float cellSize, const ProgressFn& progress,
                                      const PassFn& pass) {
    const int cols = dem.cols(), rows = dem.rows();
    announce(pass, 1, 2);
    const PointerGrid pointer = pointerOf(dem, cellSize, progress);
    const Moves moves(pointer);
    const float* z = dem.data();
    const float* tg = target.data();
    constexpr float kNoTarget = -999.0f;
    constexpr float kNoEnd = -kRingValue;

    // The marks and heights in the pointer's ringed layout.
    std::vector<float> o(pointer.size(), 0.0f);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = pointer.index(0, r);
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = i0 + static_cast<std::size_t>(c);
            o[i] = tg[i] == targetValue ? 0.0f : kUnresolved;
        }
    }

    announce(pass, 2, 2);
    std::vector<std::size_t> path;
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = pointer.index(0, r);
        for (int c = 1; c <= cols; ++c) {
            const std::size_t start = i0 + static_cast<std::size_t>(c);
            if (o[start] != kUnresolved || tg[start] == targetValue) continue;
            path.clear();
            path.push_back(start);
            std::size_t i = start;
            float zt;
            for (;;) {
                const std::size_t t = moves.target(i);
                if (t == Moves::npos) {
                    zt = kNoEnd;
                    break;
                }
                const float ot = o[t];
                if (ot == kUnresolved && tg[t] != targetValue) {
                    path.push_back(t);
                    i = t;
                    continue;
                }
                zt = (ot != kUnresolved && ot != kNoTarget) ? z[t] - ot : kNoEnd;
                break;
            }
            for (auto k = path.size(); k-- > 0;) {
                const std::size_t p = path[k];
                o[p] = zt > kNoEnd ? z[p] - zt : kNoTarget;
            }
        }
        report(progress, r, rows);
    }
    BorderedGrid out = ringless(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        const float* from = o.data() + pointer.index(1, r);
        std::copy(from, from + cols, out.rowPtr(r));
    }
    return out;
}

}  // namespace kuv
