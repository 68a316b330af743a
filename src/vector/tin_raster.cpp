#include "vector/tin_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/host.h"
#include "raster/file_tests.h"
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

// The search for a point held by exactly the triangles `hits` (ascending):
// the same result and state change as findTriangle, without testing.
std::int32_t replaySearch(const std::int32_t* hits, std::size_t count, const ListMarks& k,
                          TinSearch& s) {
    if (count == 0) return kNone;
    const std::int32_t* end = hits + count;
    if (std::binary_search(hits, end, s.lastTriangle)) return s.lastTriangle;
    // The largest hit at or below m and the smallest at or above it.
    const std::int32_t* up = std::lower_bound(hits, end, k.m);
    const std::int32_t* atOrBelow = std::upper_bound(hits, end, k.m);
    const bool hasUp = up != end;
    const bool hasDown = atOrBelow != hits;
    std::int32_t i = kNone;
    switch (s.scanState) {
        case 0:
            i = hits[0];
            if (i > k.q1) s.scanState = 1;
            break;
        case 1:
            if (hasDown) {
                i = *(atOrBelow - 1);
                if (i < k.q1) s.scanState = 0;
            } else {
                i = *up;
                if (i > k.q3)
                    s.scanState = 3;
                else if (i > k.q2)
                    s.scanState = 2;
            }
            break;
        case 2:
            if (hasUp) {
                i = *up;
                if (i > k.q3) s.scanState = 3;
            } else {
                i = *(atOrBelow - 1);
                if (i < k.q1)
                    s.scanState = 0;
                else if (i < k.q2)
                    s.scanState = 1;
            }
            break;
        default:
            i = *(end - 1);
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
                        const std::function<void(std::int64_t, const float*)>& row) {
    const std::int32_t n = tin.tinTriangleCount;
    const std::int64_t cols = g.cols, rows = g.rows;
    std::vector<TinPlane> planes(static_cast<std::size_t>(n) + 1);
    for (std::int32_t t = 1; t <= n; ++t) planes[t] = tinPlaneOf(tin.tinTriangles[t]);

    // Each cell's triangle: 0 for none, t for one, -(k + 1) for the k-th
    // list of several (vertices shared by triangles).
    std::vector<std::int32_t> cell(static_cast<std::size_t>(cols * rows), 0);
    std::vector<std::vector<std::int32_t>> several;
    const double res = g.resolution;
    for (std::int32_t t = 1; t <= n; ++t) {
        const TINTriangle& tr = tin.tinTriangles[t];
        const double minX = std::min({tr.x1, tr.x2, tr.x3}), maxX = std::max({tr.x1, tr.x2, tr.x3});
        const double minY = std::min({tr.y1, tr.y2, tr.y3}), maxY = std::max({tr.y1, tr.y2, tr.y3});
        // A point west of the box can still count as inside when the
        // crossing, rounded to single precision, falls west of it; that
        // reaches two single-precision steps at most.
        const double westmost = minX - (std::fabs(minX) + 1.0) * 2.5e-7;
        // The cells whose centres may fall in the box, one more each way
        // for rounding; the inside test decides.
        const double c0 = std::floor((westmost - g.west) / res - 0.5) - 1.0;
        const double c1 = std::ceil((maxX - g.west) / res - 0.5) + 1.0;
        const double r0 = std::floor((g.north - maxY) / res - 0.5) - 1.0;
        const double r1 = std::ceil((g.north - minY) / res - 0.5) + 1.0;
        if (!(c1 >= 0.0) || !(r1 >= 0.0) || !(c0 < double(cols)) || !(r0 < double(rows))) continue;
        const std::int64_t colFrom = std::max<std::int64_t>(0, static_cast<std::int64_t>(c0));
        const std::int64_t colTo = std::min<std::int64_t>(cols - 1, static_cast<std::int64_t>(c1));
        const std::int64_t rowFrom = std::max<std::int64_t>(0, static_cast<std::int64_t>(r0));
        const std::int64_t rowTo = std::min<std::int64_t>(rows - 1, static_cast<std::int64_t>(r1));
        for (std::int64_t r = rowFrom; r <= rowTo; ++r) {
            const double y = g.sampleY(r);
            if (y < minY || y > maxY) continue;
            std::int32_t* cells = cell.data() + r * cols;
            for (std::int64_t c = colFrom; c <= colTo; ++c) {
                const double x = g.sampleX(c);
                if (x < westmost || x > maxX || !insideTinTriangle(tr, x, y)) continue;
                std::int32_t& v = cells[c];
                if (v == 0) {
                    v = t;
                } else if (v > 0) {
                    several.push_back({v, t});
                    v = -static_cast<std::int32_t>(several.size());
                } else {
                    several[static_cast<std::size_t>(-v - 1)].push_back(t);
                }
            }
        }
        if ((t & 0xFFFF) == 0) {
            progressFraction = static_cast<float>(double(t) / n);
            updateProgress(progressFraction);
        }
    }

    // The cells in the order a cell-by-cell search visits them, so that
    // several triangles holding one point are chosen as that search would.
    TinSearch search;
    const ListMarks marks(n);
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
                t = replaySearch(&v, 1, marks, search);
            } else {
                const auto& list = several[static_cast<std::size_t>(-v - 1)];
                t = replaySearch(list.data(), list.size(), marks, search);
            }
            values[c] = t > 0 ? tinPlaneValue(planes[t], g.sampleX(c), y) : 0.0f;
        }
        row(r, values.data());
        progressFraction = static_cast<float>(double(r + 1) / double(rows));
        updateProgress(progressFraction);
    }
}

}  // namespace kuv
