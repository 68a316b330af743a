#pragma once
// The D8 pointer grid: for every cell the one neighbour of steepest descent,
// the pointer of O'Callaghan and Mark (1984, "The extraction of drainage
// networks from digital elevation data").

#include <cstdint>
#include <filesystem>

#include "raster/grid.h"
#include "raster/neighbours.h"
#include "raster/step_hooks.h"

namespace kuv {

// Fills `pointer` (allocated with the DEM's bounds) over rows
// firstRow..lastRow and columns firstCol..lastCol (ring included): the
// first and last row and column of that range get 99, every other cell the
// code of its steepest lower neighbour (first in the order NE..N on ties),
// or 0 when no neighbour is lower. Slopes are drop / distance: for the
// cardinal neighbours a single-precision quotient by cellSize, for the
// diagonal ones a double quotient by 1.4142 × cellSize; near-ties between
// the two are decided by exactly these values. After each row the progress
// is r / (lastRow - firstRow) (1 for a single-row range). demName is not
// used; callers pass the DEM's header path.
// The rule for one row: out[j], j in 0..count-1, gets the code of the cell
// of elevation zc[j] whose northern and southern rows are zn and zs (so
// zn, zc, zs[-1..count] are read), or 0 when no neighbour is lower.
template <class P>
void d8PointerRow(const float* zn, const float* zc, const float* zs, int count, float cellSize,
                  P* out);

extern template void d8PointerRow<std::uint8_t>(const float*, const float*, const float*, int,
                                                float, std::uint8_t*);
extern template void d8PointerRow<float>(const float*, const float*, const float*, int, float,
                                         float*);

template <class P>
void calcD8Pointer(const BorderedGrid& dem, const std::filesystem::path& demName, Grid<P>& pointer,
                   int firstRow, int lastRow, int firstCol, int lastCol, float cellSize,
                   const ProgressFn& progress = {});

extern template void calcD8Pointer<std::uint8_t>(const BorderedGrid&, const std::filesystem::path&,
                                                 Grid<std::uint8_t>&, int, int, int, int, float,
                                                 const ProgressFn&);
extern template void calcD8Pointer<float>(const BorderedGrid&, const std::filesystem::path&,
                                          Grid<float>&, int, int, int, int, float,
                                          const ProgressFn&);

}  // namespace kuv
