#include "analysis/quick_sort.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// One slice of the quick sort steps without its two recursive calls: the
// pivot position, or -1 when the slice is left as it is.
std::ptrdiff_t quickSortStep(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high) {
    if (high - low <= 0) return -1;
    float smallest = list[low];
    float largest = list[low];
    for (std::ptrdiff_t i = low + 1; i <= high; ++i) {
        if (list[i] < smallest) smallest = list[i];
        if (list[i] > largest) largest = list[i];
    }
    if (smallest == largest) return -1;
    if (list[low] == smallest) {
        std::ptrdiff_t k = -1;
        for (std::ptrdiff_t i = low + 1; i <= high; ++i) {
            if (list[i] != smallest && list[i] != largest) {
                k = i;
                break;
            }
        }
        if (k < 0 || k >= high) {
            k = -1;
            for (std::ptrdiff_t i = low + 1; i <= high; ++i) {
                if (list[i] == largest) {
                    k = i;
                    break;
                }
            }
        }
        if (k >= 0) std::swap(list[low], list[k]);
    }
    std::ptrdiff_t p = low;
    partitionList(list, low, high, p);
    return p;
}

}  // namespace

void partitionList(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high,
                   std::ptrdiff_t& pivot) {
    std::ptrdiff_t p = low;
    std::ptrdiff_t lo = low + 1;
    std::ptrdiff_t hi = high;
    for (;;) {
        while (hi != p && !(list[hi] < list[p])) --hi;
        if (hi <= p) break;
        std::swap(list[hi], list[p]);
        p = hi;
        --hi;
        while (lo != p && !(list[lo] > list[p])) ++lo;
        if (lo >= p) break;
        std::swap(list[lo], list[p]);
        p = lo;
        ++lo;
    }
    pivot = p;
}

bool plainSortable(std::span<const float> list, std::ptrdiff_t low, std::ptrdiff_t high) {
    bool positiveZero = false, negativeZero = false;
    for (std::ptrdiff_t i = low; i <= high; ++i) {
        const float v = list[i];
        if (std::isnan(v)) return false;
        if (v == 0.0f) (std::signbit(v) ? negativeZero : positiveZero) = true;
    }
    return !(positiveZero && negativeZero);
}

void quickSort(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high) {
    if (high <= low) return;
    if (plainSortable(list, low, high)) {
        std::sort(list.begin() + low, list.begin() + high + 1);
        return;
    }
    // The two halves are disjoint, so the order they are sorted in does not
    // change the result; the larger waits on the stack, which keeps it short.
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> pending{{low, high}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const std::ptrdiff_t p = quickSortStep(list, a, b);
        if (p < 0) continue;
        std::pair<std::ptrdiff_t, std::ptrdiff_t> left{a, p - 1}, right{p + 1, b};
        if (left.second - left.first > right.second - right.first) std::swap(left, right);
        pending.push_back(right);
        pending.push_back(left);
    }
}

}  // namespace kuv
