// The secondary terrain attributes run procedure, its area drivers over
// the routing engine, the two slopes and the three indices.

#include "hydrology/secondary_attributes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "hydrology/flow_outputs.h"
#include "hydrology/partition_rules.h"
#include "raster/neighbours.h"
#include "raster/row_blocks.h"
#include "raster/row_strips.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592654;
constexpr float kFlatWetness = 999999.0f;

double toRadians(float degrees) {
    return static_cast<double>(degrees) * kPi / 180.0;
}

// The slope in degrees, float(atan(t) x 180 / pi), of a double t >= 0, kept
// for the last arguments in a table indexed by their bits: quantised
// elevations give the same differences, and so the same arguments, over and
// over, and the same argument gives the same bits, so the grid is the same
// as computing every cell. One table a thread, kept from grid to grid.
class RememberedDegrees {
  public:
    float operator()(double t) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
        const std::size_t slot =
            static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
        Entry& e = entries_[slot];
        if (e.filled && e.key == bits) return e.value;
        e = {bits, static_cast<float>(std::atan(t) * 180.0 / kPi), true};
        return e.value;
    }
    static RememberedDegrees& ofThisThread() {
        thread_local RememberedDegrees table;
        return table;
    }

  private:
    struct Entry {
        std::uint64_t key = 0;
        float value = 0.0f;
        bool filled = false;
    };
    static constexpr int kBits = 14;
    std::vector<Entry> entries_ = std::vector<Entry>(std::size_t{1} << kBits);
};

// Sets bit k of m[c], c in 0..n-1, where the neighbour in direction k
// flows into the cell: it is higher, not the ring, and its own lowest
// neighbour is the cell's elevation.
void markInflows(const float* __restrict z0, const float* __restrict zn,
                 const float* __restrict lown, int n, int k, std::uint8_t* __restrict m) {
    for (int c = 0; c < n; ++c) {
        const bool in = (zn[c] != kFlowRing) & (zn[c] > z0[c]) & (lown[c] == z0[c]);
        m[c] = static_cast<std::uint8_t>(m[c] | (static_cast<unsigned>(in) << k));
    }
}

// work(firstRow, endRow) over the interior rows 1..rows in strips over the
// cores, with progress(r / rows) for every row in order on the calling
// thread. One thread takes blocks of rows in turn, with the progress of a
// block's rows after it. The work of a row reads only what no strip writes,
// so the cells are the same bits with any thread count.
template <class Work>
void rowStrips(int rows, const ProgressFn& progress, Work&& work) {
    constexpr int kBlock = 64;
    const auto report = [&](long long first, long long end) {
        if (progress)
            for (long long r = first + 1; r <= end; ++r)
                progress(static_cast<float>(r) / static_cast<float>(rows));
        return true;
    };
    if (speed::threadCount() <= 1) {
        for (int first = 0; first < rows; first += kBlock) {
            const int end = std::min(rows, first + kBlock);
            work(first + 1, end + 1);
            report(first, end);
        }
        return;
    }
    speed::forEachStripInOrder(
        rows,
        [&](long long first, long long end) {
            work(static_cast<int>(first) + 1, static_cast<int>(end) + 1);
        },
        report);
}

}  // namespace

void toSpecificArea(BorderedGrid& area, float gridRes) {
    const double g = static_cast<double>(gridRes);
    const int cols = area.cols();
    speed::forEachRowStrip(area.rows(), [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            float* row = area.rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                row[c] = static_cast<float>(static_cast<double>(row[c]) * g * g / g);
        }
    });
}

BorderedGrid localSlope(const BorderedGrid& matrixB, float gridRes, const ProgressFn& progress) {
    const int cols = matrixB.cols(), rows = matrixB.rows();
    BorderedGrid slope = BorderedGrid::withRing(cols, rows);
    const double twoCells = 2.0 * static_cast<double>(gridRes);
    rowStrips(rows, progress, [&](int first, int end) {
        RememberedDegrees& degrees = RememberedDegrees::ofThisThread();
        for (int r = first; r < end; ++r) {
            const float* up = matrixB.rowPtr(r - 1);
            const float* mid = matrixB.rowPtr(r);
            const float* down = matrixB.rowPtr(r + 1);
            float* out = slope.rowPtr(r);
            for (int c = 1; c <= cols; ++c) {
                const float z = mid[c];
                const double gx = partition::axisDifference(mid[c + 1], mid[c - 1], z, twoCells);
                const double gy = partition::axisDifference(up[c], down[c], z, twoCells);
                out[c] = degrees(std::sqrt(gx * gx + gy * gy));
            }
        }
    });
    return slope;
}

BorderedGrid flowPathSlope(const BorderedGrid& matrixB, float gridRes, const ProgressFn& progress) {
    const int cols = matrixB.cols(), rows = matrixB.rows();
    const int width = cols + 2;
    const d8::Offsets nb(width);
    const float* z = matrixB.rowPtr(0);
    BorderedGrid slope = BorderedGrid::withRing(cols, rows);
    const double g = static_cast<double>(gridRes);
    rowStrips(rows, progress, [&](int first, int end) {
        RememberedDegrees& degrees = RememberedDegrees::ofThisThread();
        // The lowest of the eight neighbours of every cell of the strip and
        // of the rows above and below it: the inflow test of each cell reads
        // its neighbours' values from here. A row's lowest comes from the
        // column minima of the three rows around it (the cell's own column
        // without the cell); min is exact, so this is the lowest of the
        // eight whatever the order. The ring rows and columns hold infinity.
        const int firstLow = std::max(first - 1, 1), endLow = std::min(end + 1, rows + 1);
        std::vector<float> lowest(static_cast<std::size_t>(width) * (end - first + 2),
                                  std::numeric_limits<float>::infinity());
        // Row r of the strip's `lowest` starts at cell r * width - base.
        const std::size_t base = static_cast<std::size_t>(first - 1) * width;
        {
            std::vector<float> columnMin(static_cast<std::size_t>(width));
            for (int r = firstLow; r < endLow; ++r) {
                const float* up = matrixB.rowPtr(r - 1);
                const float* mid = matrixB.rowPtr(r);
                const float* down = matrixB.rowPtr(r + 1);
                float* lowRow = lowest.data() + (static_cast<std::size_t>(r) * width - base);
                for (int c = 0; c < width; ++c)
                    columnMin[c] = std::min(std::min(up[c], mid[c]), down[c]);
                for (int c = 1; c <= cols; ++c)
                    lowRow[c] = std::min(std::min(columnMin[c - 1], columnMin[c + 1]),
                                         std::min(up[c], down[c]));
            }
        }
        // A row at a time: first the inflowing neighbours of every cell as
        // bits (higher, not the ring, and their own lowest neighbour equal
        // to the cell), a direction at a time over the whole row so that
        // the tests run on vectors; then each cell's sum over its bits in
        // neighbour order.
        std::vector<std::uint8_t> masks(static_cast<std::size_t>(cols) + 1);
        std::uint8_t* inflow = masks.data();
        for (int r = first; r < end; ++r) {
            const std::size_t row = static_cast<std::size_t>(r) * width;
            const float* z0 = z + row;
            const float* low0 = lowest.data() + (row - base);
            std::fill(masks.begin(), masks.end(), std::uint8_t{0});
            for (int k = 0; k < 8; ++k)
                markInflows(z0 + 1, z0 + 1 + nb.off[k], low0 + 1 + nb.off[k], cols, k, inflow + 1);
            float* out = slope.rowPtr(r);
            for (int c = 1; c <= cols; ++c) {
                const float zmin = low0[c];
                if (zmin > z0[c]) {
                    out[c] = 0.0f;
                    continue;
                }
                double sum = 0.0;
                int inflowing = 0;
                for (unsigned m = inflow[c]; m != 0; m &= m - 1) {
                    sum += static_cast<double>(z0[c + nb.off[std::countr_zero(m)]]);
                    ++inflowing;
                }
                // A cell has inflow when any neighbour flows in, whatever
                // the mean elevation of those neighbours.
                const double x = inflowing == 0
                                     ? static_cast<double>(zmin - z0[c]) / g
                                     : (static_cast<double>(zmin) - sum / inflowing) / (2.0 * g);
                out[c] = x < 0.0 ? degrees(std::fabs(x)) : 0.0f;
            }
        }
    });
    return slope;
}

namespace {
float finiteOr0(double value, bool& tooLarge) {
    const float v = static_cast<float>(value);
    if (std::isfinite(v)) return v;
    tooLarge = true;
    return 0.0f;
}

// The pieces of the indices, each a function of one stored value.
double tanOfDegrees(float degrees) {
    return std::tan(toRadians(degrees));
}
double areaTerm(float As) {
    return std::pow(static_cast<double>(As) / 22.13, 0.6);
}
double slopeTerm(float slopeDegrees) {
    return std::pow(std::sin(toRadians(slopeDegrees)) / 0.0896, 1.3);
}

double logOf(float q) {
    return std::log(static_cast<double>(q));
}

// WI of a non-flat cell from tan S: q rounded to single before the
// logarithm (ln, the natural logarithm of q in double).
template <class Ln = double (*)(float)>
float wetnessFromTan(float As, double tanS, bool& tooLarge, Ln&& ln = logOf) {
    const float q = static_cast<float>(static_cast<double>(As) / tanS);
    return finiteOr0(ln(q), tooLarge);
}

// RSP of a cell with a flow-path slope from its tangent. As^1 is As
// exactly, so the default exponent needs no power.
float streamPowerFromTan(float As, double tanS, double p, bool& tooLarge) {
    const double power = p == 1.0 ? static_cast<double>(As) : std::pow(static_cast<double>(As), p);
    return finiteOr0(tanS * power, tooLarge);
}
}  // namespace

float wetnessIndexValue(float As, float slopeDegrees, bool& tooLarge) {
    if (slopeDegrees == 0.0f) return kFlatWetness;
    return wetnessFromTan(As, tanOfDegrees(slopeDegrees), tooLarge);
}

float streamPowerValue(float As, float flowSlopeDegrees, double p, bool& tooLarge) {
    if (flowSlopeDegrees == 0.0f) return 0.0f;
    return streamPowerFromTan(As, tanOfDegrees(flowSlopeDegrees), p, tooLarge);
}

float lsFactorValue(float As, float slopeDegrees, bool& tooLarge) {
    if (slopeDegrees == 0.0f) return 0.0f;
    return finiteOr0(areaTerm(As) * slopeTerm(slopeDegrees), tooLarge);
}

namespace {

// One index grid over the interior, in row strips over the cores with
// progress after each row. Each strip takes its rule from makeValue() on
// its own thread; value(c, r, tooLarge) sets the strip's own flag, and
// `tooLarge` is set once every strip is done when any was.
template <class MakeValue>
BorderedGrid indexGrid(const BorderedGrid& As, bool& tooLarge, const ProgressFn& progress,
                       MakeValue&& makeValue) {
    const int cols = As.cols(), rows = As.rows();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    std::atomic<bool> anyTooLarge{false};
    rowStrips(rows, progress, [&](int first, int end) {
        bool stripTooLarge = false;
        auto value = makeValue();
        for (int r = first; r < end; ++r) {
            float* row = out.rowPtr(r);
            for (int c = 1; c <= cols; ++c) row[c] = value(c, r, stripTooLarge);
        }
        if (stripTooLarge) anyTooLarge.store(true, std::memory_order_relaxed);
    });
    if (anyTooLarge.load()) tooLarge = true;
    return out;
}

// The last values of a function of one single-precision argument, in a
// table indexed by the argument's bits. Many cells share an area (D8 areas
// are whole numbers of cells) or a slope (elevations are stored to a few
// decimals, so the differences repeat), and the same argument gives the
// same value, so a grid is the same as computing every cell. Each thread
// keeps its own tables (remembered() below), from one grid to the next.
template <double (*F)(float)>
class Remembered {
  public:
    double operator()(float x) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        Entry& e = entries_[(bits * 2654435761u) >> (32 - kBits)];
        if (e.filled && e.key == bits) return e.value;
        e = {F(x), bits, true};
        return e.value;
    }

  private:
    struct Entry {
        double value = 0.0;
        std::uint32_t key = 0;
        bool filled = false;
    };
    static constexpr int kBits = 14;
    std::vector<Entry> entries_ = std::vector<Entry>(std::size_t{1} << kBits);
};

// The tables of F of the calling thread.
template <double (*F)(float)>
Remembered<F>& remembered() {
    thread_local Remembered<F> table;
    return table;
}

}  // namespace

BorderedGrid wetnessIndexGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge,
                              const ProgressFn& progress) {
    return indexGrid(As, tooLarge, progress, [&] {
        return [&, &tanS = remembered<tanOfDegrees>(), &ln = remembered<logOf>()](int c, int r,
                                                                                  bool& large) {
            const float s = slope(c, r);
            if (s == 0.0f) return kFlatWetness;
            return wetnessFromTan(As(c, r), tanS(s), large, ln);
        };
    });
}

BorderedGrid streamPowerGrid(const BorderedGrid& As, const BorderedGrid& flowSlope, double p,
                             bool& tooLarge, const ProgressFn& progress) {
    return indexGrid(As, tooLarge, progress, [&] {
        return [&, &tanS = remembered<tanOfDegrees>()](int c, int r, bool& large) {
            const float s = flowSlope(c, r);
            if (s == 0.0f) return 0.0f;
            return streamPowerFromTan(As(c, r), tanS(s), p, large);
        };
    });
}

BorderedGrid lsFactorGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge,
                          const ProgressFn& progress) {
    return indexGrid(As, tooLarge, progress, [&] {
        return [&, &area = remembered<areaTerm>(), &slopePart = remembered<slopeTerm>()](
                   int c, int r, bool& large) {
            const float s = slope(c, r);
            if (s == 0.0f) return 0.0f;
            return finiteOr0(area(As(c, r)) * slopePart(s), large);
        };
    });
}

}  // namespace kuv
