/*
 * Turns image cells into sorted samples and derives statistics from them. A builder takes rows in
 * any number of calls, then sorts once and attaches the cumulative proportions, which the
 * percentile search reads alongside the values. The merge relies on both inputs being sorted
 * already. The normal probability is independent of the samples.
 */
#include "analysis/distribution_sample.h"

#include <cmath>

#include "analysis/quick_sort.h"
#include "raster/rounding.h"

namespace kuv {

SampleBuilder::SampleBuilder(std::size_t expected) {
    values_.reserve(expected);
}

void SampleBuilder::addRow(std::span<const float> row, const float* mask, float maskValue) {
    for (std::size_t c = 0; c < row.size(); ++c) {
        // Written as a negated equality so that a NaN mask cell is left out; a NaN mask value
        // selects nothing.
        if (mask && !(mask[c] == maskValue)) continue;
        ++selected_;
        float v = row[c];
        if (std::isnan(v)) continue;
        if (v == 0.0f) v = 0.0f;  // -0 enters as 0
        values_.push_back(v);
        sum_ += static_cast<double>(v);
    }
}

Sample SampleBuilder::finish() && {
    Sample s;
    s.values = std::move(values_);
    s.sum = sum_;
    // The last index is inclusive, so an empty sample, which would give -1, skips the sort.
    if (!s.values.empty()) quickSort(s.values, 0, static_cast<std::ptrdiff_t>(s.values.size()) - 1);
    s.cumulative = cumulativeProportions(s.values);
    return s;
}

Sample buildSample(std::span<const float> image, std::span<const float> mask, float maskValue) {
    SampleBuilder builder(image.size());
    builder.addRow(image, mask.empty() ? nullptr : mask.data(), maskValue);
    return std::move(builder).finish();
}

std::vector<float> cumulativeProportions(std::span<const float> sorted) {
    const std::size_t n = sorted.size();
    std::vector<float> f(n);
    const double count = static_cast<double>(n);
    // Runs backwards so that the successor's F is final before it is copied: 1, 2, 2, 5 gives
    // 0.25, 0.75, 0.75, 1.
    for (std::size_t i = n; i-- > 0;) {
        f[i] = static_cast<float>(static_cast<double>(i + 1) / count);
        if (i + 1 < n && sorted[i] == sorted[i + 1]) f[i] = f[i + 1];
    }
    return f;
}

SampleStatistics sampleStatistics(const Sample& sample) {
    SampleStatistics st;
    const std::size_t n = sample.size();
    st.n = static_cast<std::int64_t>(n);
    if (n == 0) return st;
    const std::vector<float>& v = sample.values;
    st.min = v.front();
    st.max = v.back();
    if (n % 2 == 1) {
        st.median = v[n / 2];
    } else {
        // The halved sum in double, rounded once: the single-precision
        // mean without its overflow near the largest values.
        st.median = static_cast<float>(
            (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2.0);
    }
    st.mean = roundToDecimals(sample.sum / static_cast<double>(n), 3);

    const float levels[4] = {0.1f, 0.25f, 0.75f, 0.9f};
    float* targets[4] = {&st.p10, &st.p25, &st.p75, &st.p90};
    int next = 0;
    for (std::size_t i = 0; i < n && next < 4; ++i) {
        // One position can satisfy several levels, hence a loop: a single value has F = 1 and
        // fills all four. The last F is always 1, so no target stays unset.
        while (next < 4 && sample.cumulative[i] >= levels[next]) {
            *targets[next] = v[i];
            ++next;
        }
    }
    return st;
}

std::vector<MergedEntry> mergedList(const Sample& sample1, const Sample& sample2) {
    const std::size_t n1 = sample1.size(), n2 = sample2.size();
    std::vector<MergedEntry> merged(n1 + n2);
    std::size_t p1 = 0, p2 = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        MergedEntry& e = merged[i];
        // Checking sample 2 for exhaustion first keeps both reads in bounds. For {1, 3} and {1, 2}
        // the samples are taken in the order 1, 2, 2, 1.
        const bool first = p2 >= n2 || (p1 < n1 && sample1.values[p1] <= sample2.values[p2]);
        if (first) {
            e.value = sample1.values[p1];
            e.sample = 1;
            e.sampleIndex = p1++;
        } else {
            e.value = sample2.values[p2];
            e.sample = 2;
            e.sampleIndex = p2++;
        }
        e.rank = static_cast<double>(i + 1);
    }
    return merged;
}

namespace {

double normalDensity(double t) {
    return std::exp(-t * t / 2.0) / std::sqrt(2.0 * 3.141592654);
}

}  // namespace

double twoTailedProbability(double z) {
    if (z >= 3.291) return 0.001;
    double area = 0.00005;
    for (int k = 3899; k >= 0; --k) {
        const double x = k / 1000.0;
        area += 0.001 * (normalDensity(x + 0.001) + normalDensity(x)) / 2.0;
        // Tested after adding the strip from x to x + 0.001, so that strip is included. A negative
        // z never breaks out and gives the same result as 0.
        if (x <= z) break;
    }
    return 2.0 * area;
}

}  // namespace kuv
