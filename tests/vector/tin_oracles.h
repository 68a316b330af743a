#pragma once
// Plain forms of the TIN procedures, step by step as their descriptions go,
// against which the fast ones are checked.

#include <cstdint>
#include <vector>

#include "vector/tin_raster.h"
#include "vector/tin_triangulation.h"

namespace kuv::test {

// The insertion with a scan of the whole triangle list per point, removal
// by copying the last triangle in, pairwise cancellation of the buffered
// edges, the fan appended in buffer order and the final drop. Returns the
// triangles kept (index 0 unused).
std::vector<IndexedTriangle> plainTriangulation(const std::vector<TINVertex>& points);

// The grid's triangle numbers (-99 for none) by one search per cell in row
// order, starting from the initial search state.
std::vector<std::int32_t> plainTriangleNumbers(const LoadedTin& tin, const TinGridShape& shape);

}  // namespace kuv::test
