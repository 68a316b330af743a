#include "hydrology/ddnm_routing.h"

#include <cmath>
#include <vector>

#include "raster/neighbours.h"
#include "raster/rounding.h"

namespace kuv::ddnm {

namespace {

constexpr double kRing = 999999.0;

// The eight slopes of the cell at `i` toward its neighbours, in direction
// order, with the diagonal distance `diag` and cardinal distance `card`.
inline void slopes(const double* z, const d8::Offsets& nb, std::size_t i, double diag, double card,
                   double s[8]) {
    const double z0 = z[i];
    for (int k = 0; k < 8; ++k)
        s[k] = (z[i + static_cast<std::size_t>(nb[k])] - z0) / (d8::isDiagonal(k) ? diag : card);
}

inline double diagonalDistance(const LegacyGrid<double>* field, std::size_t i, double gridRes) {
    return field ? std::sqrt(2.0 - field->data()[i]) * gridRes : d8::kDiagonal * gridRes;
}

}  // namespace

int preprocessFlats(LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const d8::Offsets nb(cols + 2);
    double* z = matrixB.data();
    std::vector<std::int32_t> level(static_cast<std::size_t>(rows + 2) * (cols + 2), 0);
    std::vector<std::size_t> queue;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(r, c);
            bool equal = false, lower = false;
            for (int k = 0; k < 8; ++k) {
                const double v = z[i + static_cast<std::size_t>(nb[k])];
                equal |= v == z[i];
                lower |= v < z[i];
            }
            if (equal && lower) {
                level[i] = 1;
                queue.push_back(i);
            }
        }
    std::int32_t maxLevel = queue.empty() ? 0 : 1;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::size_t i = queue[q];
        for (int k = 0; k < 8; ++k) {
            const std::size_t j = i + static_cast<std::size_t>(nb[k]);
            if (level[j] || z[j] != z[i]) continue;
            const int r = static_cast<int>(j / static_cast<std::size_t>(cols + 2));
            const int c = static_cast<int>(j % static_cast<std::size_t>(cols + 2));
            if (r < 1 || r > rows || c < 1 || c > cols) continue;
            level[j] = level[i] + 1;
            if (level[j] > maxLevel) maxLevel = level[j];
            queue.push_back(j);
        }
    }
    for (const std::size_t i : queue) {
        const double k = level[i];
        z[i] = z[i] + (k * 0.00001 - 0.00001);
    }
    return maxLevel + 1;
}

LegacyGrid<double> singleFlowPointer(const LegacyGrid<double>& matrixB, double gridRes,
                                     const LegacyGrid<double>* randomField) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    LegacyGrid<double> pointer(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    double s[8];
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(r, c);
            slopes(z, nb, i, diagonalDistance(randomField, i, gridRes), gridRes, s);
            double m = s[0];
            for (int k = 1; k < 8; ++k)
                if (s[k] < m) m = s[k];
            if (!(m < 0)) continue;
            for (int k = 7; k >= 0; --k)
                if (s[k] == m) {
                    pointer.data()[i] = d8::code[k];
                    break;
                }
        }
    return pointer;
}

LegacyGrid<double> singleFlowArea(const LegacyGrid<double>& matrixB, double gridRes,
                                  const LegacyGrid<double>* randomField) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t size = static_cast<std::size_t>(rows + 2) * (cols + 2);
    LegacyGrid<double> area(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    // The first-steepest receiver (8: none) and the in-degree of each cell.
    std::vector<std::uint8_t> receiver(size, 8), indegree(size, 0);
    double s[8];
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(r, c);
            area.data()[i] = 1.0;
            slopes(z, nb, i, diagonalDistance(randomField, i, gridRes), gridRes, s);
            int best = 0;
            for (int k = 1; k < 8; ++k)
                if (s[k] < s[best]) best = k;
            if (!(s[best] < 0)) continue;
            receiver[i] = static_cast<std::uint8_t>(best);
            ++indegree[i + static_cast<std::size_t>(nb[best])];
        }
    std::vector<std::size_t> queue;
    queue.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(r, c);
            if (!indegree[i]) queue.push_back(i);
        }
    double* a = area.data();
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::size_t i = queue[q];
        if (receiver[i] == 8) continue;
        const std::size_t j = i + static_cast<std::size_t>(nb[receiver[i]]);
        a[j] += a[i];
        if (--indegree[j] == 0) queue.push_back(j);
    }
    return area;
}

LegacyGrid<double> dispersivePointer(const LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    LegacyGrid<double> pointer(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(r, c);
            int code = 0;
            for (int k = 0; k < 8; ++k)
                if (z[i + static_cast<std::size_t>(nb[k])] < z[i]) code += d8::code[k];
            pointer.data()[i] = code;
        }
    return pointer;
}

double partitionExponent(double ceiling, double area) {
    return ceiling / (1 + (ceiling - 1) * std::pow(2.7183, -0.01 * area));
}

FlowShare fracFlow(const LegacyGrid<double>& matrixB, int X, int Y, int direction,
                   const LegacyGrid<double>& matrixCatchmentArea, double mu, double randNum2,
                   double gridRes) {
    const d8::Offsets nb(matrixB.cols() + 2);
    const std::size_t i = matrixB.index(X, Y);
    double s[8];
    slopes(matrixB.data(), nb, i, std::sqrt(2.0 - randNum2) * gridRes, gridRes, s);
    // Direction 1 (the donor north-east of the receiver) selects the
    // donor's south-west slope, and so on round.
    const double selected = std::fabs(s[d8::opposite(direction - 1)]);
    double sum = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0) sum += std::pow(std::fabs(s[k]), mu);
    double share;
    if (sum == 0) {
        double plain = 0;
        for (int k = 0; k < 8; ++k)
            if (s[k] < 0) plain += std::fabs(s[k]);
        share = selected / plain;
    } else if (!std::isfinite(sum)) {
        double m = 0;
        for (int k = 0; k < 8; ++k)
            if (s[k] < 0 && std::fabs(s[k]) > m) m = std::fabs(s[k]);
        double scaled = 0;
        for (int k = 0; k < 8; ++k)
            if (s[k] < 0) scaled += std::pow(std::fabs(s[k]) / m, mu);
        share = std::pow(selected / m, mu) / scaled;
    } else {
        share = std::pow(selected, mu) / sum;
    }
    return {share, share * matrixCatchmentArea(X, Y)};
}

LegacyGrid<double> dispersiveArea(const LegacyGrid<double>& matrixB, double gridRes, double ceiling,
                                  const LegacyGrid<double>* randomField) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t size = static_cast<std::size_t>(rows + 2) * (cols + 2);
    LegacyGrid<double> area(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    // The count of each cell's donors not yet resolved: strictly higher
    // neighbours that are not 999999.
    std::vector<std::uint8_t> pending(size, 0);
    std::vector<std::size_t> queue;
    queue.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(r, c);
            std::uint8_t n = 0;
            for (int k = 0; k < 8; ++k) {
                const double v = z[i + static_cast<std::size_t>(nb[k])];
                if (v != kRing && v > z[i]) ++n;
            }
            pending[i] = n;
            if (!n) {
                area.data()[i] = 1.0;
                queue.push_back(i);
            }
        }
    const std::size_t width = static_cast<std::size_t>(cols + 2);
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::size_t i = queue[q];
        if (z[i] == kRing) continue;  // never a donor
        for (int k = 0; k < 8; ++k) {
            const std::size_t j = i + static_cast<std::size_t>(nb[k]);
            if (!(z[j] < z[i])) continue;
            const int r = static_cast<int>(j / width), c = static_cast<int>(j % width);
            if (r < 1 || r > rows || c < 1 || c > cols) continue;
            if (--pending[j]) continue;
            // Every donor of j is final: 1 plus their shares in order.
            double sum = 1;
            for (int d = 0; d < 8; ++d) {
                const std::size_t n = j + static_cast<std::size_t>(nb[d]);
                const double v = z[n];
                if (v == kRing || !(v > z[j])) continue;
                const int dr = static_cast<int>(n / width), dc = static_cast<int>(n % width);
                const double mu = partitionExponent(ceiling, area.data()[n]);
                const double rn = randomField ? randomField->data()[n] : 0.0;
                sum += fracFlow(matrixB, dr, dc, d + 1, area, mu, rn, gridRes).flowProportion;
            }
            area.data()[j] = sum;
            queue.push_back(j);
        }
    }
    return area;
}

void finishArea(LegacyGrid<double>& area, double gridRes, bool lnOutput) {
    const double g2 = gridRes * gridRes;
    for (int r = 1; r <= area.rows(); ++r)
        for (int c = 1; c <= area.cols(); ++c) {
            double& a = area(r, c);
            a = lnOutput ? roundToDecimals(std::log(g2 * a), 2) : roundToDecimals(g2 * a, 1);
        }
}

}  // namespace kuv::ddnm
