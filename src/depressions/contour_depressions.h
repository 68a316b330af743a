#pragma once
// Depression contours among the contour lines of a vector file: every closed
// contour is judged by its neighbours one contour interval above and below
// it (closed contours inside or around it, then the nearest open contours),
// in memory, with no files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vector/vector_file.h"

namespace kuv {

// Whether (x, y) lies inside the first n vertices by the crossing rule: the
// edges i..i+1 (no closing edge), each counted when y lies above its lower
// end and at or below its upper end, x is at most its larger x, it is not
// horizontal, and it is vertical or x < xc (single precision). Inside when
// the count is odd; false with n below 2.
bool pointInPolygon(std::span<const VectorVertex> vertices, float x, float y, std::size_t n);

// A contour is closed when its first and last vertices are equal (one
// vertex counts as closed); a record without vertices is open.
bool isClosedContour(const VectorFeatureRecord& record);

struct ContourClassification {
    std::vector<bool> depression;  // by record: a closed depression contour
    std::uint64_t total = 0;
    std::uint64_t closed = 0;
    std::uint64_t depressions = 0;
    std::uint64_t open() const { return total - closed; }
    std::uint64_t peaks() const { return closed - depressions; }
};

// Classifies every closed record by the inner-contour, enclosing-contour and
// open-contour tests, in that order, with the interval's neighbour values
// formed in single precision and compared exactly.
ContourClassification classifyContours(const std::vector<VectorFeatureRecord>& records,
                                       float interval);

}  // namespace kuv
