#include "analysis/quick_sort.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kuv {

void partitionList(std::span<float> list, int low, int high, int& pivot) {
    const float x = list[low];
    pivot = low;
    int lo = low + 1, hi = high;
    for (;;) {
        while (hi != pivot && !(list[hi] < x)) --hi;
        if (hi > pivot) {
            std::swap(list[hi], list[pivot]);
            pivot = hi;
            --hi;
        } else {
            return;
        }
        while (lo != pivot && !(list[lo] > x)) ++lo;
        if (lo < pivot) {
            std::swap(list[lo], list[pivot]);
            pivot = lo;
            ++lo;
        } else {
            return;
        }
    }
}

void quickSortBySteps(std::span<float> list, int low, int high) {
    // The two parts are disjoint: the smaller is sorted first by a call,
    // the larger by the loop, so the arrangement is that of the recursive
    // steps and the depth stays below 64.
    while (high - low > 0) {
        float smallest = list[low], largest = list[low];
        for (int k = low + 1; k <= high; ++k) {
            if (list[k] < smallest) smallest = list[k];
            if (list[k] > largest) largest = list[k];
        }
        if (smallest == largest) return;
        if (list[low] == smallest) {
            int k = -1;
            for (int q = low + 1; q < high; ++q)
                if (list[q] != smallest && list[q] != largest) {
                    k = q;
                    break;
                }
            if (k < 0)
                for (int q = low + 1; q <= high; ++q)
                    if (list[q] == largest) {
                        k = q;
                        break;
                    }
            if (k >= 0) std::swap(list[low], list[k]);
        }
        int p = low;
        partitionList(list, low, high, p);
        if (p - low < high - p) {
            quickSortBySteps(list, low, p - 1);
            low = p + 1;
        } else {
            quickSortBySteps(list, p + 1, high);
            high = p - 1;
        }
    }
}

void quickSort(std::span<float> list, int low, int high) {
    if (high - low <= 0) return;
    for (int k = low; k <= high; ++k) {
        const float v = list[k];
        if (std::isnan(v) || (v == 0.0f && std::signbit(v))) {
            quickSortBySteps(list, low, high);
            return;
        }
    }
    if (high - low < 24) {
        // Short ranges, as the window kernels sort them: insertion.
        for (int k = low + 1; k <= high; ++k) {
            const float v = list[k];
            int q = k;
            for (; q > low && v < list[q - 1]; --q) list[q] = list[q - 1];
            list[q] = v;
        }
        return;
    }
    std::sort(list.begin() + low, list.begin() + high + 1);
}

}  // namespace kuv
