// Mass accumulation by D8, FD8 and D-infinity, and its run procedure.

#include "hydrology/mass_accumulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "hydrology/flow_walk_states.h"
#include "hydrology/routing_engine.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/row_blocks.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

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
        return z[n] != kRingValue && z[n] > z[x];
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
        return z[n] != kRingValue && z[n] > z[x];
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

namespace {

// The D8 pointer of calcD8Pointer over the whole grid (99 on the ring), its
// interior rows in strips over the cores; progress r / (rows + 1) after
// every row r = 0 .. rows + 1 in order, on the calling thread.
PointerGrid d8PointerInStrips(const MassContext& ctx, const BorderedGrid& dem,
                              const ProgressFn& progress) {
    const int cols = ctx.cols, rows = ctx.rows;
    PointerGrid pointer = PointerGrid::withRing(cols, rows, d8::Ring);
    const auto report = [&](int r) {
        if (progress)
            progress(static_cast<float>(static_cast<double>(r) / static_cast<double>(rows + 1)));
    };
    report(0);
    speed::forEachStripInOrder(
        rows,
        [&](long long first, long long end) {
            for (int r = static_cast<int>(first) + 1; r <= static_cast<int>(end); ++r)
                d8PointerRow(dem.rowPtr(r - 1) + 1, dem.rowPtr(r) + 1, dem.rowPtr(r + 1) + 1, cols,
                             ctx.gridRes, &pointer(1, r));
        },
        [&](long long first, long long end) {
            for (long long r = first + 1; r <= end; ++r) report(static_cast<int>(r));
            return true;
        });
    report(rows + 1);
    return pointer;
}

// The D8 mass by walks down the flow paths instead of pulls up them. A
// cell's mass is its loading plus the passes of the neighbours that drain
// into it, added in neighbour order; it depends on nothing else, so it is
// the same bits whichever way the cells are reached, as long as each is
// worked out after all of its givers. Each cell's byte in `state` holds its
// direction (0..7, 8 for no move) and the number of its givers not yet
// done (ten a giver), or kHead plus the direction for a cell with none. A
// walk starts at every head, works its cell out, takes one giver off its
// receiver and goes on into the receiver once that was the last, otherwise
// stops. With several threads the heads are taken in row strips and a
// receiver's count is taken off atomically, so exactly one walk goes on
// into each cell, after all its givers are written.
using flow_walks::kHead;
using flow_walks::kNoMove;
using flow_walks::kPerGiver;

template <bool Threaded>
void d8MassWalks(const MassContext& ctx, std::uint8_t* state, BorderedGrid& mass,
                 const BorderedGrid& loading, const BorderedGrid& efficiency,
                 const std::function<void(int row)>& afterRow) {
    const d8::Offsets nb(ctx.cols + 2);
    float* m = mass.data();
    const float* load = loading.data();
    const float* eff = efficiency.data();
    const auto direction = [state](std::size_t i) {
        return flow_walks::direction<Threaded>(state, i);
    };
    const auto lastGiver = [state](std::size_t j) {
        return flow_walks::lastGiver<Threaded>(state, j);
    };
    const auto walkFrom = [&](std::size_t x) {
        for (;;) {
            float sum = load[x];
            for (int k = 0; k < 8; ++k) {
                const std::size_t n = x + nb.off[k];
                if (direction(n) == d8::opposite(k)) sum += m[n] * (eff[n] / 100.0f);
            }
            m[x] = sum <= 0.0f ? 0.0f : sum;
            const std::uint8_t d = direction(x);
            if (d == kNoMove) return;
            const std::size_t j = x + nb.off[d];
            if (!lastGiver(j)) return;
            x = j;
        }
    };
    const std::size_t width = static_cast<std::size_t>(ctx.cols) + 2;
    speed::forEachStripInOrder(
        ctx.rows,
        [&](long long first, long long end) {
            for (std::size_t r = static_cast<std::size_t>(first) + 1;
                 r <= static_cast<std::size_t>(end); ++r)
                for (std::size_t i = r * width + 1; i < r * width + width - 1; ++i) {
                    // A head's byte is never changed by another walk.
                    const std::uint8_t b = Threaded ? std::atomic_ref<std::uint8_t>(state[i]).load(
                                                          std::memory_order_relaxed)
                                                    : state[i];
                    if (b >= kHead) walkFrom(i);
                }
        },
        [&](long long first, long long end) {
            if (afterRow)
                for (long long r = first + 1; r <= end; ++r) afterRow(static_cast<int>(r));
            return true;
        });
}

// Works the D8 mass out by d8MassWalks, turning `pointer` into the walk
// states. Returns false, with `pointer` and `mass` as they came, when a
// cell's code is neither 0 nor a move to an interior cell: the pull from
// the outlets leaves such cells and their givers pending, which the walks
// cannot tell.
bool d8MassDownstream(const MassContext& ctx, PointerGrid& pointer, BorderedGrid& mass,
                      const BorderedGrid& loading, const BorderedGrid& efficiency,
                      const std::function<void(int row)>& afterRow) {
    const int cols = ctx.cols, rows = ctx.rows;
    const d8::Offsets nb(cols + 2);
    std::uint8_t direction[256];
    std::fill(std::begin(direction), std::end(direction), std::uint8_t{255});
    direction[0] = kNoMove;
    for (int k = 0; k < 8; ++k) direction[d8::code[k]] = static_cast<std::uint8_t>(k);
    std::uint8_t* p = pointer.data();
    float* m = mass.data();
    // The givers of every cell, kept in the mass grid until the states are
    // written (a strip reads its neighbours' codes, which no strip changes
    // yet).
    std::atomic<bool> foreign{false};
    speed::forEachRowStrip(rows, [&](int first, int end) {
        bool bad = false;
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t row = mass.index(0, r);
            for (std::size_t i = row + 1; i <= row + static_cast<std::size_t>(cols); ++i) {
                const std::uint8_t d = direction[p[i]];
                bad |= d == 255 || (d != kNoMove && p[i + nb.off[d]] == d8::Ring);
                int givers = 0;
                for (int k = 0; k < 8; ++k) givers += p[i + nb.off[k]] == d8::inflowCode[k];
                m[i] = static_cast<float>(givers);
            }
        }
        if (bad) foreign.store(true, std::memory_order_relaxed);
    });
    const auto reset = [&](auto&& cell) {
        speed::forEachRowStrip(rows, [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                const std::size_t row = mass.index(0, r);
                for (std::size_t i = row + 1; i <= row + static_cast<std::size_t>(cols); ++i)
                    cell(i);
            }
        });
    };
    if (foreign.load()) {
        reset([&](std::size_t i) { m[i] = kMassPending; });
        return false;
    }
    reset([&](std::size_t i) {
        const int givers = static_cast<int>(m[i]);
        const std::uint8_t d = direction[p[i]];
        p[i] = static_cast<std::uint8_t>(givers == 0 ? kHead + d : d + kPerGiver * givers);
        m[i] = kMassPending;
    });
    if (speed::threadCount() > 1)
        d8MassWalks<true>(ctx, p, mass, loading, efficiency, afterRow);
    else
        d8MassWalks<false>(ctx, p, mass, loading, efficiency, afterRow);
    return true;
}

}  // namespace

BorderedGrid massAccumulation(const MassContext& ctx, MassMethod method, BorderedGrid&& dem,
                              const BorderedGrid& loading, const BorderedGrid& efficiency,
                              const std::function<void(int row)>& afterRow,
                              const ProgressFn& pointerProgress) {
    const int cols = ctx.cols, rows = ctx.rows;
    PointerGrid d8Pointer;
    BorderedGrid dinfPointer;
    if (method == MassMethod::D8) {
        d8Pointer = d8PointerInStrips(ctx, dem, pointerProgress);
        dem.release();
    } else if (method == MassMethod::DInfinity) {
        DinfPointer(ctx, dem, dinfPointer);
        dem.release();
    }
    BorderedGrid mass = BorderedGrid::withRing(cols, rows, kMassPending);
    if (method == MassMethod::D8 &&
        d8MassDownstream(ctx, d8Pointer, mass, loading, efficiency, afterRow))
        return mass;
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
