#pragma once
// The elevation errors of the Monte Carlo contributing area: a table of 161
// error classes from -4 sigma to +4 sigma in steps of sigma / 20 with their
// cumulative Gaussian shares, and the sampler that picks a class for a
// random number.

#include <array>

namespace kuv {

struct ErrorTable {
    // Classes 1..161 (index 0 unused), single precision as the table keeps them.
    std::array<float, 162> value{};       // the class value x (an elevation error)
    std::array<float, 162> runningSum{};  // sum of the Gaussian weights of classes 1..i
    std::array<float, 162> share{};       // runningSum / runningSum of class 161
};

// Builds the table for the RMS error sigma (> 0).
ErrorTable buildErrorTable(float sigma);

// The error drawn for u (a multiple of 0.001 from 0.005 to 0.999): the value
// of the class below the first class whose share is greater than u.
float sampleError(const ErrorTable& table, double u);

// u = Int(rnd × 995 + 5) / 1000 for the generator's value rnd in [0, 1).
double errorQuantile(float rnd);

}  // namespace kuv
