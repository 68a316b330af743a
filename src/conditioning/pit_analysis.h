#pragma once
// Pit analysis of the pit-to-spill fill: pit groups, the watershed that
// drains into each pit, and each watershed's spill level.
//
// All grids are indexed (column, row) with columns 0..cols+1 and rows
// 0..rows+1 (a one-cell ring around the DEM). Group and watershed numbers are
// whole numbers held as 32-bit integers, so no two groups can share a number
// however large the grid; -99 marks "no label" and the ring.

#include <array>
#include <cstdint>
#include <vector>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

using LabelGrid = Grid<std::int32_t>;

inline constexpr std::int32_t kNoLabel = -99;

// The value pit cells are grouped on: a pit cell's elevation, or kNotAPit for
// every other cell and the ring. kNotAPit equals no elevation (not even
// itself under ==), so cells outside pits never join a pit's group, also
// when the pit lies at elevation 0; sameGroupValue makes it equal to itself.
extern const float kNotAPit;
bool sameGroupValue(float a, float b);

// Gives every data cell a group number so that neighbouring cells of the same
// pitGrid value share one. First scan (north to south, west to east): cell
// (1, 1) takes label 0, every other cell the label of the first of its
// north-east, west, north-west and north neighbours that is labelled and has
// the same value, else a new label. Second scan: each cell links its label
// with the label of the first neighbour (north-east, east, ..., north; ring
// cells take part with label -99) of the same value and another label.
// Labels linked by a chain of links share a number. The groups are then
// numbered 0..G-1 in the order their first cells are met (rows north to
// south, each row west to east), so the group of cell (1, 1) is 0. The ring
// gets -99. Returns G. `progress`, when given, gets a fraction per row.
std::int32_t groupPitCells(const BorderedGrid& pitGrid, LabelGrid& groupGrid,
                           const ProgressFn& progress = {});

// Turns groupGrid (group numbers at the pit cells, 0 at the other data cells,
// -99 on the ring) into a watershed grid: each data cell takes the number of
// the numbered cell its D8 path reaches, 0 when the path ends at a cell
// without a number. d8Codes holds D8 pointer codes (99 on the ring).
// `progress`, when given, gets a fraction per row of the first two scans.
void labelPitWatersheds(const PointerGrid& d8Codes, LabelGrid& groupGrid,
                        const ProgressFn& progress = {});

// A pit watershed grid: labelPitWatersheds' result, pit ids 1..pitCount,
// 0 for cells draining to no pit, -99 on the ring.
using PitWatershedGrid = LabelGrid;

// One row per pit id (row 0 unused). Column 1: column of the pour cell,
// column 2: its row (both 0 when the pit has none), column 3: spill level
// (9999999 when there is none); column 5 is the mark of constrained
// breaching; columns 0 and 4 are not used.
using PourPointRow = std::array<float, 6>;
using PourPointTable = std::vector<PourPointRow>;

// A zero-filled table for pit ids 1..pitCount.
PourPointTable makePourPointTable(std::int32_t pitCount);

// How a watershed cell on the DEM's edge (first or last row or column) is
// treated: as every other boundary cell (its ring neighbours count as
// neighbours at 999999; an inner neighbour in another watershed can set a
// level above its own), or as a place where water leaves the DEM, so that it
// always offers its own elevation.
enum class EdgeCells { AsBoundary, OfferOwnLevel };

// Fills table rows 1..size-1 of the watershed grid: every boundary cell of
// watershed k (a cell with a neighbour of another label, ring included)
// offers the higher of its elevation and its lowest neighbour in another
// watershed; neighbours at 999999 or above count as water leaving the DEM
// (the cell offers its own elevation). The lowest offer wins, the first cell
// in row order among equal offers. Cells whose neighbours all share their
// label are never examined. `progress`, when given, gets a fraction per row.
void findPourPoints(const PitWatershedGrid& watersheds, const BorderedGrid& dem,
                    PourPointTable& table, EdgeCells edgeCells = EdgeCells::AsBoundary,
                    const ProgressFn& progress = {});

// The spill level of every watershed 1..groupCount: the lowest level any of
// its cells offers. A cell on the DEM's edge (first or last row or column)
// offers its own elevation, since water leaves the DEM there. Every other
// boundary cell (a neighbour of another number) offers the higher of its
// elevation and its lowest neighbour in another watershed; neighbours at
// 999999 or above count as water leaving the DEM (the cell offers its own
// elevation). spillTable[g] is the level of watershed g, 9999999 where no
// cell offered one; it is resized to groupCount + 1. The levels are the
// table's column 3 with EdgeCells::OfferOwnLevel.
void findPourPoints(const LabelGrid& groupGrid, const BorderedGrid& dem, std::int32_t groupCount,
                    std::vector<float>& spillTable, const ProgressFn& progress = {});

}  // namespace kuv
