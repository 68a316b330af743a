#include "terrain/viewshed.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "raster/row_strips.h"
#include "raster/waiting_strips.h"

namespace kuv {

float viewDistance(long long dc, long long dr, float gridRes) {
    const long long squares = dc * dc + dr * dr;
    const float d =
        static_cast<float>(static_cast<double>(gridRes) * std::sqrt(static_cast<double>(squares)));
    return d == 0.0f ? kStationDistance : d;
}

float viewAngle(float z, float eye, float distance) {
    const float rise = z - eye;
    const float slope = rise / distance;
    return static_cast<float>(std::atan(static_cast<double>(slope)) * kViewDegrees);
}

void calcDistances(BorderedGrid& distance, int c0, int r0, float gridRes) {
    const int cols = distance.cols(), rows = distance.rows();
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const long long dc = c - c0, dr = r - r0;
            const long long squares = dc * dc + dr * dr;
            distance(c, r) = static_cast<float>(static_cast<double>(gridRes) *
                                                std::sqrt(static_cast<double>(squares)));
        }
    }
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            if (distance(c, r) == 0.0f) distance(c, r) = kStationDistance;
        }
    }
}

void calcViewAngles(BorderedGrid& angles, float eyeElevation, const BorderedGrid& dem,
                    const BorderedGrid& distance) {
    const int cols = angles.cols(), rows = angles.rows();
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const float rise = dem(c, r) - eyeElevation;
            const float slope = rise / distance(c, r);
            angles(c, r) = static_cast<float>(std::atan(static_cast<double>(slope)) * kViewDegrees);
        }
    }
}

namespace {

// The octant rule for one cell: the horizon interpolated between the two
// predecessors of the previous ring (in double), kept when it lies above
// the cell's own angle.
inline float octantHorizon(float straight, float diagonal, int e, int d, float angle) {
    double v;
    if (e < d) {
        const double s = straight;
        v = s + (static_cast<double>(e) / static_cast<double>(d)) * (diagonal - s);
    } else {
        v = diagonal;
    }
    return v > static_cast<double>(angle) ? static_cast<float>(v) : angle;
}

// The interpolated horizon alone, stored single, for a cell known to lie
// below it.
inline float octantHorizonValue(float straight, float diagonal, int e, int d) {
    if (e < d) {
        const double st = straight;
        return static_cast<float>(st + (static_cast<double>(e) / static_cast<double>(d)) *
                                           (diagonal - st));
    }
    return diagonal;
}

// octantHorizonValue and octantHorizon with the fraction t = e / d formed
// before (the same double quotient); `inner` is e < d.
inline float interpolatedValue(float straight, float diagonal, bool inner, double t) {
    if (inner) {
        const double st = straight;
        return static_cast<float>(st + t * (diagonal - st));
    }
    return diagonal;
}
inline float interpolatedOrAngle(float straight, float diagonal, bool inner, double t,
                                 float angle) {
    double v;
    if (inner) {
        const double s = straight;
        v = s + t * (diagonal - s);
    } else {
        v = diagonal;
    }
    return v > static_cast<double>(angle) ? static_cast<float>(v) : angle;
}

}  // namespace

void calcHorizon(BorderedGrid& H, const BorderedGrid& A, int c0, int r0) {
    const int cols = A.cols(), rows = A.rows();
    for (int c = c0 - 1; c <= c0 + 1; ++c) {
        for (int r = r0 - 1; r <= r0 + 1; ++r) H(c, r) = A(c, r);
    }
    const auto axis = [&](int c, int r, int pc, int pr) {
        H(c, r) = A(c, r) > H(pc, pr) ? A(c, r) : H(pc, pr);
    };
    for (int r = r0 - 2; r >= 1; --r) axis(c0, r, c0, r + 1);
    for (int r = r0 + 2; r <= rows; ++r) axis(c0, r, c0, r - 1);
    for (int c = c0 + 2; c <= cols; ++c) axis(c, r0, c - 1, r0);
    for (int c = c0 - 2; c >= 1; --c) axis(c, r0, c + 1, r0);

    const auto cell = [&](int c, int r, int sc, int sr, int dc, int dr, int e, int d) {
        H(c, r) = octantHorizon(H(sc, sr), H(dc, dr), e, d, A(c, r));
    };
    // North-north-east, north-north-west.
    for (int r = r0 - 2; r >= 1; --r) {
        const int d = r0 - r;
        for (int c = c0 + 1; c <= c0 + d && c <= cols; ++c)
            cell(c, r, c, r + 1, c - 1, r + 1, c - c0, d);
    }
    for (int r = r0 - 2; r >= 1; --r) {
        const int d = r0 - r;
        for (int c = c0 - 1; c >= c0 - d && c >= 1; --c)
            cell(c, r, c, r + 1, c + 1, r + 1, c0 - c, d);
    }
    // South-south-west, south-south-east.
    for (int r = r0 + 2; r <= rows; ++r) {
        const int d = r - r0;
        for (int c = c0 - 1; c >= c0 - d && c >= 1; --c)
            cell(c, r, c, r - 1, c + 1, r - 1, c0 - c, d);
    }
    for (int r = r0 + 2; r <= rows; ++r) {
        const int d = r - r0;
        for (int c = c0 + 1; c <= c0 + d && c <= cols; ++c)
            cell(c, r, c, r - 1, c - 1, r - 1, c - c0, d);
    }
    // East-north-east, east-south-east.
    for (int c = c0 + 2; c <= cols; ++c) {
        const int d = c - c0;
        for (int r = r0 - 1; r >= r0 - d && r >= 1; --r)
            cell(c, r, c - 1, r, c - 1, r + 1, r0 - r, d);
    }
    for (int c = c0 + 2; c <= cols; ++c) {
        const int d = c - c0;
        for (int r = r0 + 1; r <= r0 + d && r <= rows; ++r)
            cell(c, r, c - 1, r, c - 1, r - 1, r - r0, d);
    }
    // West-south-west, west-north-west.
    for (int c = c0 - 2; c >= 1; --c) {
        const int d = c0 - c;
        for (int r = r0 + 1; r <= r0 + d && r <= rows; ++r)
            cell(c, r, c + 1, r, c + 1, r - 1, r - r0, d);
    }
    for (int c = c0 - 2; c >= 1; --c) {
        const int d = c0 - c;
        for (int r = r0 - 1; r >= r0 - d && r >= 1; --r)
            cell(c, r, c + 1, r, c + 1, r + 1, r0 - r, d);
    }
}

namespace {

// The stored distances by offset: D depends only on (|c − c0|, |r − r0|).
class DistanceTable {
  public:
    static constexpr bool kBoundAngles = false;
    static constexpr bool kDirect = false;
    DistanceTable(int cols, int rows, float gridRes)
        : cols_(cols), table_(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows)) {
        for (int dr = 0; dr < rows; ++dr) {
            for (int dc = 0; dc < cols; ++dc)
                table_[static_cast<std::size_t>(dr) * cols_ + dc] = viewDistance(dc, dr, gridRes);
        }
    }
    float operator()(int dc, int dr) const {
        return table_[static_cast<std::size_t>(std::abs(dr)) * cols_ + std::abs(dc)];
    }

  private:
    std::size_t cols_;
    std::vector<float> table_;
};

// The distances formed cell by cell, for a single station's sweep, which
// also bounds a cell's angle before forming its arctangent (see
// angleAbove): on the index's small grids the bound costs more than the
// arctangents it saves.
struct DirectDistance {
    static constexpr bool kBoundAngles = true;
    static constexpr bool kDirect = true;
    float gridRes;
    float operator()(int dc, int dr) const { return viewDistance(dc, dr, gridRes); }
};

// A horizon as the sweep carries it: the stored angle, and a slope below
// which a cell is known to lie far enough below that horizon to be hidden,
// which lets such a cell be decided from its slope alone, without its
// arctangent (−∞ where nothing is known).
struct Horizon {
    float h = 0.0f;
    float cut = -std::numeric_limits<float>::infinity();
};

// The margin by which a slope must lie below a tangent bound L: at least
// 1e-6 radians of angle everywhere |L| ≤ 1e4, where it is applied. A cell
// whose slope q lies below L − margin(L) has an angle at least 1e-6 radians
// (5.7e-5 degrees) below the horizon bounded by L, far more than the
// rounding of a stored angle (5.4e-6 degrees at most), so its stored angle
// lies below the horizon and the cell is hidden.
inline double tangentMargin(double x) {
    return 1e-6 * (1.0 + std::fabs(x) + x * x);
}
constexpr double kTangentReach = 1e4;

// The float next to a finite, non-zero f, below it.
inline float floatBelow(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    if (f > 0.0f) {
        --bits;
    } else {
        ++bits;
    }
    float g;
    std::memcpy(&g, &bits, sizeof g);
    return g;
}

// The largest float at or below x (x finite and within float range).
inline float floatAtOrBelow(double x) {
    const float f = static_cast<float>(x);
    if (!(static_cast<double>(f) > x)) return f;
    return f == 0.0f ? -std::numeric_limits<float>::denorm_min() : floatBelow(f);
}

// The cut of a horizon equal to the angle of slope q. The stored angle
// differs from atan(q) by less than 1e-7 radians, so its tangent is above
// L = q − margin(q), and a slope below L − margin(L) is hidden. The cut is
// that value rounded down to single precision. x − margin(x) grows with x
// over the reach, so the lower of two cuts is the cut of the lower bound,
// and −∞ (out of reach) is below every cut: a horizon between two others
// may take the lower of their cuts.
inline float cutFromSlope(float q);

// atan(k/64), 1/(1 + c²) and −c/(1 + c²)² for c = k/64, k = 0..64: the
// value and the first two Taylor terms of the arctangent at c.
struct ArctangentTable {
    double value[65], first[65], second[65];
    ArctangentTable() {
        for (int k = 0; k <= 64; ++k) {
            const double c = k / 64.0, w = 1.0 / (1.0 + c * c);
            value[k] = std::atan(c);
            first[k] = w;
            second[k] = -c * w * w;
        }
    }
};
const ArctangentTable kArctangent;

// A value at or above the stored view angle of slope q (viewAngle's
// single of atan(q) × 180 / π), without the arctangent: for |q| ≤ 1 the
// second-order Taylor sum at the nearest c = k/64 (|q − c| ≤ 1/128), which
// lies within |q − c|³ / 3 < 2e-7 of atan(q) (the arctangent's third
// derivative is at most 2 in size), raised by 1e-6 radians and then by
// 1e-5 degrees, far more than the library's arctangent and the rounding to
// single (3.9e-6 degrees at most) can add; +∞ beyond (NaN included), which
// decides nothing.
inline double angleAbove(float q) {
    const double x = q, ax = std::fabs(x);
    if (!(ax <= 1.0)) return std::numeric_limits<double>::infinity();
    const int k = static_cast<int>(ax * 64.0 + 0.5);
    const double h = ax - k / 64.0;
    const double t = kArctangent.value[k] + h * (kArctangent.first[k] + h * kArctangent.second[k]);
    return ((x < 0.0 ? -t : t) + 1e-6) * kViewDegrees + 1e-5;
}

inline float cutFromSlope(float q) {
    constexpr float none = -std::numeric_limits<float>::infinity();
    const double x = q;
    if (!(std::fabs(x) <= kTangentReach)) return none;
    const double low = x - tangentMargin(x);
    if (!(std::fabs(low) <= kTangentReach)) return none;
    const double cut = low - tangentMargin(low);
    return floatAtOrBelow(cut);
}

// One station's sweep, each octant in lanes across its rings (see lane()),
// keeping only the horizon of the four axis lines, of each octant's lane
// and of the last offset of the lane before it. Every data cell is visited
// once, with its stored horizon, angle and distance; the diagonal
// cells, which two octants compute with the same result, are visited by the
// first of the two. With `Shortcut`, a cell known hidden from its slope is
// visited with the angle NaN (so it never counts as visible) and its
// arctangent is not formed; the horizons are the same.
template <class Distance>
class Sweeper {
  public:
    // `laneWidth` 0 takes each octant in one lane, ring by ring.
    Sweeper(const BorderedGrid& dem, const Distance& distance, int laneWidth)
        : z_(dem.data()),
          width_(static_cast<std::size_t>(dem.width())),
          cols_(dem.cols()),
          rows_(dem.rows()),
          distance_(distance) {
        const std::size_t n = static_cast<std::size_t>(std::max(cols_, rows_)) + 2;
        for (auto* v : {&north_, &south_, &east_, &west_}) v->assign(n, Horizon{});
        for (Rings& r : ring_) {
            r.edge.assign(n, Horizon{});
            r.cells.assign(n, Horizon{});
        }
        lane_ = laneWidth > 0 ? laneWidth : static_cast<int>(n);
        exactSquares_ = std::max(cols_, rows_) < (1 << 26);
        ringValues_ = RingValues(n);
    }

    // With `parallel` the eight octants go over the row strips' threads once
    // the seed and the axis lines are set: each reads only those and its
    // own rings, and visits only its own cells, so `visit` may write the
    // visited cell without a lock (but must not share other state).
    template <bool Shortcut, class Visit>
    void run(int c0, int r0, float eye, Visit&& visit, bool parallel = false) {
        // The 3 × 3 seed: horizon = angle.
        Horizon diagNE, diagNW, diagSW, diagSE;
        for (int dr = -1; dr <= 1; ++dr) {
            const int r = r0 + dr;
            if (r < 1 || r > rows_) continue;
            for (int dc = -1; dc <= 1; ++dc) {
                const int c = c0 + dc;
                if (c < 1 || c > cols_) continue;
                float D;
                const std::size_t i = index(c, r);
                const float q = slopeAt(i, dc, dr, eye, D);
                const float a = angleOf(q);
                visit(i, a, a, D);
                const Horizon seed{a, cutFromSlope(q)};
                if (dc == 0 && dr == -1) north_[1] = seed;
                if (dc == 0 && dr == 1) south_[1] = seed;
                if (dc == 1 && dr == 0) east_[1] = seed;
                if (dc == -1 && dr == 0) west_[1] = seed;
                if (dc == 1 && dr == -1) diagNE = seed;
                if (dc == -1 && dr == -1) diagNW = seed;
                if (dc == -1 && dr == 1) diagSW = seed;
                if (dc == 1 && dr == 1) diagSE = seed;
            }
        }
        // The axis lines from distance 2.
        axisLine<Shortcut>(c0, r0, 0, -1, r0 - 1, north_, eye, visit);
        axisLine<Shortcut>(c0, r0, 0, 1, rows_ - r0, south_, eye, visit);
        axisLine<Shortcut>(c0, r0, 1, 0, cols_ - c0, east_, eye, visit);
        axisLine<Shortcut>(c0, r0, -1, 0, c0 - 1, west_, eye, visit);
        // The octants in their order; the last four leave the diagonal to
        // the first four.
        const Octant octants[8] = {
            {true, -1, 1, r0 - 1, cols_ - c0, &north_, diagNE, true},
            {true, -1, -1, r0 - 1, c0 - 1, &north_, diagNW, true},
            {true, 1, -1, rows_ - r0, c0 - 1, &south_, diagSW, true},
            {true, 1, 1, rows_ - r0, cols_ - c0, &south_, diagSE, true},
            {false, 1, -1, cols_ - c0, r0 - 1, &east_, diagNE, false},
            {false, 1, 1, cols_ - c0, rows_ - r0, &east_, diagSE, false},
            {false, -1, 1, c0 - 1, rows_ - r0, &west_, diagSW, false},
            {false, -1, -1, c0 - 1, r0 - 1, &west_, diagNW, false},
        };
        if (!parallel) {
            for (int k = 0; k < 8; ++k) octant<Shortcut>(c0, r0, octants[k], ring_[k], eye, visit);
            return;
        }
        octantsOnThreads<Shortcut>(c0, r0, octants, eye, visit);
    }

  private:
    std::size_t index(int c, int r) const {
        return static_cast<std::size_t>(r) * width_ + static_cast<std::size_t>(c);
    }
    // The cell's slope (z − eye) / D in single, and its distance D.
    float slopeAt(std::size_t i, int dc, int dr, float eye, float& D) const {
        D = distance_(dc, dr);
        const float rise = z_[i] - eye;
        return rise / D;
    }
    static float angleOf(float slope) {
        return static_cast<float>(std::atan(static_cast<double>(slope)) * kViewDegrees);
    }

    template <bool Shortcut, class Visit>
    void axisLine(int c0, int r0, int sc, int sr, int length, std::vector<Horizon>& h, float eye,
                  Visit& visit) {
        for (int k = 2; k <= length; ++k) {
            const int dc = sc * k, dr = sr * k;
            const std::size_t i = index(c0 + dc, r0 + dr);
            float D;
            const float q = slopeAt(i, dc, dr, eye, D);
            const Horizon& before = h[k - 1];
            if (Shortcut && q < before.cut) {
                h[k] = before;
                visit(i, before.h, std::numeric_limits<float>::quiet_NaN(), D);
                continue;
            }
            const float a = angleOf(q);
            h[k] = a > before.h ? Horizon{a, cutFromSlope(q)} : before;
            visit(i, h[k].h, a, D);
        }
    }

    // An octant whose rings run along rows (majorRows) or columns, the major
    // coordinate stepping by sM and the minor by sm; `majorLength` rings and
    // `minorLength` cells at most within a ring stay inside the grid.
    struct Octant {
        bool majorRows;
        int sM, sm;
        int majorLength, minorLength;
        const std::vector<Horizon>* axis;
        Horizon diagonalSeed;
        bool visitDiagonal;
    };
    // The horizons by ring of the last minor offset of the lane before (the
    // axis line for the first lane) of one octant.
    struct Rings {
        std::vector<Horizon> edge;
        std::vector<Horizon> cells;  // the lane's horizons at the ring before
    };
    // A ring's per-cell values within a lane (see formRing).
    struct RingValues {
        explicit RingValues(std::size_t n) : slope(n), distance(n), fraction(n) {}
        std::vector<float> slope, distance;
        std::vector<double> fraction;
    };

    // One cell of an octant at ring d and minor offset e, from its straight
    // and diagonal predecessors of ring d − 1; visited unless it is a
    // diagonal cell the octant leaves to another. The cell is i; its slope
    // q, distance D and fraction t = e / d come from formRing. Only a cell
    // with `MayBeDiagonal` may have e = d.
    template <bool Shortcut, bool MayBeDiagonal, class Visit>
    Horizon octantCell(std::size_t i, const Octant& o, int d, int e, float q, float D, double t,
                       const Horizon& straight, const Horizon& diagonal, Visit& visit) const {
        const bool inner = !MayBeDiagonal || e < d;
        // The interpolated horizon lies between its two predecessors, so it
        // may take the lower of their cuts.
        const float cut = inner ? std::min(straight.cut, diagonal.cut) : diagonal.cut;
        Horizon hv;
        float a;
        float v;
        if (Shortcut && q < cut) {
            hv.h = interpolatedValue(straight.h, diagonal.h, inner, t);
            hv.cut = cut;
            a = std::numeric_limits<float>::quiet_NaN();
        } else if (Shortcut && Distance::kBoundAngles &&
                   static_cast<double>(v = interpolatedValue(straight.h, diagonal.h, inner, t)) >
                       angleAbove(q)) {
            // The stored interpolation lies above the stored angle, so the
            // cell is hidden and its horizon is that interpolation.
            hv.h = v;
            hv.cut = cut;
            a = std::numeric_limits<float>::quiet_NaN();
        } else {
            a = angleOf(q);
            hv.h = interpolatedOrAngle(straight.h, diagonal.h, inner, t, a);
            hv.cut = hv.h == a ? cutFromSlope(q) : cut;
        }
        if (inner || o.visitDiagonal) visit(i, hv.h, a, D);
        return hv;
    }

    // The slope, distance and fraction e / d of the cells of ring d from
    // offset top down (count cells, the first at index i, each `step` before
    // the last) into q, D and t by their place k = top − e, in a loop of
    // their own: it holds the ring's square roots and divisions, which then
    // run on vectors and out of the horizons' chain. The operations and
    // their order are those of viewDistance and slopeAt, so the values are.
    void formRing(const Octant& o, int d, int top, int count, std::size_t i, std::size_t step,
                  float eye, RingValues& ring) const {
        float* q = ring.slope.data();
        float* D = ring.distance.data();
        double* t = ring.fraction.data();
        const double dd = static_cast<double>(d);
        if constexpr (Distance::kDirect) {
            if (exactSquares_) {
                // d² + e² in double is the integer sum exactly (both below
                // 2^26), as viewDistance's conversion of it.
                const double squaresD = dd * dd;
                const double res = static_cast<double>(distance_.gridRes);
                for (int k = 0; k < count; ++k) {
                    const double e = static_cast<double>(top - k);
                    const float r = static_cast<float>(res * std::sqrt(squaresD + e * e));
                    const float dist = r == 0.0f ? kStationDistance : r;
                    D[k] = dist;
                    q[k] = (z_[i - static_cast<std::size_t>(k) * step] - eye) / dist;
                    t[k] = e / dd;
                }
                return;
            }
        }
        for (int k = 0; k < count; ++k) {
            const int e = top - k;
            const float dist = o.majorRows ? distance_(e, d) : distance_(d, e);
            D[k] = dist;
            q[k] = (z_[i - static_cast<std::size_t>(k) * step] - eye) / dist;
            t[k] = static_cast<double>(e) / dd;
        }
    }

    template <bool Shortcut, class Visit>
    void octant(int c0, int r0, const Octant& o, Rings& rings, float eye, Visit& visit) {
        if (o.majorLength < 2 || o.minorLength < 1) return;
        startOctant(o, rings);
        // An octant whose rings are rows reads each ring along its row: one
        // lane of whole rings.
        const int width = o.majorRows ? static_cast<int>(rings.cells.size()) : lane_;
        const int lanes = (std::min(o.minorLength, o.majorLength) + width - 1) / width;
        for (int l = 0; l < lanes; ++l)
            laneRings<Shortcut>(c0, r0, o, rings.edge, rings.cells.data(), ringValues_, l, width, 2,
                                o.majorLength, eye, visit);
    }

    // The lanes of the octants on threads, in tiles: tile b of lane l forms
    // the lane's rings b × kTileRings to b × kTileRings + kTileRings − 1,
    // and may run once the lane's tile b − 1 and lane l − 1's tile b are
    // done (the cells of lane l at ring d need only its own cells at ring
    // d − 1 and lane l − 1's last offset at ring d − 1, which that lane
    // leaves in `edge` when it forms ring d). A thread takes the lowest
    // ready lane of an octant, starting from an octant of its own and going
    // on to the others, runs one tile of it and looks again, so no thread
    // waits on a lane while another tile is ready, and a thread that the
    // system stops holds up only the tiles that follow its own
    // (speed::forEachReadyTask: the workers look until every tile is done).
    // Each lane keeps its cells between its tiles; the cells and their values
    // are those of the one lane loop.
    template <bool Shortcut, class Visit>
    void octantsOnThreads(int c0, int r0, const Octant (&octants)[8], float eye, Visit& visit) {
        struct alignas(64) LaneState {
            std::atomic<int> done{0};  // the next tile to run
            std::atomic<bool> busy{false};
        };
        int width[8], lanes[8], lastTile[8];
        std::vector<LaneState> state[8];
        std::vector<Horizon> laneCells[8];
        std::atomic<int> lowest[8];
        long long tiles = 0;
        for (int k = 0; k < 8; ++k) {
            const Octant& o = octants[k];
            lowest[k].store(0, std::memory_order_relaxed);
            lanes[k] = 0;
            lastTile[k] = o.majorLength / kTileRings;
            width[k] = o.majorRows ? kRowLane : lane_;
            if (o.majorLength < 2 || o.minorLength < 1) continue;
            startOctant(o, ring_[k]);
            lanes[k] = (std::min(o.minorLength, o.majorLength) + width[k] - 1) / width[k];
            state[k] = std::vector<LaneState>(static_cast<std::size_t>(lanes[k]));
            laneCells[k].assign(static_cast<std::size_t>(lanes[k]) * width[k], Horizon{});
            for (int l = 0; l < lanes[k]; ++l) {
                const int firstTile = laneStart(l, width[k]) / kTileRings;
                state[k][l].done.store(firstTile, std::memory_order_relaxed);
                tiles += lastTile[k] - firstTile + 1;
            }
        }
        // Each worker forms its rings' values in a buffer of its own, made
        // on its first call.
        const int workers = speed::threadCount();
        std::vector<std::unique_ptr<RingValues>> values(static_cast<std::size_t>(workers));
        // One ready tile of octant k run, if there is one.
        const auto runOne = [&](int k, RingValues& ringValues) {
            const int low = lowest[k].load(std::memory_order_acquire);
            for (int l = low; l < lanes[k]; ++l) {
                LaneState& mine = state[k][l];
                const int b = mine.done.load(std::memory_order_acquire);
                const bool started = b > laneStart(l, width[k]) / kTileRings;
                if (b > lastTile[k]) continue;
                const bool ready =
                    l == 0 || state[k][l - 1].done.load(std::memory_order_acquire) > b;
                if (!ready) {
                    // A lane not started has no ready lane after it.
                    if (!started) return false;
                    continue;
                }
                if (mine.busy.load(std::memory_order_relaxed) ||
                    mine.busy.exchange(true, std::memory_order_acq_rel))
                    continue;
                // Claimed: the tile is still the next of this lane.
                if (mine.done.load(std::memory_order_acquire) != b) {
                    mine.busy.store(false, std::memory_order_release);
                    continue;
                }
                laneRings<Shortcut>(c0, r0, octants[k], ring_[k].edge,
                                    laneCells[k].data() + static_cast<std::size_t>(l) * width[k],
                                    ringValues, l, width[k], b * kTileRings,
                                    b * kTileRings + kTileRings - 1, eye, visit);
                if (b == lastTile[k]) lowest[k].store(l + 1, std::memory_order_release);
                mine.done.store(b + 1, std::memory_order_release);
                mine.busy.store(false, std::memory_order_release);
                return true;
            }
            return false;
        };
        speed::forEachReadyTask(
            tiles,
            [&](int w) {
                std::unique_ptr<RingValues>& mine = values[static_cast<std::size_t>(w)];
                if (!mine) mine = std::make_unique<RingValues>(ring_[0].cells.size());
                for (int j = 0; j < 8; ++j)
                    if (runOne((w + j) % 8, *mine)) return true;
                return false;
            },
            workers);
    }

    // An octant is taken in lanes of `width` cells across its rings: a lane
    // walks its minor offsets e outward ring by ring, so that a lane of an
    // octant whose rings are columns reads `width` rows along their length
    // (a ring alone would step down a column, one cache line a cell); on a
    // grid that the cache holds, one lane of whole rings leaves more cells
    // of a ring to be formed side by side. A cell needs only its straight
    // predecessor (its own e, one ring in) and its diagonal one (e − 1, one
    // ring in), so a lane needs, beyond its own cells, only the last e of
    // the lane before: `edge` holds it by ring (the axis line for the first
    // lane). The cells and their values are those of the ring order.
    void startOctant(const Octant& o, Rings& rings) const {
        const std::vector<Horizon>& axis = *o.axis;
        for (int d = 1; d <= o.majorLength; ++d) rings.edge[d] = axis[d];
    }

    // The first ring of lane l.
    static int laneStart(int l, int width) { return std::max(2, 1 + l * width); }

    // Rings from through to (within the octant's) of lane l of an octant,
    // after the lane before has formed them and this lane the rings before.
    template <bool Shortcut, class Visit>
    void laneRings(int c0, int r0, const Octant& o, std::vector<Horizon>& edge, Horizon* cells,
                   RingValues& ring, int l, int width, int from, int to, float eye, Visit& visit) {
        const int rings_ = o.majorLength;
        const int minor = std::min(o.minorLength, rings_);
        const int first = 1 + l * width;
        const int last = std::min(first + width - 1, minor);
        const int start = laneStart(l, width);
        // cells[e − first] holds offset e's horizon at the ring before;
        // offset e begins at ring max(2, e), offset 1 after the diagonal
        // seed.
        if (first == 1 && from <= start) cells[0] = o.diagonalSeed;
        // The index step from offset e to e − 1 (unsigned arithmetic wraps
        // for a negative step).
        const std::size_t step =
            o.majorRows ? static_cast<std::size_t>(o.sm) : static_cast<std::size_t>(o.sm) * width_;
        for (int d = std::max(start, from); d <= std::min(rings_, to); ++d) {
            const Horizon below = edge[d - 1];
            // The last offset's horizon at ring d − 1, for the next lane.
            if (d - 1 >= last) edge[d - 1] = cells[last - first];
            const int top = std::min(last, d);
            // The cells of the ring from offset top down, one step apart.
            std::size_t i = o.majorRows ? index(c0 + o.sm * top, r0 + o.sM * d)
                                        : index(c0 + o.sM * d, r0 + o.sm * top);
            const int count = top - first + 1;
            formRing(o, d, top, count, i, step, eye, ring);
            const float* q = ring.slope.data();
            const float* D = ring.distance.data();
            const double* t = ring.fraction.data();
            // The diagonal cell (e = d) first, then the inner cells whose
            // diagonal predecessor is the lane's own, then offset `first`,
            // whose diagonal predecessor is the lane before's.
            int k = 0;
            if (top == d) {
                const Horizon& diagonal = top > first ? cells[top - 1 - first] : below;
                cells[top - first] = octantCell<Shortcut, true>(
                    i, o, d, top, q[0], D[0], t[0], cells[top - first], diagonal, visit);
                k = 1;
                i -= step;
            }
            for (; k < count - 1; ++k, i -= step) {
                Horizon* at = cells + (top - k - first);
                *at = octantCell<Shortcut, false>(i, o, d, top - k, q[k], D[k], t[k], *at, at[-1],
                                                  visit);
            }
            if (k == count - 1)
                cells[0] = octantCell<Shortcut, false>(i, o, d, first, q[k], D[k], t[k], cells[0],
                                                       below, visit);
        }
    }

    // The lane width of an octant whose rings are rows, on threads.
    static constexpr int kRowLane = 128;
    // The rings of a tile on threads.
    static constexpr int kTileRings = 64;

    const float* z_;
    std::size_t width_;
    int cols_, rows_;
    const Distance& distance_;
    std::vector<Horizon> north_, south_, east_, west_;
    Rings ring_[8];
    int lane_ = 0;
    // Whether every d² + e² of the grid is exact in double as a sum of two
    // squares formed in double.
    bool exactSquares_ = true;
    RingValues ringValues_{0};
};

}  // namespace

std::vector<ViewshedStation> viewshedStations(const BorderedGrid& stations, float background) {
    const int cols = stations.cols(), rows = stations.rows();
    // The grid is read once, by rows (strips of rows on threads, each row
    // its own list); the stations found are then put in column order by a
    // count of each column's, which keeps each column's from north to south.
    std::vector<std::vector<ViewshedStation>> rowLists(static_cast<std::size_t>(rows));
    speed::forEachRowStrip(rows, [&](int firstRow, int endRow) {
        for (int r = firstRow + 1; r <= endRow; ++r) {
            const float* s = stations.rowPtr(r);
            std::vector<ViewshedStation>& mine = rowLists[static_cast<std::size_t>(r - 1)];
            // Blocks of 64 cells are tested whole first (a test that runs on
            // vectors); only a block holding a station is looked at cell by
            // cell.
            for (int c = 1; c <= cols; c += 64) {
                const int end = std::min(cols + 1, c + 64);
                int found = 0;
                for (int k = c; k < end; ++k) found += s[k] != background ? 1 : 0;
                if (found == 0) continue;
                for (int k = c; k < end; ++k) {
                    if (s[k] != background) mine.push_back({k, r});
                }
            }
        }
    });
    std::vector<ViewshedStation> byRows;
    for (const auto& row : rowLists) byRows.insert(byRows.end(), row.begin(), row.end());
    std::vector<std::size_t> before(static_cast<std::size_t>(cols) + 2, 0);
    for (const ViewshedStation& at : byRows) ++before[static_cast<std::size_t>(at.col) + 1];
    for (std::size_t c = 1; c < before.size(); ++c) before[c] += before[c - 1];
    std::vector<ViewshedStation> list(byRows.size());
    for (const ViewshedStation& at : byRows) list[before[static_cast<std::size_t>(at.col)]++] = at;
    return list;
}

BorderedGrid computeViewshed(const BorderedGrid& dem, const BorderedGrid& stations,
                             float background, float observerHeight, float gridRes,
                             ViewshedOutput type, const ProgressFn& progress) {
    return computeViewshed(dem, viewshedStations(stations, background), observerHeight, gridRes,
                           type, progress);
}

BorderedGrid computeViewshed(const BorderedGrid& dem, const std::vector<ViewshedStation>& stations,
                             float observerHeight, float gridRes, ViewshedOutput type,
                             const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    // A sweep visits every data cell once. With one station, or below the
    // horizon (where each station sets every cell), the visits set every
    // cell, so only the ring is set here; otherwise the output is cleared
    // first, its pages first touched by the threads that clear it.
    const bool visitsSetEveryCell =
        !stations.empty() && (stations.size() == 1 || type == ViewshedOutput::BelowHorizon);
    BorderedGrid out = BorderedGrid::withRingUnset(cols, rows);
    if (visitsSetEveryCell) {
        // The ring over strips of rows: its cells lie on a page of their
        // own a row, whose first touch would take a while on one thread.
        const long long w = out.width(), h = out.height();
        float* cells = out.data();
        speed::forEachStrip(h, 16, [&](long long first, long long end) {
            for (long long r = first; r < end; ++r) {
                if (r == 0 || r == h - 1) {
                    std::fill(cells + r * w, cells + (r + 1) * w, 0.0f);
                } else {
                    cells[r * w] = 0.0f;
                    cells[r * w + w - 1] = 0.0f;
                }
            }
        });
    } else {
        speed::forEachStrip(out.height(), 16, [&](long long first, long long end) {
            std::fill(out.data() + first * out.width(), out.data() + end * out.width(), 0.0f);
        });
    }
    const DirectDistance distance{gridRes};
    // Lanes of 32 cells: the rows of a lane stay in the cache while it
    // walks outward.
    Sweeper<DirectDistance> sweep(dem, distance, 32);
    float* o = out.data();
    // Larger grids sweep their octants on threads; the result is the same.
    const bool parallel =
        speed::threadCount() > 1 && static_cast<long long>(cols) * rows >= (1LL << 14);
    std::size_t next = 0;
    for (int c0 = 1; c0 <= cols; ++c0) {
        for (; next < stations.size() && stations[next].col == c0; ++next) {
            const int r0 = stations[next].row;
            const float eye = dem(c0, r0) + observerHeight;
            if (type == ViewshedOutput::BelowHorizon) {
                sweep.template run<false>(
                    c0, r0, eye,
                    [o](std::size_t i, float h, float a, float d) {
                        const double dd = d;
                        o[i] = static_cast<float>(dd * std::tan(h * kViewRadians) -
                                                  dd * std::tan(a * kViewRadians));
                    },
                    parallel);
            } else if (visitsSetEveryCell) {
                // One station: 1 where it sees the cell, 0 elsewhere, for a
                // Boolean output and a count alike.
                sweep.template run<true>(
                    c0, r0, eye,
                    [o](std::size_t i, float h, float a, float) { o[i] = h == a ? 1.0f : 0.0f; },
                    parallel);
            } else if (type == ViewshedOutput::Boolean) {
                // The finishing makes every count above 0 a 1: a visible
                // cell may take its 1 at once.
                sweep.template run<true>(
                    c0, r0, eye,
                    [o](std::size_t i, float h, float a, float) {
                        if (h == a) o[i] = 1.0f;
                    },
                    parallel);
            } else {
                sweep.template run<true>(
                    c0, r0, eye,
                    [o](std::size_t i, float h, float a, float) {
                        if (h == a) o[i] += 1.0f;
                    },
                    parallel);
            }
        }
        if (progress) progress(static_cast<float>(c0) / static_cast<float>(cols));
    }
    return out;
}
BorderedGrid visibilityIndexGrid(const BorderedGrid& dem, float observerHeight, float gridRes,
                                 const ProgressFn& progress, int threads) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out = BorderedGrid::withRing(cols, rows, 0.0f);
    if (cols < 1 || rows < 1) return out;
    const DistanceTable distance(cols, rows, gridRes);
    const double cells = static_cast<double>(rows) * static_cast<double>(cols);

    // One observer column: each observer's sweep counts the cells it sees.
    const auto observeColumn = [&](Sweeper<DistanceTable>& sweep, int oc) {
        for (int orow = 1; orow <= rows; ++orow) {
            long long count = 0;
            sweep.template run<true>(oc, orow, dem(oc, orow) + observerHeight,
                                     [&count](std::size_t, float h, float a, float) {
                                         if (h == a) ++count;
                                     });
            out(oc, orow) = static_cast<float>(100.0 * static_cast<double>(count) / cells);
        }
    };
    // The observer columns go over the cores in batches of a few columns a
    // thread, each strip writing only its own columns; after each batch the
    // calling thread reports its columns one by one. A count given here
    // holds for this index alone; 0 keeps the strips' own (all cores, or
    // what a test has set).
    const int batch = std::max(1, 4 * speed::threadCount(threads));
    for (int firstCol = 1; firstCol <= cols; firstCol += batch) {
        const int endCol = std::min(cols + 1, firstCol + batch);
        speed::forEachStrip(
            endCol - firstCol, 1,
            [&](long long first, long long end) {
                Sweeper<DistanceTable> sweep(dem, distance, 0);
                for (long long k = first; k < end; ++k)
                    observeColumn(sweep, firstCol + static_cast<int>(k));
            },
            threads);
        if (progress) {
            for (int oc = firstCol; oc < endCol; ++oc)
                progress(static_cast<float>(oc) / static_cast<float>(cols));
        }
    }
    return out;
}

}  // namespace kuv
