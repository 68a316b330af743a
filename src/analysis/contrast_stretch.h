#pragma once
// Contrast stretch of a bordered grid into an output range: linear from the
// header's range, linear between cut bins taken from the tails of a
// 1000-bin distribution (saturation), or histogram equalisation onto whole
// levels. Grids only; progress per column through a callback.

#include <cstdint>
#include <string>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

enum class StretchMethod { Linear, LinearSaturation, Histogram };

// "linear", "linear saturation" or "histo", compared exactly; false for any
// other word.
bool stretchMethodFromWord(const std::string& word, StretchMethod& method);

struct StretchRange {
    float inMin = 0.0f;     // the input header's minimum
    float inMax = 0.0f;     // and maximum
    float minValue = 0.0f;  // the output range
    float maxValue = 0.0f;
};

// The largest number of levels a histogram equalisation may use.
inline constexpr std::int64_t kMaxEqualisationLevels = 16777216;

// Whether minValue..maxValue can carry an equalisation: whole bounds,
// maxValue above minValue, at most kMaxEqualisationLevels levels.
bool equalisationBoundsUsable(float minValue, float maxValue);

// out = minValue + outRange * ((v - inMin) / inRange), single precision,
// for every interior cell; values outside the header range are
// extrapolated. Progress after each column. False when inMax == inMin.
bool linearStretch(const BorderedGrid& input, BorderedGrid& output, const StretchRange& range,
                   const ProgressFn& progress = {});

// The cut bins of a saturation stretch (for the tests and the run).
struct SaturationBins {
    int lowBin = 0;
    int highBin = 0;
};

// Scales `input` in place to 0..999 (v' = 999 * ((v - inMin) / inRange)),
// counts the bins (every cell, zeros included), cumulates from bin 1 when
// zeros are excluded (includeZeros false and inMin exactly 0) and from bin
// 0 otherwise, finds the cut bins at saturationPercent and 100 minus it,
// and stretches v' clamped to them onto the output range. False (output
// untouched past the failure) when inMax == inMin, a bin falls outside
// 0..999, the saturation lies outside [0, 50) or the cut bins are equal.
// `bins`, when given, receives the cut bins.
bool saturationStretch(BorderedGrid& input, BorderedGrid& output, const StretchRange& range,
                       float saturationPercent, bool includeZeros, const ProgressFn& progress = {},
                       SaturationBins* bins = nullptr);

// Equalises the linear stretch held in `output` onto the whole levels
// minValue..maxValue in place. False when the bounds are unusable or a
// cell's rounded value lies outside them (cells outside the header range).
bool equaliseHistogram(BorderedGrid& output, float minValue, float maxValue,
                       const ProgressFn& progress = {});

}  // namespace kuv
