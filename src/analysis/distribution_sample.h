#pragma once
// The samples of the distribution comparison: the cell values of an image
// (where its mask holds the mask value) sorted ascending with their
// cumulative proportions, the summary statistics reported for them, the
// merged order of two samples that both tests walk, and the two-tailed
// normal probability both tests report.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kuv {

// A sorted sample: values ascending, and F(i), the share of the sample that
// is less than or equal to values[i], in single precision (every member of
// a run of equal values carries the proportion of the run's last member).
// The sum of the values is kept in double.
struct Sample {
    std::vector<float> values;
    std::vector<float> cumulative;
    double sum = 0.0;

    std::size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    float min() const { return values.front(); }
    float max() const { return values.back(); }
};

// Gathers a sample row by row, as an image and its mask are read: a cell
// enters when there is no mask or its mask value equals `maskValue`
// exactly. NaN cells never enter (they have no place in an order) and -0
// enters as 0; every other value, 999999 and other no-data codes included,
// enters as it is.
class SampleBuilder {
  public:
    // `expected` values are reserved at once (the count of cells that can
    // enter, when known), so that the list does not grow by copies.
    explicit SampleBuilder(std::size_t expected = 0);

    // Adds the cells of one row; `mask` is null for none, else as long as
    // `row`.
    void addRow(std::span<const float> row, const float* mask, float maskValue);

    // Cells whose mask held the mask value (every cell without a mask),
    // whether or not their value entered.
    std::size_t selectedCells() const { return selected_; }

    // Sorts the values (with the shared quick sort) and computes F.
    Sample finish() &&;

  private:
    std::vector<float> values_;
    double sum_ = 0.0;
    std::size_t selected_ = 0;
};

// The sample of a whole image (row-major values) and its mask (empty for
// none, else as many values as the image).
Sample buildSample(std::span<const float> image, std::span<const float> mask, float maskValue);

// The cumulative proportions of sorted values: from the end, F(i) = (i + 1)
// / n stored in single precision, then a value equal to its successor takes
// the successor's F.
std::vector<float> cumulativeProportions(std::span<const float> sorted);

struct SampleStatistics {
    std::int64_t n = 0;
    float min = 0.0f;
    float p10 = 0.0f;
    float p25 = 0.0f;
    float median = 0.0f;
    double mean = 0.0;  // rounded to 3 decimals (halves to even)
    float p75 = 0.0f;
    float p90 = 0.0f;
    float max = 0.0f;
};

// The reported statistics of a non-empty sample: the p-th percentile is the
// value at the first position whose F is at least p (both single precision);
// the median is the middle value, or the mean of the two middle values
// rounded once to single; the mean is the double sum over n.
SampleStatistics sampleStatistics(const Sample& sample);

// One entry of the merged order of two samples.
struct MergedEntry {
    float value = 0.0f;
    int sample = 1;               // 1 or 2
    std::size_t sampleIndex = 0;  // position in its sorted sample, from 0
    double rank = 0.0;            // set by the Mann-Whitney test
    bool tieMark = false;         // set by the Mann-Whitney test
};

// Both samples in one ascending order, equal values of sample 1 before
// those of sample 2; each entry's rank is its position counted from 1.
std::vector<MergedEntry> mergedList(const Sample& sample1, const Sample& sample2);

// The two-tailed standard-normal probability of `z` by the tool's own
// integration: 0.001 from z = 3.291 on; otherwise 0.00005 for the tail
// beyond 3.9 plus trapezoids of width 0.001 from 3.9 down to the largest
// multiple of 0.001 not above z, doubled (slightly above 1 for z below
// 0.001).
double twoTailedProbability(double z);

}  // namespace kuv
