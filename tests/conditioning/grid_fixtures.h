#pragma once
// Small grids for the conditioning tests: grids from row lists, random DEMs
// with pits, flats and plateaus, and comparisons.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/grid.h"

namespace kuv::test {

// A bordered grid (columns 0..cols+1, rows 0..rows+1) whose data rows, north
// first, are `rows`; the ring holds `border`.
BorderedGrid gridFromRows(const std::vector<std::vector<float>>& rows, float border = 999999.0f);

// The data cells of a bordered grid, row by row from the north.
std::vector<std::vector<float>> rowsOf(const BorderedGrid& grid);

// A random DEM of cols × rows cells: a tilted or bowl-shaped surface with
// noise, quantised to `step` so that pits, flats and plateaus occur.
BorderedGrid randomDem(std::mt19937& gen, int cols, int rows, float step = 1.0f,
                       float border = 999999.0f);

// True when the data cells of both grids hold the same bits; `where` names
// the first difference.
bool sameCells(const BorderedGrid& a, const BorderedGrid& b, std::string* where = nullptr);
// The same over the whole grid, ring included.
bool sameAllCells(const BorderedGrid& a, const BorderedGrid& b, std::string* where = nullptr);

}  // namespace kuv::test
