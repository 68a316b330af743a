#pragma once
// Region grouping: contiguous cells of exactly equal value share a group.

#include <cstdint>
#include <string>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// Gives every interior cell of `values` (columns 0..cols+1, rows 0..rows+1)
// a group number in `groups` (same shape): 0..K-1 in the order a
// north-to-south, west-to-east scan first meets each group; ring cells get
// -99. `diagonal` selects 8-connectivity, otherwise 4-connectivity. Regions
// whose value equals the ring value and that meet the ring as their first
// pairing candidate are joined through it, which the one caller relies on.
// The hooks' caption gets "Running: Group  (pre-processing)" and then
// "Running: Group  (Pass n of 3)"; progress runs per row in passes 1 and 2
// and per pair record k / (P + 1) in pass 3 (thinned to about a thousand
// updates), so the bar stays shown after a pass 3 with records.
void groupImage(const BorderedGrid& values, BorderedGrid& groups, bool diagonal, int cols, int rows,
                const StepHooks& hooks = {});

// The labelling under groupImage and clump: gives every interior cell its
// region number 0..K-1 in first-appearance order (ring cells -99) and
// returns K. The captions are `caption` followed by " (Pass n of 3)".
// With `ringJoins` the pairing pass also takes ring cells of equal value
// as the cell's first candidate (groupImage's rule); without it only inner
// neighbours count, which gives exactly the connected regions of equal
// value.
//
// Without `ringJoins` the regions come from runs of equal values along the
// rows joined to the runs of the row above, in row strips over the cores
// (the same labels with any thread count); pass 1 cuts and joins the runs,
// pass 2 joins the strips and numbers the regions, pass 3 writes the
// labels. With `ringJoins`, or with the plain paths, the three passes below
// run.
std::int64_t labelRegions(const BorderedGrid& values, BorderedGrid& labels, bool diagonal,
                          bool ringJoins, int cols, int rows, const std::string& caption,
                          const StepHooks& hooks = {});

// The labelling by provisional labels in scan order (pass 1), the pairs of
// different labels that meet with equal values (pass 2) and the classes the
// pairs connect (pass 3). Without `ringJoins` it gives the same labels as
// the runs.
std::int64_t labelRegionsByPairs(const BorderedGrid& values, BorderedGrid& labels, bool diagonal,
                                 bool ringJoins, int cols, int rows, const std::string& caption,
                                 const StepHooks& hooks = {});

}  // namespace kuv
