#pragma once
// The code of a pair of classes in a cross tabulation's pair-code image and
// in the calculator's CROSSTAB statement: the first class, then the second
// class written with a fixed number of digits, so that no two pairs share a
// code. Classes 3 and 12 with two-digit second classes give 312; with second
// classes 1 to 12, 1 and 2 give 102 and 11 and 2 give 1102.

#include <cstddef>
#include <cstdint>

namespace kuv {

// The digits the second class takes: those of the largest second class
// (1 when it is 0). `largestSecond` is 0 or more.
int crossTabCodeDigits(std::int64_t largestSecond);

// i · 10^digits + j for i ≥ 0, −(|i| · 10^digits + j) for i < 0; a first
// class of 0 codes as the second class. `j` is 0 or more.
double crossTabPairValue(std::int64_t i, std::int64_t j, int digits);
float crossTabPairCode(std::int64_t i, std::int64_t j, int digits);

// The codes of n cells of whole-number classes below 2^24 in magnitude
// (first and second, rounded half to even here): crossTabPairValue's
// arithmetic with its power of ten formed once, exact in double, so that
// the loop runs on vectors. A cell without a value (NaN) codes as NaN.
void crossTabPairCodes(const float* first, const float* second, int digits, float* out,
                       std::size_t n);

// Whether every code of first classes within ±largestAbsFirst and second
// classes within 0..largestSecond stays within ±16,777,216, where single
// precision holds every whole number exactly.
bool crossTabCodesFit(std::int64_t largestAbsFirst, std::int64_t largestSecond);

}  // namespace kuv
