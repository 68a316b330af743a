#include "analysis/reclass_methods.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "raster/box_numbers.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// A field is a finite number that stays finite in single precision: a NaN
// bound would match no cell and a NaN new value turn cells NaN.
std::optional<float> ruleField(std::string_view text) {
    const std::optional<double> v = finiteFromText(text);
    if (!v) return std::nullopt;
    const float field = static_cast<float>(roundToDecimals(*v, 5));
    if (!std::isfinite(field)) return std::nullopt;
    return field;
}

// The number of entries of the ascending table b[0..n) that are at most z
// (Strict false: <=) or below z (Strict true: <): a bisection without
// branches on the data. A NaN z is above nothing.
template <bool Strict>
std::size_t countBelow(const float* b, std::size_t n, float z) {
    if (n == 0) return 0;
    const float* base = b;
    while (n > 1) {
        const std::size_t half = n / 2;
        const bool below = Strict ? base[half] < z : base[half] <= z;
        base = below ? base + half : base;
        n -= half;
    }
    const bool last = Strict ? base[0] < z : base[0] <= z;
    return static_cast<std::size_t>(base - b) + (last ? 1 : 0);
}

// The count of countBelow found from a guess: a table of buckets over the
// finite bounds' range gives each value a starting count, which steps down
// or up to the exact count with the same comparisons, so the result equals
// the bisection's whatever the guess (NaN values start at bucket 0 and step
// down to a count of 0). Smooth images keep the steps few and predictable.
template <bool Strict>
class BoundSearch {
  public:
    BoundSearch(const float* b, std::size_t n, std::size_t maxBuckets) : b_(b, b + n), n_(n) {
        // A NaN after the last bound is below no value, so the first step
        // up needs no test of the end.
        b_.push_back(std::numeric_limits<float>::quiet_NaN());
        std::size_t first = 0, last = n;
        while (first < n && !std::isfinite(b[first])) ++first;
        while (last > first && !std::isfinite(b[last - 1])) --last;
        std::size_t buckets = 1;
        if (last > first + 1) {
            lo_ = b[first];
            const float span = b[last - 1] - lo_;
            buckets = std::max<std::size_t>(1, std::min(2 * n, maxBuckets));
            if (span > 0.0f && std::isfinite(span))
                scale_ = static_cast<float>(buckets) / span;
            else
                buckets = 1;
        }
        top_ = static_cast<float>(buckets - 1);
        // Each bucket starts at the count below its lower edge; the edges
        // ascend, so one walk along the bounds finds them all.
        start_.resize(buckets);
        std::size_t c = 0;
        for (std::size_t k = 0; k < buckets; ++k) {
            const float edge = scale_ > 0.0f ? lo_ + static_cast<float>(k) / scale_ : lo_;
            while (c < n && below(b[c], edge)) ++c;
            start_[k] = static_cast<std::uint32_t>(scale_ > 0.0f ? c : 0);
        }
    }
    std::size_t count(float z) const {
        float t = (z - lo_) * scale_;
        t = t > 0.0f ? t : 0.0f;  // NaN too
        t = t < top_ ? t : top_;
        std::size_t i = start_[static_cast<std::size_t>(t)];
        // Buckets finer than the bounds hold at most one bound each: one
        // step up, without a branch, is the rule; the loops are the
        // exception.
        i += below(b_[i], z) ? 1 : 0;
        if (below(b_[i], z)) {
            while (below(b_[i], z)) ++i;
        } else {
            while (i > 0 && !below(b_[i - 1], z)) --i;
        }
        return i;
    }

  private:
    static bool below(float bound, float z) { return Strict ? bound < z : bound <= z; }
    std::vector<float> b_;
    std::size_t n_;
    float lo_ = 0.0f;
    float scale_ = 0.0f;
    float top_ = 0.0f;
    std::vector<std::uint32_t> start_;
};

// Buckets for a table searched over `cells` cells: about two a bound, at
// most a quarter of the cells (and some for small images).
std::size_t bucketLimit(std::size_t cells) {
    return cells / 4 + 1024;
}

// Runs `cell` over every cell of the grid row by row, reporting each row.
template <class F>
void eachRow(BorderedGrid& grid, const RowDone& rowDone, F&& cell) {
    const int rows = grid.height();
    const auto width = static_cast<std::size_t>(grid.width());
    for (int r = 0; r < rows; ++r) {
        float* p = grid.data() + static_cast<std::size_t>(r) * width;
        for (std::size_t c = 0; c < width; ++c) p[c] = cell(p[c]);
        if (rowDone) rowDone(r + 1, rows);
    }
}

// The cells `take` selects, in ascending order of their values, for the
// walks that visit the bounds once alongside the cells.
template <class Take>
std::vector<std::uint32_t> cellsInValueOrder(const BorderedGrid& grid, Take&& take) {
    std::vector<std::uint32_t> order;
    const float* v = grid.data();
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (take(v[i])) order.push_back(static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end(),
              [v](std::uint32_t a, std::uint32_t b) { return v[a] < v[b]; });
    return order;
}

// Progress of a walk over `done` of `total` cells, as rows of the grid.
void walkProgress(const RowDone& rowDone, std::size_t done, std::size_t total, int rows,
                  int& reported) {
    if (!rowDone || total == 0) return;
    const int row = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * rows);
    while (reported < row) rowDone(++reported, rows);
}

}  // namespace

bool parseReclassRules(const std::string& text, std::vector<ReclassRule>& rules,
                       BadRuleLine& badLine) {
    rules.clear();
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        ++number;
        if (!isBlank(line)) {
            const std::size_t first = line.find('/');
            const std::size_t second =
                first == std::string::npos ? std::string::npos : line.find('/', first + 1);
            std::optional<float> a, b, c;
            if (second != std::string::npos) {
                const std::string_view l(line);
                a = ruleField(l.substr(0, first));
                b = ruleField(l.substr(first + 1, second - first - 1));
                c = ruleField(l.substr(second + 1));
            }
            if (!a || !b || !c) {
                badLine.number = number;
                badLine.text = line;
                rules.clear();
                return false;
            }
            rules.push_back({*a, *b, *c});
        }
        if (end == text.size()) break;
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        if (pos == text.size()) break;  // a line end closes the last line
    }
    return true;
}

void reclassUserDefined(BorderedGrid& grid, const std::vector<ReclassRule>& rules,
                        const RowDone& rowDone) {
    // The bounds of every rule, ascending and distinct, cut the line into
    // elementary intervals [b[j], b[j+1]): a rule holds all of an interval
    // or none of it, since its own bounds are among the cuts.
    std::vector<float> bounds;
    for (const ReclassRule& r : rules) {
        bounds.push_back(r.from);
        bounds.push_back(r.toJustLessThan);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const std::size_t m = bounds.size();

    // For a cell with k bounds at or below it, entry k says whether a rule
    // holds it and which value it gives: entries 0 and m lie outside all
    // rules; entry k in 1..m-1 is interval k-1. Each interval takes the
    // first rule covering it: rules in order paint the intervals not yet
    // painted, skipping painted runs through `next`.
    std::vector<float> value(m + 1, 0.0f);
    std::vector<std::uint8_t> held(m + 1, 0);
    std::vector<std::size_t> next(m + 1);
    std::iota(next.begin(), next.end(), std::size_t{0});
    const auto findNext = [&next](std::size_t j) {
        std::size_t root = j;
        while (next[root] != root) root = next[root];
        while (next[j] != root) {
            const std::size_t up = next[j];
            next[j] = root;
            j = up;
        }
        return root;
    };
    for (const ReclassRule& r : rules) {
        if (!(r.from < r.toJustLessThan)) continue;  // holds no value
        const std::size_t lo = static_cast<std::size_t>(
            std::lower_bound(bounds.begin(), bounds.end(), r.from) - bounds.begin());
        const std::size_t hi = static_cast<std::size_t>(
            std::lower_bound(bounds.begin(), bounds.end(), r.toJustLessThan) - bounds.begin());
        // Intervals lo..hi-1, entries lo+1..hi.
        for (std::size_t j = findNext(lo); j < hi; j = findNext(j)) {
            value[j + 1] = r.newValue;
            held[j + 1] = 1;
            next[j] = j + 1;
        }
    }

    const BoundSearch<false> search(bounds.data(), m, bucketLimit(grid.size()));
    eachRow(grid, rowDone, [&](float z) {
        const std::size_t k = search.count(z);
        return held[k] ? value[k] : z;
    });
}

bool reclassAutoDefine(BorderedGrid& grid, float start, float size, StalledBounds* stalled,
                       const RowDone& rowDone, std::size_t tableLimit) {
    // Only finite values from start up are classed.
    const auto classed = [start](float z) { return std::isfinite(z) && z >= start; };
    bool any = false;
    float top = start;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const float z = grid.data()[i];
        if (classed(z)) {
            top = any ? std::max(top, z) : z;
            any = true;
        }
    }
    if (!any) {
        if (rowDone) rowDone(grid.height(), grid.height());
        return true;
    }

    // The bounds, start, start + size, ... each a single-precision sum,
    // until one lies above the largest value; a sum that rounds back to its
    // bound stops growing, and no class is ever found for a value at or
    // above it.
    const std::size_t limit = tableLimit ? tableLimit : grid.size();
    std::vector<float> table{start};
    bool useTable = true;
    std::size_t count = 1;
    float bound = start;
    while (bound <= top) {
        const float next = bound + size;
        if (!(next > bound)) {
            if (stalled) *stalled = {bound, top};
            return false;
        }
        bound = next;
        ++count;
        if (useTable) {
            if (count > limit) {
                useTable = false;
                table.clear();
                table.shrink_to_fit();
            } else {
                table.push_back(bound);
            }
        }
    }

    if (useTable) {
        // A classed value z has 1..count-1 bounds at or below it; the last
        // of them is its class's lower bound.
        const float* t = table.data();
        const BoundSearch<false> search(t, count, bucketLimit(grid.size()));
        eachRow(grid, rowDone, [&](float z) {
            const std::size_t k = search.count(z);
            return classed(z) ? t[k - (k > 0 ? 1 : 0)] : z;
        });
        return true;
    }

    const std::vector<std::uint32_t> order = cellsInValueOrder(grid, classed);
    float lower = start;
    float upper = start + size;
    float* v = grid.data();
    int reported = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const float z = v[order[i]];
        while (z >= upper) {
            lower = upper;
            upper = upper + size;
        }
        v[order[i]] = lower;
        walkProgress(rowDone, i + 1, order.size(), grid.height(), reported);
    }
    walkProgress(rowDone, 1, 1, grid.height(), reported);
    return true;
}

void reclassNumberOfClasses(BorderedGrid& grid, float headerMin, float headerMax, float n,
                            const RowDone& rowDone, std::size_t tableLimit) {
    const float size = std::fabs(headerMax - headerMin) / n;
    const float beyond = headerMin + size * n;
    // Classes 1 .. floor(n) + 1.
    const double classes = std::floor(static_cast<double>(n)) + 1.0;

    // The largest value the classes need to reach (NaN cells are kept).
    bool any = false;
    float top = headerMin;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const float z = grid.data()[i];
        if (z >= headerMin) {
            top = any ? std::max(top, z) : z;
            any = true;
        }
    }

    // The uppers min + size, + size, ... of the classes, until one reaches
    // the largest value, the last class is reached, or the sums stop
    // growing (later classes are the same single value, which an earlier
    // class already holds).
    const std::size_t limit = tableLimit ? tableLimit : grid.size();
    std::vector<float> uppers;
    bool useTable = true;
    std::size_t count = 0;
    float upper = headerMin;
    if (any) {
        while (static_cast<double>(count) < classes) {
            const float next = upper + size;
            if (count > 0 && !(next > upper)) break;
            upper = next;
            ++count;
            if (useTable) {
                if (count > limit) {
                    useTable = false;
                    uppers.clear();
                    uppers.shrink_to_fit();
                } else {
                    uppers.push_back(upper);
                }
            }
            if (upper >= top) break;
        }
    }
    // A value z >= min in class k (the first whose upper is at least z) gets
    // that class's lower bound: min for class 1, else the previous upper.
    const auto outside = [headerMin, beyond](float z) {
        if (std::isnan(z)) return z;
        return z < headerMin ? headerMin : beyond;
    };

    if (useTable) {
        const float* u = uppers.data();
        const BoundSearch<true> search(u, count, bucketLimit(grid.size()));
        eachRow(grid, rowDone, [&](float z) {
            const std::size_t k = search.count(z);
            if (!(z >= headerMin) || k >= count) return outside(z);
            return k == 0 ? headerMin : u[k - 1];
        });
        return;
    }

    const std::vector<std::uint32_t> order =
        cellsInValueOrder(grid, [headerMin](float z) { return z >= headerMin; });
    float* v = grid.data();
    float lower = headerMin;
    upper = headerMin + size;
    std::size_t k = 1;  // the class whose upper is `upper`
    int reported = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const float z = v[order[i]];
        while (k <= count && upper < z) {
            lower = upper;
            upper = upper + size;
            ++k;
        }
        v[order[i]] = k <= count ? lower : beyond;
        walkProgress(rowDone, i + 1, order.size(), grid.height(), reported);
    }
    // The cells below min (and NaN) were not walked.
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (!(v[i] >= headerMin)) v[i] = outside(v[i]);
    walkProgress(rowDone, 1, 1, grid.height(), reported);
}

}  // namespace kuv
