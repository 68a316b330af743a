// The kernels as the filter frame describes them, one cell at a time and
// one window cell after another: the oracle of the kernels' row-wise forms.
#include "analysis/filter_oracles.h"

#include <cmath>
#include <cstddef>

#include "analysis/quick_sort.h"

namespace kuv::test::plain {

namespace {

// The frame every kernel shares: for each cell, rows north to south and
// each row west to east, `Kernel::start` with the centre, `fold` with each
// window neighbour on the grid, `dropped` for each neighbour off it, and
// `value` for the output cell.
template <class Kernel>
BorderedGrid walk(const BorderedGrid& input, const FilterWindow& w, const FilterProgress& progress,
                  Kernel kernel) {
    // The grid is addressed from 1, column first, so the loops run 1..cols and 1..rows and the
    // bounds test below uses the same limits.
    const int cols = input.cols(), rows = input.rows();
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    for (int r = 1; r <= rows; ++r) {
        // Column c of the row is o[c - 1], which counts on the cells of one row lying side by side
        // in the grid's data.
        float* o = out.data() + out.index(1, r);
        for (int c = 1; c <= cols; ++c) {
            // One kernel object serves the whole grid, so start has to reset whatever the last
            // cell left. It gets the full window count, off-grid cells included; dropped takes
            // those away one by one.
            kernel.start(input(c, r), w.windowCount);
            // The order of the offsets is part of the result: float sums round differently in
            // another order, and the modal value settles ties by the cell met first.
            for (const auto& [i, j] : w.offsets) {
                const int cc = c + i, rr = r + j;
                if (cc < 1 || cc > cols || rr < 1 || rr > rows)
                    kernel.dropped();
                else
                    kernel.fold(input(cc, rr));
            }
            o[c - 1] = kernel.value();
        }
        // An empty callback is skipped. The quotient is formed in double and then narrowed, and
        // the tests compare it exactly.
        if (progress) progress(static_cast<float>(static_cast<double>(r) / rows));
    }
    return out;
}

// Starts from the full window and loses one per off-grid neighbour, so a 3 by 3 window at a corner
// ends with 9 - 5 = 4.
struct Counted {
    std::int64_t cellCount = 0;
    void dropped() { --cellCount; }
};

struct Mean : Counted {
    float sum = 0.0f, centre = 0.0f;
    void start(float v, std::int64_t count) {
        sum = 0.0f;
        centre = v;
        cellCount = count;
    }
    // The running sum is rounded to float at each step; a double sum would give other bits.
    void fold(float v) { sum = sum + v; }
    double mean() const { return static_cast<double>(sum) / static_cast<double>(cellCount); }
    float value() const { return static_cast<float>(mean()); }
};

// Subtracts the mean while it is still a double. Going through Mean::value would round twice.
// Hiding value without a virtual works because walk knows the kernel's exact type.
struct HighPass : Mean {
    float value() const { return static_cast<float>(static_cast<double>(centre) - mean()); }
};

struct NonZero : Counted {
    std::int64_t count = 0;
    void start(float, std::int64_t n) {
        count = 0;
        cellCount = n;
    }
    // NaN differs from 0 and is counted, while -0 equals 0 and is not.
    void fold(float v) { count += v != 0.0f; }
    float value() const {
        return static_cast<float>(static_cast<double>(count) / static_cast<double>(cellCount));
    }
};

// The start value is also a ceiling: a window holding nothing below 9999999 yields 9999999. NaN
// fails the comparison and is passed over.
struct Minimum {
    float m = 0.0f;
    void start(float, std::int64_t) { m = 9999999.0f; }
    void dropped() {}
    void fold(float v) {
        if (v < m) m = v;
    }
    float value() const { return m; }
};

// The mirror case, with a floor: a window of -2000000 and -5000000 yields -999999.
struct Maximum {
    float m = 0.0f;
    void start(float, std::int64_t) { m = -999999.0f; }
    void dropped() {}
    void fold(float v) {
        if (v > m) m = v;
    }
    float value() const { return m; }
};

// The values of the window cells on the grid, at positions 1..m.
struct Values {
    // Slot 0 is a placeholder that puts the values at 1..m, the range handed to quickSort.
    std::vector<float> list{0.0f};
    void start(float, std::int64_t) { list.resize(1); }
    void dropped() {}
    void fold(float v) { list.push_back(v); }
    int m() const { return static_cast<int>(list.size()) - 1; }
};

// The centre starts as best with a count of 1, so a value must occur twice to replace it, and the
// strict comparison keeps the first met among equals. NaN equals nothing, gets a count of 0 and
// can win only as the centre.
struct Modal : Values {
    float centre = 0.0f;
    void start(float v, std::int64_t n) {
        Values::start(v, n);
        centre = v;
    }
    float value() const {
        float best = centre;
        std::int64_t bestCount = 1;
        for (int k = 1; k <= m(); ++k) {
            std::int64_t count = 0;
            for (int q = 1; q <= m(); ++q) count += list[q] == list[k];
            if (count > bestCount) {
                best = list[k];
                bestCount = count;
            }
        }
        return best;
    }
};

// Sorts the list in place, hence no const; the next start cuts the list back. An even count
// averages the middle two: 1, 2, 10, 20 gives (2 + 10) / 2 = 6.
struct Median : Values {
    float value() {
        const int n = m();
        quickSort(list, 1, n);
        if (n % 2 == 1) return list[(n + 1) / 2];
        return static_cast<float>(
            (static_cast<double>(list[n / 2]) + static_cast<double>(list[n / 2 + 1])) / 2.0);
    }
};

// Sorting brings equal values together, and each equal neighbour pair takes one off: 1, 1, 2, 2,
// 2, 3 gives 6 - 3 = 3. NaN equals nothing, so with NaN cells the result also depends on where the
// sort leaves them.
struct Diversity : Values {
    float value() {
        const int n = m();
        quickSort(list, 1, n);
        int distinct = n;
        for (int k = 2; k <= n; ++k) distinct -= list[k] == list[k - 1];
        return static_cast<float>(distinct);
    }
};

struct Percentile : Counted {
    float centre = 0.0f;
    std::int64_t count = 0;
    void start(float v, std::int64_t n) {
        centre = v;
        count = 0;
        cellCount = n;
    }
    // The centre counts itself, so the smallest of four cells gets 25 and not 0; a NaN centre gets
    // 0.
    void fold(float v) { count += v <= centre; }
    float value() const {
        return static_cast<float>(100.0 *
                                  (static_cast<double>(count) / static_cast<double>(cellCount)));
    }
};

}  // namespace

BorderedGrid meanFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, Mean{});
}
// Despite the name, the result is the share of cells that are not zero.
BorderedGrid numZeroValues(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, NonZero{});
}
BorderedGrid highPass(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, HighPass{});
}
BorderedGrid minFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, Minimum{});
}
BorderedGrid maxFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, Maximum{});
}
BorderedGrid modeFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, Modal{});
}
BorderedGrid medianFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return walk(in, w, p, Median{});
}
BorderedGrid diversityFilter(const BorderedGrid& in, const FilterWindow& w,
                             const FilterProgress& p) {
    return walk(in, w, p, Diversity{});
}
BorderedGrid percentileFilter(const BorderedGrid& in, const FilterWindow& w,
                              const FilterProgress& p) {
    return walk(in, w, p, Percentile{});
}

// Uses only the half width, so square and circular windows give the same result. It needs h of at
// least 1: with 0, sigma is 0 and the weight becomes 0 / 0.
BorderedGrid gaussianWindowFilter(const BorderedGrid& in, const FilterWindow& w,
                                  const FilterProgress& progress) {
    const int h = w.h, side = 2 * h + 1;
    const int cols = in.cols(), rows = in.rows();
    // With sigma = h / 4 the exponent below is -4 * d * d / (h * h): for h = 1 a side neighbour
    // gets exp(-4) and a diagonal one exp(-8).
    const double sigma = static_cast<double>(h) / 4.0;
    std::vector<float> weight(static_cast<std::size_t>(side) * side);
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j) {
            const double d = std::sqrt(static_cast<double>(i * i + j * j));
            const double twoSigma = 2.0 * sigma;
            weight[static_cast<std::size_t>(i + h) * side + (j + h)] =
                static_cast<float>(std::exp(-(d * d) / (twoSigma * twoSigma)) /
                                   std::sqrt(6.283185307 * sigma * sigma));
        }
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Near an edge part of the weights fall off the grid, so the total is taken afresh per
            // cell and the remaining shares still add up to about 1.
            float total = 0.0f;
            for (int i = -h; i <= h; ++i)
                for (int j = -h; j <= h; ++j)
                    if (c + i >= 1 && c + i <= cols && r + j >= 1 && r + j <= rows)
                        total = total + weight[static_cast<std::size_t>(i + h) * side + (j + h)];
            float sum = 0.0f;
            for (int i = -h; i <= h; ++i)
                for (int j = -h; j <= h; ++j)
                    if (c + i >= 1 && c + i <= cols && r + j >= 1 && r + j <= rows) {
                        const double wv = weight[static_cast<std::size_t>(i + h) * side + (j + h)];
                        // The share and product are formed in double, and the term is narrowed
                        // before it is added; moving either rounding changes the last bits.
                        const float term =
                            static_cast<float>(wv / static_cast<double>(total) *
                                               static_cast<double>(in(c + i, r + j)));
                        sum = sum + term;
                    }
            out(c, r) = sum;
        }
        if (progress) progress(static_cast<float>(static_cast<double>(r) / rows));
    }
    return out;
}

}  // namespace kuv::test::plain
