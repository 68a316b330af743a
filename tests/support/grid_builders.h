#pragma once
// Small grids for the tests of every area: grids from row lists, the data
// cells back out of a grid, random and shaped DEMs with pits, flats, ties
// and long flow paths, and bit-for-bit comparisons. Every DEM ring defaults
// to 999999, the value the tools' readers put there.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/grid.h"

namespace kuv::test {

// The ring value of a DEM as the tools read it.
inline constexpr float kDemRing = 999999.0f;

// A bordered grid (columns 0..cols+1, rows 0..rows+1) whose data rows, north
// first, are `rows`; the ring holds `border`.
BorderedGrid gridFromRows(const std::vector<std::vector<float>>& rows, float border = kDemRing);
// The same from one list of cols × rows values, row after row from the north.
BorderedGrid gridFromValues(int cols, int rows, const std::vector<float>& values,
                            float border = kDemRing);

// The data cells of a bordered grid, row by row from the north.
std::vector<std::vector<float>> rowsOf(const BorderedGrid& grid);
// The same cells in one list, row after row.
std::vector<float> interior(const BorderedGrid& grid);

// A random DEM of cols × rows cells: a tilted or bowl-shaped surface with
// noise, quantised to `step` so that pits, flats and plateaus occur.
BorderedGrid randomDem(std::mt19937& gen, int cols, int rows, float step = 1.0f,
                       float border = kDemRing);

// Rough terrain from a seed: a tilt, a repeating ripple and noise, quantised
// to 0.1, so that it has pits, flats and ties.
BorderedGrid roughDem(int cols, int rows, std::uint32_t seed, float border = kDemRing);

// A single flow line of n cells, elevation c in column c: it falls west and
// its outlet is column 1.
BorderedGrid fallingLine(int n, float border = kDemRing);

// A winding valley: a serpentine channel through a cols × rows grid that
// falls by `drop` per cell between walls of 100000, so its single flow path
// is about cols × rows / 2 cells long and ends at the north-west corner.
BorderedGrid serpentineDem(int cols, int rows, float drop = 0.01f, float border = kDemRing);

// A flat DEM: every data cell at `level`.
BorderedGrid flatDem(int cols, int rows, float level, float border = kDemRing);

// Cliffs: drops of tens of thousands of metres and of millimetres between
// ties, each cell drawn from `gen` row after row from the north.
BorderedGrid cliffDem(std::mt19937& gen, int cols, int rows, float border = kDemRing);

// True when the data cells of both grids hold the same bits; `where` names
// the first difference.
bool sameCells(const BorderedGrid& a, const BorderedGrid& b, std::string* where = nullptr);
// The same over the whole grid, ring included.
bool sameAllCells(const BorderedGrid& a, const BorderedGrid& b, std::string* where = nullptr);

}  // namespace kuv::test
