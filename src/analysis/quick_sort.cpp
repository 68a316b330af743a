#include "analysis/quick_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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

// The key whose unsigned order is the values' order: the sign bit set for
// values from +0 up, every bit inverted for negative values.
inline std::uint32_t orderKey(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

inline float valueOfKey(std::uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7fffffffu) : ~key);
}

}  // namespace

void radixSortSingles(std::span<float> values) {
    const std::size_t n = values.size();
    if (n < 2) return;
    // Four passes over the bytes of the keys, lowest first (wider digits
    // scatter into more places at once and measure slower).
    constexpr int kPasses = 4;
    constexpr int kDigitBits = 8;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    constexpr std::uint32_t kDigitMask = kBuckets - 1;
    // The keys live in the values' own storage (copied in and out as bytes,
    // so that no key is ever handled as a float) and in one scratch list,
    // which every pass fills before it is read.
    float* const own = values.data();
    const std::unique_ptr<std::uint32_t[]> scratch(new std::uint32_t[n]);
    std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
    for (auto& c : counts) c.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = orderKey(own[i]);
        std::memcpy(own + i, &k, sizeof k);
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[static_cast<std::size_t>(pass)][(k >> (kDigitBits * pass)) & kDigitMask];
    }
    auto keyAt = [&](bool inOwn, std::size_t i) {
        std::uint32_t k;
        if (inOwn)
            std::memcpy(&k, own + i, sizeof k);
        else
            k = scratch[i];
        return k;
    };
    // A digit shared by every key leaves the order as it is: that pass is
    // skipped.
    bool needed[kPasses];
    int lastPass = -1;
    {
        const std::uint32_t first = keyAt(true, 0);
        for (int pass = 0; pass < kPasses; ++pass) {
            const auto& count = counts[static_cast<std::size_t>(pass)];
            needed[pass] = count[(first >> (kDigitBits * pass)) & kDigitMask] != n;
            if (needed[pass]) lastPass = pass;
        }
    }
    bool inOwn = true;
    bool converted = false;
    for (int pass = 0; pass < kPasses; ++pass) {
        if (!needed[pass]) continue;
        const int shift = kDigitBits * pass;
        const auto& count = counts[static_cast<std::size_t>(pass)];
        std::array<std::size_t, kBuckets> next;
        std::size_t total = 0;
        for (std::size_t d = 0; d < kBuckets; ++d) {
            next[d] = total;
            total += count[d];
        }
        if (inOwn) {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t k;
                std::memcpy(&k, own + i, sizeof k);
                scratch[next[(k >> shift) & kDigitMask]++] = k;
            }
        } else if (pass == lastPass) {
            // The last pass puts the values themselves in place.
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t k = scratch[i];
                own[next[(k >> shift) & kDigitMask]++] = valueOfKey(k);
            }
            converted = true;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t k = scratch[i];
                std::memcpy(own + next[(k >> shift) & kDigitMask]++, &k, sizeof k);
            }
        }
        inOwn = !inOwn;
    }
    if (!converted)
        for (std::size_t i = 0; i < n; ++i) own[i] = valueOfKey(keyAt(inOwn, i));
}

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
        if (high - low + 1 >= kRadixSortMinimum)
            radixSortSingles(list.subspan(static_cast<std::size_t>(low),
                                          static_cast<std::size_t>(high - low + 1)));
        else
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
