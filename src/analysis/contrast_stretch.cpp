#include "analysis/contrast_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

// The column-by-column passes touch each cell on its own, so they run over
// strips of rows on the cores (the rows of a strip walked in order, which
// reads the row-major grids along their rows); the progress of every
// column follows, in the column order, once all strips are done, on the
// calling thread.
constexpr int kMinRowsPerStrip = 16;

template <class Body>
void byRowStrips(int cols, int rows, const ProgressFn& progress, Body&& body) {
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) body(r, 1, cols);
        },
        kMinRowsPerStrip);
    if (progress)
        for (int c = 1; c <= cols; ++c) progress(static_cast<float>(c) / static_cast<float>(cols));
}

// Counts of whole-number bins over strips of rows: each strip counts into
// its own table and the tables are added (whole numbers, exact in any
// order). `bin(r, counts)` counts row r and returns false at a cell outside
// the bins; every row is visited (the saturation scales each one), and the
// result is false when any row returned false.
template <class Bin>
bool countRows(int rows, std::size_t bins, std::vector<std::int64_t>& counts, Bin&& bin) {
    std::mutex merge;
    bool inside = true;
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            std::vector<std::int64_t> own(bins, 0);
            bool ok = true;
            for (int r = first + 1; r <= end; ++r) ok = bin(r, own) && ok;
            std::lock_guard<std::mutex> hold(merge);
            if (!ok) inside = false;
            for (std::size_t i = 0; i < bins; ++i) counts[i] += own[i];
        },
        kMinRowsPerStrip);
    return inside;
}

// A rounded bin or level index, or -1 when the value lies outside 0..last
// (NaN included).
std::int64_t indexIn(float value, double first, std::int64_t last) {
    const double k = nearestEven(static_cast<double>(value)) - first;
    if (!(k >= 0.0) || k > static_cast<double>(last)) return -1;
    return static_cast<std::int64_t>(k);
}

}  // namespace

bool stretchMethodFromWord(const std::string& word, StretchMethod& method) {
    if (word == "linear") {
        method = StretchMethod::Linear;
    } else if (word == "linear saturation") {
        method = StretchMethod::LinearSaturation;
    } else if (word == "histo") {
        method = StretchMethod::Histogram;
    } else {
        return false;
    }
    return true;
}

bool equalisationBoundsUsable(float minValue, float maxValue) {
    if (!std::isfinite(minValue) || !std::isfinite(maxValue)) return false;
    if (std::trunc(minValue) != minValue || std::trunc(maxValue) != maxValue) return false;
    if (!(maxValue > minValue)) return false;
    const double levels = static_cast<double>(maxValue) - static_cast<double>(minValue) + 1.0;
    return levels <= static_cast<double>(kMaxEqualisationLevels);
}

bool linearStretch(const BorderedGrid& input, BorderedGrid& output, const StretchRange& range,
                   const ProgressFn& progress) {
    const float inRange = range.inMax - range.inMin;
    if (inRange == 0.0f) return false;
    const float inMin = range.inMin;
    const float minValue = range.minValue;
    const float outRange = range.maxValue - range.minValue;
    byRowStrips(input.cols(), input.rows(), progress, [&](int r, int c0, int c1) {
        const float* in = input.rowPtr(r) - input.colLo();
        float* out = output.rowPtr(r) - output.colLo();
        for (int c = c0; c <= c1; ++c) out[c] = minValue + outRange * ((in[c] - inMin) / inRange);
    });
    return true;
}

bool saturationStretch(BorderedGrid& input, BorderedGrid& output, const StretchRange& range,
                       float saturationPercent, bool includeZeros, const ProgressFn& progress,
                       SaturationBins* bins) {
    const float s = saturationPercent;
    if (!(s >= 0.0f && s < 50.0f)) return false;
    const float inRange = range.inMax - range.inMin;
    if (inRange == 0.0f) return false;
    const int cols = input.cols();
    const int rows = input.rows();
    const float inMin = range.inMin;

    // The header range onto 0..999, in place, and every cell counted in its
    // bin, zeros included; leaving zeros out only starts the cumulation at
    // bin 1 and counts the cells above 0. Counts are whole numbers, exact
    // at any image size. Every cell is scaled even when one falls outside
    // the bins.
    const float upper = 100.0f - s;
    const bool excludeZeros = !includeZeros && range.inMin == 0.0f;
    std::vector<std::int64_t> frequency(1001, 0);  // the last entry counts the cells above 0
    const bool inside =
        countRows(rows, frequency.size(), frequency, [&](int r, std::vector<std::int64_t>& own) {
            float* v = input.rowPtr(r) - input.colLo();
            bool ok = true;
            for (int c = 1; c <= cols; ++c) {
                v[c] = 999.0f * ((v[c] - inMin) / inRange);
                const std::int64_t bin = indexIn(v[c], 0.0, 999);
                if (bin < 0) {
                    ok = false;
                    continue;
                }
                ++own[static_cast<std::size_t>(bin)];
                own[1000] += v[c] > 0.0f;
            }
            return ok;
        });
    if (!inside) return false;
    const std::int64_t aboveZero = frequency[1000];
    const int firstBin = excludeZeros ? 1 : 0;
    const std::int64_t count =
        excludeZeros ? aboveZero
                     : static_cast<std::int64_t>(rows) * static_cast<std::int64_t>(cols);
    if (count <= 0) return false;

    int lowBin = 0, highBin = 0;
    bool lowSet = false, highSet = false;
    std::int64_t cumulative = 0;
    for (int i = firstBin; i <= 999; ++i) {
        cumulative += frequency[static_cast<std::size_t>(i)];
        const float percentage = static_cast<float>(
            100.0 * (static_cast<double>(cumulative) / static_cast<double>(count)));
        if (!lowSet && percentage >= s) {
            lowBin = i;
            lowSet = true;
        } else if (!highSet && percentage >= upper) {
            highBin = i;
            highSet = true;
        }
    }
    if (bins) *bins = {lowBin, highBin};
    if (highBin == lowBin) return false;

    const float low = static_cast<float>(lowBin);
    const float high = static_cast<float>(highBin);
    const float span = static_cast<float>(highBin - lowBin);
    const float minValue = range.minValue;
    const float outRange = range.maxValue - range.minValue;
    byRowStrips(cols, rows, progress, [&](int r, int c0, int c1) {
        const float* in = input.rowPtr(r) - input.colLo();
        float* out = output.rowPtr(r) - output.colLo();
        for (int c = c0; c <= c1; ++c) {
            float v = in[c];
            if (v < low) v = low;
            if (v > high) v = high;
            out[c] = minValue + outRange * ((v - low) / span);
        }
    });
    return true;
}

bool equaliseHistogram(BorderedGrid& output, float minValue, float maxValue,
                       const ProgressFn& progress) {
    if (!equalisationBoundsUsable(minValue, maxValue)) return false;
    const int cols = output.cols();
    const int rows = output.rows();
    const double first = minValue;
    const std::int64_t last = static_cast<std::int64_t>(static_cast<double>(maxValue) - first);
    const double share = static_cast<double>(static_cast<std::int64_t>(rows) * cols) /
                         (static_cast<double>(maxValue) - first);

    std::vector<std::int64_t> count(static_cast<std::size_t>(last) + 1, 0);
    const auto countRow = [&](int r, std::vector<std::int64_t>& into) {
        const float* v = output.rowPtr(r) - output.colLo();
        for (int c = 1; c <= cols; ++c) {
            const std::int64_t k = indexIn(v[c], first, last);
            if (k < 0) return false;
            ++into[static_cast<std::size_t>(k)];
        }
        return true;
    };
    // A table a strip while the levels are few; one table in row order
    // otherwise, where a table a strip would cost more memory than the
    // counting saves.
    constexpr std::size_t kLevelsPerStrip = 65536;
    bool inside = true;
    if (count.size() <= kLevelsPerStrip) {
        inside = countRows(rows, count.size(), count, countRow);
    } else {
        for (int r = 1; r <= rows && inside; ++r) inside = countRow(r, count);
    }
    if (progress)
        for (int c = 1; c <= cols; ++c) progress(static_cast<float>(c) / static_cast<float>(cols));
    if (!inside) return false;
    for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];

    // The first threshold is one share although no step has been taken; a
    // level reached moves the threshold to steps shares.
    std::vector<float> level(count.size());
    double steps = 0.0;
    double threshold = share;
    for (std::size_t i = 0; i < count.size(); ++i) {
        const double cumulative = static_cast<double>(count[i]);
        if (cumulative >= threshold) {
            steps += std::ceil((cumulative - threshold) / share);
            threshold = steps * share;
        }
        level[i] = static_cast<float>(first + steps);
    }
    byRowStrips(cols, rows, progress, [&](int r, int c0, int c1) {
        float* v = output.rowPtr(r) - output.colLo();
        for (int c = c0; c <= c1; ++c)
            v[c] = level[static_cast<std::size_t>(indexIn(v[c], first, last))];
    });
    return true;
}

}  // namespace kuv
