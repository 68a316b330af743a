#include "terrain/landscape_position.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "raster/d8_pointer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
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

// The minimum and maximum elevation of one watershed.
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
    float lo = 9999999.0f, hi = -9999999.0f;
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

    announce(pass, 2, 5);
    const std::vector<std::uint8_t> inflow = flowpath::inflowCounts(pointer);
    report(progress, 1, 1);

    announce(pass, 3, 5);
    // A: each walk's end elevation is kept, so that a path joining a walked
    // cell takes that cell's end (a cell's end is its successor's unless the
    // successor is a channel cell, or the cell has no move).
    std::vector<float> A(n, 0.0f);
    {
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
    // B and D: walks from the divides in column order. A walk stops at the
    // first cell already reached over a distance at or below its own: every
    // cell beyond already holds a distance at or below the one it would
    // bring.
    // The distance and the height below the divide side by side, so that a
    // step of a walk reads one place.
    struct Reach {
        float D = 100000000.0f;
        float B = 0.0f;
    };
    std::vector<Reach> reach(n);
    {
        const double cardinal = cellSize;
        const double diagonal = d8::kDiagonal * static_cast<double>(cellSize);
        for (int c = 1; c <= cols; ++c) {
            for (int r = 1; r <= rows; ++r) {
                std::size_t i = pointer.index(c, r);
                if (inflow[i] != 0) continue;
                float d = 0.0f;
                reach[i] = Reach{0.0f, 0.0f};
                const float zDiv = z[i];
                for (;;) {
                    const int k = moves.direction(i);
                    const std::size_t t = moves.target(i);
                    if (k < 0 || t == Moves::npos) break;
                    d = static_cast<float>(static_cast<double>(d) +
                                           (d8::isDiagonal(k) ? diagonal : cardinal));
                    i = t;
                    Reach& at = reach[i];
                    if (!(d < at.D)) break;
                    at.D = d;
                    at.B = zDiv - z[i];
                }
            }
            report(progress, c, cols);
        }
    }

    announce(pass, 5, 5);
    BorderedGrid out = ringless(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = pointer.index(1, r);
        const float* a = A.data() + i0;
        const Reach* b = reach.data() + i0;
        float* o = out.rowPtr(r);
        for (int c = 0; c < cols; ++c) {
            const float sum = a[c] + b[c].B;
            o[c] = sum == 0.0f ? 0.0f : a[c] / sum * 100.0f;
        }
    }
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
