#include "terrain/flowpath_attributes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "raster/d8_pointer.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "terrain/flowpath_toolkit.h"

namespace kuv {

using flowpath::kRootTwo;
using flowpath::Moves;

namespace {

// Degrees from radians as the mean upslope slope converts them.
constexpr double kSlopePi = 3.141592654;

void rowProgress(const ProgressFn& progress, int done, int total) {
    if (progress) progress(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 1.0f);
}

// A ring-less result: columns 1..cols, rows 1..rows.
BorderedGrid ringless(int cols, int rows) {
    return BorderedGrid(1, cols, 1, rows, 0.0f);
}

// Copies a value of every data cell, taken from a grid of the pointer's
// bounds, into a ring-less grid.
template <class T, class Convert>
BorderedGrid toRingless(const PointerGrid& pointer, const std::vector<T>& cells,
                        Convert&& convert) {
    const int cols = pointer.cols(), rows = pointer.rows();
    BorderedGrid out = ringless(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = pointer.index(1, r);
        float* o = out.rowPtr(r);
        for (int c = 0; c < cols; ++c) o[c] = convert(cells[i0 + c], i0 + c);
    }
    return out;
}

// The length of one step of direction k in cells.
inline double stepCells(int k) {
    return d8::isDiagonal(k) ? kRootTwo : 1.0;
}

}  // namespace

// ---- Upslope flow-path lengths ----

BorderedGrid upslopeLengthGrid(const PointerGrid& pointer, float gridRes, UpslopeLength which) {
    std::vector<std::uint8_t> inflow = flowpath::inflowCounts(pointer);
    const Moves moves(pointer);
    if (which == UpslopeLength::Mean) {
        // Per cell the sum of the lengths from every head above it and the
        // number of those heads; a head has neither (its own zero length is
        // not counted) and passes on one path of length 0.
        std::vector<double> sum(pointer.size(), 0.0);
        std::vector<std::int32_t> count(pointer.size(), 0);
        flowpath::forEachUpslopeFirst(pointer, inflow, [&](std::size_t i, std::size_t t) {
            if (t == Moves::npos) return;
            const std::int32_t paths = count[i] == 0 ? 1 : count[i];
            count[t] += paths;
            sum[t] += sum[i] + static_cast<double>(paths) * stepCells(moves.direction(i));
        });
        const double g = gridRes;
        return toRingless(pointer, sum, [&](double s, std::size_t i) {
            return count[i] == 0 ? 0.0f : static_cast<float>(g * s / static_cast<double>(count[i]));
        });
    }
    const bool longest = which == UpslopeLength::Longest;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // The longest (shortest) running length of any path to each cell, in
    // double precision; rounding it once gives what storing every path's
    // rounded length would, since rounding keeps the order.
    std::vector<double> length(pointer.size(), longest ? 0.0 : kNone);
    flowpath::forEachUpslopeFirst(pointer, inflow, [&](std::size_t i, std::size_t t) {
        double li = length[i];
        if (li == kNone) li = length[i] = 0.0;  // a head of the shortest
        if (t == Moves::npos) return;
        const double v = li + stepCells(moves.direction(i));
        if (longest ? v > length[t] : v < length[t]) length[t] = v;
    });
    return toRingless(pointer, length, [&](double l, std::size_t) {
        // A cell no walk reached (only a pointer with a cycle has one)
        // keeps the shortest's start value.
        const float stored = l == kNone ? kRingValue : static_cast<float>(l);
        return stored * gridRes;
    });
}

// ---- Mean upslope slope and elevation ----

BorderedGrid upslopeSlopeGrid(const BorderedGrid& dem, float gridRes, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid slope(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
    const std::ptrdiff_t w = dem.width();
    const double twoG = 2.0 * static_cast<double>(gridRes);
    const double toDegrees = 180.0 / kSlopePi;
    // The difference along one axis from the neighbours before (b) and after
    // (a) the cell: one-sided next to the ring, 0 with both outside.
    const auto axis = [twoG](double z, float before, float after) {
        const bool outBefore = before == kRingValue, outAfter = after == kRingValue;
        if (outBefore && outAfter) return 0.0;
        if (outAfter) return (z - before) / twoG;
        if (outBefore) return (after - z) / twoG;
        return (static_cast<double>(after) - before) / twoG;
    };
    for (int r = 1; r <= rows; ++r) {
        const float* row = dem.rowPtr(r);
        float* s = slope.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float* p = row + c;
            const double z = *p;
            // East minus west, and north minus south.
            const double ew = axis(z, p[-1], p[1]);
            const double ns = axis(z, p[w], p[-w]);
            const double angle = std::atan(std::sqrt(ew * ew + ns * ns)) * toDegrees;
            s[c] = static_cast<float>(roundTo(angle, 1));
        }
        rowProgress(progress, r, rows);
    }
    return slope;
}

// The mean of a value taken at the heads (`values`, of the pointer's
// bounds) over the heads whose paths pass through each cell, a head itself
// included, rounded to two decimals; double sums and 32-bit counts.
BorderedGrid meanOfHeadValues(const PointerGrid& pointer, const BorderedGrid& values) {
    std::vector<std::uint8_t> inflow = flowpath::inflowCounts(pointer);
    std::vector<double> sum(pointer.size(), 0.0);
    std::vector<std::int32_t> count(pointer.size(), 0);
    const float* v = values.data();
    flowpath::forEachUpslopeFirst(pointer, inflow, [&](std::size_t i, std::size_t t) {
        if (count[i] == 0) {  // a head: nothing drained into it
            sum[i] = v[i];
            count[i] = 1;
        }
        if (t == Moves::npos) return;
        sum[t] += sum[i];
        count[t] += count[i];
    });
    return toRingless(pointer, sum, [&](double s, std::size_t i) {
        return count[i] == 0 ? 0.0f
                             : static_cast<float>(roundTo(s / static_cast<double>(count[i]), 2));
    });
}

BorderedGrid meanUpslopeSlopeGrid(const BorderedGrid& dem, const PointerGrid& pointer,
                                  float gridRes) {
    return meanOfHeadValues(pointer, upslopeSlopeGrid(dem, gridRes));
}

BorderedGrid meanUpslopeElevGrid(const BorderedGrid& dem, const PointerGrid& pointer) {
    return meanOfHeadValues(pointer, dem);
}

// ---- Edge contamination and inflowing cells ----

BorderedGrid edgeContaminationGrid(const PointerGrid& pointer, const ProgressFn& progress) {
    const int cols = pointer.cols(), rows = pointer.rows();
    const Moves moves(pointer);
    std::vector<std::uint8_t> marked(pointer.size(), 0);
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            if (!edgeRow && c != 1 && c != cols) continue;
            std::size_t cur = pointer.index(c, r);
            if (pointer.data()[cur] == d8::None) continue;
            marked[cur] = 1;
            // Everything below a marked cell is marked already.
            for (std::size_t t; (t = moves.target(cur)) != Moves::npos && !marked[t]; cur = t)
                marked[t] = 1;
        }
        rowProgress(progress, r, rows);
    }
    return toRingless(pointer, marked, [](std::uint8_t m, std::size_t) { return m ? 1.0f : 0.0f; });
}

BorderedGrid inflowingGrid(const PointerGrid& pointer) {
    const std::vector<std::uint8_t> inflow = flowpath::inflowCounts(pointer);
    return toRingless(pointer, inflow,
                      [](std::uint8_t n, std::size_t) { return static_cast<float>(n); });
}

// ---- Valley-bottom cells ----

PointerGrid valleyPointerGrid(const BorderedGrid& dem, float gridRes, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    PointerGrid valley(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), d8::Ring);
    const d8::Offsets off(dem.width());
    // Edge rises are single-precision quotients, diagonal ones double
    // quotients by 1.4142 × gridRes, as in the D8 pointer.
    const double diagonal = d8::kDiagonal * static_cast<double>(gridRes);
    for (int r = 1; r <= rows; ++r) {
        const float* row = dem.rowPtr(r);
        std::uint8_t* v = valley.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float* p = row + c;
            const float z = *p;
            double rise[8];
            for (int k = 0; k < 8; ++k) {
                const float d = p[off[k]] - z;
                rise[k] = d8::isDiagonal(k) ? static_cast<double>(d) / diagonal
                                            : static_cast<double>(static_cast<float>(d / gridRes));
            }
            double top = rise[0];
            for (int k = 1; k < 8; ++k)
                if (rise[k] > top) top = rise[k];
            double best = 9999.0;
            std::uint8_t code = d8::None;
            for (int k = 0; k < 8; ++k) {
                if (rise[k] > 0.0 && rise[k] < best && rise[k] < top) {
                    best = rise[k];
                    code = d8::code[k];
                }
            }
            v[c] = code;
        }
        rowProgress(progress, r, rows);
    }
    return valley;
}

// 1 where the cell a cell drains into has its valley pointer aimed back.
BorderedGrid valleyCells(const PointerGrid& pointer, const PointerGrid& valley,
                         const ProgressFn& progress) {
    const int cols = pointer.cols(), rows = pointer.rows();
    const Moves moves(pointer);
    BorderedGrid out = ringless(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = pointer.index(1, r);
        float* o = out.rowPtr(r);
        for (int c = 0; c < cols; ++c, ++i) {
            const std::size_t t = moves.target(i);
            if (t == Moves::npos) continue;
            const int back = d8::opposite(moves.direction(i));
            o[c] = valley.data()[t] == d8::code[back] ? 1.0f : 0.0f;
        }
        rowProgress(progress, r, rows);
    }
    return out;
}

BorderedGrid valleyGrid(const BorderedGrid& dem, const PointerGrid& pointer, float gridRes) {
    return valleyCells(pointer, valleyPointerGrid(dem, gridRes));
}

// ---- Distance to the outlet ----

BorderedGrid distToOutletGrid(const PointerGrid& pointer, float gridRes, const BorderedGrid* mask,
                              float streamValue, const ProgressFn& progress) {
    constexpr float kUnknown = -99.0f;
    // A cell on the walk being traced; only a pointer with a cycle meets one.
    constexpr float kOnWalk = -98.0f;
    const int cols = pointer.cols(), rows = pointer.rows();
    const Moves moves(pointer);
    const float* m = mask ? mask->data() : nullptr;
    const auto zone = [m](std::size_t i) { return m ? m[i] : 1.0f; };
    const auto outlet = [m, streamValue](std::size_t i) { return m && m[i] == streamValue; };
    std::vector<float> dist(pointer.size(), 0.0f);
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = pointer.index(1, r);
        for (int c = 1; c <= cols; ++c, ++i)
            dist[i] = outlet(i) || pointer.data()[i] == d8::None ? 0.0f : kUnknown;
    }
    const double g = gridRes;
    const auto step = [&](std::size_t i) { return g * stepCells(moves.direction(i)); };
    std::vector<std::size_t> walk;
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = pointer.index(1, r);
        for (int c = 1; c <= cols; ++c, ++i) {
            if (dist[i] != kUnknown || outlet(i)) continue;
            const float walkZone = zone(i);
            walk.assign(1, i);
            dist[i] = kOnWalk;
            // The running distance of the walk's last cell.
            double running = 0.0;
            for (;;) {
                const std::size_t cur = walk.back();
                const std::size_t t = moves.target(cur);
                // No move (or one onto the ring), a path leaving the zone or
                // a cycle: the last cell is the end of its path, at 0.
                if (t == Moves::npos || !(zone(t) == walkZone) || dist[t] == kOnWalk) break;
                if (dist[t] != kUnknown) {
                    running = static_cast<double>(dist[t]) + step(cur);
                    break;
                }
                dist[t] = kOnWalk;
                walk.push_back(t);
            }
            dist[walk.back()] = static_cast<float>(roundTo(running, 2));
            for (std::size_t k = walk.size() - 1; k-- > 0;) {
                running += step(walk[k]);
                dist[walk[k]] = static_cast<float>(roundTo(running, 2));
            }
        }
        rowProgress(progress, r, rows);
    }
    return toRingless(pointer, dist, [](float d, std::size_t) { return d; });
}

// ---- The drainage network as a vector file ----

void traceFlowNetwork(const PointerGrid& pointer, const ImageHeader& header,
                      const std::function<void(const std::vector<VectorVertex>&)>& line,
                      const ProgressFn& progress) {
    const int cols = pointer.cols(), rows = pointer.rows();
    const Moves moves(pointer);
    const std::vector<std::uint8_t> inflow = flowpath::inflowCounts(pointer);
    std::vector<std::uint8_t> traced(pointer.size(), 0);
    const double minX = std::min(header.east, header.west),
                 maxX = std::max(header.east, header.west);
    const double minY = std::min(header.north, header.south),
                 maxY = std::max(header.north, header.south);
    const double halfCell = static_cast<double>(header.gridRes) / 2.0;
    struct Cell {
        float c, r;
    };
    std::vector<Cell> path;
    std::vector<VectorVertex> kept;
    const auto keep = [&](const Cell& v) {
        const double x = static_cast<double>(v.c) * (maxX - minX) / cols - halfCell;
        const double y = (1.0 - static_cast<double>(v.r) / rows) * (maxY - minY) + halfCell;
        kept.push_back({static_cast<float>(x), static_cast<float>(y)});
    };
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = pointer.index(1, r);
        for (int c = 1; c <= cols; ++c, ++i) {
            // A cell not yet on a line with no inflow at all is a head; a
            // line only continues into cells not yet on a line, so no cell
            // off the lines has a traced neighbour draining into it.
            if (traced[i] || inflow[i] != 0) continue;
            path.clear();
            path.push_back({static_cast<float>(c), static_cast<float>(r)});
            std::size_t cur = i;
            int cc = c, cr = r;
            for (;;) {
                traced[cur] = 1;
                const std::size_t t = moves.target(cur);
                if (t != Moves::npos) {
                    const int k = moves.direction(cur);
                    cc += d8::dc[k];
                    cr += d8::dr[k];
                    cur = t;
                }
                // Staying (no move) ends the line on the cell itself.
                const bool last = traced[cur] != 0;
                path.push_back({static_cast<float>(cc), static_cast<float>(cr)});
                if (last) break;
            }
            // Drop the vertices on the straight line from the last kept one
            // to the next; a vertical line is tested in double precision.
            kept.clear();
            const std::size_t n = path.size();
            keep(path[0]);
            float x0 = path[0].c, y0 = path[0].r;
            for (std::size_t k = 1; k + 1 < n; ++k) {
                const Cell& next = path[k + 1];
                bool onLine;
                if (next.c != x0) {
                    const float s = (next.r - y0) / (next.c - x0);
                    const float b = y0 - x0 * s;
                    const float along = path[k].c * s;
                    onLine = path[k].r == b + along;
                } else {
                    const double s = 99999.0;
                    const double b = static_cast<double>(y0) - static_cast<double>(x0) * s;
                    onLine =
                        static_cast<double>(path[k].r) == b + static_cast<double>(path[k].c) * s;
                }
                if (!onLine) {
                    keep(path[k]);
                    x0 = path[k].c;
                    y0 = path[k].r;
                }
            }
            keep(path[n - 1]);
            line(kept);
        }
        rowProgress(progress, r, rows);
    }
}

}  // namespace kuv
