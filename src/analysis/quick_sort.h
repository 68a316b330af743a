#pragma once
// The shared sort of the moving-window filters and the distribution
// comparison: a quicksort whose pivot is never the smallest value of a
// range that holds two different values.

#include <span>

namespace kuv {

// Sorts the values at positions low..high of `list` into ascending order in
// place; every other position is left alone. A range holding a NaN or a
// -0 is arranged by the steps of the pivot rule (partitionList, then the
// two parts); any other range ends in ascending order, which is the same
// bits whatever the algorithm, so it is sorted in O(n log n) at once.
void quickSort(std::span<float> list, int low, int high);

// Moves the value at `low` (the pivot) to its final place among positions
// low..high, handed back in `pivot`: everything left of it is at most the
// pivot, everything right of it at least. Values equal to the pivot are
// never moved by the scans.
void partitionList(std::span<float> list, int low, int high, int& pivot);

// The pivot rule's steps alone, with no shortcut for plain ranges (the
// arrangement quickSort gives a range holding a NaN or a -0).
void quickSortBySteps(std::span<float> list, int low, int high);

}  // namespace kuv
