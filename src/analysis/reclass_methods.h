#pragma once
// The three reclass methods over a grid of an image as stored: rules typed
// by the user, classes of a fixed size from a starting value, and the
// header's value range cut into equal classes. Each maps every interior
// cell (columns 1..cols, rows 1..rows) of `input` into the same cell of
// `output` (a grid of the same interior size, whatever its ring), one row
// at a time, and reports each finished row through `rowDone` (row, rows).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "raster/grid.h"

namespace kuv {

// One rule: a value z with from <= z < toJustLessThan becomes newValue.
struct ReclassRule {
    float newValue = 0.0f;
    float from = 0.0f;
    float toJustLessThan = 0.0f;
};

// Parses the rule box's text: one rule "newValue/from/toJustLessThan" per
// line (lines end in CR LF, LF or CR), blank lines skipped. The fields are
// split at the first two "/" (the third is everything after the second),
// blanks around a field allowed; each is read as a double, rounded half to
// even to 5 decimals and stored in single precision. A line with fewer than
// two "/" or a field that is no finite number in single precision ("nan",
// "inf", 1e39) makes it return false with that
// line's number (counted from 1 over all lines, blank ones included) and
// text in `badLine`.
struct BadRuleLine {
    std::size_t number = 0;
    std::string text;
};
bool parseReclassRules(const std::string& text, std::vector<ReclassRule>& rules,
                       BadRuleLine& badLine);

using RowDone = std::function<void(int row, int rows)>;

// Each method changes every cell of `grid` in place (the whole grid, whatever
// its bounds: the run gives it the image without a ring), one row at a time,
// reporting each finished row through `rowDone` (row counted from 1, rows).

// The first rule that holds z gives newValue; a value no rule holds (NaN
// included) is kept. Rules do not chain. The rules' bounds cut the number
// line into elementary intervals, each mapped once to the first rule that
// covers it, and a cell finds its interval by bisection.
void reclassUserDefined(BorderedGrid& grid, const std::vector<ReclassRule>& rules,
                        const RowDone& rowDone = {});

// Where auto-define's bounds stop growing (bound + size rounds back to
// bound) and the image's largest value at or above it.
struct StalledBounds {
    float bound = 0.0f;
    float value = 0.0f;
};

// Auto-define: a value below `start` is kept (NaN and infinite values too);
// any other value becomes the lower bound of its class [lower, upper), the
// bounds accumulated from start by single-precision addition of `size`
// (> 0). When the bounds stop growing at or below a value of the image,
// the grid is left as it was, `stalled` (if given) says where, and it
// returns false.
//
// The bounds are held in a table searched by bisection; when the table
// would hold more bounds than `tableLimit` (0: the grid's cell count), the
// bounds are walked once alongside the cells taken in value order instead.
bool reclassAutoDefine(BorderedGrid& grid, float start, float size,
                       StalledBounds* stalled = nullptr, const RowDone& rowDone = {},
                       std::size_t tableLimit = 0);

// Number of classes: size = |max − min| / n (single precision, from the
// header's minimum and maximum as they stand; n > 0 and finite, fractions
// allowed); the class uppers accumulated in single precision from min, both
// ends of a class included, so that a value on a bound goes to the lower
// class; classes 1 to floor(n) + 1 are tried. A value in a class becomes its
// lower bound, one below min becomes min, one beyond the classes min + size
// × n (a single-precision product); NaN is kept. Table or walk as above.
void reclassNumberOfClasses(BorderedGrid& grid, float headerMin, float headerMax, float n,
                            const RowDone& rowDone = {}, std::size_t tableLimit = 0);

}  // namespace kuv
