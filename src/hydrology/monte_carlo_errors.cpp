#include "hydrology/monte_carlo_errors.h"

#include <cmath>

#include "hydrology/routing_engine.h"

namespace kuv {

ErrorTable buildErrorTable(float sigma) {
    ErrorTable t;
    float k = 0.0f;
    const double s = static_cast<double>(sigma);
    const double norm = std::sqrt(6.283186 * s);
    for (int i = 1; i <= 161; ++i) {
        const float start = -4.0f * sigma + k;
        t.value[i] = static_cast<float>(roundToDecimals(static_cast<double>(start), 3));
        const double q = static_cast<double>(t.value[i]) / s;
        const double w = std::exp(-0.5 * (q * q)) / norm;
        t.runningSum[i] = i == 1 ? static_cast<float>(w)
                                 : static_cast<float>(static_cast<double>(t.runningSum[i - 1]) + w);
        k = k + 8.0f * sigma / 160.0f;
    }
    for (int i = 1; i <= 161; ++i) t.share[i] = t.runningSum[i] / t.runningSum[161];
    return t;
}

float sampleError(const ErrorTable& table, double u) {
    // Class 1's share lies far below the smallest u and class 161's is 1,
    // above the largest, so a class from 2 to 161 is always found; the
    // bounds keep the search inside the table for any u.
    int k = 2;
    while (k < 161 && !(static_cast<double>(table.share[k]) > u)) ++k;
    return table.value[k - 1];
}

double errorQuantile(float rnd) {
    const float scaled = rnd * 995.0f + 5.0f;
    return std::floor(static_cast<double>(scaled)) / 1000.0;
}

}  // namespace kuv
