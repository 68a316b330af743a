// FD8 and FRho8 contributing area: every cell passes its area to all of its
// strictly lower neighbours, in shares proportional to the slope to each
// neighbour raised to the exponent p. FRho8 differs only in the diagonal
// distance, sqrt(2 - r) cells with r the giving cell's random number.
//
// The split to every lower neighbour is that of Quinn, Beven, Chevallier and
// Planchon (1991, "The prediction of hillslope flow paths for distributed
// hydrological modelling using digital terrain models"), in the exponent
// form of Freeman (1991, "Calculating catchment area with divergent flow
// based on a regular grid"): slopes raised to p, no contour-length weights.
//
// Slopes are formed from single-precision elevation differences and divided
// in double precision; powers, sums and shares are double; a cell's area is
// 1 plus its eight shares, added in neighbour order, stored in single
// precision.

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "hydrology/fd8_rows.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/ring_value.h"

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
            if (zn != kRingValue && zn > zc) m = static_cast<std::uint8_t>(m | (1u << k));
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
        return storedArea(a);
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

// The accumulation of catchArea when every distance is positive and finite
// (a positive cell size; for FRho8 every 2 - r above 0): a slope is then
// negative exactly when its elevation difference is, so the masks of
// lower and higher neighbours come from compares alone.
//
// One pass over the rows finds every cell's higher neighbours (a byte a
// cell) and the sum S of the powers of its downward slopes (a double a
// cell, -1 for an outlet, which gives nothing). A cell's area is then
// 1 + sum over its higher neighbours n, in neighbour order, of
// (|t|^p / S(n)) × area(n), t the slope from n down to the cell; every
// value is formed by the same operations as in fracFlow.
//
// Powers are remembered by the bits of |dz| and of the diagonal's random
// number (a DEM repeats its differences, and a power costs more than a
// look-up); a slope's power is the same number whether it is met from its
// upper or its lower cell, since dz and -dz differ only in their sign.
class FastFD8 {
  public:
    // Whether the sign tests hold for this cell size and random field.
    static bool applies(const BorderedGrid& dem, const Grid<float>& field, int cols, int rows,
                        float gridRes) {
        if (!(gridRes > 0.0f && gridRes <= 3.4e38f)) return false;
        if (!ringIsHigh(dem, cols, rows)) return false;
        if (field.empty()) return true;
        if (field.colLo() != 1 || field.colHi() != cols || field.rowLo() != 1 ||
            field.rowHi() != rows)
            return false;
        const float* f = field.data();
        bool good = true;
        for (std::size_t i = 0, n = field.size(); i < n; ++i) {
            const float d = 2.0f - f[i];
            good &= d > 0.0f && d <= 3.4e38f;
        }
        return good;
    }

    // Whether every ring cell holds the ring value, which never gives.
    static bool ringIsHigh(const BorderedGrid& dem, int cols, int rows) {
        if (dem.colLo() != 0 || dem.colHi() != cols + 1 || dem.rowLo() != 0 ||
            dem.rowHi() != rows + 1)
            return false;
        for (int c = 0; c <= cols + 1; ++c)
            if (dem(c, 0) != kRingValue || dem(c, rows + 1) != kRingValue) return false;
        for (int r = 1; r <= rows; ++r)
            if (dem(0, r) != kRingValue || dem(cols + 1, r) != kRingValue) return false;
        return true;
    }

    FastFD8(const BorderedGrid& dem, const Grid<float>& field, int cols, int rows, float gridRes,
            float mu)
        : z_(dem.data()),
          field_(field.empty() ? nullptr : field.data()),
          cols_(cols),
          width_(static_cast<std::size_t>(cols) + 2),
          nb_(cols + 2),
          cardinal_(static_cast<double>(gridRes)),
          fd8Diagonal_(std::pow(2.0, 0.5) * static_cast<double>(gridRes)),
          mu_(static_cast<double>(mu)),
          sum_(new double[dem.size()]),
          higher_(new std::uint8_t[dem.size()]) {
        for (int k = 0; k < 8; ++k) fieldOff_[k] = d8::dc[k] + d8::dr[k] * cols;
        for (int k = 0; k < 1000; ++k) {
            rValue_[k] = static_cast<float>(static_cast<double>(k) / 1000.0);
            rDiagonal_[k] = std::pow(static_cast<double>(2.0f - rValue_[k]), 0.5) * cardinal_;
        }
        std::vector<std::uint8_t> lower(width_);
        for (int r = 1; r <= rows; ++r) {
            const std::size_t rowStart = static_cast<std::size_t>(r) * width_;
            const float* zr = z_ + rowStart;
            flow::fd8RowMasks(zr + 1, static_cast<std::ptrdiff_t>(width_), cols, lower.data() + 1,
                              higher_.get() + rowStart + 1);
            const float* fr =
                field_ == nullptr ? nullptr : field_ + static_cast<std::size_t>(r - 1) * cols_;
            for (int c = 1; c <= cols; ++c) {
                unsigned m = lower[static_cast<std::size_t>(c)];
                if (m == 0) {
                    sum_[rowStart + c] = -1.0;
                    continue;
                }
                const float zc = zr[c];
                const std::uint64_t diagonalTag = diagonalTagOf(fr == nullptr ? 0.0f : fr[c - 1]);
                double sum = 0.0;
                for (; m != 0; m &= m - 1) {
                    const int j = std::countr_zero(m);
                    const float dz = zr[c + nb_.off[j]] - zc;
                    sum += power(dz, flow::isDiagonal(j) ? diagonalTag : 0u);
                }
                sum_[rowStart + c] = sum;
            }
        }
    }

    bool isOutlet(std::size_t cell) const { return sum_[cell] < 0.0; }
    std::uint8_t higher(std::size_t cell) const { return higher_[cell]; }

    // The area of `start` and of every cell upslope of it whose area is
    // still 0, each computed after its higher neighbours: the walk of
    // DfracAREA, but a cell with no higher neighbour is finished (area 1)
    // without a frame of its own. Returns false only when the stack bound
    // was reached.
    bool pull(std::size_t start, float* area, std::size_t cellCount, std::int32_t& cellsDone) {
        return field_ == nullptr ? pullWith<false>(start, area, cellCount, cellsDone)
                                 : pullWith<true>(start, area, cellCount, cellsDone);
    }

  private:
    struct Frame {
        std::uint32_t cell;
        std::uint32_t row;
        std::uint32_t todo;  // higher neighbours still to visit
    };

    template <bool Field>
    bool pullWith(std::size_t start, float* area, std::size_t cellCount, std::int32_t& done) {
        // The frames live in stack_[0..depth-1]; it grows by doubling.
        std::size_t depth = 0;
        auto push = [&](Frame f) {
            if (depth == stack_.size()) stack_.resize(std::max<std::size_t>(64, 2 * depth));
            stack_[depth++] = f;
        };
        push(Frame{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start / width_),
                   higher_[start]});
        while (depth != 0) {
            Frame& f = stack_[depth - 1];
            bool entered = false;
            while (f.todo != 0) {
                const int k = std::countr_zero(f.todo);
                f.todo &= f.todo - 1;
                const std::size_t n = f.cell + static_cast<std::size_t>(nb_.off[k]);
                if (area[n] != 0.0f) continue;
                const std::uint32_t up = higher_[n];
                if (up == 0) {
                    // No higher neighbour: its area is 1.
                    area[n] = 1.0f;
                    ++done;
                    continue;
                }
                if (depth >= cellCount) return false;
                const auto row = static_cast<std::uint32_t>(static_cast<int>(f.row) + d8::dr[k]);
                push(Frame{static_cast<std::uint32_t>(n), row, up});
                entered = true;
                break;
            }
            if (!entered) {
                const Frame& top = stack_[depth - 1];
                area[top.cell] = total<Field>(top.cell, top.row, area);
                ++done;
                --depth;
            }
        }
        return true;
    }

    // 1 plus the shares of the cell's higher neighbours, in neighbour order.
    template <bool Field>
    float total(std::size_t cell, std::uint32_t row, const float* area) const {
        double a = 1.0;
        const float zc = z_[cell];
        std::size_t fieldCell = 0;
        if constexpr (Field)
            fieldCell = static_cast<std::size_t>(row - 1) * cols_ +
                        (cell - static_cast<std::size_t>(row) * width_ - 1);
        for (unsigned m = higher_[cell]; m != 0; m &= m - 1) {
            const int k = std::countr_zero(m);
            const std::size_t n = cell + static_cast<std::size_t>(nb_.off[k]);
            const float dz = zc - z_[n];
            float r = 0.0f;
            if constexpr (Field)
                if (flow::isDiagonal(k))
                    r = field_[fieldCell + static_cast<std::size_t>(fieldOff_[k])];
            const std::uint64_t tag = flow::isDiagonal(k) ? diagonalTagOf(r) : 0u;
            const double s = sum_[n];
            const double share = s > 0.0 && s <= 1.7976931348623157e308 ? power(dz, tag) / s
                                                                        : rareShare(n, dz, k, r, s);
            a += share * static_cast<double>(area[n]);
        }
        return storedArea(a);
    }

    // The tag of a slope's distance, the upper half of its power's key: 0
    // for a cardinal slope; for a diagonal one the bits of its random
    // number (0 for FD8) and a flag in the place of the sign of dz, which
    // the key leaves out.
    static std::uint64_t diagonalTagOf(float r) {
        return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(r)) << 32) | 0x80000000u;
    }
    double diagonalFor(float r) const {
        // Only a number that truncates to 0..999 is made a whole number (a
        // field may hold NaN or an infinity).
        const float scaled = r * 1000.0f + 0.5f;
        if (scaled > -1.0f && scaled < 1000.0f) {
            const int k = static_cast<int>(scaled);
            if (rValue_[k] == r) return rDiagonal_[k];
        }
        return std::pow(static_cast<double>(2.0f - r), 0.5) * cardinal_;
    }

    // |dz / d|^p for a downward dz (d the cardinal distance for tag 0,
    // otherwise the diagonal of the tag's random number).
    static constexpr int kCacheBits = 15;
    struct Remembered {
        std::uint64_t key = ~std::uint64_t{0};  // dz < 0 never gives this key
        double value = 0.0;
    };
    double power(float dz, std::uint64_t tag) const {
        const std::uint64_t key = tag | (std::bit_cast<std::uint32_t>(dz) & 0x7FFFFFFFu);
        Remembered& e = cache_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)];
        if (e.key != key) {
            e.key = key;
            e.value = slopePower(dz, tag);
        }
        return e.value;
    }
    double distanceOf(std::uint64_t tag) const {
        if (tag == 0) return cardinal_;
        if (field_ == nullptr) return fd8Diagonal_;
        return diagonalFor(std::bit_cast<float>(static_cast<std::uint32_t>(tag >> 32)));
    }
    double slopePower(float dz, std::uint64_t tag) const {
        return std::pow(std::fabs(static_cast<double>(dz) / distanceOf(tag)), mu_);
    }

    // The share of a giver whose sum of powers overflowed or underflowed,
    // formed as fracFlow forms it. r is the giver's random number (0 for
    // FD8 or a cardinal direction k).
    double rareShare(std::size_t giver, float dz, int k, float r, double sum) const {
        const double diag = field_ == nullptr
                                ? fd8Diagonal_
                                : (flow::isDiagonal(k) ? diagonalFor(r) : giverDiagonal(giver));
        const double t =
            std::fabs(static_cast<double>(dz) / (flow::isDiagonal(k) ? diag : cardinal_));
        const float zg = z_[giver];
        double s[8];
        for (int j = 0; j < 8; ++j)
            s[j] = static_cast<double>(z_[giver + nb_.off[j]] - zg) /
                   (flow::isDiagonal(j) ? diag : cardinal_);
        if (!std::isfinite(sum)) return scaledShare(s, t, mu_);
        // Every power underflowed: plain slope proportions.
        double plain = 0.0;
        for (int j = 0; j < 8; ++j)
            if (s[j] < 0.0) plain += std::fabs(s[j]);
        return t / plain;
    }
    double giverDiagonal(std::size_t giver) const {
        const std::size_t row = giver / width_;
        const std::size_t col = giver % width_;
        return diagonalFor(field_[(row - 1) * cols_ + (col - 1)]);
    }

    const float* z_;
    const float* field_;  // null: r = 0 everywhere
    std::size_t cols_;
    std::size_t width_;
    flow::Neighbours nb_;
    double cardinal_;
    double fd8Diagonal_;
    double mu_;
    std::ptrdiff_t fieldOff_[8] = {};
    float rValue_[1000] = {};
    double rDiagonal_[1000] = {};
    std::unique_ptr<double[]> sum_;  // interior cells only
    std::unique_ptr<std::uint8_t[]> higher_;
    std::vector<Frame> stack_;
    mutable std::vector<Remembered> cache_ = std::vector<Remembered>(std::size_t{1} << kCacheBits);
};

}  // namespace

BorderedGrid catchArea(RoutingContext& ctx, const BorderedGrid& matrixB) {
    flow::beginAccumulation(ctx);
    BorderedGrid matrixCatchArea(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi(),
                                 0.0f);
    float* area = matrixCatchArea.data();
    const std::size_t cells = matrixB.size();
    std::vector<std::uint8_t> visited(ctx.optimizeForMemory ? cells : 0, 0);
    std::int32_t& cellsDone = ctx.cellsDone;
    if (FastFD8::applies(matrixB, ctx.randomField, ctx.totalCol, ctx.totalRow, ctx.gridRes)) {
        FastFD8 g(matrixB, ctx.randomField, ctx.totalCol, ctx.totalRow, ctx.gridRes, ctx.pVal);
        const flow::Neighbours nb = ctx.neighbours();
        flow::accumulate(
            ctx, cells, [&g](std::size_t cell) { return g.isOutlet(cell); },
            [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
                return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, visited.data(),
                                       nb, [&g](std::size_t c) { return g.higher(c); });
            },
            [&](std::size_t cell) { g.pull(cell, area, cells, cellsDone); });
        return matrixCatchArea;
    }
    // Distances of zero, of either sign or not finite: the share rule of
    // fracFlow as it stands, cell by cell.
    const FD8Graph g = makeGraph(matrixB, ctx.randomField, ctx.totalCol, ctx.gridRes, ctx.pVal);
    auto climb = [&g](std::size_t c) { return g.higher(c); };
    auto total = [&g, area, &cellsDone](std::size_t c) {
        ++cellsDone;
        return g.total(c, area);
    };
    flow::accumulate(
        ctx, cells, [&](std::size_t cell) { return isFD8Outlet(matrixB, g.nb, cell); },
        [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
            return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, visited.data(), g.nb,
                                   climb);
        },
        [&](std::size_t cell) { ctx.walker.pull(cell, area, g.nb, cells, climb, total); });
    return matrixCatchArea;
}

}  // namespace kuv
