#include "depressions/error_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kuv {

NormalErrorTable normalErrorTable(float rmse) {
    NormalErrorTable t;
    const double sd = rmse;
    const double mean = 0.0;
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
    for (int i = 1; i <= 500; ++i)
        t.p[i] = static_cast<float>(static_cast<double>(t.running[i]) / total * 0.99994 + 0.00003);
    for (int k = 1; k <= 10; ++k) {
        t.first[k] = 1;
        t.last[k] = 500;
    }
    double threshold = 0.1;
    int k = 1;
    for (int i = 1; i <= 500; ++i) {
        if (static_cast<double>(t.p[i]) >= threshold) {
            t.last[k] = static_cast<std::int16_t>(i);
            ++k;
            t.first[k] = static_cast<std::int16_t>(i);
            if (k == 10) break;
            threshold += 0.1;
        }
    }
    return t;
}

int errorBand(double u) {
    static constexpr double kBounds[9] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (int k = 0; k < 9; ++k)
        if (u < kBounds[k]) return k + 1;
    return 10;
}

float drawNormalError(const NormalErrorTable& t, float r) {
    const double u = 0.00003 + 0.99994 * static_cast<double>(r);
    const int k = errorBand(u);
    const float* base = t.p.data() + t.first[k];
    std::ptrdiff_t n = t.last[k] - t.first[k] + 1;
    while (n > 1) {
        const std::ptrdiff_t half = n / 2;
        base = static_cast<double>(base[half]) < u ? base + half : base;
        n -= half;
    }
    int j = static_cast<int>(base - t.p.data());
    if (static_cast<double>(t.p[j]) < u) ++j;
    // Past the band's last row (a band ends where p reaches its upper tenth,
    // above every u of the band) the search goes on all the same.
    while (j <= 500 && static_cast<double>(t.p[j]) < u) ++j;
    return t.x[static_cast<std::size_t>(std::clamp(j, 2, 500) - 1)];
}

}  // namespace kuv
