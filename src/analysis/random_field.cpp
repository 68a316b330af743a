#include "analysis/random_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/probability_bands.h"
#include "analysis/swap_draws.h"
#include "host/host.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"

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

namespace {

// Whether exchanging the values of cells s and t lowers (positive) or
// raises (negative) their deviation from their neighbour means.
inline bool swapWanted(const float* ps, const float* pt, std::ptrdiff_t width, bool positive) {
    const double s = *ps;
    const double t = *pt;
    const double ms = neighbourMean(ps, width);
    const double mt = neighbourMean(pt, width);
    const double before = std::fabs(s - ms) + std::fabs(t - mt);
    const double after = std::fabs(t - ms) + std::fabs(s - mt);
    return positive ? before > after : before < after;
}

// Asks for the lines of a cell's row and the rows above and below it, for
// an attempt a few ahead. (A function of the cell's address: written as
// grid pointer + offset - width and grid pointer + offset in the loop or a
// lambda, GCC 12 left the requests out altogether; check with objdump for
// prefetcht0 when changing this.)
inline void fetchRows(const float* cell, std::ptrdiff_t width) {
    __builtin_prefetch(cell - width, 1);
    __builtin_prefetch(cell, 1);
    __builtin_prefetch(cell + width, 1);
}

// The pass as the rule states it: four draws, then the attempt.
std::int64_t swapPassPlain(BorderedGrid& field, bool positive, std::mt19937& generator) {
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
    const std::int64_t attempts = static_cast<std::int64_t>(cols) * rows;
    std::int64_t swaps = 0;
    for (std::int64_t i = 0; i < attempts; ++i) {
        float* ps = origin + pick();
        float* pt = origin + pick();
        if (swapWanted(ps, pt, width, positive)) {
            std::swap(*ps, *pt);
            ++swaps;
        }
    }
    return swaps;
}

// Attempts a swap pass holds at once: the cells of a block of attempts
// are drawn together (the generator's numbers in the order the attempts
// take them).
constexpr std::int64_t kBlock = 4096;
// How far ahead the rows of the coming attempts are asked for.
constexpr std::int64_t kAhead = 64;

// One thread: the attempts one after the other, the cells of the next
// block drawn as a block starts, and the rows around both cells of the
// attempt kAhead on fetched while this one is made.
std::int64_t swapPassInBlocks(BorderedGrid& field, bool positive, TwisterBlocks& twister) {
    const int cols = field.cols();
    const int rows = field.rows();
    const std::ptrdiff_t width = field.width();
    float* origin = field.rowPtr(0) + 1;  // cell (0, 0)
    const std::int64_t attempts = static_cast<std::int64_t>(cols) * rows;
    constexpr std::int64_t kRing = 2 * kBlock;  // the attempts of two blocks
    std::vector<std::uint32_t> numbers(4 * kBlock);
    std::vector<std::ptrdiff_t> cells(2 * kRing);
    const auto drawBlock = [&](std::int64_t block) {
        const std::int64_t first = block * kBlock;
        const auto n = static_cast<std::size_t>(std::min(kBlock, attempts - first));
        twister.next(numbers.data(), 4 * n);
        swapAttemptCells(numbers.data(), n, cols - 1, rows - 1, width,
                         cells.data() + 2 * (first % kRing));
    };
    drawBlock(0);
    std::int64_t swaps = 0;
    for (std::int64_t i = 0; i < attempts; ++i) {
        if (i % kBlock == 0 && i + kBlock < attempts) drawBlock(i / kBlock + 1);
        if (i + kAhead < attempts) {
            const std::ptrdiff_t* ahead = cells.data() + 2 * ((i + kAhead) % kRing);
            fetchRows(origin + ahead[0], width);
            fetchRows(origin + ahead[1], width);
        }
        const std::ptrdiff_t* at = cells.data() + 2 * (i % kRing);
        float* ps = origin + at[0];
        float* pt = origin + at[1];
        if (swapWanted(ps, pt, width, positive)) {
            std::swap(*ps, *pt);
            ++swaps;
        }
    }
    return swaps;
}

// The attempts whose outcomes are worked out together on the cores (a
// stage), and the fields that take the stages: from 2^22 cells (16 MiB), where the
// field no longer stays in the caches and the attempts wait on memory (a
// 2,048² pass takes about as long either way, smaller ones are faster on
// one thread).
std::int64_t stageAttempts = kSwapStageAttempts;
std::int64_t stagesFromCells = kSwapStagesFromCells;

// Several threads, a stage of stageAttempts attempts at a time. The threads work
// out every attempt's outcome on the field as the stage finds it (reading
// only); then the calling thread makes the attempts in their order: an
// attempt none of whose ten cells (its two and their four neighbours) an
// earlier exchange of the stage has changed has the outcome worked out,
// and the others are worked out again on the field as it is then. Each
// attempt so decides as it does one after the other, and the calling
// thread touches the field only for exchanges and for those few attempts.
std::int64_t swapPassInStages(BorderedGrid& field, bool positive, TwisterBlocks& twister) {
    const int cols = field.cols();
    const int rows = field.rows();
    const std::ptrdiff_t width = field.width();
    float* origin = field.rowPtr(0) + 1;  // cell (0, 0)
    const std::ptrdiff_t originIndex = origin - field.data();
    const std::int64_t attempts = static_cast<std::int64_t>(cols) * rows;
    const std::int64_t stage = std::min(stageAttempts, attempts);
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(4 * stage));
    std::vector<std::ptrdiff_t> cells(static_cast<std::size_t>(2 * stage));
    std::vector<std::uint8_t> wanted(static_cast<std::size_t>(stage));
    // One bit a grid cell: set for the cells whose values or neighbour
    // means an exchange of this stage has changed.
    std::vector<std::uint64_t> changed((field.size() + 63) / 64, 0);
    const auto changedWord = [&](std::ptrdiff_t at) {
        return changed.data() + (static_cast<std::size_t>(originIndex + at) >> 6);
    };
    const auto isChanged = [&](std::ptrdiff_t at) {
        const auto k = static_cast<std::size_t>(originIndex + at);
        return (changed[k >> 6] >> (k & 63)) & 1u;
    };
    const auto markAround = [&](std::ptrdiff_t at) {
        for (const std::ptrdiff_t d :
             {std::ptrdiff_t{0}, std::ptrdiff_t{1}, std::ptrdiff_t{-1}, width, -width}) {
            const auto k = static_cast<std::size_t>(originIndex + at + d);
            changed[k >> 6] |= std::uint64_t{1} << (k & 63);
        }
    };
    std::int64_t swaps = 0;
    for (std::int64_t first = 0; first < attempts; first += stage) {
        const std::int64_t n = std::min(stage, attempts - first);
        twister.next(numbers.data(), static_cast<std::size_t>(4 * n));
        speed::forEachStrip(n, kBlock, [&](long long lo, long long hi) {
            swapAttemptCells(numbers.data() + 4 * lo, static_cast<std::size_t>(hi - lo), cols - 1,
                             rows - 1, width, cells.data() + 2 * lo);
            for (long long i = lo; i < hi; ++i) {
                if (i + kAhead < hi) {
                    fetchRows(origin + cells[static_cast<std::size_t>(2 * (i + kAhead))], width);
                    fetchRows(origin + cells[static_cast<std::size_t>(2 * (i + kAhead) + 1)],
                              width);
                }
                wanted[static_cast<std::size_t>(i)] = swapWanted(
                    origin + cells[static_cast<std::size_t>(2 * i)],
                    origin + cells[static_cast<std::size_t>(2 * i + 1)], width, positive);
            }
        });
        bool anyChanged = false;
        for (std::int64_t i = 0; i < n; ++i) {
            // The marks of the attempt 2 kAhead on are asked for; for the
            // one kAhead on, the cells it will exchange, or all the rows
            // around its cells when it is already marked to be worked out
            // again.
            if (i + 2 * kAhead < n) {
                const std::ptrdiff_t* ahead = cells.data() + 2 * (i + 2 * kAhead);
                __builtin_prefetch(changedWord(ahead[0]));
                __builtin_prefetch(changedWord(ahead[1]));
            }
            if (i + kAhead < n) {
                const std::ptrdiff_t* ahead = cells.data() + 2 * (i + kAhead);
                if (isChanged(ahead[0]) || isChanged(ahead[1])) {
                    fetchRows(origin + ahead[0], width);
                    fetchRows(origin + ahead[1], width);
                } else if (wanted[static_cast<std::size_t>(i + kAhead)]) {
                    __builtin_prefetch(origin + ahead[0], 1);
                    __builtin_prefetch(origin + ahead[1], 1);
                }
            }
            const std::ptrdiff_t s = cells[static_cast<std::size_t>(2 * i)];
            const std::ptrdiff_t t = cells[static_cast<std::size_t>(2 * i + 1)];
            float* ps = origin + s;
            float* pt = origin + t;
            const bool again = isChanged(s) || isChanged(t);
            const bool exchange = again ? swapWanted(ps, pt, width, positive)
                                        : wanted[static_cast<std::size_t>(i)] != 0;
            if (!exchange) continue;
            std::swap(*ps, *pt);
            ++swaps;
            markAround(s);
            markAround(t);
            anyChanged = true;
        }
        if (anyChanged) std::fill(changed.begin(), changed.end(), 0);
    }
    return swaps;
}

}  // namespace

std::int64_t swapPass(BorderedGrid& field, bool positive, std::mt19937& generator) {
    // A field of less than a block stays in the caches and its pass is
    // shorter than reading the generator's state and writing it back.
    const std::int64_t attempts = static_cast<std::int64_t>(field.cols()) * field.rows();
    TwisterBlocks twister;
    if (speed::plainPaths() || attempts < kBlock || !twister.load(generator))
        return swapPassPlain(field, positive, generator);
    const std::int64_t swaps = speed::threadCount() > 1 && attempts >= stagesFromCells
                                   ? swapPassInStages(field, positive, twister)
                                   : swapPassInBlocks(field, positive, twister);
    twister.storeInto(generator);
    return swaps;
}

ScopedSwapStages::ScopedSwapStages(std::int64_t fromCells, std::int64_t attempts)
    : savedFrom_(stagesFromCells), savedAttempts_(stageAttempts) {
    stagesFromCells = fromCells;
    stageAttempts = std::max<std::int64_t>(1, attempts);
}

ScopedSwapStages::~ScopedSwapStages() {
    stagesFromCells = savedFrom_;
    stageAttempts = savedAttempts_;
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
