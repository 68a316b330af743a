// ADRA and FD8-Quinn: the two share rules and the proportional accumulation
// that pulls area up the slope with them.
//
// A share rule looks at one giving cell at a time: it settles the cell's
// channel status (marking it) and how the cell splits its area (a Split),
// and then the part that goes to one lower neighbour. The public routines
// settle the split at every call; the whole-DEM accumulation settles it once
// per giving cell, at its first share, and keeps it: by then every cell
// upslope of the giver is complete and marked, so later calls would settle
// it the same way.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "hydrology/adra_quinn_rows.h"
#include "hydrology/grid_passes.h"
#include "hydrology/partition_rules.h"
#include "hydrology/routing_engine.h"
#include "raster/ring_value.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

using namespace adrarows;
using partition::ShareKind;

// How a giving cell splits its area: the kind, its steepest-descent
// neighbour and up to two values (Σ and w for ADRA; e and S, Σ, or the
// steepest magnitude m and the scaled sum for FD8-Quinn).
struct Split {
    ShareKind kind = ShareKind::Nothing;
    int steepest = 0;
    double first = 0.0;
    double second = 0.0;
};

struct Grids {
    const float* z;
    d8::Offsets nb;
    partition::Runs runs;
};

// The ADRA split of giving cell g from its steepest descent, the sum of its
// downhill slopes and its local gradient, marking it as a channel cell when
// it is one.
template <class Channel, class Pointer>
Split adraSplitOf(const RoutingContext& ctx, const Grids& gr, std::size_t g, float area,
                  Channel* channels, const Pointer* matFlow, int steepest, double sum,
                  double tanS) {
    Split sp;
    sp.steepest = steepest;
    const double a = static_cast<double>(ctx.gridRes) * static_cast<double>(area);
    const double x = a * (tanS * tanS);
    if (x > static_cast<double>(ctx.UB) || partition::channelInflow(channels, matFlow, gr.nb, g))
        channels[g] = Channel{1};
    if (channels[g] == Channel{1}) {
        sp.kind = ShareKind::Channel;
    } else if (x < static_cast<double>(ctx.LB)) {
        sp.kind = ShareKind::Divergent;
        sp.first = sum;
    } else if (x > 0.0) {
        sp.kind = ShareKind::Blend;
        sp.first = sum;
        const double t = partition::transitionPosition(x, ctx.LB, ctx.UB);
        sp.second = ctx.sigmoidTransition ? partition::sigmoidalTransition(t)
                                          : partition::linearTransition(t);
    } else {
        sp.kind = ShareKind::Nothing;
    }
    return sp;
}

template <class Channel, class Pointer>
Split adraSplit(const RoutingContext& ctx, const Grids& gr, std::size_t g, float area,
                Channel* channels, const Pointer* matFlow) {
    double s[8];
    partition::neighbourSlopes(gr.z, gr.nb, g, gr.runs, s);
    return adraSplitOf(ctx, gr, g, area, channels, matFlow, partition::steepestLast(s),
                       partition::downhillSum(s),
                       partition::localGradient(gr.z, gr.nb, g, ctx.gridRes));
}

// A cell's byte of split state: before its split, bit 6 tells whether it is
// a start cell (no neighbour lower) and, for ADRA, bits 0-2 hold its
// steepest descent; at its split it becomes kSettled, the kind and the
// steepest descent (a start cell is never split: it has no receiver).
// The ADRA row parts and the start flags of a row, in the AVX2 copies where
// the processor has them (adra_quinn_avx2.cpp).
void adraRow(const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
             int count, double cardinal, double diagonal, double twoCells, double* __restrict sum,
             double* __restrict gradient2, std::uint8_t* __restrict info) {
    if (speed::useAvx2())
        return adraRowAvx2(zn, zc, zs, count, cardinal, diagonal, twoCells, sum, gradient2, info);
    adraRowRule(zn, zc, zs, count, cardinal, diagonal, twoCells, sum, gradient2, info);
}

void startRow(const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
              int count, std::uint8_t* __restrict info) {
    if (speed::useAvx2()) return startRowAvx2(zn, zc, zs, count, info);
    startRowRule(zn, zc, zs, count, info);
}

// The FD8-Quinn exponent of a cell of total area a (not a channel cell).
double quinnExponent(const RoutingContext& ctx, double a) {
    double e = std::pow(a / static_cast<double>(ctx.CIT) + 1.0, static_cast<double>(ctx.pVal));
    if (e > 100.0) e = 100.0;
    return e;
}

double quinnTotalArea(const RoutingContext& ctx, float area) {
    const double g = static_cast<double>(ctx.gridRes);
    return g * g * static_cast<double>(area);
}

// The FD8-Quinn split of giving cell g, marking it as a channel cell when it
// is one. When `power` is given, a powered or scaled split leaves there the
// power of each downhill slope it summed (of |s_k| or |s_k| / m), the
// numerator of that neighbour's share, and bit k of *powers set for each.
template <class Channel, class Pointer>
Split quinnSplit(const RoutingContext& ctx, const Grids& gr, std::size_t g, float area,
                 Channel* channels, const Pointer* matFlow, double* power = nullptr,
                 unsigned* powers = nullptr) {
    const double a = quinnTotalArea(ctx, area);
    if (a > static_cast<double>(ctx.CIT) || partition::channelInflow(channels, matFlow, gr.nb, g))
        channels[g] = Channel{1};
    double s[8];
    partition::neighbourSlopes(gr.z, gr.nb, g, gr.runs, s);
    Split sp;
    sp.steepest = partition::steepestLast(s);
    if (channels[g] == Channel{1}) {
        sp.kind = ShareKind::Channel;
        return sp;
    }
    const double e = quinnExponent(ctx, a);
    double p[8];
    unsigned downhill = 0;
    double powered = 0.0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0.0) {
            p[k] = std::pow(std::fabs(s[k]), e);
            powered += p[k];
            downhill |= 1u << k;
        }
    if (powered == 0.0) {
        // Every power underflowed: exponent 1 throughout.
        sp.kind = ShareKind::Divergent;
        sp.first = partition::downhillSum(s);
    } else if (!std::isfinite(powered)) {
        // A power overflowed: the same ratios with the slopes divided by the
        // steepest, whose term is then 1.
        const double m = partition::steepestMagnitude(s);
        double scaled = 0.0;
        for (int k = 0; k < 8; ++k)
            if (s[k] < 0.0) {
                p[k] = std::pow(std::fabs(s[k]) / m, e);
                scaled += p[k];
            }
        sp.kind = ShareKind::ScaledPower;
        sp.first = m;
        sp.second = scaled;
    } else {
        sp.kind = ShareKind::Powered;
        sp.first = e;
        sp.second = powered;
    }
    if (power != nullptr && sp.kind != ShareKind::Divergent) {
        for (int k = 0; k < 8; ++k)
            if ((downhill >> k) & 1u) power[k] = p[k];
        *powers = downhill;
    }
    return sp;
}

// The powers of the downhill slopes of recently split FD8-Quinn givers (see
// quinnSplit), one slot per giver, the slot chosen by the giver's index, so
// that a later share of the giver is its power over the sum without forming
// the power again. A giver whose slot was taken by another meanwhile has
// the power formed again, with the same bits.
class PowerCache {
  public:
    static constexpr int kBits = 12;
    PowerCache() : tags_(kSlots), powers_(kSlots * 8) {}

    // Keeps the powers of a powered or scaled split and its sum (S or Σ).
    void keep(std::size_t cell, const double* power, unsigned powers, double sum) {
        const std::size_t slot = cell & (kSlots - 1);
        tags_[slot] = Tag{sum, static_cast<std::uint32_t>(cell), static_cast<std::uint8_t>(powers)};
        for (int k = 0; k < 8; ++k)
            if ((powers >> k) & 1u) powers_[slot * 8 + static_cast<std::size_t>(k)] = power[k];
    }
    // The share towards direction k of the cell, the power kept for it over
    // the split's sum, when both are kept.
    bool share(std::size_t cell, int k, double& out) const {
        const std::size_t slot = cell & (kSlots - 1);
        const Tag& t = tags_[slot];
        if (t.cell != static_cast<std::uint32_t>(cell) || ((t.powers >> k) & 1u) == 0) return false;
        out = powers_[slot * 8 + static_cast<std::size_t>(k)] / t.sum;
        return true;
    }

  private:
    static constexpr std::size_t kSlots = std::size_t{1} << kBits;
    struct Tag {
        double sum = 0.0;
        std::uint32_t cell = 0xFFFFFFFFu;
        std::uint8_t powers = 0;
    };
    std::vector<Tag> tags_;
    std::vector<double> powers_;
};

// The part of the giver's area that goes to its neighbour `towards` (0..7,
// as seen from the giver); `exponent` gives e for a scaled split.
template <class Exponent>
double shareOf(const Split& sp, const Grids& gr, std::size_t g, int towards, Exponent&& exponent) {
    const double sd = std::fabs(partition::slope(gr.z, gr.nb, g, gr.runs, towards));
    const double delta = towards == sp.steepest ? 1.0 : 0.0;
    switch (sp.kind) {
        case ShareKind::Channel:
            return delta;
        case ShareKind::Divergent:
            return sd / sp.first;
        case ShareKind::Blend: {
            const double q = sd / sp.first;
            return q + (delta - q) * sp.second;
        }
        case ShareKind::Nothing:
            return 0.0;
        case ShareKind::Powered:
            return std::pow(sd, sp.first) / sp.second;
        case ShareKind::ScaledPower:
            return std::pow(sd / sp.first, exponent()) / sp.second;
    }
    return 0.0;
}

Grids gridsOf(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    return Grids{matrixB.data(), ctx.neighbours(), partition::Runs(ctx.gridRes)};
}

// The strictly higher neighbours of a cell that do not hold 999999.
std::uint8_t upslope(const float* z, const d8::Offsets& nb, std::size_t cell) {
    const float zc = z[cell];
    std::uint8_t m = 0;
    for (int k = 0; k < 8; ++k) {
        const float zn = z[cell + nb.off[k]];
        if (zn != kRingValue && zn > zc) m = static_cast<std::uint8_t>(m | (1u << k));
    }
    return m;
}

enum class Rule { ADRA, Quinn };

template <Rule R>
double fracFlowOf(RoutingContext& ctx, const BorderedGrid& matrixB, int Y, int X, int direction,
                  BorderedGrid& matrixCatchmentArea, BorderedGrid& channels,
                  const BorderedGrid& matFlow) {
    const Grids gr = gridsOf(ctx, matrixB);
    const std::size_t g = matrixB.index(X, Y);
    float* area = matrixCatchmentArea.data();
    if (area[g] == 0.0f) area[g] = 1.0f;
    const Split sp = R == Rule::ADRA
                         ? adraSplit(ctx, gr, g, area[g], channels.data(), matFlow.data())
                         : quinnSplit(ctx, gr, g, area[g], channels.data(), matFlow.data());
    const double share = shareOf(sp, gr, g, d8::opposite(direction - 1),
                                 [&] { return quinnExponent(ctx, quinnTotalArea(ctx, area[g])); });
    ctx.flowProportion = share * static_cast<double>(area[g]);
    return ctx.flowProportion;
}

template <Rule R>
void accumOf(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
             const BorderedGrid& matrixB, BorderedGrid& channels, const BorderedGrid& matFlow) {
    const float* z = matrixB.data();
    const d8::Offsets nb = ctx.neighbours();
    float* area = matrixCatchArea.data();
    const int width = matrixB.width();
    ctx.walker.pull(
        matrixB.index(col, row), area, nb, matrixB.size(),
        [&](std::size_t c) { return upslope(z, nb, c); },
        [&](std::size_t c) {
            double a = 1.0;
            for (unsigned m = upslope(z, nb, c); m != 0; m &= m - 1) {
                const int k = std::countr_zero(m);
                const std::size_t n = c + nb.off[k];
                const int Y = static_cast<int>(n / static_cast<std::size_t>(width));
                const int X = static_cast<int>(n % static_cast<std::size_t>(width));
                a += fracFlowOf<R>(ctx, matrixB, Y, X, k + 1, matrixCatchArea, channels, matFlow);
            }
            ++ctx.cellsDone;
            return storedArea(a);
        });
}

// The whole-DEM accumulation with one split kept per giving cell.
template <Rule R>
class ProportionalRouting {
  public:
    ProportionalRouting(RoutingContext& ctx, const BorderedGrid& matrixB, BorderedGrid&& matFlow)
        : ctx_(ctx), gr_(gridsOf(ctx, matrixB)), cells_(matrixB.size()), pointer_(cells_) {
        // The D8 codes as bytes (the ring, -99, as 99, which no rule reads as
        // a move); the single-precision grid is let go before the other
        // grids are made.
        const float* p = matFlow.data();
        for (std::size_t i = 0; i < cells_; ++i)
            pointer_[i] = p[i] < 0.0f ? d8::Ring : static_cast<std::uint8_t>(p[i]);
        matFlow.release();
        allocate(matrixB);
    }

    // From the D8 codes as bytes, which are taken over as they are.
    ProportionalRouting(RoutingContext& ctx, const BorderedGrid& matrixB, PointerGrid&& pointer)
        : ctx_(ctx), gr_(gridsOf(ctx, matrixB)), cells_(matrixB.size()) {
        pointer_.assign(pointer.data(), pointer.data() + pointer.size());
        pointer.release();
        allocate(matrixB);
    }

    ProportionalArea run(bool extendChannels) {
        flow::beginAccumulation(ctx_);
        float* area = area_.data();
        const d8::Offsets& nb = gr_.nb;
        const float* z = gr_.z;
        auto climb = [z, &nb](std::size_t c) { return upslope(z, nb, c); };
        auto total = [this, area](std::size_t c) { return this->total(c, area); };
        std::vector<std::uint8_t> visited(ctx_.optimizeForMemory ? cells_ : 0, 0);
        flow::accumulate(
            ctx_, cells_,
            [&](std::size_t cell) { return (info_[cell] & (kSettled | kStartCell)) == kStartCell; },
            [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
                return ctx_.walker.scan(cell, ctx_.levelDepthLimit, depthNum, level, visited.data(),
                                        nb, climb);
            },
            [&](std::size_t cell) {
                ctx_.walker.pull(cell, area, nb, cells_, climb, total);
                if (extendChannels &&
                    partition::channelInflow(channels_.data(), pointer_.data(), nb, cell))
                    channels_[cell] = 1;
            });
        // The splits are done with; the channel grid is the last thing made.
        release(first_);
        release(second_);
        release(info_);
        release(pointer_);
        ProportionalArea out;
        out.area = std::move(area_);
        if (extendChannels) {
            out.channels = BorderedGrid(out.area.colLo(), out.area.colHi(), out.area.rowLo(),
                                        out.area.rowHi());
            float* ch = out.channels.data();
            for (std::size_t i = 0; i < cells_; ++i) ch[i] = channels_[i] != 0 ? 1.0f : 0.0f;
        }
        return out;
    }

  private:
    void allocate(const BorderedGrid& matrixB) {
        area_.allocate(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi(), 0.0f);
        channels_.assign(cells_, 0);
        info_.assign(cells_, 0);
        first_.assign(cells_, 0.0);
        second_.assign(cells_, 0.0);
        prepare(matrixB);
    }

    // Before any split, a row at a time: each interior cell's start flag in
    // info_ and, for ADRA, its sum of downhill slopes in first_, dx² + dy² in
    // second_ and its steepest descent in info_. Its split then takes them
    // instead of forming them.
    void prepare(const BorderedGrid& matrixB) {
        const std::size_t width = static_cast<std::size_t>(matrixB.width());
        const double twoCells = 2.0 * static_cast<double>(ctx_.gridRes);
        for (int r = 1; r + 1 < matrixB.height(); ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * width + 1;
            const float* zc = gr_.z + at;
            const int count = static_cast<int>(width) - 2;
            if constexpr (R == Rule::ADRA)
                adraRow(zc - width, zc, zc + width, count, gr_.runs.cardinal, gr_.runs.diagonal,
                        twoCells, first_.data() + at, second_.data() + at, info_.data() + at);
            else
                startRow(zc - width, zc, zc + width, count, info_.data() + at);
        }
    }

    template <class T>
    static void release(std::vector<T>& v) {
        v.clear();
        v.shrink_to_fit();
    }

    float total(std::size_t cell, const float* area) {
        double a = 1.0;
        for (unsigned m = upslope(gr_.z, gr_.nb, cell); m != 0; m &= m - 1) {
            const int k = std::countr_zero(m);
            const std::size_t n = cell + gr_.nb.off[k];
            a += shareFrom(n, d8::opposite(k), area) * static_cast<double>(area[n]);
        }
        ++ctx_.cellsDone;
        return storedArea(a);
    }

    double shareFrom(std::size_t g, int towards, const float* area) {
        if constexpr (R == Rule::Quinn) {
            // A kept giver is settled, with a powered or scaled split: its
            // share is pow(|s_d|, e) / S, or pow(|s_d| / m, e) / Σ, with the
            // power its split formed for this neighbour.
            double share;
            if (powers_.share(g, towards, share)) return share;
        }
        Split sp;
        const std::uint8_t info = info_[g];
        if ((info & kSettled) == 0) {
            if constexpr (R == Rule::ADRA) {
                const double root = std::sqrt(second_[g]);
                sp = adraSplitOf(ctx_, gr_, g, area[g], channels_.data(), pointer_.data(), info & 7,
                                 first_[g], root == 0.0 ? partition::kFlatGradient : root);
            } else {
                double power[8];
                unsigned powers = 0;
                sp = quinnSplit(ctx_, gr_, g, area[g], channels_.data(), pointer_.data(), power,
                                &powers);
                if (powers != 0) {
                    powers_.keep(g, power, powers, sp.second);
                    info_[g] =
                        static_cast<std::uint8_t>(kSettled | (static_cast<unsigned>(sp.kind) << 3) |
                                                  static_cast<unsigned>(sp.steepest));
                    first_[g] = sp.first;
                    second_[g] = sp.second;
                    double share;
                    if (powers_.share(g, towards, share)) return share;
                }
            }
            info_[g] = static_cast<std::uint8_t>(kSettled | (static_cast<unsigned>(sp.kind) << 3) |
                                                 static_cast<unsigned>(sp.steepest));
            first_[g] = sp.first;
            second_[g] = sp.second;
        } else {
            sp.kind = static_cast<ShareKind>((info >> 3) & 7u);
            sp.steepest = info & 7;
            sp.first = first_[g];
            sp.second = second_[g];
        }
        return shareOf(sp, gr_, g, towards,
                       [&] { return quinnExponent(ctx_, quinnTotalArea(ctx_, area[g])); });
    }

    RoutingContext& ctx_;
    Grids gr_;
    std::size_t cells_;
    BorderedGrid area_;
    std::vector<std::uint8_t> pointer_;
    std::vector<std::uint8_t> channels_;
    std::vector<std::uint8_t> info_;
    std::vector<double> first_;
    std::vector<double> second_;
    PowerCache powers_;
};

}  // namespace

double fracFlow_ADRA(RoutingContext& ctx, const BorderedGrid& matrixB, int Y, int X, int direction,
                     BorderedGrid& matrixCatchmentArea, BorderedGrid& channels,
                     const BorderedGrid& matFlow) {
    return fracFlowOf<Rule::ADRA>(ctx, matrixB, Y, X, direction, matrixCatchmentArea, channels,
                                  matFlow);
}

double fracFlow_Quinn(RoutingContext& ctx, const BorderedGrid& matrixB, int Y, int X, int direction,
                      BorderedGrid& matrixCatchmentArea, BorderedGrid& channels,
                      const BorderedGrid& matFlow) {
    return fracFlowOf<Rule::Quinn>(ctx, matrixB, Y, X, direction, matrixCatchmentArea, channels,
                                   matFlow);
}

void ADRA_accum(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
                const BorderedGrid& matrixB, BorderedGrid& channels, const BorderedGrid& matFlow) {
    accumOf<Rule::ADRA>(ctx, row, col, matrixCatchArea, matrixB, channels, matFlow);
}

void Quinn_accum(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
                 const BorderedGrid& matrixB, BorderedGrid& channels, const BorderedGrid& matFlow) {
    accumOf<Rule::Quinn>(ctx, row, col, matrixCatchArea, matrixB, channels, matFlow);
}

ProportionalArea adraArea(RoutingContext& ctx, const BorderedGrid& matrixB,
                          BorderedGrid&& matFlow) {
    return ProportionalRouting<Rule::ADRA>(ctx, matrixB, std::move(matFlow)).run(ctx.createStreams);
}

ProportionalArea quinnArea(RoutingContext& ctx, const BorderedGrid& matrixB,
                           BorderedGrid&& matFlow) {
    return ProportionalRouting<Rule::Quinn>(ctx, matrixB, std::move(matFlow)).run(false);
}

ProportionalArea adraArea(RoutingContext& ctx, const BorderedGrid& matrixB, PointerGrid&& pointer) {
    return ProportionalRouting<Rule::ADRA>(ctx, matrixB, std::move(pointer)).run(ctx.createStreams);
}

ProportionalArea quinnArea(RoutingContext& ctx, const BorderedGrid& matrixB,
                           PointerGrid&& pointer) {
    return ProportionalRouting<Rule::Quinn>(ctx, matrixB, std::move(pointer)).run(false);
}

}  // namespace kuv
