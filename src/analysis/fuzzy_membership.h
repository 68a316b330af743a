#pragma once
// Fuzzy membership grades of the J-shaped curve of the semantic import
// model: full membership between the two boundary zones, one half at a
// boundary value b, 0.2 one transition width d beyond it.

#include <functional>

#include "raster/grid.h"

namespace kuv {

enum class FuzzyModel { Both, Lower, Upper };

// The grade of z. Lower boundary: below b1 + d1, 1 / (1 + ((z − b1 − d1) /
// d1)²); upper boundary: above b2 − d2, 1 / (1 + ((z − b2 + d2) / d2)²);
// otherwise 1. The lower test comes first. The differences and the quotient
// are single precision, the square and the rest double, the grade single.
// A width of 0 is a crisp boundary: 0 beyond b, 1 from b inward. The widths
// are taken as given (the run makes them positive).
float fuzzyGrade(float z, FuzzyModel model, float b1, float d1, float b2, float d2);

// Every interior cell of `grid` (columns 1..cols, rows 1..rows) becomes its
// grade, times 100 (a single-precision product) for percentages; the ring
// becomes 0. `rowDone` (row, rows) follows each row.
void fuzzyMembership(BorderedGrid& grid, FuzzyModel model, float b1, float d1, float b2, float d2,
                     bool percentages, const std::function<void(int row, int rows)>& rowDone = {});

}  // namespace kuv
