#pragma once
// Patch analysis: for every whole-number class ID of an image, its
// dominant neighbour (the ID it shares the most cell contacts with), its
// perimeter or its area.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "raster/grid.h"
#include "raster/ring_value.h"

namespace kuv {

enum class PatternMode { DominantNeighbour, Perimeter, Area };

// "dominant neighbour", "perimeter" or "area", matched exactly.
std::optional<PatternMode> patternModeFromWord(const std::string& word);

// The measures of the IDs that occur. The ID of a cell is its value
// rounded half to even; a value that is not a finite number is no ID.
struct PatternMeasures {
    PatternMode mode = PatternMode::Perimeter;
    bool any = false;                    // some cell has an ID
    float minValue = kRangeSearchStart;  // the value scan's range
    float maxValue = -kRangeSearchStart;
    std::int64_t smallestId = 0;  // roundHalfEven(minValue)
    std::unordered_map<std::int64_t, float> measure;
    // The measure of an ID: its own, else 0 (perimeter, area) or the
    // smallest ID of the range (dominant neighbour).
    float of(std::int64_t id) const;
};

// Whether a value is an ID, and which.
std::optional<std::int64_t> patternIdOf(float value);

// Runs the value scan and the mode's measure over the interior of `input`
// (columns 0..cols+1, rows 0..rows+1, the ring holding 999999), in blocks
// of rows over the cores, with the result of a walk in strips of columns
// (of equal values the walk keeps the first it meets: the sign of a zero
// bound); `progress` gets c / cols for each column after each loop.
// Dominant neighbour: 8-neighbour contacts between cells of different
// values, a neighbour of value 999999 never counted; the most contacts
// win, ties to the smallest ID. Perimeter: side neighbours of another
// value (the ring included) × gridRes. Area: cells × gridRes².
PatternMeasures measurePatterns(const BorderedGrid& input, PatternMode mode, float gridRes,
                                const std::function<void(float)>& progress = {});

// The report: "PERIMETER ANALYSIS" (perimeter and dominant neighbour) or
// "AREA ANALYSIS", the image, the heading, then one line per step from the
// smallest value to the largest while the ID range spans at most 1,000,000
// IDs (the IDs that occur otherwise); CR LF line ends.
std::string patternReport(const PatternMeasures& m, const std::string& imagePath);

// Every cell of `out` (columns 1..cols, rows 1..rows, no ring) gets the
// measure of its ID, 0 for a cell without one; column by column, progress
// c / cols after each column.
void patternImage(const BorderedGrid& input, const PatternMeasures& m, BorderedGrid& out,
                  const std::function<void(float)>& progress = {});

}  // namespace kuv
