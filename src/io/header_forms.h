#pragma once
// The image header forms the importers write, and the minimum and maximum
// they take from the data.

#include <cstddef>
#include <string>

namespace kuv::io {

// What an imported image's header states besides its range.
struct ImportExtent {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    int cols = 0;
    int rows = 0;
};

enum class HeaderForm {
    // Every key, a TAB and the value; "data type:" TAB "float".
    Tab,
    // "min:" and "max:" with five blanks, the other keys with a TAB.
    FiveBlankRange,
    // Each key left-justified in 12 columns; line 9 "data:       float".
    TwelveColumns,
    // Each key followed by five blanks; line 9 "data:     single".
    FiveBlanks,
};

// The nine header lines, each ended by CR LF.
std::string importHeaderText(HeaderForm form, float min, float max, const ImportExtent& extent);

// The least and greatest of the values (NaN and infinities passed over, so
// that a header never states a range that is not finite); for no finite
// values the empty-block starts 9999999 and -9999999.
void minMaxOf(const float* values, std::size_t count, float& min, float& max);

// minMaxOf taken over the values block by block as they pass (an import
// that streams its cells to the data file): after take() over consecutive
// stretches, result() gives what minMaxOf gives over all of them, to the
// sign of a zero (of equal values the first stays).
class RangeScan {
  public:
    void take(const float* values, std::size_t count);
    // Joins the range of the stretches that follow those taken here.
    void join(const RangeScan& later);
    void result(float& min, float& max) const;

  private:
    bool any_ = false;
    float lo_ = 0.0f, hi_ = 0.0f;
};

}  // namespace kuv::io
