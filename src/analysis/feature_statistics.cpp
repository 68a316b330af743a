#include "analysis/feature_statistics.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "analysis/quick_sort.h"
#include "raster/grid_memory.h"
#include "raster/number_text.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The index of a cell's feature, looked up once per run of equal feature
// values along a row (features are patches, so most cells repeat their
// left neighbour's value).
class IndexCache {
  public:
    explicit IndexCache(const FeatureIds& ids) : ids_(ids) {}
    std::size_t operator()(float featureValue) {
        if (!valid_ || featureValue != last_) {
            last_ = featureValue;
            index_ = ids_.indexOf(*featureId(featureValue));
            valid_ = true;
        }
        return index_;
    }

  private:
    const FeatureIds& ids_;
    float last_ = 0.0f;
    std::size_t index_ = 0;
    bool valid_ = false;
};

void rowDone(const ProgressFn& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
}

// Calls body(dataValue, featureIndex) for every non-background cell, row by
// row; progress after each row.
template <class Body>
void forFeatureCells(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                     const FeatureIds& ids, float backgroundValue, const ProgressFn& progress,
                     Body&& body) {
    const int cols = featureGrid.cols();
    const int rows = featureGrid.rows();
    IndexCache indexOf(ids);
    for (int r = 1; r <= rows; ++r) {
        const float* f = featureGrid.rowPtr(r) - featureGrid.colLo();
        const float* d = dataGrid.rowPtr(r) - dataGrid.colLo();
        for (int c = 1; c <= cols; ++c) {
            if (f[c] == backgroundValue) continue;
            body(d[c], indexOf(f[c]));
        }
        rowDone(progress, r, rows);
    }
}

// Each feature's values gathered in one pass, in row-major order: feature k
// holds values[offset[k] .. offset[k + 1]).
// The values are left unset until the gathering writes them (in huge pages
// for a large image, as a grid's cells).
struct FeatureBuckets {
    std::vector<std::size_t> offset;
    std::vector<float, GridAllocator<float>> values;
};

// One data value added to a feature's accumulator.
inline void addValue(FeatureAccumulator& a, float value) {
    const double d = value;
    if (!a.present) {
        a.minimum = d;
        a.maximum = d;
        a.present = true;
    } else {
        if (d < a.minimum) a.minimum = d;
        if (d > a.maximum) a.maximum = d;
    }
    a.total += d;
    a.count += 1.0;
    a.sumOfSquares += d * d;
}

// Calls body(dataValue, featureIndex) for every non-background cell of rows
// firstRow..lastRow, row by row.
template <class Body>
void forFeatureCellsOfRows(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                           const FeatureIds& ids, float backgroundValue, int firstRow, int lastRow,
                           Body&& body) {
    const int cols = featureGrid.cols();
    IndexCache indexOf(ids);
    for (int r = firstRow; r <= lastRow; ++r) {
        const float* f = featureGrid.rowPtr(r) - featureGrid.colLo();
        const float* d = dataGrid.rowPtr(r) - dataGrid.colLo();
        for (int c = 1; c <= cols; ++c) {
            if (f[c] == backgroundValue) continue;
            body(d[c], indexOf(f[c]));
        }
    }
}

// The count tables of the chunks take at most this many bytes.
constexpr std::size_t kChunkTableBytes = std::size_t{1} << 20;

template <class Value>
FeatureBuckets gatherBuckets(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                             const FeatureIds& ids, float backgroundValue, Value&& valueOf) {
    // The rows in chunks on the cores: each chunk counts its values of
    // every feature, and then puts them, in row order, after those of the
    // chunks above it, so that every feature's values lie in row-major
    // order whatever the number of chunks. The chunks' tables are kept
    // small; with one thread, or many features, one chunk does it all.
    FeatureBuckets b;
    const int rows = featureGrid.rows();
    const std::size_t features = ids.size();
    const std::size_t tableBytes = std::max<std::size_t>(features, 1) * sizeof(std::size_t);
    const int chunks = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(static_cast<std::size_t>(4 * speed::threadCount()),
                              kChunkTableBytes / tableBytes),
        1, static_cast<std::size_t>(std::max(rows, 1))));
    const int rowsPerChunk = (rows + chunks - 1) / chunks;
    const auto chunkRows = [&](int chunk, int& first, int& last) {
        first = chunk * rowsPerChunk + 1;
        last = std::min(rows, first + rowsPerChunk - 1);
    };
    std::vector<std::size_t> next(static_cast<std::size_t>(chunks) * features, 0);
    speed::forEachStrip(chunks, 1, [&](long long firstChunk, long long endChunk) {
        for (auto chunk = static_cast<int>(firstChunk); chunk < endChunk; ++chunk) {
            int first = 0, last = 0;
            chunkRows(chunk, first, last);
            std::size_t* count = next.data() + static_cast<std::size_t>(chunk) * features;
            forFeatureCellsOfRows(dataGrid, featureGrid, ids, backgroundValue, first, last,
                                  [&](float d, std::size_t k) {
                                      if (valueOf(d)) ++count[k];
                                  });
        }
    });
    // Each chunk's counts become the places its values start.
    b.offset.assign(features + 1, 0);
    for (std::size_t k = 0; k < features; ++k) {
        std::size_t at = b.offset[k];
        for (int chunk = 0; chunk < chunks; ++chunk) {
            std::size_t& slot = next[static_cast<std::size_t>(chunk) * features + k];
            const std::size_t n = slot;
            slot = at;
            at += n;
        }
        b.offset[k + 1] = at;
    }
    b.values.resize(b.offset.back());
    speed::forEachStrip(chunks, 1, [&](long long firstChunk, long long endChunk) {
        for (auto chunk = static_cast<int>(firstChunk); chunk < endChunk; ++chunk) {
            int first = 0, last = 0;
            chunkRows(chunk, first, last);
            std::size_t* at = next.data() + static_cast<std::size_t>(chunk) * features;
            forFeatureCellsOfRows(dataGrid, featureGrid, ids, backgroundValue, first, last,
                                  [&](float d, std::size_t k) {
                                      if (const auto v = valueOf(d)) b.values[at[k]++] = *v;
                                  });
        }
    });
    return b;
}

}  // namespace

std::optional<FeatureStatistic> featureStatisticFromWord(const std::string& word) {
    struct Entry {
        const char* forms[3];
        FeatureStatistic statistic;
    };
    static const Entry table[] = {
        {{"average", "Average", "AVERAGE"}, FeatureStatistic::Average},
        {{"range", "Range", "RANGE"}, FeatureStatistic::Range},
        {{"minimum", "Minimum", "MINIMUM"}, FeatureStatistic::Minimum},
        {{"maximum", "Maximum", "MAXIMUM"}, FeatureStatistic::Maximum},
        {{"total", "Total", "TOTAL"}, FeatureStatistic::Total},
        {{"sd", "Sd", "SD"}, FeatureStatistic::StandardDeviation},
        {{"diversity", "Diversity", "DIVERSITY"}, FeatureStatistic::Diversity},
        {{"dominant", "Dominant", "DOMINANT"}, FeatureStatistic::Dominant},
        {{"percentile", "Percentile", "PERCENTILE"}, FeatureStatistic::Percentile},
        {{"all", "All", "ALL"}, FeatureStatistic::All},
    };
    for (const Entry& e : table)
        for (const char* form : e.forms)
            if (word == form) return e.statistic;
    return std::nullopt;
}

std::string featureStatisticTitle(FeatureStatistic statistic, float percentile) {
    switch (statistic) {
        case FeatureStatistic::Average:
            return "Average";
        case FeatureStatistic::Range:
            return "Range";
        case FeatureStatistic::Minimum:
            return "Minimum";
        case FeatureStatistic::Maximum:
            return "Maximum";
        case FeatureStatistic::Total:
            return "Total";
        case FeatureStatistic::StandardDeviation:
            return "Standard Deviation";
        case FeatureStatistic::Diversity:
            return "Diversity";
        case FeatureStatistic::Dominant:
            return "Dominant Value";
        case FeatureStatistic::Percentile:
            return formatDouble(nearestEven(100.0 * static_cast<double>(percentile))) +
                   "th Percentile";
        case FeatureStatistic::All:
            break;
    }
    return "Statistics";
}

std::optional<std::int64_t> featureId(float featureValue) {
    const double id = nearestEven(static_cast<double>(featureValue));
    // 2^63 is the first magnitude a 64-bit whole number cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(id > -kLimit && id < kLimit)) return std::nullopt;
    return static_cast<std::int64_t>(id);
}

std::optional<FeatureIds> FeatureIds::collect(const BorderedGrid& featureGrid,
                                              float backgroundValue, const ProgressFn& progress) {
    const int cols = featureGrid.cols();
    const int rows = featureGrid.rows();
    // Strips of rows on the cores, each with the IDs of its rows (one per
    // run of equal values along a row) sorted and without repeats, and the
    // first of its rows holding a value without an ID; the strips' IDs are
    // merged, and the progress follows on the calling thread up to the row
    // before the first such value, where a scan row by row stops.
    struct Strip {
        std::vector<std::int64_t> ids;
        int badRow = 0;  // 0: none
    };
    const int stripRows = std::max(16, rows / std::max(1, 4 * speed::threadCount()) + 1);
    std::vector<Strip> strips(static_cast<std::size_t>((rows + stripRows - 1) / stripRows));
    speed::forEachStrip(
        static_cast<long long>(strips.size()), 1, [&](long long firstStrip, long long endStrip) {
            for (auto k = firstStrip; k < endStrip; ++k) {
                Strip& strip = strips[static_cast<std::size_t>(k)];
                const int firstRow = static_cast<int>(k) * stripRows + 1;
                const int lastRow = std::min(rows, firstRow + stripRows - 1);
                for (int r = firstRow; r <= lastRow && strip.badRow == 0; ++r) {
                    const float* f = featureGrid.rowPtr(r) - featureGrid.colLo();
                    bool haveLast = false;
                    float last = 0.0f;
                    for (int c = 1; c <= cols; ++c) {
                        const float v = f[c];
                        if (v == backgroundValue) continue;
                        if (haveLast && v == last) continue;
                        const auto id = featureId(v);
                        if (!id) {
                            strip.badRow = r;
                            break;
                        }
                        strip.ids.push_back(*id);
                        last = v;
                        haveLast = true;
                    }
                }
                std::sort(strip.ids.begin(), strip.ids.end());
                strip.ids.erase(std::unique(strip.ids.begin(), strip.ids.end()), strip.ids.end());
            }
        });
    int badRow = 0;
    for (const Strip& strip : strips)
        if (strip.badRow != 0) {
            badRow = strip.badRow;
            break;
        }
    for (int r = 1; r <= (badRow != 0 ? badRow - 1 : rows); ++r) rowDone(progress, r, rows);
    if (badRow != 0) return std::nullopt;
    std::vector<std::int64_t> seen;
    for (const Strip& strip : strips) seen.insert(seen.end(), strip.ids.begin(), strip.ids.end());
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    FeatureIds ids;
    ids.ids_ = std::move(seen);
    if (ids.ids_.empty()) return ids;
    // A table from the smallest to the largest ID when it is no larger than
    // a quarter of the cells (or 65,536 entries); a hash of the IDs present
    // otherwise.
    const double span =
        static_cast<double>(ids.ids_.back()) - static_cast<double>(ids.ids_.front()) + 1.0;
    const double cells = static_cast<double>(cols) * static_cast<double>(rows);
    if (span <= std::max(65536.0, cells / 4.0)) {
        ids.dense_.assign(static_cast<std::size_t>(span), -1);
        for (std::size_t k = 0; k < ids.ids_.size(); ++k)
            ids.dense_[static_cast<std::size_t>(ids.ids_[k] - ids.ids_.front())] =
                static_cast<std::int32_t>(k);
    } else {
        ids.sparse_.reserve(ids.ids_.size());
        for (std::size_t k = 0; k < ids.ids_.size(); ++k)
            ids.sparse_.emplace(ids.ids_[k], static_cast<std::int32_t>(k));
    }
    return ids;
}

std::size_t FeatureIds::indexOf(std::int64_t id) const {
    if (!dense_.empty())
        return static_cast<std::size_t>(dense_[static_cast<std::size_t>(id - ids_.front())]);
    return static_cast<std::size_t>(sparse_.at(id));
}

double FeatureAccumulator::standardDeviation() const {
    const double variance = (sumOfSquares - total * total / count) / count;
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

std::vector<FeatureAccumulator> accumulateFeatures(const BorderedGrid& dataGrid,
                                                   const BorderedGrid& featureGrid,
                                                   const FeatureIds& ids, float backgroundValue,
                                                   const ProgressFn& progress) {
    std::vector<FeatureAccumulator> acc(ids.size());
    forFeatureCells(dataGrid, featureGrid, ids, backgroundValue, progress,
                    [&](float value, std::size_t k) { addValue(acc[k], value); });
    return acc;
}

std::int64_t percentileRank(float fraction, std::int64_t n) {
    constexpr std::int64_t kMillion = 1000000;
    double scaled = nearestEven(static_cast<double>(fraction) * 1e6);
    if (!(scaled >= 0.0)) scaled = 0.0;
    if (scaled > 1e6) scaled = 1e6;
    const std::int64_t p = static_cast<std::int64_t>(scaled);
    const std::int64_t m = (p * n + kMillion - 1) / kMillion;
    return std::max<std::int64_t>(1, m);
}

namespace {

// The m-th smallest of a feature's values by percentileRank: std::nth_element
// where the slice has one sorted order bit for bit (no NaN, not both zeros),
// the quick sort steps otherwise.
double selectPercentile(std::span<float> all, std::size_t first, std::size_t end, float fraction) {
    const auto lo = static_cast<std::ptrdiff_t>(first);
    const auto n = static_cast<std::ptrdiff_t>(end - first);
    const auto m = static_cast<std::ptrdiff_t>(percentileRank(fraction, n));
    if (plainSortable(all, lo, lo + n - 1))
        std::nth_element(all.begin() + lo, all.begin() + lo + m - 1, all.begin() + lo + n);
    else
        quickSortValues(all, lo, lo + n - 1);
    return all[static_cast<std::size_t>(lo + m - 1)];
}

// The progress of the percentiles: after each ID, (id - minID) / (maxID -
// minID), and 1 after the last.
void percentileProgress(const FeatureIds& ids, const ProgressFn& progress) {
    if (!progress) return;
    const double minID = static_cast<double>(ids.minID());
    const double spanID = static_cast<double>(ids.maxID()) - minID;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const bool last = k + 1 == ids.size();
        progress(last || spanID <= 0.0
                     ? 1.0f
                     : static_cast<float>((static_cast<double>(ids.id(k)) - minID) / spanID));
    }
}

}  // namespace

void featurePercentiles(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                        const FeatureIds& ids, float backgroundValue, float fraction,
                        std::vector<FeatureAccumulator>& accumulators, const ProgressFn& progress) {
    FeatureBuckets b = gatherBuckets(dataGrid, featureGrid, ids, backgroundValue,
                                     [](float d) { return std::optional<float>(d); });
    // Each feature's values are a slice of their own, so the features are
    // selected in strips on the cores (a feature's slice and accumulator are
    // touched by its own strip only); the progress follows in feature order
    // on the calling thread.
    const std::span<float> all(b.values.data(), b.values.size());
    speed::forEachStrip(
        static_cast<long long>(ids.size()), 16, [&](long long firstFeature, long long endFeature) {
            for (auto k = static_cast<std::size_t>(firstFeature);
                 k < static_cast<std::size_t>(endFeature); ++k)
                if (b.offset[k + 1] > b.offset[k])
                    accumulators[k].percentileValue =
                        selectPercentile(all, b.offset[k], b.offset[k + 1], fraction);
        });
    percentileProgress(ids, progress);
}

std::vector<FeatureAccumulator> accumulateFeaturesWithPercentiles(
    const BorderedGrid& dataGrid, const BorderedGrid& featureGrid, const FeatureIds& ids,
    float backgroundValue, float fraction, const ProgressFn& progress) {
    FeatureBuckets b = gatherBuckets(dataGrid, featureGrid, ids, backgroundValue,
                                     [](float d) { return std::optional<float>(d); });
    // A feature's slice holds its values in row-major order, the order in
    // which accumulateFeatures adds them, so its sums come out the same
    // bits; the slice is then reordered for the selection. Features in
    // strips on the cores, the progress of both steps after them on the
    // calling thread.
    std::vector<FeatureAccumulator> acc(ids.size());
    const std::span<float> all(b.values.data(), b.values.size());
    speed::forEachStrip(static_cast<long long>(ids.size()), 16,
                        [&](long long firstFeature, long long endFeature) {
                            for (auto k = static_cast<std::size_t>(firstFeature);
                                 k < static_cast<std::size_t>(endFeature); ++k) {
                                const std::size_t first = b.offset[k], end = b.offset[k + 1];
                                if (end == first) continue;
                                FeatureAccumulator& a = acc[k];
                                for (std::size_t i = first; i < end; ++i) addValue(a, all[i]);
                                a.percentileValue = selectPercentile(all, first, end, fraction);
                            }
                        });
    const int rows = featureGrid.rows();
    for (int r = 1; r <= rows; ++r) rowDone(progress, r, rows);
    percentileProgress(ids, progress);
    return acc;
}

const ValueSummary* FeatureValueSummary::find(std::int64_t id) const {
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) return nullptr;
    return &rows[static_cast<std::size_t>(it - ids.begin())];
}

void featureValueTable(const BorderedGrid& dataGrid, const BorderedGrid& featureGrid,
                       std::int64_t minID, std::int64_t maxID, FeatureValueSummary& valueSummary,
                       float backgroundValue) {
    valueSummary = {};
    const auto ids = FeatureIds::collect(featureGrid, backgroundValue);
    if (!ids) return;
    // Whole values, -0 made +0 so that both zeros are one value.
    FeatureBuckets b = gatherBuckets(dataGrid, featureGrid, *ids, backgroundValue, [](float d) {
        if (std::isnan(d)) return std::optional<float>();
        return std::optional<float>(static_cast<float>(nearestEven(d)) + 0.0f);
    });
    for (std::size_t k = 0; k < ids->size(); ++k) {
        const std::int64_t id = ids->id(k);
        if (id < minID || id > maxID) continue;
        ValueSummary s;
        auto first = b.values.begin() + static_cast<std::ptrdiff_t>(b.offset[k]);
        auto end = b.values.begin() + static_cast<std::ptrdiff_t>(b.offset[k + 1]);
        std::sort(first, end);
        for (auto it = first; it != end;) {
            auto runEnd = std::upper_bound(it, end, *it);
            const float c = static_cast<float>(runEnd - it);
            s.diversity += 1.0f;
            if (c > s.bestCount) {
                s.bestCount = c;
                s.dominant = *it;
            }
            it = runEnd;
        }
        valueSummary.ids.push_back(id);
        valueSummary.rows.push_back(s);
    }
}

void quickSortValues(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high) {
    quickSort(list, low, high);
}

void partitionValues(std::span<float> list, std::ptrdiff_t low, std::ptrdiff_t high,
                     std::ptrdiff_t& pivotIndex) {
    partitionList(list, low, high, pivotIndex);
}

float featureImageValue(FeatureStatistic statistic, const FeatureAccumulator& acc,
                        const ValueSummary* summary) {
    switch (statistic) {
        case FeatureStatistic::Average:
            return static_cast<float>(acc.average());
        case FeatureStatistic::Range:
            return static_cast<float>(acc.range());
        case FeatureStatistic::Minimum:
            return static_cast<float>(acc.minimum);
        case FeatureStatistic::Maximum:
            return static_cast<float>(acc.maximum);
        case FeatureStatistic::Total:
            return static_cast<float>(acc.total);
        case FeatureStatistic::StandardDeviation:
            return static_cast<float>(acc.standardDeviation());
        case FeatureStatistic::Diversity:
            return summary ? summary->diversity : 0.0f;
        case FeatureStatistic::Dominant:
            return summary ? summary->dominant : 0.0f;
        case FeatureStatistic::Percentile:
            return static_cast<float>(acc.percentileValue);
        case FeatureStatistic::All:
            break;
    }
    return 0.0f;
}

BorderedGrid featureStatisticImage(const BorderedGrid& featureGrid, const FeatureIds& ids,
                                   float backgroundValue, FeatureStatistic statistic,
                                   const std::vector<FeatureAccumulator>& accumulators,
                                   const FeatureValueSummary* summary, const ProgressFn& progress) {
    const int cols = featureGrid.cols();
    const int rows = featureGrid.rows();
    std::vector<float> value(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k)
        value[k] = featureImageValue(statistic, accumulators[k],
                                     summary ? summary->find(ids.id(k)) : nullptr);
    // Each cell takes its feature's value on its own: strips of rows on the
    // cores, each with its own look-up cache; the rows are reported in
    // order on the calling thread once all are made.
    // Every cell is set by the strips, so the grid starts unset and its
    // pages are first touched by the threads that fill them.
    BorderedGrid image;
    image.allocateUnset(1, cols, 1, rows);
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            IndexCache indexOf(ids);
            for (int r = first + 1; r <= end; ++r) {
                const float* f = featureGrid.rowPtr(r) - featureGrid.colLo();
                float* out = image.rowPtr(r) - 1;
                for (int c = 1; c <= cols; ++c)
                    out[c] = f[c] == backgroundValue ? backgroundValue : value[indexOf(f[c])];
            }
        },
        16);
    for (int r = 1; r <= rows; ++r) rowDone(progress, r, rows);
    return image;
}

std::string featureStatisticTable(FeatureStatistic statistic, float percentile,
                                  const FeatureIds& ids,
                                  const std::vector<FeatureAccumulator>& accumulators,
                                  const FeatureValueSummary* summary) {
    std::string text = featureStatisticTitle(statistic, percentile) + kLineEnd + kLineEnd;
    if (statistic == FeatureStatistic::All) {
        text += "ID\tMin.\tMax.\tAvg.\tRange\tTotal\tSt. Dev.";
        text += kLineEnd;
        text += kLineEnd;
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const FeatureAccumulator& a = accumulators[k];
        if (!a.present) continue;
        text += std::to_string(ids.id(k));
        text += '\t';
        switch (statistic) {
            case FeatureStatistic::All:
                text += formatFixed(a.minimum, 3) + '\t' + formatFixed(a.maximum, 3) + '\t' +
                        formatFixed(a.average(), 3) + '\t' + formatFixed(a.range(), 3) + '\t' +
                        formatFixed(a.total, 3) + '\t' + formatFixed(a.standardDeviation(), 3);
                break;
            case FeatureStatistic::Diversity:
            case FeatureStatistic::Dominant:
                text += formatSingle(
                    featureImageValue(statistic, a, summary ? summary->find(ids.id(k)) : nullptr));
                break;
            case FeatureStatistic::Percentile:
                text += formatDouble(a.percentileValue);
                break;
            case FeatureStatistic::Average:
                text += formatFixed(a.average(), 3);
                break;
            case FeatureStatistic::Range:
                text += formatFixed(a.range(), 3);
                break;
            case FeatureStatistic::Minimum:
                text += formatFixed(a.minimum, 3);
                break;
            case FeatureStatistic::Maximum:
                text += formatFixed(a.maximum, 3);
                break;
            case FeatureStatistic::Total:
                text += formatFixed(a.total, 3);
                break;
            case FeatureStatistic::StandardDeviation:
                text += formatFixed(a.standardDeviation(), 3);
                break;
        }
        text += kLineEnd;
    }
    return text;
}

}  // namespace kuv
