/*
 * Tabulates a cumulative normal distribution once, so that each draw is a short lookup. The rows
 * build on one another in ascending order, the last running sum scales them, and tenthBands then
 * derives the limits that drawNormalError searches between.
 */
#include "depressions/error_table.h"

#include <cmath>
#include <cstddef>

#include "analysis/probability_bands.h"

namespace kuv {

NormalErrorTable normalErrorTable(float rmse) {
    NormalErrorTable t;
    const double sd = rmse;
    const double mean = 0.0;
    // 500 rows leave 499 steps: for an rmse of 2 they run from -8 to about 8.
    const double step = 8.0 * sd / 499.0;
    const double twoVariance = 2.0 * (sd * sd);
    const double norm = std::sqrt(2.0 * 3.141592654 * (sd * sd));
    t.x[1] = static_cast<float>(mean - 4.0 * sd);
    t.running[1] = 0.0f;
    for (int i = 2; i <= 500; ++i) {
        const double x = static_cast<double>(t.x[i - 1]) + step;
        const double d = std::exp(-((x - mean) * (x - mean)) / twoVariance) / norm;
        t.x[i] = static_cast<float>(x);
        t.running[i] = static_cast<float>(static_cast<double>(t.running[i - 1]) + d);
    }
    const double total = t.running[500];
    // Needs the finished sum: row 1 becomes 0.00003 and row 500 becomes 0.99997, the range that
    // drawNormalError maps r onto.
    for (int i = 1; i <= 500; ++i)
        t.p[i] = static_cast<float>(static_cast<double>(t.running[i]) / total * 0.99994 + 0.00003);
    tenthBands(t.p, t.first, t.last);
    return t;
}

int errorBand(double u) {
    return tenthOf(u);
}

float drawNormalError(const NormalErrorTable& t, float r) {
    const double u = 0.00003 + 0.99994 * static_cast<double>(r);
    return t.x[static_cast<std::size_t>(firstRowAtOrAbove(t.p, t.first, t.last, u) - 1)];
}

}  // namespace kuv
