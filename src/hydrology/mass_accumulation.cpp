// Mass accumulation by D8, FD8 and D-infinity, and its run procedure.

#include "hydrology/mass_accumulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "hydrology/routing_engine.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

constexpr float kRing = 999999.0f;

// The depth-first walk from `start`: every neighbour n (in neighbour order)
// of a cell x for which sends(x, n, k) holds and whose mass is pending is computed first,
// then the cell itself by value(cell). The pending cells wait on an
// explicit stack, each with the next neighbour it is to look at.
template <class Sends, class Value>
void walk(BorderedGrid& mass, std::size_t start, const d8::Offsets& nb, Sends&& sends,
          Value&& value) {
    struct Pending {
        std::size_t cell;
        int next;
    };
    float* m = mass.data();
    // One stack for the walks of the thread, so that the many short walks
    // from the outlets of flats allocate nothing.
    thread_local std::vector<Pending> stack;
    stack.clear();
    stack.push_back({start, 0});
    while (!stack.empty()) {
        Pending& top = stack.back();
        bool descended = false;
        while (top.next < 8) {
            const int k = top.next++;
            const std::size_t n = top.cell + nb.off[k];
            if (m[n] == kMassPending && sends(top.cell, n, k)) {
                stack.push_back({n, 0});
                descended = true;
                break;
            }
        }
        if (descended) continue;
        const std::size_t cell = top.cell;
        stack.pop_back();
        const float v = value(cell);
        m[cell] = v <= 0.0f ? 0.0f : v;
    }
    // A long walk's stack is not kept for the rest of the thread's life.
    if (stack.capacity() > 65536) std::vector<Pending>().swap(stack);
}

// The pass of a donor: its mass times (its efficiency / 100 × share).
inline float pass(float mass, float efficiency, float share) {
    const float e = efficiency / 100.0f;
    const float part = e * share;
    return mass * part;
}

// The share a D-infinity donor of azimuth a gives its neighbour in
// direction k (where the donor lies as seen from the receiver), 0 when it
// gives none: the direction from the donor to the receiver is `toward`,
// and the share falls linearly from 1 there to 0 at 45 degrees away.
float dinfShare(int k, float a) {
    const double az = static_cast<double>(a);
    auto band = [az](double toward) -> float {
        if (!(az > toward - 45.0 && az < toward + 45.0)) return 0.0f;
        const double share =
            az > toward ? 1.0 - (az - toward) / 45.0 : (az - (toward - 45.0)) / 45.0;
        return std::max(static_cast<float>(share), 0.0f);
    };
    switch (k) {
        case 0:  // north-east neighbour, towards the south-west
            return band(225.0);
        case 1:  // east, towards the west
            return band(270.0);
        case 2:  // south-east, towards the north-west
            return band(315.0);
        case 3:  // south, towards the north: 315 < a <= 360 or 0 <= a < 45
            if (az > 315.0 && az <= 360.0)
                return std::max(static_cast<float>((az - 315.0) / 45.0), 0.0f);
            if (az >= 0.0 && az < 45.0)
                return std::max(static_cast<float>((45.0 - az) / 45.0), 0.0f);
            return 0.0f;
        case 4:  // south-west, towards the north-east: 0 < a < 90
            if (!(az > 0.0 && az < 90.0)) return 0.0f;
            return std::max(static_cast<float>(az > 45.0 ? 1.0 - (az - 45.0) / 45.0 : az / 45.0),
                            0.0f);
        case 5:  // west, towards the east
            return band(90.0);
        case 6:  // north-west, towards the south-east
            return band(135.0);
        default:  // north, towards the south
            return band(180.0);
    }
}

}  // namespace

void D8MassAccum(const MassContext& ctx, const PointerGrid& pointer, BorderedGrid& mass,
                 const BorderedGrid& loading, const BorderedGrid& efficiency, int row, int col) {
    const d8::Offsets nb(ctx.cols + 2);
    const std::uint8_t* p = pointer.data();
    const float* m = mass.data();
    const float* load = loading.data();
    const float* eff = efficiency.data();
    auto drains = [&](std::size_t, std::size_t n, int k) { return p[n] == d8::inflowCode[k]; };
    walk(mass, mass.index(col, row), nb, drains, [&](std::size_t x) {
        float sum = load[x];
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = x + nb.off[k];
            if (drains(x, n, k)) sum += m[n] * (eff[n] / 100.0f);
        }
        return sum;
    });
}

namespace {

// The donor's slope towards neighbour k: the drop over gridRes in single
// precision for a cardinal neighbour, over 1.4142 × gridRes in double for
// a diagonal one.
inline double donorSlope(const MassContext& ctx, const float* z, std::size_t donor,
                         std::ptrdiff_t offset, int k) {
    const float drop = z[donor + offset] - z[donor];
    return d8::isDiagonal(k)
               ? static_cast<double>(drop) / (static_cast<double>(ctx.gridRes) * d8::kDiagonal)
               : static_cast<double>(drop / ctx.gridRes);
}

// Σ|s_k|^p over the donor's strictly lower neighbours, in neighbour order.
inline double slopePowerSum(const double (&s)[8], double p) {
    double sum = 0.0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0.0) sum += std::pow(std::fabs(s[k]), p);
    return sum;
}

}  // namespace

float fracFlowMass(const MassContext& ctx, int direction, int col, int row,
                   const BorderedGrid& dem) {
    const d8::Offsets nb(ctx.cols + 2);
    const std::size_t donor = dem.index(col, row);
    double s[8];
    for (int k = 0; k < 8; ++k) s[k] = donorSlope(ctx, dem.data(), donor, nb.off[k], k);
    // The receiver lies opposite the direction in which the donor is seen.
    const int r = d8::opposite(direction - 1);
    if (!(s[r] < 0.0)) return 0.0f;
    const double p = static_cast<double>(ctx.p);
    const double sum = slopePowerSum(s, p);
    if (sum > 0.0 && std::isfinite(sum))
        return static_cast<float>(std::pow(std::fabs(s[r]), p) / sum);
    // Every power underflowed or one overflowed: the same ratios from the
    // slopes divided by the one whose power is largest.
    double scale = std::fabs(s[r]);
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0.0) {
            const double a = std::fabs(s[k]);
            if (p > 0.0 ? a > scale : a < scale) scale = a;
        }
    double scaled = 0.0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0.0) scaled += std::pow(std::fabs(s[k]) / scale, p);
    return static_cast<float>(std::pow(std::fabs(s[r]) / scale, p) / scaled);
}

void FD8MassAccum(const MassContext& ctx, const BorderedGrid& dem, BorderedGrid& mass,
                  const BorderedGrid& loading, const BorderedGrid& efficiency, int row, int col) {
    const int width = ctx.cols + 2;
    const d8::Offsets nb(width);
    const float* z = dem.data();
    const float* m = mass.data();
    const float* load = loading.data();
    const float* eff = efficiency.data();
    auto contributes = [z](std::size_t x, std::size_t n, int) {
        return z[n] != kRing && z[n] > z[x];
    };
    walk(mass, mass.index(col, row), nb, contributes, [&](std::size_t x) {
        float sum = load[x];
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = x + nb.off[k];
            if (!contributes(x, n, k)) continue;
            const int nc = static_cast<int>(n % width), nr = static_cast<int>(n / width);
            sum += pass(m[n], eff[n], fracFlowMass(ctx, k + 1, nc, nr, dem));
        }
        return sum;
    });
}

namespace {

// FD8MassAccum for the whole-DEM run, with each donor's Σ|s_k|^p worked out
// once, at its first share, and kept in `sums` (NaN until then): the share
// is then |s_r|^p / Σ by the same operations as fracFlowMass, which the
// rare donor whose sum is 0 or not finite still calls for its fallback.
void FD8MassAccumOnce(const MassContext& ctx, const BorderedGrid& dem, BorderedGrid& mass,
                      const BorderedGrid& loading, const BorderedGrid& efficiency,
                      std::vector<double>& sums, int row, int col) {
    const int width = ctx.cols + 2;
    const d8::Offsets nb(width);
    const float* z = dem.data();
    const float* m = mass.data();
    const float* load = loading.data();
    const float* eff = efficiency.data();
    const double p = static_cast<double>(ctx.p);
    auto contributes = [z](std::size_t x, std::size_t n, int) {
        return z[n] != kRing && z[n] > z[x];
    };
    auto share = [&](std::size_t n, int k) {
        // The receiver lies opposite the direction k in which donor n is seen.
        const int r = d8::opposite(k);
        const double sr = donorSlope(ctx, z, n, nb.off[r], r);
        if (!(sr < 0.0)) return 0.0f;
        double& sum = sums[n];
        if (std::isnan(sum)) {
            double s[8];
            for (int j = 0; j < 8; ++j) s[j] = donorSlope(ctx, z, n, nb.off[j], j);
            sum = slopePowerSum(s, p);
        }
        if (sum > 0.0 && std::isfinite(sum))
            return static_cast<float>(std::pow(std::fabs(sr), p) / sum);
        return fracFlowMass(ctx, k + 1, static_cast<int>(n % width), static_cast<int>(n / width),
                            dem);
    };
    walk(mass, mass.index(col, row), nb, contributes, [&](std::size_t x) {
        float sum = load[x];
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = x + nb.off[k];
            if (contributes(x, n, k)) sum += pass(m[n], eff[n], share(n, k));
        }
        return sum;
    });
}

}  // namespace

void DinfPointer(const MassContext& ctx, const BorderedGrid& DEM, BorderedGrid& flowPointer) {
    // The flow routing tool's pointer: the same facet rule, worked a row at
    // a time.
    RoutingContext routing;
    routing.totalCol = ctx.cols;
    routing.totalRow = ctx.rows;
    routing.gridRes = ctx.gridRes;
    flowPointer = createDinfPointer(routing, DEM);
}

void DinfMassAccum(const MassContext& ctx, const BorderedGrid& pointer, BorderedGrid& mass,
                   const BorderedGrid& loading, const BorderedGrid& efficiency, int row, int col) {
    const d8::Offsets nb(ctx.cols + 2);
    const float* a = pointer.data();
    const float* m = mass.data();
    const float* load = loading.data();
    const float* eff = efficiency.data();
    auto sends = [a](std::size_t, std::size_t n, int k) { return dinfShare(k, a[n]) > 0.0f; };
    walk(mass, mass.index(col, row), nb, sends, [&](std::size_t x) {
        float sum = load[x];
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = x + nb.off[k];
            const float share = dinfShare(k, a[n]);
            if (share > 0.0f) sum += pass(m[n], eff[n], share);
        }
        return sum;
    });
}

BorderedGrid massAccumulation(const MassContext& ctx, MassMethod method, BorderedGrid&& dem,
                              const BorderedGrid& loading, const BorderedGrid& efficiency,
                              const std::function<void(int row)>& afterRow,
                              const ProgressFn& pointerProgress) {
    const int cols = ctx.cols, rows = ctx.rows;
    PointerGrid d8Pointer;
    BorderedGrid dinfPointer;
    if (method == MassMethod::D8) {
        d8Pointer = PointerGrid::withRing(cols, rows);
        calcD8Pointer(dem, {}, d8Pointer, 0, rows + 1, 0, cols + 1, ctx.gridRes, pointerProgress);
        dem.release();
    } else if (method == MassMethod::DInfinity) {
        DinfPointer(ctx, dem, dinfPointer);
        dem.release();
    }
    BorderedGrid mass = BorderedGrid::withRing(cols, rows, kMassPending);
    std::vector<double> donorSums;
    if (method == MassMethod::FD8) donorSums.assign(mass.size(), std::nan(""));
    const d8::Offsets nb(cols + 2);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = mass.index(c, r);
            switch (method) {
                case MassMethod::D8:
                    if (d8Pointer.data()[i] == 0)
                        D8MassAccum(ctx, d8Pointer, mass, loading, efficiency, r, c);
                    break;
                case MassMethod::DInfinity:
                    if (dinfPointer.data()[i] == -1.0f)
                        DinfMassAccum(ctx, dinfPointer, mass, loading, efficiency, r, c);
                    break;
                case MassMethod::FD8: {
                    const float* z = dem.data();
                    bool lower = false;
                    for (int k = 0; k < 8; ++k) lower = lower || z[i + nb.off[k]] < z[i];
                    if (!lower)
                        FD8MassAccumOnce(ctx, dem, mass, loading, efficiency, donorSums, r, c);
                    break;
                }
            }
        }
        if (afterRow) afterRow(r);
    }
    return mass;
}

}  // namespace kuv
