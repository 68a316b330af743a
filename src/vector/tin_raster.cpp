#include "vector/tin_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {
constexpr std::int32_t kNone = -99;

// One edge of the inside test, from (xj, yj) to (xk, yk).
inline bool edgeCounts(double px, double py, double xj, double yj, double xk, double yk) {
    if (!(py > yj || py > yk)) return false;
    if (!(py <= yj || py <= yk)) return false;
    if (yj == yk) return false;
    if (!(px <= xj || px <= xk)) return false;
    if (xj == xk) return true;
    const double cross = xj + (py - yj) * (xk - xj) / (yk - yj);
    return px < static_cast<double>(static_cast<float>(cross));
}

// The quarter limits and middle of a list of n triangles.
struct ListMarks {
    double q1, q2, q3;
    std::int32_t m;
    explicit ListMarks(std::int32_t n)
        : q1(n / 4.0),
          q2(n / 2.0),
          q3(3.0 * n / 4.0),
          m(static_cast<std::int32_t>(roundHalfEven(n / 2.0))) {}
};

// What the search needs of the set of triangles holding a point, whatever
// its size: the first and last of them, the largest at or below the
// middle m and the smallest at or above it (kNone when there is none).
// Whether the last hit is in the set is asked of the triangle itself.
struct Hits {
    std::int32_t first = kNone;
    std::int32_t last = kNone;
    std::int32_t down = kNone;
    std::int32_t up = kNone;
    // Adds triangle t, the triangles coming in ascending order.
    void add(std::int32_t t, std::int32_t m) {
        if (first == kNone) first = t;
        last = t;
        if (t <= m) down = t;
        if (t >= m && up == kNone) up = t;
    }
};

// The search for a point held by exactly the triangles of `hits`
// (`holdsLast`: whether the last hit is one of them): the same result and
// state change as findTriangle, without testing.
std::int32_t replaySearch(const Hits& hits, bool holdsLast, const ListMarks& k, TinSearch& s) {
    if (hits.first == kNone) return kNone;
    if (holdsLast) return s.lastTriangle;
    const bool hasUp = hits.up != kNone;
    const bool hasDown = hits.down != kNone;
    std::int32_t i = kNone;
    switch (s.scanState) {
        case 0:
            i = hits.first;
            if (i > k.q1) s.scanState = 1;
            break;
        case 1:
            if (hasDown) {
                i = hits.down;
                if (i < k.q1) s.scanState = 0;
            } else {
                i = hits.up;
                if (i > k.q3)
                    s.scanState = 3;
                else if (i > k.q2)
                    s.scanState = 2;
            }
            break;
        case 2:
            if (hasUp) {
                i = hits.up;
                if (i > k.q3) s.scanState = 3;
            } else {
                i = hits.down;
                if (i < k.q1)
                    s.scanState = 0;
                else if (i < k.q2)
                    s.scanState = 1;
            }
            break;
        default:
            i = hits.last;
            if (i < k.q1)
                s.scanState = 0;
            else if (i < k.q2)
                s.scanState = 1;
            else if (i < k.q3)
                s.scanState = 2;
            break;
    }
    s.lastTriangle = i;
    return i;
}

// The cells the scan of one triangle tries, and the test it makes of each:
// a cell holds the triangle when its sample point passes this test.
struct TriangleScan {
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0, westmost = 0.0;
    std::int64_t colFrom = 0, colTo = -1, rowFrom = 0, rowTo = -1;

    TriangleScan(const TINTriangle& tr, const TinGridShape& g) {
        minX = std::min({tr.x1, tr.x2, tr.x3});
        maxX = std::max({tr.x1, tr.x2, tr.x3});
        minY = std::min({tr.y1, tr.y2, tr.y3});
        maxY = std::max({tr.y1, tr.y2, tr.y3});
        // A point west of the box can still count as inside when the
        // crossing, rounded to single precision, falls west of it; that
        // reaches two single-precision steps at most.
        westmost = minX - (std::fabs(minX) + 1.0) * 2.5e-7;
        // The cells whose centres may fall in the box, one more each way
        // for rounding; the inside test decides.
        const double res = g.resolution;
        const double c0 = std::floor((westmost - g.west) / res - 0.5) - 1.0;
        const double c1 = std::ceil((maxX - g.west) / res - 0.5) + 1.0;
        const double r0 = std::floor((g.north - maxY) / res - 0.5) - 1.0;
        const double r1 = std::ceil((g.north - minY) / res - 0.5) + 1.0;
        if (!(c1 >= 0.0) || !(r1 >= 0.0) || !(c0 < double(g.cols)) || !(r0 < double(g.rows)))
            return;  // no cell
        // Bounded to the grid before they become whole numbers: a corner of
        // a damaged file can lie beyond every 64-bit integer, or at infinity.
        colFrom = static_cast<std::int64_t>(std::max(0.0, c0));
        colTo = static_cast<std::int64_t>(std::min(double(g.cols - 1), c1));
        rowFrom = static_cast<std::int64_t>(std::max(0.0, r0));
        rowTo = static_cast<std::int64_t>(std::min(double(g.rows - 1), r1));
    }
    bool rowMayHold(double y) const { return !(y < minY || y > maxY); }
    bool holds(const TINTriangle& tr, double x, double y) const {
        return !(x < westmost || x > maxX) && insideTinTriangle(tr, x, y);
    }
    bool holdsCell(const TINTriangle& tr, const TinGridShape& g, std::int64_t c,
                   std::int64_t r) const {
        if (c < colFrom || c > colTo || r < rowFrom || r > rowTo) return false;
        const double y = g.sampleY(r);
        return rowMayHold(y) && holds(tr, g.sampleX(c), y);
    }
};

}  // namespace

bool insideTinTriangle(const TINTriangle& t, double px, double py) {
    int count = 0;
    if (edgeCounts(px, py, t.x1, t.y1, t.x2, t.y2)) ++count;
    if (edgeCounts(px, py, t.x2, t.y2, t.x3, t.y3)) ++count;
    if (edgeCounts(px, py, t.x3, t.y3, t.x1, t.y1)) ++count;
    return count == 1;
}

std::int32_t findTriangle(const LoadedTin& tin, TinSearch& s, double x, double y) {
    const std::int32_t n = tin.tinTriangleCount;
    const auto& tri = tin.tinTriangles;
    auto holds = [&](std::int32_t i) {
        return i >= 0 && i <= n && insideTinTriangle(tri[static_cast<std::size_t>(i)], x, y);
    };
    if (holds(s.lastTriangle)) return s.lastTriangle;
    const ListMarks k(n);
    std::int32_t result = kNone;
    auto scanDown = [&](std::int32_t from) {
        for (std::int32_t i = from; i >= 1; --i)
            if (holds(i)) return i;
        return kNone;
    };
    auto scanUp = [&](std::int32_t from) {
        for (std::int32_t i = from; i <= n; ++i)
            if (holds(i)) return i;
        return kNone;
    };
    switch (s.scanState) {
        case 0:
            result = scanUp(1);
            if (result > 0 && result > k.q1) s.scanState = 1;
            break;
        case 1:
            result = scanDown(k.m);
            if (result > 0) {
                if (result < k.q1) s.scanState = 0;
            } else {
                result = scanUp(k.m);
                if (result > 0) {
                    if (result > k.q3)
                        s.scanState = 3;
                    else if (result > k.q2)
                        s.scanState = 2;
                }
            }
            break;
        case 2:
            result = scanUp(k.m);
            if (result > 0) {
                if (result > k.q3) s.scanState = 3;
            } else {
                result = scanDown(k.m);
                if (result > 0) {
                    if (result < k.q1)
                        s.scanState = 0;
                    else if (result < k.q2)
                        s.scanState = 1;
                }
            }
            break;
        default:
            result = scanDown(n);
            if (result > 0) {
                if (result < k.q1)
                    s.scanState = 0;
                else if (result < k.q2)
                    s.scanState = 1;
                else if (result < k.q3)
                    s.scanState = 2;
            }
            break;
    }
    if (result > 0) s.lastTriangle = result;
    return result;
}

TinPlane tinPlaneOf(const TINTriangle& t) {
    double m[3][4] = {{t.x1, t.y1, 1.0, static_cast<double>(t.z1)},
                      {t.x2, t.y2, 1.0, static_cast<double>(t.z2)},
                      {t.x3, t.y3, 1.0, static_cast<double>(t.z3)}};
    auto scale = [&](int r, int col) {
        const double pivot = m[r][col];
        if (pivot == 0.0) return false;
        const double reciprocal = 1.0 / pivot;
        for (double& e : m[r]) e *= reciprocal;
        return true;
    };
    auto subtract = [&](int from, int r, int col) {
        const double f = m[from][col];
        for (int c = 0; c < 4; ++c) m[from][c] -= m[r][c] * f;
    };
    bool solved = scale(0, 0);
    if (solved) {
        subtract(1, 0, 0);
        subtract(2, 0, 0);
        solved = scale(1, 1);
    }
    if (solved) {
        subtract(0, 1, 1);
        subtract(2, 1, 1);
        solved = scale(2, 2);
    }
    if (solved) {
        subtract(0, 2, 2);
        subtract(1, 2, 2);
        const TinPlane p{m[0][3], m[1][3], m[2][3], true};
        if (std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c)) return p;
    }
    // About corner 1: z = z1 + a(x - x1) + b(y - y1).
    const double dx2 = t.x2 - t.x1, dy2 = t.y2 - t.y1, dz2 = double(t.z2) - t.z1;
    const double dx3 = t.x3 - t.x1, dy3 = t.y3 - t.y1, dz3 = double(t.z3) - t.z1;
    const double det = dx2 * dy3 - dx3 * dy2;
    if (det == 0.0 || !std::isfinite(det)) return {};
    TinPlane p;
    p.a = (dz2 * dy3 - dz3 * dy2) / det;
    p.b = (dx2 * dz3 - dx3 * dz2) / det;
    p.c = double(t.z1) - p.a * t.x1 - p.b * t.y1;
    p.valid = std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c);
    return p;
}

float tinPlaneValue(const TinPlane& p, double x, double y) {
    if (!p.valid) return 0.0f;
    return static_cast<float>((x * p.a + y * p.b) + p.c);
}

TinGridShape tinGridShape(double north, double south, double east, double west, float resolution) {
    TinGridShape s;
    s.west = std::min(east, west);
    s.north = std::max(north, south);
    s.resolution = resolution;
    const double cols = roundHalfEven(std::fabs(east - west) / s.resolution) + 1.0;
    const double rows = roundHalfEven(std::fabs(north - south) / s.resolution) + 1.0;
    // Beyond any image's size; the caller refuses it.
    constexpr double kCap = 1e15;
    s.cols = std::isfinite(cols) ? static_cast<std::int64_t>(std::min(cols, kCap)) : 0;
    s.rows = std::isfinite(rows) ? static_cast<std::int64_t>(std::min(rows, kCap)) : 0;
    return s;
}

void interpolateTINGrid(const LoadedTin& tin, const TinGridShape& g,
                        const std::function<void(std::int64_t, const float*)>& row,
                        const ProgressFn& progress) {
    const std::int32_t n = tin.tinTriangleCount;
    const std::int64_t cols = g.cols, rows = g.rows;
    std::vector<TinPlane> planes(static_cast<std::size_t>(n) + 1);
    for (std::int32_t t = 1; t <= n; ++t) planes[t] = tinPlaneOf(tin.tinTriangles[t]);

    // Each cell's triangle: 0 for none, t for one, -(k + 1) for the k-th
    // summary of several (vertices shared by triangles, or triangles that
    // overlap). A summary is four numbers however many triangles hold the
    // cell, so the grid and its summaries stay within 20 bytes a cell.
    const ListMarks marks(n);
    std::vector<std::int32_t> cell(static_cast<std::size_t>(cols * rows), 0);
    std::vector<Hits> several;
    for (std::int32_t t = 1; t <= n; ++t) {
        const TINTriangle& tr = tin.tinTriangles[t];
        const TriangleScan scan(tr, g);
        for (std::int64_t r = scan.rowFrom; r <= scan.rowTo; ++r) {
            const double y = g.sampleY(r);
            if (!scan.rowMayHold(y)) continue;
            std::int32_t* cells = cell.data() + r * cols;
            for (std::int64_t c = scan.colFrom; c <= scan.colTo; ++c) {
                if (!scan.holds(tr, g.sampleX(c), y)) continue;
                std::int32_t& v = cells[c];
                if (v == 0) {
                    v = t;
                } else if (v > 0) {
                    Hits h;
                    h.add(v, marks.m);
                    h.add(t, marks.m);
                    several.push_back(h);
                    v = -static_cast<std::int32_t>(several.size());
                } else {
                    several[static_cast<std::size_t>(-v - 1)].add(t, marks.m);
                }
            }
        }
        if ((t & 0xFFFF) == 0) {
            if (progress) progress(static_cast<float>(double(t) / n));
        }
    }

    // The cells in the order a cell-by-cell search visits them, so that
    // several triangles holding one point are chosen as that search would.
    TinSearch search;
    std::vector<float> values(static_cast<std::size_t>(cols));
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int32_t* cells = cell.data() + r * cols;
        const double y = g.sampleY(r);
        for (std::int64_t c = 0; c < cols; ++c) {
            const std::int32_t v = cells[c];
            std::int32_t t;
            if (v == 0) {
                t = kNone;
            } else if (v > 0) {
                Hits one;
                one.add(v, marks.m);
                t = replaySearch(one, v == search.lastTriangle, marks, search);
            } else {
                // Whether the last hit holds the cell, by the scan's own test.
                const std::int32_t last = search.lastTriangle;
                const bool holdsLast =
                    last >= 1 && last <= n &&
                    TriangleScan(tin.tinTriangles[static_cast<std::size_t>(last)], g)
                        .holdsCell(tin.tinTriangles[static_cast<std::size_t>(last)], g, c, r);
                t = replaySearch(several[static_cast<std::size_t>(-v - 1)], holdsLast, marks,
                                 search);
            }
            values[c] = t > 0 ? tinPlaneValue(planes[t], g.sampleX(c), y) : 0.0f;
        }
        row(r, values.data());
        if (progress) progress(static_cast<float>(double(r + 1) / double(rows)));
    }
}

}  // namespace kuv
