#pragma once
// Random fields on a grid: uniform values between two bounds, or normal
// values drawn through a 500-row tabulated cumulative distribution, and the
// pairwise swap passes that give a field positive or negative spatial
// autocorrelation without changing its values. Grids only: every draw comes
// from the generator handed in (the host's), as uniformSingle draws it.
//
// A field grid holds the values in columns 0..cols-1 and rows 0..rows-1
// (row 0 north) inside a ring at -1 and cols / rows that stays 0.

#include <array>
#include <cstdint>
#include <random>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// An all-zero field grid of cols × rows values with its ring.
BorderedGrid newRandomFieldGrid(int cols, int rows);

// Whether the values of a field stay finite singles: for a uniform field the
// width of the range high - low, for a normal one the values of its table,
// from the mean - 4 to the mean + 4 standard deviations (value1 the minimum
// or the mean, value2 the maximum or the standard deviation).
bool randomFieldRangeFits(bool uniform, float value1, float value2);

// low + u × range per cell (the bounds exchanged when low > high), row by
// row; progress after each row.
void drawUniformField(BorderedGrid& field, float value1, float value2, std::mt19937& generator,
                      const ProgressFn& progress = {});

// The normal distribution's table: x, the running densities and the
// cumulative probabilities of rows 1..500 (index 0 unused), and the decile
// index, the pairs (first row, last row) of the tenths 1..10.
struct NormalTable {
    std::array<float, 501> x{};
    std::array<float, 501> running{};
    std::array<float, 501> p{};
    std::array<std::int16_t, 11> first{};
    std::array<std::int16_t, 11> last{};
};

// The table of mean and sd. False when sd is 0 (no density to tabulate).
bool makeNormalTable(float mean, float sd, NormalTable& table);

// The tenth (1..10) a shifted draw u' falls into.
int normalDecile(double shifted);
// The first table row j of the decile's rows with p(j) >= u' (found by a
// binary search; the rows' p never decrease).
int normalTableRow(const NormalTable& table, double shifted);

// x(j - 1) for the row j of each shifted draw u' = u × 0.99994 + 0.00003,
// row by row; progress after each row.
void drawNormalField(BorderedGrid& field, const NormalTable& table, std::mt19937& generator,
                     const ProgressFn& progress = {});

// The effective degree and the target ratio of a requested degree a (only
// above 5 or below -5 swaps are made).
struct AutocorrelationTarget {
    bool positive = true;
    double degree = 0.0;  // d: 0.975 a or 0.42 a
    double target = 1.0;  // (100 - d) / 100 or (100 + d) / 100
};
bool autocorrelationRequested(double degree);
AutocorrelationTarget autocorrelationTarget(double degree);

// S: the sum over the interior cells (rows 1..rows-2, columns 1..cols-2) of
// |v - m|, m the mean of the four neighbours, in double precision.
double totalDeviation(const BorderedGrid& field);

// One pass of cols × rows swap attempts: four draws each, c1, r1, c2, r2,
// each (cols - 1) × u or (rows - 1) × u rounded half to even; the two
// values are exchanged when that lowers (positive) or raises (negative) the
// two cells' deviation from their neighbour means, the ring counting as 0.
// Returns the number of exchanges.
std::int64_t swapPass(BorderedGrid& field, bool positive, std::mt19937& generator);

// With more than one thread, a field of at least kSwapStagesFromCells cells
// has its attempts decided on the cores kSwapStageAttempts at a time and
// made in order on the calling thread (random_field.cpp). The tests take
// the stages on small fields with small stages for the lifetime of a
// ScopedSwapStages; not for use while a pass runs.
inline constexpr std::int64_t kSwapStageAttempts = std::int64_t{1} << 18;
inline constexpr std::int64_t kSwapStagesFromCells = std::int64_t{1} << 22;
class ScopedSwapStages {
  public:
    ScopedSwapStages(std::int64_t fromCells, std::int64_t attempts);
    ~ScopedSwapStages();
    ScopedSwapStages(const ScopedSwapStages&) = delete;
    ScopedSwapStages& operator=(const ScopedSwapStages&) = delete;

  private:
    std::int64_t savedFrom_, savedAttempts_;
};

// How the passes ended.
struct AutocorrelationOutcome {
    bool ran = false;     // S0 was above 0, so passes were made
    bool reached = true;  // the ratio came down to the target
    int passes = 0;
    double ratio = 1.0;  // after the last pass
    double target = 1.0;
};

// Swap passes until the ratio (S / S0, or S0 / S for negative degrees) is at
// the target, or after 100 passes in a row that did not lower the best
// ratio, or after 1,000 passes. No pass when S0 is 0. Progress after each
// pass: (1 - ratio) / (1 - target).
inline constexpr int kMaxSwapPasses = 1000;
inline constexpr int kMaxPassesWithoutGain = 100;
AutocorrelationOutcome enhanceAutocorrelation(BorderedGrid& field, double degree,
                                              std::mt19937& generator,
                                              const ProgressFn& progress = {});

}  // namespace kuv
