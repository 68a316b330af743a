#pragma once
// Statistics of a data image per feature of a feature-definition image: the
// IDs the features carry, the per-feature accumulators, the nearest-rank
// percentile, the value counts of diversity and dominant value, and the
// image every cell of which carries its feature's statistic. Grids only;
// progress through callbacks.
//
// Both images are bordered grids of the same size; only their interior
// cells take part. A cell is background when its feature value equals the
// background value exactly; its ID is its feature value rounded half to
// even.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

enum class FeatureStatistic {
    Average,
    Range,
    Minimum,
    Maximum,
    Total,
    StandardDeviation,
    Diversity,
    Dominant,
    Percentile,
    All
};

// The statistic of a word: each in lower case, with a capital first letter
// or in capitals ("sd", "Sd", "SD"); no value for any other word.
std::optional<FeatureStatistic> featureStatisticFromWord(const std::string& word);

// The title line of the text table ("Average", ..., "Statistics"); the
// percentile's is the percent followed by "th Percentile".
std::string featureStatisticTitle(FeatureStatistic statistic, float percentile);

// A feature value's ID, or no value when it has none (NaN, or beyond the
// 64-bit whole numbers).
std::optional<std::int64_t> featureId(float featureValue);

// The IDs present in a feature image, ascending, and each ID's index.
class FeatureIds {
  public:
    // The IDs of the non-background cells; no value when a cell's feature
    // value has no ID. Progress after each row.
    static std::optional<FeatureIds> collect(const BorderedGrid& featureGrid, float backgroundValue,
                                             const ProgressFn& progress = {});

    bool empty() const { return ids_.empty(); }
    std::size_t size() const { return ids_.size(); }
    std::int64_t id(std::size_t index) const { return ids_[index]; }
    const std::vector<std::int64_t>& ids() const { return ids_; }
    std::int64_t minID() const { return ids_.empty() ? 0 : ids_.front(); }
    std::int64_t maxID() const { return ids_.empty() ? 0 : ids_.back(); }
    // The index of a present ID.
    std::size_t indexOf(std::int64_t id) const;

  private:
    std::vector<std::int64_t> ids_;
    std::vector<std::int32_t> dense_;  // by id - minID when the range is modest
    std::unordered_map<std::int64_t, std::int32_t> sparse_;
};

// What one feature's cells give (double precision; minimum and maximum
// start from the first value).
struct FeatureAccumulator {
    double minimum = 0.0;
    double maximum = 0.0;
    double total = 0.0;
    double count = 0.0;
    double sumOfSquares = 0.0;
    bool present = false;
    double percentileValue = 0.0;

    double average() const { return total / count; }
    double range() const { return maximum - minimum; }
    // The population standard deviation; a variance that rounding leaves
    // below zero counts as zero.
    double standardDeviation() const;
};

// The accumulators of every ID (by index), the cells taken row by row;
// progress after each row.
std::vector<FeatureAccumulator> accumulateFeatures(const BorderedGrid& dataGrid,
                                                   const BorderedGrid& featureGrid,
                                                   const FeatureIds& ids, float backgroundValue,
                                                   const ProgressFn& progress = {});

// The rank of the nearest-rank percentile of n values: P = fraction x 10^6
// rounded half to even (the percent to 4 decimals), m = ceil(P n / 10^6) in
// whole numbers, at least 1.
std::int64_t percentileRank(float fraction, std::int64_t n);

// Stores the percentile of each feature's data values in percentileValue:
// the m-th smallest by percentileRank. The values are gathered per feature
// in one pass; progress after each ID, (id - minID) / (maxID - minID), and
// 1 after the last.
void featurePercentiles(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                        const FeatureIds& ids, float backgroundValue, float fraction,
                        std::vector<FeatureAccumulator>& accumulators,
                        const ProgressFn& progress = {});

// accumulateFeatures and featurePercentiles in one: the accumulators of
// every ID with their percentileValue, the same bits as the two steps one
// after the other, from one gathering of each feature's values in row-major
// order (the features then summed and selected on the cores); the progress
// of both steps, in turn, once the work is done.
std::vector<FeatureAccumulator> accumulateFeaturesWithPercentiles(
    const BorderedGrid& dataGrid, const BorderedGrid& featureGrid, const FeatureIds& ids,
    float backgroundValue, float fraction, const ProgressFn& progress = {});

// Diversity and dominant value of one feature: the number of distinct whole
// values (data values rounded half to even) and the most frequent one, the
// smallest of equally frequent ones.
struct ValueSummary {
    float diversity = 0.0f;
    float bestCount = 0.0f;
    float dominant = 0.0f;
};

// The value summary of every feature whose ID lies in minID..maxID, by ID.
struct FeatureValueSummary {
    std::vector<std::int64_t> ids;
    std::vector<ValueSummary> rows;
    const ValueSummary* find(std::int64_t id) const;
};

// Fills `valueSummary` from the two grids: for each feature of an ID in
// minID..maxID the counts of its own whole values (NaN data values have
// none and are left out).
void featureValueTable(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                       std::int64_t minID, std::int64_t maxID, FeatureValueSummary& valueSummary,
                       float backgroundValue);

// The ascending sort of one feature's values and its partition step, as the
// percentile and the calculator's callers name them (quick_sort.h).
void quickSortValues(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high);
void partitionValues(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high,
                     std::ptrdiff_t& pivotIndex);

// The statistic of one feature as the image carries it (single precision).
float featureImageValue(FeatureStatistic statistic, const FeatureAccumulator& acc,
                        const ValueSummary* summary);

// The output image: a ring-less array (columns 1..cols, rows 1..rows) whose
// background cells hold the background value and every other cell its
// feature's statistic. Progress after each row.
BorderedGrid featureStatisticImage(const BorderedGrid& featureGrid, const FeatureIds& ids,
                                   float backgroundValue, FeatureStatistic statistic,
                                   const std::vector<FeatureAccumulator>& accumulators,
                                   const FeatureValueSummary* summary,
                                   const ProgressFn& progress = {});

// The text table, CR LF line ends: the title, an empty line, for "all" the
// column header and an empty line, then one line per present ID ascending.
std::string featureStatisticTable(FeatureStatistic statistic, float percentile,
                                  const FeatureIds& ids,
                                  const std::vector<FeatureAccumulator>& accumulators,
                                  const FeatureValueSummary* summary);

}  // namespace kuv
