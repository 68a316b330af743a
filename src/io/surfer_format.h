#pragma once
// The Surfer ASCII grid's header lines and its node-registered extent.

#include <string_view>

#include "io/header_forms.h"

namespace kuv::io {

// The two numbers of a header line ("nx ny", "xmin xmax", "ymin ymax");
// false when the line does not hold two numbers.
bool readTwoNumbers(std::string_view line, double& a, double& b);

// The image extent of a grid of nx × ny nodes whose first and last nodes
// lie at the given limits: half a node spacing beyond each.
ImportExtent surferExtent(int nx, int ny, double xmin, double xmax, double ymin, double ymax);

// Reverses the order of the rows of a cols × rows block (south first
// becomes north first).
void reverseRows(float* cells, int cols, int rows);

}  // namespace kuv::io
