// The secondary terrain attributes run procedure, its area drivers over
// the routing engine, the two slopes and the three indices.

#include "hydrology/secondary_attributes.h"

#include <algorithm>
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

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592654;
constexpr float kFlatWetness = 999999.0f;

double toRadians(float degrees) {
    return static_cast<double>(degrees) * kPi / 180.0;
}

}  // namespace

void toSpecificArea(BorderedGrid& area, float gridRes) {
    const double g = static_cast<double>(gridRes);
    for (int r = 1; r <= area.rows(); ++r) {
        float* row = area.rowPtr(r);
        for (int c = 1; c <= area.cols(); ++c)
            row[c] = static_cast<float>(static_cast<double>(row[c]) * g * g / g);
    }
}

BorderedGrid localSlope(const BorderedGrid& matrixB, float gridRes, const ProgressFn& progress) {
    const int cols = matrixB.cols(), rows = matrixB.rows();
    BorderedGrid slope = BorderedGrid::withRing(cols, rows);
    const double twoCells = 2.0 * static_cast<double>(gridRes);
    for (int r = 1; r <= rows; ++r) {
        const float* up = matrixB.rowPtr(r - 1);
        const float* mid = matrixB.rowPtr(r);
        const float* down = matrixB.rowPtr(r + 1);
        float* out = slope.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float z = mid[c];
            const double gx = partition::axisDifference(mid[c + 1], mid[c - 1], z, twoCells);
            const double gy = partition::axisDifference(up[c], down[c], z, twoCells);
            out[c] = static_cast<float>(std::atan(std::sqrt(gx * gx + gy * gy)) * 180.0 / kPi);
        }
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    }
    return slope;
}

BorderedGrid flowPathSlope(const BorderedGrid& matrixB, float gridRes, const ProgressFn& progress) {
    const int cols = matrixB.cols(), rows = matrixB.rows();
    const int width = cols + 2;
    const d8::Offsets nb(width);
    const float* z = matrixB.rowPtr(0);
    // The lowest of the eight neighbours of every interior cell, found once:
    // the inflow test of each cell reads its neighbours' values from here.
    // A row's lowest comes from the column minima of the three rows around
    // it (the cell's own column without the cell); min is exact, so this is
    // the lowest of the eight whatever the order.
    std::vector<float> lowest(static_cast<std::size_t>(width) * (rows + 2),
                              std::numeric_limits<float>::infinity());
    std::vector<float> columnMin(static_cast<std::size_t>(width));
    for (int r = 1; r <= rows; ++r) {
        const float* up = matrixB.rowPtr(r - 1);
        const float* mid = matrixB.rowPtr(r);
        const float* down = matrixB.rowPtr(r + 1);
        float* low = lowest.data() + static_cast<std::size_t>(r) * width;
        for (int c = 0; c < width; ++c) columnMin[c] = std::min(std::min(up[c], mid[c]), down[c]);
        for (int c = 1; c <= cols; ++c)
            low[c] =
                std::min(std::min(columnMin[c - 1], columnMin[c + 1]), std::min(up[c], down[c]));
    }
    BorderedGrid slope = BorderedGrid::withRing(cols, rows);
    const double g = static_cast<double>(gridRes);
    const float* low = lowest.data();
    for (int r = 1; r <= rows; ++r) {
        float* out = slope.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * width + c;
            const float z0 = z[i];
            const float zmin = low[i];
            if (zmin > z0) {
                out[c] = 0.0f;
                continue;
            }
            // The inflowing neighbours: higher, not the ring, and their own
            // lowest neighbour equal to the cell; summed in neighbour order.
            double sum = 0.0;
            int inflowing = 0;
            for (int k = 0; k < 8; ++k) {
                const std::size_t n = i + nb.off[k];
                const float zn = z[n];
                const bool in = (zn != kFlowRing) & (zn > z0) & (low[n] == z0);
                sum += in ? static_cast<double>(zn) : 0.0;
                inflowing += in;
            }
            // A cell has inflow when any neighbour flows in, whatever the
            // mean elevation of those neighbours.
            const double x = inflowing == 0
                                 ? static_cast<double>(zmin - z0) / g
                                 : (static_cast<double>(zmin) - sum / inflowing) / (2.0 * g);
            out[c] = x < 0.0 ? static_cast<float>(std::atan(std::fabs(x)) * 180.0 / kPi) : 0.0f;
        }
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    }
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

// WI of a non-flat cell from tan S: q rounded to single before the
// logarithm.
float wetnessFromTan(float As, double tanS, bool& tooLarge) {
    const float q = static_cast<float>(static_cast<double>(As) / tanS);
    return finiteOr0(std::log(static_cast<double>(q)), tooLarge);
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

// One index grid over the interior, with progress after each row.
template <class Value>
BorderedGrid indexGrid(const BorderedGrid& As, const ProgressFn& progress, Value&& value) {
    const int cols = As.cols(), rows = As.rows();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        float* row = out.rowPtr(r);
        for (int c = 1; c <= cols; ++c) row[c] = value(c, r);
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    }
    return out;
}

// The last values of a function of one single-precision argument, in a
// table indexed by the argument's bits. Many cells share an area (D8 areas
// are whole numbers of cells) or a slope (elevations are stored to a few
// decimals, so the differences repeat), and the same argument gives the
// same value, so a grid is the same as computing every cell.
template <double (*F)(float)>
class Remembered {
  public:
    double operator()(float x) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        const std::size_t slot = (bits * 2654435761u) >> (32 - kBits);
        if (filled_[slot] && keys_[slot] == bits) return values_[slot];
        const double v = F(x);
        filled_[slot] = true;
        keys_[slot] = bits;
        values_[slot] = v;
        return v;
    }

  private:
    static constexpr int kBits = 14;
    std::vector<std::uint32_t> keys_ = std::vector<std::uint32_t>(std::size_t{1} << kBits);
    std::vector<double> values_ = std::vector<double>(std::size_t{1} << kBits);
    std::vector<bool> filled_ = std::vector<bool>(std::size_t{1} << kBits);
};

}  // namespace

BorderedGrid wetnessIndexGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge,
                              const ProgressFn& progress) {
    Remembered<tanOfDegrees> tanS;
    return indexGrid(As, progress, [&](int c, int r) {
        const float s = slope(c, r);
        if (s == 0.0f) return kFlatWetness;
        return wetnessFromTan(As(c, r), tanS(s), tooLarge);
    });
}

BorderedGrid streamPowerGrid(const BorderedGrid& As, const BorderedGrid& flowSlope, double p,
                             bool& tooLarge, const ProgressFn& progress) {
    Remembered<tanOfDegrees> tanS;
    return indexGrid(As, progress, [&](int c, int r) {
        const float s = flowSlope(c, r);
        if (s == 0.0f) return 0.0f;
        return streamPowerFromTan(As(c, r), tanS(s), p, tooLarge);
    });
}

BorderedGrid lsFactorGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge,
                          const ProgressFn& progress) {
    Remembered<areaTerm> area;
    Remembered<slopeTerm> slopePart;
    return indexGrid(As, progress, [&](int c, int r) {
        const float s = slope(c, r);
        if (s == 0.0f) return 0.0f;
        return finiteOr0(area(As(c, r)) * slopePart(s), tooLarge);
    });
}

}  // namespace kuv
