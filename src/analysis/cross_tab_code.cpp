/*
 * Packs two class numbers into one decimal number by shifting the first past the digits reserved
 * for the second, cell by cell or for a whole row.
 */
#include "analysis/cross_tab_code.h"

#include <cmath>

#include "raster/rounding.h"

namespace kuv {

int crossTabCodeDigits(std::int64_t largestSecond) {
    int digits = 1;
    // 12 is divided once before falling below 10, giving 2 digits.
    for (std::int64_t v = largestSecond; v >= 10; v /= 10) ++digits;
    return digits;
}

double crossTabPairValue(std::int64_t i, std::int64_t j, int digits) {
    const double scale = std::pow(10.0, digits);
    const double magnitude = std::fabs(static_cast<double>(i)) * scale + static_cast<double>(j);
    // The sign goes on last, so -3 and 12 with two digits give -312, not -288.
    return i < 0 ? -magnitude : magnitude;
}

float crossTabPairCode(std::int64_t i, std::int64_t j, int digits) {
    return static_cast<float>(crossTabPairValue(i, j, digits));
}

void crossTabPairCodes(const float* first, const float* second, int digits, float* out,
                       std::size_t n) {
    const double scale = std::pow(10.0, digits);
    for (std::size_t c = 0; c < n; ++c) {
        const double i = nearestEven(static_cast<double>(first[c]));
        const double j = nearestEven(static_cast<double>(second[c]));
        const double magnitude = std::fabs(i) * scale + j;
        out[c] = static_cast<float>(i < 0.0 ? -magnitude : magnitude);
    }
}

bool crossTabCodesFit(std::int64_t largestAbsFirst, std::int64_t largestSecond) {
    constexpr double kLimit = 16777216.0;
    // The largest classes give the largest code: 1676 with 9999 makes 16,769,999 and fits, 1677
    // makes 16,779,999 and does not.
    return crossTabPairValue(largestAbsFirst, largestSecond, crossTabCodeDigits(largestSecond)) <=
           kLimit;
}

}  // namespace kuv
