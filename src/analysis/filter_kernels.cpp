#include "analysis/filter_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/filter_gaussian_rows.h"
#include "analysis/filter_rank_counts.h"
#include "analysis/quick_sort.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

// The values of the window cells on the grid, at positions 1..m.
struct Values {
    std::vector<float> list{0.0f};
    void start(float, std::int64_t) { list.resize(1); }
    void dropped() {}
    void fold(float v) { list.push_back(v); }
    int m() const { return static_cast<int>(list.size()) - 1; }
};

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

struct Median : Values {
    float value() {
        const int n = m();
        quickSort(list, 1, n);
        if (n % 2 == 1) return list[(n + 1) / 2];
        return static_cast<float>(
            (static_cast<double>(list[n / 2]) + static_cast<double>(list[n / 2 + 1])) / 2.0);
    }
};

struct Diversity : Values {
    float value() {
        const int n = m();
        quickSort(list, 1, n);
        int distinct = n;
        for (int k = 2; k <= n; ++k) distinct -= list[k] == list[k - 1];
        return static_cast<float>(distinct);
    }
};

struct Percentile {
    float centre = 0.0f;
    std::int64_t cellCount = 0, count = 0;
    void start(float v, std::int64_t n) {
        centre = v;
        cellCount = n;
        count = 0;
    }
    void dropped() { --cellCount; }
    void fold(float v) { count += v <= centre; }
    float value() const {
        return static_cast<float>(100.0 *
                                  (static_cast<double>(count) / static_cast<double>(cellCount)));
    }
};

// One cell's window walked the one-cell way.
template <class Kernel>
float walkCell(Kernel kernel, const BorderedGrid& in, const FilterWindow& w, int c, int r) {
    const int cols = in.cols(), rows = in.rows();
    kernel.start(in(c, r), w.windowCount);
    for (const auto& [i, j] : w.offsets) {
        const int cc = c + i, rr = r + j;
        if (cc < 1 || cc > cols || rr < 1 || rr > rows)
            kernel.dropped();
        else
            kernel.fold(in(cc, rr));
    }
    return kernel.value();
}

float plainRankCell(filter_ranks::Statistic s, const BorderedGrid& in, const FilterWindow& w, int c,
                    int r) {
    switch (s) {
        case filter_ranks::Statistic::Median:
            return walkCell(Median{}, in, w, c, r);
        case filter_ranks::Statistic::Diversity:
            return walkCell(Diversity{}, in, w, c, r);
        case filter_ranks::Statistic::Percentile:
            return walkCell(Percentile{}, in, w, c, r);
        case filter_ranks::Statistic::Modal:
            break;
    }
    return walkCell(Modal{}, in, w, c, r);
}

BorderedGrid byRanks(const BorderedGrid& in, const FilterWindow& w, filter_ranks::Statistic s,
                     const FilterProgress& p) {
    return filter_ranks::slidingRankFilter(in, w, s, plainRankCell, p);
}

// The rows of the window around one output row, each padded with h cells
// of `pad` on either side, so that a whole output row takes one window
// offset at a time: cell c of every lane sees its neighbour at (c + i, r + j)
// in the same walk order as the one-cell frame, and a padded cell stands for
// a neighbour off the grid.
class WindowRows {
  public:
    WindowRows(const BorderedGrid& in, const FilterWindow& w, float pad)
        : in_(in),
          h_(w.h),
          cols_(in.cols()),
          rows_(in.rows()),
          stride_(static_cast<std::size_t>(in.cols()) + 2 * static_cast<std::size_t>(w.h)),
          buffer_(stride_ * (2 * static_cast<std::size_t>(w.h) + 1), pad),
          valid_(2 * w.h + 1),
          reach_(2 * w.h + 1, -1) {
        for (const auto& [i, j] : w.offsets) reach_[j + h_] = std::max(reach_[j + h_], i);
    }
    // Loads the rows r − h .. r + h.
    void load(int r) {
        for (int j = -h_; j <= h_; ++j) {
            const int rr = r + j;
            valid_[j + h_] = rr >= 1 && rr <= rows_;
            if (!valid_[j + h_]) continue;
            float* slot = buffer_.data() + stride_ * static_cast<std::size_t>(j + h_) + h_;
            const float* src = in_.rowPtr(rr) + 1;
            std::copy(src, src + cols_, slot);
        }
    }
    bool valid(int j) const { return valid_[j + h_]; }
    // p[c], c from 1 to cols, is the value at column c + i of row r + j.
    const float* at(int i, int j) const {
        return buffer_.data() + stride_ * static_cast<std::size_t>(j + h_) + h_ + i - 1;
    }
    // The number of window cells on the grid for every cell of the row, at
    // positions 1..cols: the offsets of each row of the window span −a..a.
    void cellCounts(std::vector<std::int64_t>& count) const {
        std::fill(count.begin(), count.end(), 0);
        for (int j = -h_; j <= h_; ++j) {
            const int a = reach_[j + h_];
            if (!valid(j) || a < 0) continue;
            for (int c = 1; c <= cols_; ++c)
                count[c] += std::min(c + a, cols_) - std::max(c - a, 1) + 1;
        }
    }

  private:
    const BorderedGrid& in_;
    int h_, cols_, rows_;
    std::size_t stride_;
    std::vector<float> buffer_;
    std::vector<char> valid_;
    std::vector<int> reach_;
};

// The Gaussian's inner-column terms, in the AVX2 copy where the processor
// has it (filter_gaussian_avx2.cpp).
void addTerms(float* __restrict sum, const float* __restrict v, double share, int from, int to) {
    if (speed::useAvx2()) return gaussianrows::addTermsAvx2(sum, v, share, from, to);
    gaussianrows::addTermsRule(sum, v, share, from, to);
}

// A strip of rows takes at least this many window cells, so that a thread
// is not started for less work than it costs.
constexpr double kStripWork = 65536.0;

void reportRows(const FilterProgress& progress, int first, int end, int rows) {
    if (!progress) return;
    for (int r = first; r < end; ++r) progress(static_cast<float>(static_cast<double>(r) / rows));
}

// The rows 1..rows in blocks of a few strips a thread: each block's rows go
// out in strips over the cores, `work(first, end)` doing rows first..end − 1
// with scratch of its own, and once the block is done its rows are reported
// to `progress` one by one from the calling thread. A row's output depends
// on nothing but the input, so any number of threads gives the same bits.
void rowBlocks(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& progress,
               const std::function<void(int, int)>& work) {
    const int rows = in.rows();
    const double rowWork = static_cast<double>(in.cols()) * static_cast<double>(w.windowCount);
    const int stripRows =
        static_cast<int>(std::clamp(std::ceil(kStripWork / std::max(rowWork, 1.0)), 4.0, 1024.0));
    // A strip holds its window rows: 2h + 1 rows of cols + 2h cells.
    const double windowRowsBytes = 4.0 * (2.0 * w.h + 1.0) * (in.cols() + 2.0 * w.h);
    const int threads = filter_ranks::threadsForScratch(
        windowRowsBytes, static_cast<double>(in.cols()) * static_cast<double>(rows));
    const int block = stripRows * 4 * threads;
    for (int first = 1; first <= rows; first += block) {
        const int end = first + std::min(block, rows - first + 1);
        // Fewer threads than the count says: as many strips as threads.
        const int minRows = threads < speed::threadCount()
                                ? std::max(stripRows, (end - first + threads - 1) / threads)
                                : stripRows;
        speed::forEachRowStrip(
            end - first, [&](int a, int b) { work(first + a, first + b); }, minRows);
        reportRows(progress, first, end, rows);
    }
}

// One window offset of an output row: the row of neighbours and the
// columns whose neighbour lies on the grid.
struct OffsetRow {
    const float* v;
    int lo, hi;
};

// Folds the offsets one after another over the whole row.
template <class Row>
struct FoldEach {
    void foldAll(const std::vector<OffsetRow>& offsets, int, int) {
        for (const OffsetRow& o : offsets) static_cast<Row*>(this)->fold(o.v, o.lo, o.hi);
    }
};

// The row-wise frame: every strip of rows makes its own accumulators with
// `makeRow(cols)`; for every output row they `start` with the centre
// values, `fold` each window offset over the columns whose neighbour lies
// on the grid and `finish` into the output row. A neighbour off the grid
// would fold the pad, which changes no accumulator, so those columns are
// passed over.
template <class MakeRow>
BorderedGrid byRows(const BorderedGrid& in, const FilterWindow& w, float pad,
                    const FilterProgress& progress, const MakeRow& makeRow) {
    const int cols = in.cols(), rows = in.rows();
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    rowBlocks(in, w, progress, [&](int first, int end) {
        auto row = makeRow(cols);
        WindowRows window(in, w, pad);
        std::vector<OffsetRow> offsets;
        std::vector<std::int64_t> count(static_cast<std::size_t>(cols) + 1);
        for (int r = first; r < end; ++r) {
            window.load(r);
            window.cellCounts(count);
            const float* centre = in.rowPtr(r);
            row.start(centre);
            offsets.clear();
            for (const auto& [i, j] : w.offsets)
                if (window.valid(j))
                    offsets.push_back(
                        {window.at(i, j), std::max(1, 1 - i), std::min(cols, cols - i)});
            row.foldAll(offsets, 1 + w.h, cols - w.h);
            row.finish(centre, count.data(), out.data() + out.index(1, r) - 1);
        }
    });
    return out;
}

// Single sums over the window, with −0 for a neighbour off the grid, which
// leaves every sum as it is.
struct SumRow {
    int cols;
    bool centreLess;
    std::vector<float> sum;
    SumRow(int n, bool less) : cols(n), centreLess(less), sum(static_cast<std::size_t>(n) + 1) {}
    void start(const float*) { std::fill(sum.begin(), sum.end(), 0.0f); }
    void fold(const float* v, int lo, int hi) {
        for (int c = lo; c <= hi; ++c) sum[c] = sum[c] + v[c];
    }
    // The columns innerLo..innerHi have every offset's neighbour on the
    // grid: a few at a time, their sums held while the offsets add in walk
    // order; the other columns offset by offset.
    void foldAll(const std::vector<OffsetRow>& offsets, int innerLo, int innerHi) {
        if (innerLo > innerHi) {
            for (const OffsetRow& o : offsets) fold(o.v, o.lo, o.hi);
            return;
        }
        for (const OffsetRow& o : offsets) {
            fold(o.v, o.lo, innerLo - 1);
            fold(o.v, innerHi + 1, o.hi);
        }
        constexpr int kLanes = 16;
        int c = innerLo;
        for (; c + kLanes - 1 <= innerHi; c += kLanes) {
            float lane[kLanes] = {};
            for (const OffsetRow& o : offsets) {
                const float* v = o.v + c;
                for (int u = 0; u < kLanes; ++u) lane[u] = lane[u] + v[u];
            }
            for (int u = 0; u < kLanes; ++u) sum[static_cast<std::size_t>(c + u)] = lane[u];
        }
        for (; c <= innerHi; ++c) {
            float one = 0.0f;
            for (const OffsetRow& o : offsets) one = one + o.v[c];
            sum[static_cast<std::size_t>(c)] = one;
        }
    }
    void finish(const float* centre, const std::int64_t* n, float* o) const {
        for (int c = 1; c <= cols; ++c) {
            const double mean = static_cast<double>(sum[c]) / static_cast<double>(n[c]);
            o[c] = static_cast<float>(centreLess ? static_cast<double>(centre[c]) - mean : mean);
        }
    }
};

BorderedGrid sumsByRows(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p,
                        bool centreLess) {
    return byRows(in, w, -0.0f, p, [&](int cols) { return SumRow(cols, centreLess); });
}

// Whole-number counts of the window values that `test` takes.
template <class Test>
struct CountRow : FoldEach<CountRow<Test>> {
    int cols;
    double scale;
    Test test;
    std::vector<std::int32_t> hits;  // a window holds at most 46,340² cells
    const float* centreRow = nullptr;
    CountRow(int n, double s, Test t)
        : cols(n), scale(s), test(t), hits(static_cast<std::size_t>(n) + 1) {}
    void start(const float* centre) {
        std::fill(hits.begin(), hits.end(), 0);
        centreRow = centre;
    }
    void fold(const float* v, int lo, int hi) {
        for (int c = lo; c <= hi; ++c) hits[c] += test(v[c], centreRow[c]);
    }
    void finish(const float*, const std::int64_t* n, float* o) const {
        for (int c = 1; c <= cols; ++c)
            o[c] = static_cast<float>(scale *
                                      (static_cast<double>(hits[c]) / static_cast<double>(n[c])));
    }
};

template <class Test>
BorderedGrid countsByRows(const BorderedGrid& in, const FilterWindow& w, float pad,
                          const FilterProgress& p, double scale, Test test) {
    return byRows(in, w, pad, p, [&](int cols) { return CountRow<Test>(cols, scale, test); });
}

// Running extremes from `from`, replaced only by a strictly lesser (or
// greater) value; a NaN pad never replaces one.
template <class Better>
struct ExtremeRow : FoldEach<ExtremeRow<Better>> {
    int cols;
    float from;
    Better better;
    std::vector<float> m;
    ExtremeRow(int n, float f, Better b)
        : cols(n), from(f), better(b), m(static_cast<std::size_t>(n) + 1) {}
    void start(const float*) { std::fill(m.begin(), m.end(), from); }
    void fold(const float* v, int lo, int hi) {
        for (int c = lo; c <= hi; ++c) {
            const float current = m[c];
            m[c] = better(v[c], current) ? v[c] : current;
        }
    }
    void finish(const float*, const std::int64_t*, float* o) const {
        for (int c = 1; c <= cols; ++c) o[c] = m[c];
    }
};

template <class Better>
BorderedGrid extremesByRows(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p,
                            float from, Better better) {
    return byRows(in, w, std::numeric_limits<float>::quiet_NaN(), p,
                  [&](int cols) { return ExtremeRow<Better>(cols, from, better); });
}

}  // namespace

int filterHalfWidth(int size) {
    return static_cast<int>(roundHalfEven(static_cast<double>(size) / 2.0 - 0.5));
}

FilterWindow makeFilterWindow(int size, bool square) {
    FilterWindow w;
    w.h = filterHalfWidth(size);
    w.square = square;
    for (int i = -w.h; i <= w.h; ++i)
        for (int j = -w.h; j <= w.h; ++j)
            if (square || std::sqrt(static_cast<double>(i * i + j * j)) <= w.h)
                w.offsets.emplace_back(i, j);
    w.windowCount = static_cast<std::int64_t>(w.offsets.size());
    return w;
}

BorderedGrid meanFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return sumsByRows(in, w, p, false);
}
BorderedGrid numZeroValues(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return countsByRows(in, w, 0.0f, p, 1.0, [](float v, float) { return v != 0.0f; });
}
BorderedGrid highPass(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return sumsByRows(in, w, p, true);
}
// A window's minimum starts from 9999999 and its maximum from -kRingValue, the
// filters' own starts (not an image range's pair): a window of NaN cells, or of
// cells beyond the start, gives the start.
BorderedGrid minFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return extremesByRows(in, w, p, 9999999.0f, [](float v, float m) { return v < m; });
}
BorderedGrid maxFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return extremesByRows(in, w, p, -kRingValue, [](float v, float m) { return v > m; });
}
BorderedGrid modeFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return byRanks(in, w, filter_ranks::Statistic::Modal, p);
}
BorderedGrid medianFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p) {
    return byRanks(in, w, filter_ranks::Statistic::Median, p);
}
BorderedGrid diversityFilter(const BorderedGrid& in, const FilterWindow& w,
                             const FilterProgress& p) {
    return byRanks(in, w, filter_ranks::Statistic::Diversity, p);
}
BorderedGrid percentileFilter(const BorderedGrid& in, const FilterWindow& w,
                              const FilterProgress& p) {
    // Counting over the rows takes every window cell a cell, the sliding
    // counts two columns of the window and the ranking; the rows measure
    // faster up to about 13 window cells for each cell the window slides
    // over (the square of 25, the circle of about 33). Both give the same
    // bits.
    const std::int64_t slid = 2 * (2 * static_cast<std::int64_t>(w.h) + 1);
    if (w.windowCount > 13 * slid) return byRanks(in, w, filter_ranks::Statistic::Percentile, p);
    return countsByRows(in, w, std::numeric_limits<float>::quiet_NaN(), p, 100.0,
                        [](float v, float centre) { return v <= centre; });
}

BorderedGrid gaussianWindowFilter(const BorderedGrid& in, const FilterWindow& w,
                                  const FilterProgress& progress) {
    // The full square window whatever the shape.
    const FilterWindow square = makeFilterWindow(2 * w.h + 1, true);
    const int h = w.h, side = 2 * h + 1;
    const int cols = in.cols();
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
    const auto weightOf = [&](int i, int j) {
        return weight[static_cast<std::size_t>(i + h) * side + (j + h)];
    };
    // The weight total of the cells on the grid, then the terms w / total ×
    // v in double, each rounded once; a neighbour off the grid adds −0. The
    // columns whose window rows lie whole on the grid (h + 1 .. cols − h)
    // add the same weights in the same order, so they share one total and
    // each offset's w / total is formed once for all of them.
    BorderedGrid out(1, cols, 1, in.rows(), 0.0f);
    rowBlocks(in, square, progress, [&](int first, int end) {
        std::vector<float> total(static_cast<std::size_t>(cols) + 1),
            sum(static_cast<std::size_t>(cols) + 1);
        WindowRows window(in, square, 0.0f);
        const int innerLo = 1 + h, innerHi = cols - h;
        for (int r = first; r < end; ++r) {
            window.load(r);
            std::fill(total.begin(), total.end(), 0.0f);
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (const auto& [i, j] : square.offsets) {
                if (!window.valid(j)) continue;
                const float wv = weightOf(i, j);
                const int lo = std::max(1, 1 - i), hi = std::min(cols, cols - i);
                for (int c = lo; c <= hi; ++c) total[c] = total[c] + wv;
            }
            for (const auto& [i, j] : square.offsets) {
                if (!window.valid(j)) continue;
                const double wv = weightOf(i, j);
                const float* v = window.at(i, j);
                const int lo = std::max(1, 1 - i), hi = std::min(cols, cols - i);
                const auto divided = [&](int from, int to) {
                    for (int c = from; c <= to; ++c)
                        sum[c] = sum[c] + static_cast<float>(wv / static_cast<double>(total[c]) *
                                                             static_cast<double>(v[c]));
                };
                if (innerLo > innerHi) {
                    divided(lo, hi);
                    continue;
                }
                const double share = wv / static_cast<double>(total[innerLo]);
                divided(lo, innerLo - 1);
                addTerms(sum.data(), v, share, innerLo, innerHi);
                divided(innerHi + 1, hi);
            }
            float* o = out.data() + out.index(1, r) - 1;
            for (int c = 1; c <= cols; ++c) o[c] = sum[c];
        }
    });
    return out;
}

}  // namespace kuv
