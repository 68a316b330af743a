// FD8 and FRho8 contributing area: every cell passes its area to all of its
// strictly lower neighbours, in shares proportional to the slope to each
// neighbour raised to the exponent p. FRho8 differs only in the diagonal
// distance, sqrt(2 - r) cells with r the giving cell's random number.
//
// Slopes are formed from single-precision elevation differences and divided
// in double precision; powers, sums and shares are double; a cell's area is
// 1 plus its eight shares, added in neighbour order, stored in single
// precision.

#include <bit>
#include <cmath>
#include <vector>

#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"

namespace kuv {

namespace {

// The share of the downward slope t among the downward (negative) slopes s
// when the sum of their powers is not finite: every slope is divided by the
// one whose power is largest, which keeps the ratios and brings the sum
// within range.
double scaledShare(const double s[8], double t, double mu) {
    double m = 0.0;
    double largest = -HUGE_VAL;
    for (int j = 0; j < 8; ++j)
        if (s[j] < 0.0) {
            const double w = mu * std::log(std::fabs(s[j]));
            if (w > largest) {
                largest = w;
                m = std::fabs(s[j]);
            }
        }
    double sum = 0.0;
    for (int j = 0; j < 8; ++j)
        if (s[j] < 0.0) sum += std::pow(std::fabs(s[j]) / m, mu);
    return std::pow(t / m, mu) / sum;
}

// The shares of one giving cell.
struct FD8Graph {
    const float* z;
    const Grid<float>* field;  // null or empty: r = 0 everywhere
    int width;
    flow::Neighbours nb;
    double cardinal;     // gridRes
    double fd8Diagonal;  // 2^0.5 × gridRes
    double mu;

    // Neighbours strictly higher than the cell (and not the ring value).
    std::uint8_t higher(std::size_t cell) const {
        const float zc = z[cell];
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k) {
            const float zn = z[cell + nb.off[k]];
            if (zn != kFlowRing && zn > zc) m = static_cast<std::uint8_t>(m | (1u << k));
        }
        return m;
    }
    double diagonal(std::size_t cell) const {
        if (field == nullptr || field->empty()) return fd8Diagonal;
        const int r = static_cast<int>(cell / static_cast<std::size_t>(width));
        const int c = static_cast<int>(cell % static_cast<std::size_t>(width));
        const float rv = (*field)(c, r);
        return std::pow(static_cast<double>(2.0f - rv), 0.5) * cardinal;
    }
    // The part of the giving cell's area that goes to its neighbour in
    // direction `towards` (0..7, NE..N as seen from the giving cell).
    double proportion(std::size_t giver, int towards) const {
        const float zc = z[giver];
        const double diag = diagonal(giver);
        double s[8];
        for (int j = 0; j < 8; ++j)
            s[j] = static_cast<double>(z[giver + nb.off[j]] - zc) /
                   (flow::isDiagonal(j) ? diag : cardinal);
        const double t = std::fabs(s[towards]);
        double sum = 0.0;
        for (int j = 0; j < 8; ++j)
            if (s[j] < 0.0) sum += std::pow(std::fabs(s[j]), mu);
        if (!std::isfinite(sum)) return scaledShare(s, t, mu);
        if (sum > 0.0) return std::pow(t, mu) / sum;
        // Every power underflowed: plain slope proportions.
        sum = 0.0;
        for (int j = 0; j < 8; ++j)
            if (s[j] < 0.0) sum += std::fabs(s[j]);
        return t / sum;
    }
    float total(std::size_t cell, const float* area) const {
        const std::uint8_t m = higher(cell);
        double a = 1.0;
        for (int k = 0; k < 8; ++k) {
            if ((m >> k) & 1u) {
                const std::size_t n = cell + nb.off[k];
                a += proportion(n, flow::opposite(k)) * static_cast<double>(area[n]);
            }
        }
        return static_cast<float>(a);
    }
};

FD8Graph makeGraph(const BorderedGrid& matrixB, const Grid<float>& field, int totalCol,
                   float gridRes, float mu) {
    FD8Graph g{matrixB.data(),
               &field,
               totalCol + 2,
               flow::Neighbours(totalCol + 2),
               static_cast<double>(gridRes),
               std::pow(2.0, 0.5) * static_cast<double>(gridRes),
               static_cast<double>(mu)};
    return g;
}

}  // namespace

FlowShare fracFlow(const RoutingContext& ctx, const BorderedGrid& matrixB, int X, int Y,
                   int direction, const BorderedGrid& matrixCatchmentArea, float mu) {
    const FD8Graph g = makeGraph(matrixB, ctx.randomField, ctx.totalCol, ctx.gridRes, mu);
    const std::size_t giver = matrixB.index(Y, X);
    FlowShare share;
    share.proportion = g.proportion(giver, flow::opposite(direction - 1));
    share.flowProportion =
        share.proportion * static_cast<double>(matrixCatchmentArea.data()[giver]);
    return share;
}

void DfracAREA(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
               const BorderedGrid& matrixB, float mu) {
    const FD8Graph g = makeGraph(matrixB, ctx.randomField, ctx.totalCol, ctx.gridRes, mu);
    float* area = matrixCatchArea.data();
    ctx.walker.pull(
        matrixB.index(col, row), area, g.nb, matrixB.size(),
        [&](std::size_t c) { return g.higher(c); },
        [&](std::size_t c) {
            ++ctx.cellsDone;
            return g.total(c, area);
        });
}

bool FD8Scan(RoutingContext& ctx, int row, int col, Grid<std::int32_t>& depthSearch,
             const BorderedGrid& matrixB, std::int32_t depthNum, Grid<std::uint8_t>& visited) {
    const FD8Graph g = makeGraph(matrixB, ctx.randomField, ctx.totalCol, ctx.gridRes, 0.0f);
    const bool hit =
        ctx.walker.scan(matrixB.index(col, row), ctx.levelDepthLimit, depthNum, depthSearch.data(),
                        visited.data(), g.nb, [&](std::size_t c) { return g.higher(c); });
    ctx.scanDepth = 0;
    return hit;
}

bool isFD8Outlet(const BorderedGrid& matrixB, const flow::Neighbours& nb, std::size_t cell) {
    const float* z = matrixB.data();
    const float zc = z[cell];
    for (int k = 0; k < 8; ++k)
        if (z[cell + nb.off[k]] < zc) return false;
    return true;
}

namespace {

// The accumulation of fd8Accumulate. Every cell's slopes and the sum S of
// the powers of its downward slopes are found once, before the walks; a
// share is then |t|^p / S with t the slope to the receiving cell, formed by
// the same operations as in fracFlow, so the values are those of fracFlow.
class FastFD8 {
  public:
    FastFD8(const BorderedGrid& dem, const Grid<float>& field, int cols, int rows, float gridRes,
            float mu)
        : z_(dem.data()),
          field_(field.empty() ? nullptr : &field),
          width_(cols + 2),
          nb_(cols + 2),
          cardinal_(static_cast<double>(gridRes)),
          fd8Diagonal_(std::pow(2.0, 0.5) * static_cast<double>(gridRes)),
          mu_(static_cast<double>(mu)),
          sum_(dem.size(), -1.0),
          higher_(dem.size(), 0) {
        if (field_ != nullptr)
            for (int k = 0; k < 1000; ++k) {
                rValue_[k] = static_cast<float>(static_cast<double>(k) / 1000.0);
                rDiagonal_[k] = std::pow(static_cast<double>(2.0f - rValue_[k]), 0.5) * cardinal_;
            }
        const bool positive = cardinal_ > 0.0 && cardinal_ <= 3.4e38;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * width_ + c;
                const float zc = z_[i];
                const double diag = diagonalAt(c, r);
                const std::uint32_t diagClass = distanceClassAt(c, r);
                const bool bySign = positive && diag > 0.0 && diag <= 1e300;
                double sum = 0.0;
                bool lower = false;
                std::uint8_t up = 0;
                for (int j = 0; j < 8; ++j) {
                    const float zn = z_[i + nb_.off[j]];
                    const float dz = zn - zc;
                    const bool diagonal = flow::isDiagonal(j);
                    const double d = diagonal ? diag : cardinal_;
                    // With positive distances the slope is negative exactly
                    // when the difference is (no double quotient of a float
                    // by a distance of single-precision range is 0).
                    if (bySign ? dz < 0.0f : static_cast<double>(dz) / d < 0.0) {
                        lower = true;
                        sum += power(dz, diagonal ? diagClass : 0u, d);
                    }
                    if (zn != kFlowRing && zn > zc) up = static_cast<std::uint8_t>(up | (1u << j));
                }
                sum_[i] = lower ? sum : -1.0;  // -1: an outlet, which gives nothing
                higher_[i] = up;
            }
    }

    const flow::Neighbours& nb() const { return nb_; }
    bool isOutlet(std::size_t cell) const { return sum_[cell] < 0.0; }
    std::uint8_t higher(std::size_t cell) const { return higher_[cell]; }
    const std::uint8_t* higherMask() const { return higher_.data(); }

    float total(std::size_t cell, const float* area) const {
        double a = 1.0;
        const float zc = z_[cell];
        for (unsigned m = higher_[cell]; m != 0; m &= m - 1) {
            const int k = std::countr_zero(m);
            const std::size_t n = cell + nb_.off[k];
            const bool diagonal = flow::isDiagonal(k);
            const double d = diagonal ? diagonalOf(n) : cardinal_;
            const float dz = zc - z_[n];
            const double t = std::fabs(static_cast<double>(dz) / d);
            const double s = sum_[n];
            const double share = !std::isfinite(s) ? overflowShare(n, t)
                                 : s > 0.0 ? power(dz, diagonal ? distanceClassOf(n) : 0u, d) / s
                                           : t / plainSum(n);
            a += share * static_cast<double>(area[n]);
        }
        return static_cast<float>(a);
    }

  private:
    // |dz / d|^p, the power of a slope; remembered by the bits of the
    // elevation difference dz and the class of the distance d (0 cardinal,
    // 1 the FD8 diagonal or 1 + k for the FRho8 diagonal of r = k / 1000,
    // kNoClass for a distance not remembered), since DEMs repeat their
    // differences and a power costs more than a look-up.
    static constexpr std::uint32_t kNoClass = 0xFFFFFFFFu;
    static constexpr int kCacheBits = 15;
    struct Remembered {
        std::uint64_t key = ~std::uint64_t{0};
        double value = 0.0;
    };
    double power(float dz, std::uint32_t distanceClass, double d) const {
        if (distanceClass == kNoClass) return std::pow(std::fabs(static_cast<double>(dz) / d), mu_);
        const std::uint64_t key =
            (static_cast<std::uint64_t>(distanceClass) << 32) | std::bit_cast<std::uint32_t>(dz);
        Remembered& e = cache_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)];
        if (e.key != key) {
            e.key = key;
            e.value = std::pow(std::fabs(static_cast<double>(dz) / d), mu_);
        }
        return e.value;
    }
    std::uint32_t classFor(float r) const {
        const int k = static_cast<int>(r * 1000.0f + 0.5f);
        if (k >= 0 && k < 1000 && rValue_[k] == r) return static_cast<std::uint32_t>(k) + 1u;
        return kNoClass;
    }
    std::uint32_t distanceClassAt(int c, int r) const {
        return field_ == nullptr ? 1u : classFor((*field_)(c, r));
    }
    std::uint32_t distanceClassOf(std::size_t cell) const {
        if (field_ == nullptr) return 1u;
        const auto i = static_cast<std::uint32_t>(cell);
        const auto w = static_cast<std::uint32_t>(width_);
        return classFor((*field_)(static_cast<int>(i % w), static_cast<int>(i / w)));
    }
    double diagonalFor(float r) const {
        const int k = static_cast<int>(r * 1000.0f + 0.5f);
        if (k >= 0 && k < 1000 && rValue_[k] == r) return rDiagonal_[k];
        return std::pow(static_cast<double>(2.0f - r), 0.5) * cardinal_;
    }
    double diagonalAt(int c, int r) const {
        return field_ == nullptr ? fd8Diagonal_ : diagonalFor((*field_)(c, r));
    }
    double diagonalOf(std::size_t cell) const {
        if (field_ == nullptr) return fd8Diagonal_;
        const auto i = static_cast<std::uint32_t>(cell);
        const auto w = static_cast<std::uint32_t>(width_);
        return diagonalFor((*field_)(static_cast<int>(i % w), static_cast<int>(i / w)));
    }
    // The share of slope t of a cell whose sum of powers overflowed.
    double overflowShare(std::size_t cell, double t) const {
        const float zc = z_[cell];
        const auto w = static_cast<std::uint32_t>(width_);
        const auto i = static_cast<std::uint32_t>(cell);
        const double diag = diagonalAt(static_cast<int>(i % w), static_cast<int>(i / w));
        double s[8];
        for (int j = 0; j < 8; ++j)
            s[j] = static_cast<double>(z_[cell + nb_.off[j]] - zc) /
                   (flow::isDiagonal(j) ? diag : cardinal_);
        return scaledShare(s, t, mu_);
    }
    // The sum of the plain downward slopes, for a cell whose powers all
    // underflowed.
    double plainSum(std::size_t cell) const {
        const float zc = z_[cell];
        const auto w = static_cast<std::uint32_t>(width_);
        const auto i = static_cast<std::uint32_t>(cell);
        const double diag = diagonalAt(static_cast<int>(i % w), static_cast<int>(i / w));
        double sum = 0.0;
        for (int j = 0; j < 8; ++j) {
            const double sj = static_cast<double>(z_[cell + nb_.off[j]] - zc) /
                              (flow::isDiagonal(j) ? diag : cardinal_);
            if (sj < 0.0) sum += std::fabs(sj);
        }
        return sum;
    }

    const float* z_;
    const Grid<float>* field_;
    int width_;
    flow::Neighbours nb_;
    double cardinal_;
    double fd8Diagonal_;
    double mu_;
    float rValue_[1000] = {};
    double rDiagonal_[1000] = {};
    std::vector<double> sum_;
    std::vector<std::uint8_t> higher_;
    mutable std::vector<Remembered> cache_ = std::vector<Remembered>(std::size_t{1} << kCacheBits);
};

}  // namespace

BorderedGrid catchArea(RoutingContext& ctx, const BorderedGrid& matrixB) {
    flow::beginAccumulation(ctx);
    BorderedGrid matrixCatchArea(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi(),
                                 0.0f);
    float* area = matrixCatchArea.data();
    const FastFD8 g(matrixB, ctx.randomField, ctx.totalCol, ctx.totalRow, ctx.gridRes, ctx.pVal);
    const flow::Neighbours& nb = g.nb();
    auto climb = [&g](std::size_t c) { return g.higher(c); };
    std::int32_t& cellsDone = ctx.cellsDone;
    auto total = [&g, area, &cellsDone](std::size_t c) {
        ++cellsDone;
        return g.total(c, area);
    };
    std::vector<std::uint8_t> visited(ctx.optimizeForMemory ? matrixB.size() : 0, 0);
    flow::accumulate(
        ctx, matrixB.size(), [&g](std::size_t cell) { return g.isOutlet(cell); },
        [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
            return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, visited.data(), nb,
                                   climb);
        },
        [&](std::size_t cell) { ctx.walker.pull(cell, area, nb, matrixB.size(), climb, total); });
    return matrixCatchArea;
}

}  // namespace kuv
