#include "analysis/random_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/probability_bands.h"
#include "host/host.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

void rowDone(const ProgressFn& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(r + 1) / static_cast<float>(rows));
}

// A field cell's neighbour mean, the ring counting as 0.
inline double neighbourMean(const float* cell, std::ptrdiff_t width) {
    return (static_cast<double>(cell[1]) + static_cast<double>(cell[width]) +
            static_cast<double>(cell[-1]) + static_cast<double>(cell[-width])) /
           4.0;
}

}  // namespace

BorderedGrid newRandomFieldGrid(int cols, int rows) {
    return BorderedGrid(-1, cols, -1, rows, 0.0f);
}

bool randomFieldRangeFits(bool uniform, float value1, float value2) {
    if (uniform) {
        const float low = std::min(value1, value2), high = std::max(value1, value2);
        return std::isfinite(high - low);
    }
    // The cells are the table's values, so the table itself is the test (a
    // standard deviation of 0 has none and is refused on its own).
    if (value2 == 0.0f) return true;
    NormalTable table;
    makeNormalTable(value1, value2, table);
    return std::all_of(table.x.begin() + 1, table.x.end(),
                       [](float x) { return std::isfinite(x); });
}

void drawUniformField(BorderedGrid& field, float value1, float value2, std::mt19937& generator,
                      const ProgressFn& progress) {
    float low = value1, high = value2;
    if (low > high) std::swap(low, high);
    const float range = high - low;
    const int cols = field.cols();
    const int rows = field.rows();
    for (int r = 0; r < rows; ++r) {
        float* row = field.rowPtr(r) + 1;  // column 0
        for (int c = 0; c < cols; ++c) row[c] = low + uniformSingle(generator) * range;
        rowDone(progress, r, rows);
    }
}

bool makeNormalTable(float mean, float sd, NormalTable& t) {
    if (sd == 0.0f) return false;
    const double m = mean;
    const double s = sd;
    const float step = static_cast<float>(8.0 * s / 499.0);
    t.x[1] = static_cast<float>(m - 4.0 * s);
    for (int i = 2; i <= 500; ++i) t.x[i] = t.x[i - 1] + step;
    const double twoVariance = 2.0 * (s * s);
    const double norm = std::sqrt(6.283185308 * (s * s));
    t.running[1] = 0.0f;
    for (int i = 2; i <= 500; ++i) {
        const double dx = static_cast<double>(t.x[i]) - m;
        const double density = std::exp(-(dx * dx) / twoVariance) / norm;
        t.running[i] = static_cast<float>(static_cast<double>(t.running[i - 1]) + density);
    }
    const double total = t.running[500];
    if (!(total > 0.0) || !std::isfinite(total)) return false;
    for (int i = 1; i <= 500; ++i)
        t.p[i] = static_cast<float>(static_cast<double>(t.running[i]) / total * 0.99994 + 0.00003);
    tenthBands(t.p, t.first, t.last);
    return true;
}

int normalDecile(double shifted) {
    return tenthOf(shifted);
}

int normalTableRow(const NormalTable& t, double shifted) {
    return firstRowAtOrAbove(t.p, t.first, t.last, shifted);
}

void drawNormalField(BorderedGrid& field, const NormalTable& table, std::mt19937& generator,
                     const ProgressFn& progress) {
    const int cols = field.cols();
    const int rows = field.rows();
    for (int r = 0; r < rows; ++r) {
        float* row = field.rowPtr(r) + 1;
        for (int c = 0; c < cols; ++c) {
            const double shifted =
                static_cast<double>(uniformSingle(generator)) * 0.99994 + 0.00003;
            row[c] = table.x[normalTableRow(table, shifted) - 1];
        }
        rowDone(progress, r, rows);
    }
}

bool autocorrelationRequested(double degree) {
    return degree > 5.0 || degree < -5.0;
}

AutocorrelationTarget autocorrelationTarget(double degree) {
    AutocorrelationTarget t;
    t.positive = degree > 0.0;
    if (t.positive) {
        t.degree = 0.975 * degree;
        t.target = (100.0 - t.degree) / 100.0;
    } else {
        t.degree = 0.42 * degree;
        t.target = (100.0 + t.degree) / 100.0;
    }
    return t;
}

double totalDeviation(const BorderedGrid& field) {
    const int cols = field.cols();
    const int rows = field.rows();
    const std::ptrdiff_t width = field.width();
    double sum = 0.0;
    for (int r = 1; r <= rows - 2; ++r) {
        const float* row = field.rowPtr(r) + 1;
        for (int c = 1; c <= cols - 2; ++c)
            sum += std::fabs(static_cast<double>(row[c]) - neighbourMean(row + c, width));
    }
    return sum;
}

std::int64_t swapPass(BorderedGrid& field, bool positive, std::mt19937& generator) {
    const int cols = field.cols();
    const int rows = field.rows();
    const std::ptrdiff_t width = field.width();
    float* origin = field.rowPtr(0) + 1;  // cell (0, 0)
    const double colSpan = cols - 1;
    const double rowSpan = rows - 1;
    const auto pick = [&]() {
        const double c = nearestEven(colSpan * static_cast<double>(uniformSingle(generator)));
        const double r = nearestEven(rowSpan * static_cast<double>(uniformSingle(generator)));
        return static_cast<std::ptrdiff_t>(r) * width + static_cast<std::ptrdiff_t>(c);
    };
    // The cells of the coming attempts are drawn (in the order the attempts
    // take them) a few attempts ahead, and their rows fetched meanwhile; the
    // draws do not depend on the values, so the attempts are the same.
    constexpr int kAhead = 32;
    struct Attempt {
        std::ptrdiff_t s, t;
    };
    Attempt ahead[kAhead];
    const std::int64_t attempts = static_cast<std::int64_t>(cols) * rows;
    const auto prefetch = [&](const Attempt& a) {
        for (const std::ptrdiff_t at : {a.s, a.t}) {
            __builtin_prefetch(origin + at - width, 1);
            __builtin_prefetch(origin + at, 1);
            __builtin_prefetch(origin + at + width, 1);
        }
    };
    std::int64_t drawn = 0;
    for (; drawn < std::min<std::int64_t>(kAhead, attempts); ++drawn) {
        const std::ptrdiff_t s = pick();
        ahead[drawn] = {s, pick()};
        prefetch(ahead[drawn]);
    }
    std::int64_t swaps = 0;
    for (std::int64_t i = 0; i < attempts; ++i) {
        Attempt& slot = ahead[i % kAhead];
        const Attempt a = slot;
        if (drawn < attempts) {
            const std::ptrdiff_t s = pick();
            slot = {s, pick()};
            prefetch(slot);
            ++drawn;
        }
        float* ps = origin + a.s;
        float* pt = origin + a.t;
        const double s = *ps;
        const double t = *pt;
        const double ms = neighbourMean(ps, width);
        const double mt = neighbourMean(pt, width);
        const double before = std::fabs(s - ms) + std::fabs(t - mt);
        const double after = std::fabs(t - ms) + std::fabs(s - mt);
        if (positive ? before > after : before < after) {
            std::swap(*ps, *pt);
            ++swaps;
        }
    }
    return swaps;
}

AutocorrelationOutcome enhanceAutocorrelation(BorderedGrid& field, double degree,
                                              std::mt19937& generator, const ProgressFn& progress) {
    AutocorrelationOutcome out;
    const AutocorrelationTarget goal = autocorrelationTarget(degree);
    out.target = goal.target;
    const double s0 = totalDeviation(field);
    if (!(s0 > 0.0)) return out;
    out.ran = true;
    double best = 1.0;
    int withoutGain = 0;
    for (;;) {
        swapPass(field, goal.positive, generator);
        ++out.passes;
        const double s = totalDeviation(field);
        out.ratio = goal.positive ? s / s0 : s0 / s;
        if (progress) progress(static_cast<float>((1.0 - out.ratio) / (1.0 - goal.target)));
        if (out.ratio <= goal.target) break;
        if (out.ratio < best) {
            best = out.ratio;
            withoutGain = 0;
        } else {
            ++withoutGain;
        }
        if (withoutGain >= kMaxPassesWithoutGain || out.passes >= kMaxSwapPasses) {
            out.reached = false;
            break;
        }
    }
    return out;
}

}  // namespace kuv
