#pragma once
// The ascending sort of a single-precision list slice that the median,
// diversity and percentile tools share, with its partition step.
//
// quickSort follows the quick sort steps: a slice whose smallest and
// largest values are equal is left alone, a pivot that is the slice's
// smallest value is exchanged for a middle value (or the largest), and
// partitionList moves the pivot to its place. Slices without NaN, and
// without both +0 and -0, have one sorted order bit for bit, which std::sort
// gives directly (a radix sort of the single-precision keys for long slices,
// std::sort for short ones); the others take the steps themselves, with an
// explicit stack in place of the recursion.

#include <cstddef>
#include <span>

namespace kuv {

// Sorts list[low..high] (inclusive) ascending in place; other positions are
// left alone. Nothing happens unless high > low.
void quickSort(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high);

// Moves the value at `low` to its final place in list[low..high] and returns
// that place in `pivot`: no value before it is greater, none after it
// smaller; values equal to it are not moved by the scans.
void partitionList(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high,
                   std::ptrdiff_t& pivot);

// Whether list[low..high] would be ordered by std::sort exactly as by the
// quick sort steps (no NaN, not both signs of zero).
bool plainSortable(std::span<const float> list, std::ptrdiff_t low, std::ptrdiff_t high);

// Slices of at least this many values that plainSortable admits are sorted
// by radixSortSingles; shorter ones by std::sort.
inline constexpr std::ptrdiff_t kRadixSortMinimum = 2048;

// Sorts `values` ascending by a least-significant-digit radix sort of their
// bit patterns, four passes of eight bits (a pass in which every value has
// the same digit is skipped), with one scratch copy of the values. For
// values without NaN and not holding both signs of zero it gives the order
// of std::sort bit for bit: equal values then have equal bits.
void radixSortSingles(std::span<float> values);

}  // namespace kuv
